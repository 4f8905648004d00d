// Value: kinds and their names, readings, equality, the key order of maps and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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
  EXPECT_EQ(Value(0.1f).asDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(Value(3).asDouble(), 3.0);
}

// The checked integer readings give a value only where the asked type holds it exactly.
TEST(Value, CheckedIntegerReadingsAreEmptyOutsideTheirRange) {
  using I = std::optional<std::int64_t>;
  using U = std::optional<std::uint64_t>;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kUMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    Value value;
    I int64;
    U uint64;
  } cases[] = {
      {Value::Uint64(std::uint64_t{1} << 63), std::nullopt, U(std::uint64_t{1} << 63)},
      {Value::Uint64(kMax), I(kMax), U(kMax)},
      {Value::Uint(kUMax), std::nullopt, U(kUMax)},
      {Value::Int64(-1), I(-1), std::nullopt},
      {Value::Int8(-128), I(-128), std::nullopt},
      {Value::Int64(kMin), I(kMin), std::nullopt},
      {Value::Uint8(255), I(255), U(255)},
      {Value::Int(0), I(0), U(0)},
      {Value(1.5), std::nullopt, std::nullopt},
      {Value("7"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ifInt64(), c.int64) << to_string(c.value);
    EXPECT_EQ(c.value.ifUint64(), c.uint64) << to_string(c.value);
  }
}

