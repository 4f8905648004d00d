// The fast record reader held against the dataset reader: the same value or the same error for
// every text, valid or not, and the same member for a leading index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_records.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// Records that the fast path takes, and records it must hand to the dataset reader (for its
// exact error, or for what only it decodes: invalid UTF-8, lone surrogates, numbers beyond 64
// bits).
const std::vector<std::string> kRecords = {
    R"({"name":"AtEst42","n":7})",
    R"({})",
    R"(  {"a" : [1, 2.5, -0, -0.0, 1e2, 1E-2, true, false, null, "x"]}  )",
    R"({"a":{"b":{"c":[[],{}]}},"d":"\u00e9\ud83d\ude00\n\"\\\/"})",
    R"({"big":9223372036854775807,"over":9223372036854775808,"u":18446744073709551615})",
    R"({"huge":18446744073709551616,"neg":-9223372036854775808,"under":-9223372036854775809})",
    R"({"tiny":1e-400,"ntiny":-1e-400,"out":1e400})",
    R"({"k":1,"k":2,"j":{"x":1,"x":"later"}})",
    R"({"z":"a\u0000b"})",
    "{\"bad\":\"a\xff\"}",
    "{\"bad\xc3\":1}",
    R"({"lone":"\ud800","pair":"\udc00\ud800"})",
    "{\"tab\":\"a\tb\"}",
    "{\"a\":1}\r",
    "\xef\xbb\xbf{\"a\":1}",
    R"([1,2])",
    R"("text")",
    R"({"a":1} {"b":2})",
    R"({"a":01})",
    R"({"a":1.})",
    R"({"a":tru})",
    R"({"a":"\q"})",
    R"({"a":)",
    std::string("{\"a\":1}\0", 8),
    std::string(999, '[') + std::string(999, ']'),
    "{\"deep\":" + std::string(998, '[') + std::string(998, ']') + "}",
    "{\"deep\":" + std::string(999, '[') + std::string(999, ']') + "}",
    "{\"deep\":" + std::string(1000, '[') + std::string(1000, ']') + "}",
    "{\"long\":\"" + std::string(kFastRecordSize, 'x') + "\"}",
    // A member that is a scalar, at the edges of what each reader takes, beside faults elsewhere
    // in the text, which the member's reader must find although it builds nothing of them.
    R"({"a":-0})",
    R"({"a":-0.0,"b":1})",
    R"({"a":1E+2,"b":-1e-400})",
    R"({"a":1e400})",
    R"({"a":9223372036854775808})",
    R"({"a":-9223372036854775809})",
    R"({"a":18446744073709551616})",
    R"({"a":nul})",
    R"({"a":nullx})",
    R"({"a":truex})",
    R"({"a":false,"b":null})",
    R"({"a":"\u00e9\ud800"})",
    R"({"a":"\u12"})",
    "{\"a\":\"x\x01\"}",
    "{\"a\":\"x\xc3\"}",
    R"({"\u0061":1,"a":2,"\u0061":3})",
    R"({"n\u0061me":"X","name":"Y","name\u0000":"Z"})",
    // Keys of the length of the one asked for that differ from it in one byte, short and long.
    R"({"namf":1,"name":2,"nane":3,"mame":4})",
    R"({"a_key_longer_than_sixteen":1,"a_key_longer_than_sixteeN":2,"A_key_longer_than_sixteen":3})",
    R"({"a":1,"a":{"b":2}})",
    R"({"a":{"b":2},"a":1})",
    R"({"a":1,"b":[1,2,]})",
    R"({"a":1,"b":[1 2]})",
    R"({"a":1,"b":{"c" 1}})",
    R"({"a":1,"b":{"c":1,}})",
    R"({"a":1,})",
    R"({"a":1,"b":01})",
    R"({"a":1,"b":"\x"})",
    R"({"a":1 "b":2})",
    R"({"a" 1})",
    R"({"a":1}})",
    R"({"a":1}])",
    R"({"a":1} x)",
    R"( {"a" : "x" , "b" : [ ] } )",
    "{\"a\":1,\"d\":" + std::string(40, '[') + std::string(40, ']') + "}",
    "{\"a\":1,\"d\":" + std::string(40, '[') + std::string(39, ']') + "}",
    "{\"a\":\"" + std::string(70000, 'y') + "\"}",
};

// Expects the member `key` of `text` as the dataset reader finds it in the whole record.
void expectMemberAsTheDatasetReader(RecordReader& reader, const std::string& text,
                                    std::string_view key) {
  SCOPED_TRACE(::testing::Message() << key << " in " << text.substr(0, 80));
  const Result whole = parseJSONDataset(text);
  bool found = false;
  const Result member = reader.Member(text, key, found);
  // Read where it stands, before bytes that a parser reading ahead must not take for the text's.
  const std::string padded = text + std::string(RecordReader::kPadding, '}');
  bool foundInPlace = false;
  EXPECT_EQ(describe(reader.Member(std::string_view(padded).substr(0, text.size()), key,
                                   foundInPlace, true)),
            describe(member));
  EXPECT_EQ(foundInPlace, found);
  if (!whole.ok()) {
    EXPECT_EQ(describe(member), describe(whole));
    EXPECT_FALSE(found);
    return;
  }
  const AnyMap& map = whole.value().asAnyMap();
  const auto it = map.find(key);
  EXPECT_EQ(found, it != map.end());
  EXPECT_EQ(describe(member), describe(it == map.end() ? Result(Value()) : Result(it->second)));
}

