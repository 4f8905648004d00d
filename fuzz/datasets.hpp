// datasets.hpp: the dataset that the evaluation fuzz targets run their pipes over.
//
// Internal to fuzz/, not part of pipette. It holds every kind of value under short keys that the
// fuzzer finds easily (index:KEY), with the edge values of each kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "pipette/data/limits.hpp"
#include "pipette/data/value.hpp"

namespace pipette::fuzz {

using namespace pipette::data;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lists, maps and maps of any keys nested `depth` levels deep around the string "core".
inline Value nested(std::size_t depth) {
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
inline std::shared_ptr<const AnyMap> makeDataset() {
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

}  // namespace pipette::fuzz
