// transform_fuzzer: arbitrary pipe text evaluated over a fixed dataset that holds every kind.
//
// Each input is evaluated three times: on a Transformer A, on a new Transformer B, and on A
// again. The target aborts unless
//   - a failed evaluation has a nil value and a message;
//   - B gives the same outcome as A, and the same errors() list;
//   - the second evaluation on A gives the same outcome, and A's errors() list only grew: it is
//     its earlier entries followed by the same entries again;
//   - the dataset is unchanged (checked every 128 inputs);
//   - a string result is not much longer than kMaxResultSize (64 KiB in fuzzing builds), which
//     every command that can multiply a string's length must check.
// A successful value is also written as JSON, which must either succeed or fail with an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using namespace pipette::data;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lists, maps and maps of any keys nested `depth` levels deep around the string "core".
Value nested(std::size_t depth) {
  Value v("core");
  for (std::size_t i = 0; i < depth; ++i) {
    if (i % 3 == 0) {
      v = List{v};
    } else if (i % 3 == 1) {
      v = Map{{"k", v}};
    } else {
      v = AnyMap{{Value("k"), v}};
    }
  }
  return v;
}

// Every kind of value, under short keys that the fuzzer finds easily (index:KEY).
std::shared_ptr<const AnyMap> makeDataset() {
  AnyMap dataset = {
      // strings
      {"s", "AtEst"},
      {"e", ""},
      {"u", "h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"bad", "a\xff\xc3(b\xed\xa0\x80z\xf4\x90\x80\x80\xc0\xaf"},
      {"ws", " \t\nA b\r\n "},
      {"html", "<p class=\"x\">a &amp; b &lt; &#x1F600; &nLt;</p>"},
      {"url", "a%20b+c%zz%e2%82%ac"},
      {"b64", "aGVsbG8gd29ybGQ="},
      {"num", "42"},
      {"flt", "-1.5e3"},
      {"js", R"({"a":[1,2.5,{"b":null}],"c":"d\u00e9","e":true})"},
      {"zero", std::string("a\0b", 3)},
      // integers of every width
      {"i", Value::Int(-7)},
      {"i8", Value::Int8(-128)},
      {"i16", Value::Int16(32767)},
      {"i32", Value::Int32(std::numeric_limits<std::int32_t>::min())},
      {"i64", Value::Int64(std::numeric_limits<std::int64_t>::min())},
      {"imax", Value::Int64(std::numeric_limits<std::int64_t>::max())},
      {"ui", Value::Uint(0)},
      {"u8", Value::Uint8(200)},
      {"u16", Value::Uint16(65535)},
      {"u32", Value::Uint32(4294967295U)},
      {"u64", Value::Uint64(std::numeric_limits<std::uint64_t>::max())},
      // floats, with NaN, infinities, negative zero and the extremes
      {"f32", Value::Float32(1.5F)},
      {"f32nan", Value::Float32(std::numeric_limits<float>::quiet_NaN())},
      {"f32inf", Value::Float32(-std::numeric_limits<float>::infinity())},
      {"f32max", Value::Float32(std::numeric_limits<float>::max())},
      {"f", 2.5},
      {"nan", kNaN},
      {"inf", kInf},
      {"ninf", -kInf},
      {"nz", -0.0},
      {"tiny", std::numeric_limits<double>::denorm_min()},
      {"big", 1e300},
      {"f63", 9223372036854775808.0},
      // booleans and nil
      {"t", true},
      {"no", false},
      {"nil", nullptr},
      // containers
      {"l", List{1, "x", nullptr, 2.5, true, List{"y"}, Map{{"k", "v"}}}},
      {"le", List{}},
      {"ls", Strings{"a", "b\xff", "", "c,d"}},
      {"m", Map{{"k", "v"},
                {"n", Map{{"deep", AnyMap{{Value(1), "one"}}}, {"x", kNaN}}},
                {"l", List{nullptr, Strings{"q"}}},
                {"f", Value::Float32(0.1F)}}},
      {"am", AnyMap{{Value(1), "int one"},
                    {"1", "string one"},
                    {true, Value::Uint8(1)},
                    {kNaN, "nan key"},
                    {"s", "inner"}}},
      {"deep", nested(200)},
      {"deeper", nested(kMaxNestingDepth + 2)},  // beyond what tojson and the text form write
      {"o", Value::Other(42)},
  };
  dataset.emplace(Value(7), "an integer key");
  dataset.emplace(Value::Other(std::string("x")), "an other key");
  return std::make_shared<const AnyMap>(std::move(dataset));
}

// The outcome of an evaluation in one line: "KIND TEXT" or "error: MESSAGE".
std::string describe(const Result& r) {
  if (!r.ok()) return "error: " + std::string(r.message());
  return std::string(to_string(r.value().kind())) + " " + to_string(r.value());
}

void checkResult(const Result& r, std::string_view pipe) {
  if (r.ok()) {
    // Every command that can multiply a string's length checks kMaxResultSize; the others add
    // at most a few bytes for each byte of the pipe (an affix, or U+FFFD for a first byte).
    if (r.value().isString()) {
      check(r.value().asString().size() <= kMaxResultSize + 3 * pipe.size(),
            "a string result within the limit");
    }
    // Any value the pipe made can be written as JSON, or fails to with a message.
    const Result json = toJSON(r.value());
    check(json.ok() ? json.value().isString() : !json.message().empty(), "tojson of a result");
    return;
  }
  check(r.value().isNil(), "a failed evaluation has a nil value");
  check(!r.message().empty(), "a failed evaluation has a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const AnyMap> dataset = makeDataset();
  static const std::string datasetText = to_string(Value(dataset));
  const std::string_view pipe(reinterpret_cast<const char*>(data), size);

  Transformer a = NewTransformer(dataset);
  const Result first = a.Transform(pipe);
  checkResult(first, pipe);
  const std::string outcome = describe(first);
  const std::vector<Error> errors = a.errors();

  Transformer b = NewTransformer(dataset);
  const Result other = b.Transform(pipe);
  checkEqual(describe(other), outcome, "a second Transformer gives the same result");
  check(b.errors() == errors, "a second Transformer records the same errors");

  const Result again = a.Transform(pipe);
  checkEqual(describe(again), outcome, "a second evaluation gives the same result");
  const std::vector<Error>& grown = a.errors();
  check(grown.size() == 2 * errors.size(), "errors grow by the evaluation's entries");
  for (std::size_t i = 0; i < errors.size(); ++i) {
    check(grown[i] == errors[i], "earlier errors stay as they were");
    check(grown[errors.size() + i] == errors[i], "the same evaluation records the same errors");
  }

  // The dataset's text is long (it holds a value nested beyond the text form's limit): compare it
  // now and then. A change stays, so it is found a few inputs after the one that made it.
  static std::size_t evaluations = 0;
  if (++evaluations % 128 == 0) {
    checkEqual(to_string(Value(dataset)), datasetText, "the dataset is unchanged");
  }
  return 0;
}
