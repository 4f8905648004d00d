// tojson and fromjson on strings, through the pipe: the JSON string form, the decoded kinds and
// how the next command sees them, and the decoder's errors.
#include <gtest/gtest.h>

#include "pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::PipeCase;
using testing::run;

// Each row is independent. Where a row needs more than the final text, such as the recorded
// errors, a plain test below drives a Transformer itself.
class StringJSONPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(StringJSONPipe, Evaluates) {
  // The kind before the value tells apart results that print alike: decoding 2 gives "float64 2",
  // and encoding that again gives "string 2".
  EXPECT_EQ(run(GetParam().pipe), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ToJSON, StringJSONPipe,
    ::testing::Values(PipeCase{R"(static:"a\"b" | tojson)", R"(string "a\"b")"},
                      PipeCase{R"(static:"<&>" | tojson)", R"(string "\u003c\u0026\u003e")"},
                      PipeCase{R"(static:"" | tojson)", R"(string "")"},
                      PipeCase{R"(static:"x\\y" | json)", R"(string "x\\y")"},
                      PipeCase{"static:\"tab\there\" | encodejson", R"(string "tab\there")"},
                      PipeCase{"static:\"\xC3\xA9\xE2\x80\xA8\xFF\" | jsonencode",
                               "string \"\xC3\xA9\\u2028\\ufffd\""},
                      // The value is a string even when it reads as a number.
                      PipeCase{R"(static:"42" | tojson)", R"(string "42")"},
                      PipeCase{R"(static:abc | tojson:x:y)", R"(string "abc")"},
                      PipeCase{R"(static:"a" | tojson | tojson)", R"(string "\"a\"")"}));

// JSON numbers decode to float64 even when whole. With a repeated key the last value wins, so
// {"a":1,"a":2} gives 2. Encoding a decoded object writes a before b although the input had b
// first. In the last row the first fromjson yields the string [1], and the second parses that.
INSTANTIATE_TEST_SUITE_P(
    FromJSON, StringJSONPipe,
    ::testing::Values(PipeCase{R"(static:"{\"a\":[1,\"x\",true,null]}" | fromjson)",
                               "map map[a:[1 x true <nil>]]"},
                      PipeCase{R"(static:"2" | fromjson)", "float64 2"},
                      PipeCase{R"(static:"\"x\"" | decodejson)", "string x"},
                      PipeCase{R"(static:" [true, -0.5] " | jsondecode)", "list [true -0.5]"},
                      PipeCase{R"(static:"null" | fromjson)", "nil <nil>"},
                      PipeCase{R"(static:"{\"a\":1,\"a\":2}" | fromjson:x)", "map map[a:2]"},
                      // The next command goes to the handler of the decoded kind.
                      PipeCase{R"(static:"2" | fromjson | tojson)", "string 2"},
                      PipeCase{R"(static:"2.5" | fromjson | floor)", "float64 2"},
                      PipeCase{R"(static:"\"AbC\"" | fromjson | toupper)", "string ABC"},
                      PipeCase{R"(static:"true" | fromjson | not)", "bool false"},
                      PipeCase{R"(static:"null" | fromjson | tojson)", "string null"},
                      PipeCase{R"(static:"{\"b\":1,\"a\":\"<x>\"}" | fromjson | tojson)",
                               R"(string {"a":"\u003cx\u003e","b":1})"},
                      PipeCase{R"(static:"[\"a\",[2]]" | fromjson | index:1 | index:0)",
                               "float64 2"},
                      PipeCase{R"(static:"{\"k\":\"v\"}" | fromjson | index:k)", "string v"},
                      PipeCase{R"(static:"\"[1]\"" | fromjson | fromjson)", "list [1]"}));

// Offsets count bytes of the value from 0, not of the pipe: in [1,x] the x is at 3, and input that
// ends early reports its length. A number out of range reports the place where it starts.
INSTANTIATE_TEST_SUITE_P(
    FromJSONErrors, StringJSONPipe,
    ::testing::Values(
        PipeCase{R"(static:"" | fromjson)", "error: json: unexpected end of input at offset 0"},
        PipeCase{R"(static:"1 2" | fromjson)",
                 "error: json: invalid character '2' after top-level value at offset 2"},
        PipeCase{R"(static:"[1," | fromjson)", "error: json: unexpected end of input at offset 3"},
        PipeCase{R"(static:abc | fromjson)", "error: json: invalid character 'a' at offset 0"},
        PipeCase{R"(static:"1e400" | fromjson)", "error: json: number out of range at offset 0"},
        PipeCase{R"(static:"[1,x]" | fromjson | tojson)",
                 "error: json: invalid character 'x' at offset 3"}));

// A null element counts as not found, though the list has an entry at index 1. That is no failure
// of the result: it is ok and nil, and the message goes to the transformer's error list instead.
TEST(StringJSON, MissingIndexAfterFromJSONIsRecordedAndTheEvaluationGoesOn) {
  Transformer t = NewTransformer();
  const Result r = t.Transform(R"(static:"[1,null]" | fromjson | index:1)");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_TRUE(r.value().isNil());
  // Asserted because the next line reads the first entry, which an empty list would not have.
  ASSERT_EQ(t.errors().size(), 1u);
  EXPECT_EQ(t.errors()[0].message, "index not found: 1");
}

// The encoding of a string grows by up to six times; past the result limit it is refused.
TEST(StringJSON, ToJSONBeyondTheResultLimit) {
  EXPECT_EQ(run("static:\"<\" | strrepeat:179000000 | tojson"), "error: result too large");
}

}  // namespace
}  // namespace pipette::data