// Every integer type converts, as a literal would, to the kind of its width and signedness; only
// a plain int makes the platform integer.
TEST(Value, IntegerTypesKeepTheirKind) {
  const Value fromInt64 = std::int64_t{5};
  const Value fromSize = std::size_t{5};
  const Value fromUnsigned = 5u;
  const struct {
    Value value;
    Kind kind;
    std::string_view text;
  } cases[] = {
      {fromInt64, Kind::Int64, "5"},
      {fromSize, Kind::Uint64, "5"},
      {fromUnsigned, Kind::Uint32, "5"},
      {Value(5), Kind::Int, "5"},
      {Value(std::int8_t{-1}), Kind::Int8, "-1"},
      {Value(std::uint8_t{200}), Kind::Uint8, "200"},
      {Value(short{-300}), Kind::Int16, "-300"},
      {Value(std::uint16_t{65535}), Kind::Uint16, "65535"},
      {Value(-5L), Kind::Int64, "-5"},
      {Value(-5LL), Kind::Int64, "-5"},
      {Value(5UL), Kind::Uint64, "5"},
      {Value(std::numeric_limits<std::uint64_t>::max()), Kind::Uint64, "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), Kind::Int64, "-9223372036854775808"},
      {Value(std::numeric_limits<std::uint32_t>::max()), Kind::Uint32, "4294967295"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.kind(), c.kind) << c.text;
    EXPECT_EQ(to_string(c.value), c.text);
  }
  // In the initializer lists of containers too.
  const AnyMap dataset = {{"n", std::uint16_t{7}}, {"count", std::size_t{2}}};
  EXPECT_EQ(dataset.at(Value("n")), Value::Uint16(7));
  EXPECT_EQ(dataset.at(Value("count")), Value::Uint64(2));
}

// What converts to a Value, and what is refused when the program is compiled: a pointer (but a C
// string's), a member pointer or a character would otherwise have become a boolean or a number.
struct Member {
  int field;
};
static_assert(std::is_convertible_v<std::int64_t, Value>);
static_assert(std::is_convertible_v<unsigned, Value>);
static_assert(std::is_convertible_v<std::size_t, Value>);
static_assert(std::is_convertible_v<long long, Value>);
static_assert(std::is_convertible_v<const char*, Value>);
static_assert(std::is_convertible_v<char*, Value>);
static_assert(std::is_convertible_v<const char (&)[4], Value>);
static_assert(std::is_convertible_v<std::nullptr_t, Value>);
static_assert(!std::is_constructible_v<Value, int*>);
static_assert(!std::is_constructible_v<Value, const void*>);
static_assert(!std::is_constructible_v<Value, const unsigned char*>);
static_assert(!std::is_constructible_v<Value, const std::string*>);
static_assert(!std::is_constructible_v<Value, const Value*>);
static_assert(!std::is_constructible_v<Value, void (*)()>);
static_assert(!std::is_constructible_v<Value, int Member::*>);
static_assert(!std::is_constructible_v<Value, char>);
static_assert(!std::is_constructible_v<Value, char32_t>);
static_assert(!std::is_constructible_v<Value, wchar_t>);

// The content of each kind, as the type the visitor is called with.
std::string visited(const Value& v) {
  return v.visit(Overloaded{
      [](std::nullptr_t) { return std::string("nullptr"); },
      [](bool b) { return std::string("bool ") + (b ? "true" : "false"); },
      [](std::int64_t i) { return "int64_t " + std::to_string(i); },
      [](std::uint64_t u) { return "uint64_t " + std::to_string(u); },
      [](float f) { return "float " + std::to_string(f); },
      [](double d) { return "double " + std::to_string(d); },
      [](std::string_view s) { return "string_view " + std::string(s); },
      [](const List& l) { return "List " + std::to_string(l.size()); },
      [](const Strings& l) { return "Strings " + std::to_string(l.size()); },
      [](const Map& m) { return "Map " + std::to_string(m.size()); },
      [](const AnyMap& m) { return "AnyMap " + std::to_string(m.size()); },
      [](const std::any& a) { return std::string("any ") + a.type().name(); },
  });
}

TEST(Value, VisitHandsTheContentAsTheTypeOfItsKind) {
  const std::pair<Value, std::string> cases[] = {
      {Value(), "nullptr"},
      {Value(true), "bool true"},
      {Value(-1), "int64_t -1"},
      {Value::Int8(-8), "int64_t -8"},
      {Value::Int16(-16), "int64_t -16"},
      {Value::Int32(-32), "int64_t -32"},
      {Value::Int64(std::numeric_limits<std::int64_t>::min()), "int64_t -9223372036854775808"},
      {Value::Uint(1), "uint64_t 1"},
      {Value::Uint8(8), "uint64_t 8"},
      {Value::Uint16(16), "uint64_t 16"},
      {Value::Uint32(32), "uint64_t 32"},
      {Value::Uint64(std::numeric_limits<std::uint64_t>::max()), "uint64_t 18446744073709551615"},
      {Value(1.5f), "float 1.500000"},
      {Value(2.5), "double 2.500000"},
      {Value("s"), "string_view s"},
      {Value(List{1, 2}), "List 2"},
      {Value(Strings{"a"}), "Strings 1"},
      {Value(Map{{"a", 1}, {"b", 2}, {"c", 3}}), "Map 3"},
      {Value(AnyMap{}), "AnyMap 0"},
      {Value::Other(7), std::string("any ") + typeid(int).name()},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(visited(value), expected);
}

TEST(Value, VisitRefersToTheValuesOwnContent) {
  const Value list(List{1, "x"});
  const Value text("abc");
  const auto address = [](const auto& content) -> const void* {
    using T = std::decay_t<decltype(content)>;
    if constexpr (std::is_same_v<T, std::string_view>) {
      return content.data();
    } else if constexpr (std::is_arithmetic_v<T> || std::is_null_pointer_v<T>) {
      return nullptr;  // a scalar is handed over as a copy of its own: it has no address to keep
    } else {
      return &content;
    }
  };
  EXPECT_EQ(list.visit(address), &list.asList());
  EXPECT_EQ(text.visit(address), text.asString().data());
  // A visitor may return nothing.
  int calls = 0;
  list.visit([&calls](const auto&) { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(Value, TakeStringMovesTheStringOut) {
  Value v(std::string(1000, 'x'));
  const char* const bytes = v.asString().data();
  const std::string taken = std::move(v).takeString();
  EXPECT_EQ(taken.data(), bytes);  // moved, not copied
  EXPECT_EQ(taken, std::string(1000, 'x'));
  EXPECT_TRUE(v.isNil());  // NOLINT(bugprone-use-after-move): a taken value is nil
  // Out of a result, which hands its value out when it is a temporary.
  Transformer t = NewTransformer();
  EXPECT_EQ(t.Transform("static:AtEst | strtolower").value().takeString(), "atest");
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
  Value seven(7);
  EXPECT_EQ(std::move(seven).takeString(), "");
  EXPECT_EQ(seven, Value(7));  // NOLINT(bugprone-use-after-move): a misreading changes nothing
}
#elif GTEST_HAS_DEATH_TEST
TEST(ValueDeathTest, ReadingsOfAnotherKindStopADebugBuild) {
  const Value s("x");
  EXPECT_DEATH((void)s.asInt64(), "use ifInt64");
  EXPECT_DEATH((void)Value(Map{{"k", 1}}).asAnyMap(), "use ifAnyMap");
  EXPECT_DEATH((void)Value(7).asString(), "use ifString");
  EXPECT_DEATH((void)Value(7).takeString(), "use ifString");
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