TEST(RecordReader, ReadsEveryRecordAsTheDatasetReaderDoes) {
  RecordReader reader;
  for (const std::string& text : kRecords) {
    EXPECT_EQ(describe(reader.Read(text)), describe(parseJSONDataset(text))) << text.substr(0, 80);
  }
}

TEST(RecordReader, FindsTheMemberALeadingIndexFinds) {
  RecordReader reader;
  for (const std::string& text : kRecords) {
    for (const std::string_view key :
         {"name", "a", "k", "j", "bad", "missing", "z", "deep", "a_key_longer_than_sixteen"}) {
      expectMemberAsTheDatasetReader(reader, text, key);
    }
  }
}

// A view with no bytes at all (its pointer null, as std::string_view() has it), padded or not:
// the empty text, which the dataset reader refuses, and no read through the null pointer.
TEST(RecordReader, ReadsTheNullViewAsTheEmptyText) {
  RecordReader reader;
  const std::string expected = describe(parseJSONDataset(""));
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded" : "not padded");
    EXPECT_EQ(describe(reader.Read(std::string_view(), padded)), expected);
    bool found = true;
    EXPECT_EQ(describe(reader.Member(std::string_view(), "a", found, padded)), expected);
    EXPECT_FALSE(found);
  }
}

// Long records, of shapes whose decoding takes from about twice to some 45 times their text,
// under a memory limit lowered to 64 KiB so that they reach it within a few kilobytes: the short
// ones, those the fast path reads and counts (and hands on when the count might pass the limit),
// those the dataset reader decodes and those it refuses as too large, all read as the dataset
// reader reads them. At the tool's own limit, records of 20 MiB do likewise.
std::string longRecord(int shape, std::size_t size) {
  const auto repeat = [size](std::string_view head, std::string_view unit, std::string_view tail) {
    std::string text(head);
    while (text.size() + unit.size() + tail.size() <= size) text += unit;
    return text + std::string(tail);
  };
  switch (shape) {
    case 0:
      return repeat("{\"s\":\"", "x", "\",\"n\":1}");
    case 1:
      return repeat("{\"items\":[{}", ",{\"id\":12345,\"name\":\"abcdef\",\"ok\":true}", "]}");
    case 2:
      return repeat("{\"a\":[[1]", ",[1]", "]}");
    case 3:
      return repeat("{\"a\":[1", ",1", "]}");
    case 4:
      return repeat("{\"k\":0", ",\"member_with_a_long_key_of_its_own\":\"and a value\"", "}");
    case 5:
      return repeat("{\"w\":", "\n\t\r ", "[]}");
    default:
      return repeat("{\"e\":\"", "\\u00e9\\n", "\"}");
  }
}

TEST(RecordReader, ReadsLongRecordsAsTheDatasetReaderDoesUnderItsMemoryLimit) {
  constexpr std::size_t kLimit = 64 << 10;
  RecordReader reader(kLimit);
  for (int shape = 0; shape <= 6; ++shape) {
    for (std::size_t size = 600; size < 60000; size += size / 8) {
      const std::string text = longRecord(shape, size);
      SCOPED_TRACE(::testing::Message() << "shape " << shape << ", " << text.size() << " bytes");
      const Result whole = parseJSONDataset(text, kLimit);
      ASSERT_EQ(describe(reader.Read(text)), describe(whole));
      for (const std::string_view key : {"s", "items", "a", "missing"}) {
        bool found = false;
        const Result member = reader.Member(text, key, found);
        if (!whole.ok()) {
          ASSERT_EQ(describe(member), describe(whole)) << key;
          continue;
        }
        const AnyMap& map = whole.value().asAnyMap();
        const auto it = map.find(key);
        ASSERT_EQ(found, it != map.end()) << key;
        ASSERT_EQ(describe(member),
                  describe(it == map.end() ? Result(Value()) : Result(it->second)))
            << key;
      }
    }
  }
  RecordReader atTheToolsLimit;
  for (const int shape : {0, 1}) {
    const std::string text = longRecord(shape, 20 << 20);
    EXPECT_EQ(describe(atTheToolsLimit.Read(text)), describe(parseJSONDataset(text))) << shape;
  }
}

// Random small records, valid and broken alike, from a few pieces: the readers never differ.
TEST(RecordReader, AgreesOnManyRandomTexts) {
  const std::string_view pieces[] = {
      "{",        "}",           "[",           "]",  ":",        ",",
      "\"k\"",    "\"a\"",       "1",           "-0", "2.5e3",    "true",
      "null",     "\"\\u00e9\"", "\"\\ud800\"", " ",  "\"\xff\"", "18446744073709551616",
      "\"x\\n\"", "0.1"};
  std::mt19937 random(12345);
  RecordReader reader;
  for (int i = 0; i < 20000; ++i) {
    std::string text = "{";
    const int count = static_cast<int>(random() % 12);
    for (int j = 0; j < count; ++j) text += pieces[random() % std::size(pieces)];
    if (random() % 4 != 0) text += "}";
    ASSERT_EQ(describe(reader.Read(text)), describe(parseJSONDataset(text))) << text;
    for (const std::string_view key : {"k", "a"}) expectMemberAsTheDatasetReader(reader, text, key);
  }
}

}  // namespace
}  // namespace pipette::data
