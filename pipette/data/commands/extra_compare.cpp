// The extra commands that test a value: the default for nil, the comparisons, and the text tests
// contains, startswith and endswith.
//
// Comparisons take numbers of every kind against a number (exactly: an int64, a uint64 and a
// double compare by their values, not through a conversion that rounds) and texts against a
// text, byte by byte. A number against a text is an error, which compiling reports beforehand
// when it knows the kind of the current value.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/text/substring_search.hpp"

namespace pipette::data::extra_compare_family {
namespace {

// An integer as its sign and magnitude, so that int64 and uint64 values compare exactly.
struct Whole {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

Whole wholeOf(const Value& v) noexcept {
  if (v.isUnsigned()) return Whole{false, v.ifUint64().value_or(0)};
  const std::int64_t i = v.asInt64();
  const auto u = static_cast<std::uint64_t>(i);
  return i < 0 ? Whole{true, 0 - u} : Whole{false, u};
}

int compareWholes(Whole a, Whole b) noexcept {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int order = a.magnitude < b.magnitude ? -1 : a.magnitude > b.magnitude ? 1 : 0;
  return a.negative ? -order : order;
}

// A double against an integer: -1, 0 or 1. REQUIRES: d is not NaN.
int compareFloatWhole(double d, Whole w) noexcept {
  if (d >= 18446744073709551616.0) return 1;
  if (d < -9223372036854775808.0) return -1;
  const double t = std::trunc(d);
  Whole whole;
  if (t < 0) {
    whole = Whole{true, 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(t))};
  } else {
    whole = Whole{false, static_cast<std::uint64_t>(t)};
  }
  const int order = compareWholes(whole, w);
  if (order != 0) return order;
  return d > t ? 1 : d < t ? -1 : 0;
}

bool isNumber(const Value& v) noexcept {
  return v.isInteger() || v.isFloat();
}

// The order of two numbers, or nothing when either is NaN.
std::optional<int> compareNumbers(const Value& a, const Value& b) noexcept {
  if (a.isInteger() && b.isInteger()) return compareWholes(wholeOf(a), wholeOf(b));
  if (a.isFloat() && std::isnan(a.asDouble())) return std::nullopt;
  if (b.isFloat() && std::isnan(b.asDouble())) return std::nullopt;
  if (a.isFloat() && b.isFloat()) {
    const double x = a.asDouble();
    const double y = b.asDouble();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.isFloat()) return compareFloatWhole(a.asDouble(), wholeOf(b));
  return -compareFloatWhole(b.asDouble(), wholeOf(a));
}

enum class Test : std::uint8_t { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

bool holds(Test test, std::optional<int> order) noexcept {
  if (!order) return test == Test::NotEqual;
  switch (test) {
    case Test::Less:
      return *order < 0;
    case Test::LessEqual:
      return *order <= 0;
    case Test::Greater:
      return *order > 0;
    case Test::GreaterEqual:
      return *order >= 0;
    case Test::Equal:
      return *order == 0;
    case Test::NotEqual:
      return *order != 0;
  }
  return false;
}

const char* kindWord(const Value& v) noexcept {
  return isNumber(v) ? "a number" : v.isString() ? "a text" : "another kind";
}

template <Test T>
Result compare(const ExtraCall& call) {
  const Value& current = call.current;
  const Value& argument = call.arguments[0];
  // Nil, a missing member, is neither less nor more than anything, and equal to nothing.
  if (current.isNil()) return Value(T == Test::NotEqual);
  if (isNumber(current) && isNumber(argument))
    return Value(holds(T, compareNumbers(current, argument)));
  if (current.isString() && argument.isString()) {
    const int order = current.asString().compare(argument.asString());
    return Value(holds(T, order < 0 ? -1 : order > 0 ? 1 : 0));
  }
  return extraError(call.word, std::string("cannot compare ") + kindWord(current) + " with " +
                                   kindWord(argument) + "; convert one first (tonumber, tostring)");
}

Result orDefault(const ExtraCall& call) {
  return call.current.isNil() ? Result(call.arguments[0]) : Result(call.current);
}

// The text a contains test looks for, with its searcher, made once.
struct Needle {
  std::string text;
  std::unique_ptr<SubstringSearcher> searcher;  // null for the empty text
};

Prepared prepareNeedle(std::span<const Value> arguments, std::string_view /*text*/) {
  auto needle = std::make_shared<Needle>();
  needle->text = std::string(arguments[0].asString());
  if (!needle->text.empty()) needle->searcher = std::make_unique<SubstringSearcher>(needle->text);
  Prepared prepared;
  prepared.object = std::move(needle);
  return prepared;
}

bool listHolds(const Value& list, std::string_view text) {
  if (list.isStrings()) {
    for (const std::string& element : list.asStrings()) {
      if (element == text) return true;
    }
    return false;
  }
  for (const Value& element : list.asList()) {
    if (element.isString() && element.asString() == text) return true;
  }
  return false;
}

// contains: a text holds the argument, a list holds it as an element, a map as a key.
Result contains(const ExtraCall& call) {
  const auto& needle = *static_cast<const Needle*>(call.prepared);
  const Value& in = call.current;
  if (in.isString()) {
    return Value(needle.searcher == nullptr ||
                 needle.searcher->find(in.asString()) != std::string_view::npos);
  }
  if (in.isMap()) return Value(in.asMap().find(needle.text) != in.asMap().end());
  if (in.isAnyMap())
    return Value(in.asAnyMap().find(std::string_view(needle.text)) != in.asAnyMap().end());
  return Value(listHolds(in, needle.text));
}

Result startsWith(const ExtraCall& call) {
  return Value(call.current.asString().starts_with(call.arguments[0].asString()));
}

Result endsWith(const ExtraCall& call) {
  return Value(call.current.asString().ends_with(call.arguments[0].asString()));
}

constexpr Argument kValue[] = {{"VALUE", ArgKind::Literal}};
constexpr Argument kText[] = {{"TEXT", ArgKind::Text}};
constexpr Kinds kNumbersTextsNil =
    Kinds::Integer() | Kinds::Float() | Kinds::String() | Kinds::Nil();

}  // namespace

// The order of two numbers; NaN counts as equal to everything.
int numberOrder(const Value& a, const Value& b) noexcept {
  return compareNumbers(a, b).value_or(0);
}

constexpr ExtraCommand kRows[] = {
    {.name = "??",
     .words = {"??"},
     .arguments = {kValue[0]},
     .kinds = Kinds::Every(),
     .function = orDefault,
     .replacesMissing = true,
     .summary = "VALUE in place of nil; any other value unchanged"},
    {.name = ">",
     .words = {">"},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::Greater>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value is more than VALUE"},
    {.name = ">=",
     .words = {">="},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::GreaterEqual>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value is at least VALUE"},
    {.name = "<",
     .words = {"<"},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::Less>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value is less than VALUE"},
    {.name = "<=",
     .words = {"<="},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::LessEqual>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value is at most VALUE"},
    {.name = "==",
     .words = {"=="},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::Equal>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value equals VALUE, numbers as numbers"},
    {.name = "!=",
     .words = {"!="},
     .arguments = {kValue[0]},
     .kinds = kNumbersTextsNil,
     .function = compare<Test::NotEqual>,
     .gives = GivenKind::Boolean,
     .compares = true,
     .summary = "whether the value differs from VALUE, numbers as numbers"},
    {.name = "contains",
     .words = {"contains"},
     .arguments = {kText[0]},
     .kinds = Kinds::String() | Kinds::List() | Kinds::Strings() | Kinds::Map(),
     .function = contains,
     .prepare = prepareNeedle,
     .gives = GivenKind::Boolean,
     .summary = "whether the text holds TEXT, a list holds it, or a map has it as a key"},
    {.name = "startswith",
     .words = {"startswith"},
     .arguments = {kText[0]},
     .kinds = Kinds::String(),
     .function = startsWith,
     .gives = GivenKind::Boolean,
     .summary = "whether the text begins with TEXT"},
    {.name = "endswith",
     .words = {"endswith"},
     .arguments = {kText[0]},
     .kinds = Kinds::String(),
     .function = endsWith,
     .gives = GivenKind::Boolean,
     .summary = "whether the text ends with TEXT"},
};

}  // namespace pipette::data::extra_compare_family
