// Value: kinds and their names, readings, equality, the key order of maps and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <typeinfo>

#include "pipe_helpers.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::data {
namespace {

TEST(Value, KindNames) {
  const std::pair<Value, std::string_view> cases[] = {
      {Value(), "nil"},
      {Value(true), "bool"},
      {Value(1), "int"},
      {Value::Int8(1), "int8"},
      {Value::Int16(1), "int16"},
      {Value::Int32(1), "int32"},
      {Value::Int64(1), "int64"},
      {Value::Uint(1), "uint"},
      {Value::Uint8(1), "uint8"},
      {Value::Uint16(1), "uint16"},
      {Value::Uint32(1), "uint32"},
      {Value::Uint64(1), "uint64"},
      {Value(1.5f), "float32"},
      {Value(1.5), "float64"},
      {Value("s"), "string"},
      {Value(List{}), "list"},
      {Value(Strings{}), "strings"},
      {Value(Map{}), "map"},
      {Value(AnyMap{}), "anymap"},
      {Value::Other(42), "other"},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(to_string(value.kind()), name);
}

TEST(Value, TextForm) {
  const std::pair<Value, std::string_view> cases[] = {
      {Value(), "<nil>"},
      {Value(false), "false"},
      {Value::Int8(-128), "-128"},
      {Value::Uint64(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(0.1), "0.1"},
      {Value(9223372036854775808.0), "9223372036854776000"},
      {Value(1e21), "1e+21"},
      {Value(1e20), "100000000000000000000"},
      {Value(1.5e-7), "1.5e-7"},
      {Value(0.000001), "0.000001"},
      {Value(-0.0), "-0"},
      {Value(std::nan("")), "NaN"},
      {Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {Value(0.1f), "0.1"},
      {Value(std::string("a\0b", 3)), std::string_view("a\0b", 3)},
      {Value(List{1, "x", nullptr, List{true}}), "[1 x <nil> [true]]"},
      {Value(Strings{"a", "b c"}), "[a b c]"},
      {Value(Map{{"b", 2}, {"a", 1}}), "map[a:1 b:2]"},
      {Value(AnyMap{{"b", 2}, {Value::Int(1), "x"}}), "map[1:x b:2]"},
      {Value::Other(42), "<other>"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(to_string(value), text);
}

TEST(Value, CheckedReadingsAreEmptyForAnotherKind) {
  const Value s("x");
  EXPECT_EQ(s.ifString(), std::optional<std::string_view>("x"));
  EXPECT_EQ(s.ifInt64(), std::nullopt);
  EXPECT_EQ(s.ifDouble(), std::nullopt);
  EXPECT_EQ(s.ifBool(), std::nullopt);
  EXPECT_EQ(s.ifList(), nullptr);
  EXPECT_EQ(s.ifAnyMap(), nullptr);
  EXPECT_EQ(s.ifOther(), nullptr);
  EXPECT_EQ(Value(7).ifString(), std::nullopt);
  EXPECT_EQ(Value(7).ifDouble(), std::optional<double>(7.0));
  EXPECT_EQ(Value(false).ifBool(), std::optional<bool>(false));
  EXPECT_EQ(Value(1.5).ifInt64(), std::nullopt);

  // A Map and an AnyMap are different kinds: asking one for the other finds nothing.
  const Value map(Map{{"k", 1}});
  ASSERT_NE(map.ifMap(), nullptr);
  EXPECT_EQ(map.ifMap()->at("k"), Value(1));
  EXPECT_EQ(map.ifAnyMap(), nullptr);
  const Value list(List{1});
  EXPECT_EQ(list.ifList(), &list.asList());
  EXPECT_EQ(list.ifStrings(), nullptr);
  EXPECT_EQ(Value::Other(3).ifOther()->type(), typeid(int));
}

TEST(Value, IntegerReadingsConvertBetweenWidths) {
  EXPECT_EQ(Value::Uint64(std::numeric_limits<std::uint64_t>::max()).asInt64(), -1);
  EXPECT_EQ(Value::Int8(-1).asUint64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Value::Int8(-1).ifUint64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Value(0.1f).asDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(Value(3).asDouble(), 3.0);
}

#ifdef NDEBUG
// Without assertions a reading of another kind returns an empty content; it never fails.
TEST(Value, ReadingsOfAnotherKindAreEmptyInRelease) {
  const Value s("x");
  EXPECT_EQ(s.asInt64(), 0);
  EXPECT_TRUE(s.asList().empty());
  EXPECT_TRUE(s.asAnyMap().empty());
  EXPECT_FALSE(s.asBool());
  EXPECT_EQ(Value(7).asString(), "");
  EXPECT_FALSE(Value(Map{{"k", 1}}).asOther().has_value());
}
#elif GTEST_HAS_DEATH_TEST
TEST(ValueDeathTest, ReadingsOfAnotherKindStopADebugBuild) {
  const Value s("x");
  EXPECT_DEATH((void)s.asInt64(), "use ifInt64");
  EXPECT_DEATH((void)Value(Map{{"k", 1}}).asAnyMap(), "use ifAnyMap");
  EXPECT_DEATH((void)Value(7).asString(), "use ifString");
}
#endif

TEST(Value, EqualityNeedsTheSameKind) {
  EXPECT_EQ(Value(1), Value(1));
  EXPECT_NE(Value(1), Value::Int64(1));
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_EQ(Value(-0.0), Value(0.0));
  EXPECT_NE(Value(std::nan("")), Value(std::nan("")));
  EXPECT_EQ(Value(List{1, "a"}), Value(List{1, "a"}));
  EXPECT_NE(Value(List{1, "a"}), Value(List{1, "b"}));
  const Value other = Value::Other(1);
  EXPECT_EQ(other, other);
  EXPECT_NE(other, Value::Other(1));
}

TEST(Value, KeysOfDifferentKindsAreDifferentKeys) {
  AnyMap m{{"1", "string"}, {Value(1), "int"}, {Value::Int64(1), "int64"}, {Value(1.0), "float"}};
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m.find(std::string_view("1"))->second, Value("string"));
  EXPECT_EQ(m.find(Value(1))->second, Value("int"));
  // Among floats NaN is one key and -0 equals +0.
  AnyMap f{{Value(std::nan("")), 1}, {Value(std::nan("")), 2}, {Value(-0.0), 3}, {Value(0.0), 4}};
  EXPECT_EQ(f.size(), 2u);
}

TEST(Value, CopiesShareContainersAndMovesLeaveNil) {
  Value a(List{1, 2, 3});
  Value b = a;
  EXPECT_EQ(a.listPtr(), b.listPtr());
  Value c = std::move(a);
  EXPECT_TRUE(a.isNil());  // NOLINT(bugprone-use-after-move): a moved-from value is nil
  EXPECT_EQ(c.listPtr(), b.listPtr());
  EXPECT_EQ(a.ifList(), nullptr);  // NOLINT(bugprone-use-after-move)
  c = b;
  EXPECT_EQ(c, b);
}

TEST(Value, DeeplyNestedContainersAreDestroyedWithoutRecursion) {
  Value v;
  for (int i = 0; i < 200'000; ++i) {
    if (i % 3 == 0)
      v = List{std::move(v)};
    else if (i % 3 == 1)
      v = Map{{"k", std::move(v)}};
    else
      v = AnyMap{{"k", std::move(v)}};
  }
  EXPECT_TRUE(v.isList() || v.isMap() || v.isAnyMap());
  // The text form stops at the nesting limit.
  EXPECT_NE(to_string(v).find("..."), std::string::npos);
}

// Maps whose keys are maps (or lists), nested through their keys far beyond the nesting limit.
Value nestedKeys(int levels, int salt) {
  Value v = salt;
  for (int i = 0; i < levels; ++i) {
    if (i % 5 == 4) {
      v = AnyMap{{List{std::move(v)}, i}};
    } else {
      v = AnyMap{{std::move(v), i}, {Value(i), List{AnyMap{{"k", "v"}}}}};
    }
  }
  return v;
}

TEST(Value, DeeplyNestedKeysAreDestroyedWithoutRecursion) {
  constexpr int kLevels = 200'000;
  const Value a = nestedKeys(kLevels, 1);
  {
    const Value b = nestedKeys(kLevels, 2);
    // Equality, the key order and the text form walk keys like values, to the nesting limit;
    // deeper down two values are told apart by identity.
    EXPECT_FALSE(a == b);
    EXPECT_NE(compareKeys(a, b), 0);
    EXPECT_EQ(compareKeys(a, b), -compareKeys(b, a));
    EXPECT_TRUE(a == a);
    EXPECT_EQ(compareKeys(a, a), 0);
    EXPECT_NE(to_string(a).find("..."), std::string::npos);
    // Both as keys of one map: inserting compares them.
    const AnyMap both = {{a, 1}, {b, 2}};
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ(toJSON(a).message(), "json: unsupported type: pipette::data::AnyMap");
    EXPECT_EQ(mapToJSON(a.asAnyMap()).message(), "invalid key type for json conversion");
  }
  // A copy held elsewhere keeps the whole chain; dropping the last holder destroys it.
  Value copy = a;
  copy = nullptr;
  EXPECT_TRUE(a.isAnyMap());
}

}  // namespace
}  // namespace pipette::data
