// The extra commands of lists and maps: length, join and tojson of a list (the built-in words,
// for kinds the built-in commands do not serve), first, last, nth, keys, values, sorted, unique,
// total, minimum and maximum.
//
// A list is either kind of list: of values (what JSON decodes) or of strings (what split makes).
// Nothing is changed in place: each command makes a new list or value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data::extra_list_family {
namespace {

std::size_t sizeOf(const Value& v) noexcept {
  if (const Strings* s = v.ifStrings()) return s->size();
  if (const List* l = v.ifList()) return l->size();
  if (const Map* m = v.ifMap()) return m->size();
  if (const AnyMap* a = v.ifAnyMap()) return a->size();
  return 0;
}

// The element at `i`. REQUIRES: i < sizeOf(list), and list is a list.
Value elementAt(const Value& list, std::size_t i) {
  if (const Strings* s = list.ifStrings()) return Value((*s)[i]);
  return list.asList()[i];
}

bool isNumber(const Value& v) noexcept {
  return v.isInteger() || v.isFloat();
}

Result length(const ExtraCall& call) {
  return Value::Int(static_cast<std::int64_t>(sizeOf(call.current)));
}

// join: the elements' texts with the separator between them; an element that is no text is
// written as JSON, nil as nothing.
Result join(const ExtraCall& call) {
  const std::string_view separator =
      call.arguments.empty() ? std::string_view() : call.arguments[0].asString();
  std::string out;
  const std::size_t n = sizeOf(call.current);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += separator;
    const Value element = elementAt(call.current, i);
    if (element.isString()) {
      out += element.asString();
    } else if (!element.isNil()) {
      Result json = toJSON(element);
      if (!json.ok()) return json;
      out += json.value().asString();
    }
    if (out.size() > kResultSizeLimit) {
      return resultTooLarge();
    }
  }
  return Value(std::move(out));
}

Result listToJSON(const ExtraCall& call) {
  return toJSON(call.current);
}

Result first(const ExtraCall& call) {
  return sizeOf(call.current) == 0 ? Value() : elementAt(call.current, 0);
}

Result last(const ExtraCall& call) {
  const std::size_t n = sizeOf(call.current);
  return n == 0 ? Value() : elementAt(call.current, n - 1);
}

// nth N: the element at N from 0, or from the end when N is negative (-1 the last); nil
// outside the list.
Result nth(const ExtraCall& call) {
  const Value& at = call.arguments[0];
  std::int64_t n = 0;
  if (at.isFloat()) {
    const double d = at.asDouble();
    if (!(std::trunc(d) == d) || std::fabs(d) > 9.0e15) {
      return extraError(call.word, "N must be a whole number");
    }
    n = static_cast<std::int64_t>(d);
  } else {
    n = at.asInt64();
  }
  const auto size = static_cast<std::int64_t>(sizeOf(call.current));
  if (n < 0) n += size;
  if (n < 0 || n >= size) return Value();
  return elementAt(call.current, static_cast<std::size_t>(n));
}

Result keys(const ExtraCall& call) {
  if (const Map* map = call.current.ifMap()) {
    Strings out;
    out.reserve(map->size());
    for (const auto& entry : *map) out.push_back(entry.first);
    return Value(std::move(out));
  }
  List out;
  for (const auto& entry : call.current.asAnyMap()) out.push_back(entry.first);
  return Value(std::move(out));
}

Result values(const ExtraCall& call) {
  List out;
  if (const Map* map = call.current.ifMap()) {
    out.reserve(map->size());
    for (const auto& entry : *map) out.push_back(entry.second);
  } else {
    for (const auto& entry : call.current.asAnyMap()) out.push_back(entry.second);
  }
  return Value(std::move(out));
}

// sorted: numbers by value, texts in byte order; a list of other or mixed kinds in the order of
// map keys (by kind, then by content).
Result sorted(const ExtraCall& call) {
  if (const Strings* s = call.current.ifStrings()) {
    Strings out = *s;
    std::sort(out.begin(), out.end());
    return Value(std::move(out));
  }
  List out = call.current.asList();
  const bool numbers = std::all_of(out.begin(), out.end(), isNumber);
  if (numbers) {
    std::stable_sort(out.begin(), out.end(), [](const Value& a, const Value& b) {
      return extra_compare_family::numberOrder(a, b) < 0;
    });
  } else {
    std::stable_sort(out.begin(), out.end(), ValueKeyLess());
  }
  return Value(std::move(out));
}

// unique: each element once, where it first stands.
Result unique(const ExtraCall& call) {
  if (const Strings* s = call.current.ifStrings()) {
    std::set<std::string_view> seen;
    Strings out;
    for (const std::string& element : *s) {
      if (seen.insert(element).second) out.push_back(element);
    }
    return Value(std::move(out));
  }
  std::set<Value, ValueKeyLess> seen;
  List out;
  for (const Value& element : call.current.asList()) {
    if (seen.insert(element).second) out.push_back(element);
  }
  return Value(std::move(out));
}

Result notANumber(const ExtraCall& call) {
  return extraError(call.word, "every element must be a number");
}

// total: the sum of numbers, an int64 while every element is an integer and the sum fits, a
// float64 otherwise. An empty list totals 0.
Result total(const ExtraCall& call) {
  if (call.current.isStrings())
    return call.current.asStrings().empty() ? Value::Int(0) : notANumber(call);
  std::int64_t whole = 0;
  double sum = 0;
  bool floating = false;
  for (const Value& element : call.current.asList()) {
    if (!isNumber(element)) return notANumber(call);
    if (!floating && element.isInteger() && element.ifInt64()) {
      std::int64_t next = 0;
      if (!__builtin_add_overflow(whole, *element.ifInt64(), &next)) {
        whole = next;
        continue;
      }
    }
    if (!floating) sum = static_cast<double>(whole);
    floating = true;
    sum += element.asDouble();
  }
  return floating ? Value(sum) : Value::Int64(whole);
}

// minimum and maximum: of numbers by value, or of texts by bytes; nil for an empty list.
template <bool Most>
Result extreme(const ExtraCall& call) {
  if (const Strings* s = call.current.ifStrings()) {
    if (s->empty()) return Value();
    return Value(Most ? *std::max_element(s->begin(), s->end())
                      : *std::min_element(s->begin(), s->end()));
  }
  const List& list = call.current.asList();
  if (list.empty()) return Value();
  const Value* best = &list[0];
  const bool numbers = isNumber(*best);
  for (const Value& element : list) {
    if (numbers ? !isNumber(element) : !element.isString()) {
      return extraError(call.word, "the elements must be all numbers or all texts");
    }
    if (numbers && element.isFloat() && std::isnan(element.asDouble())) continue;
    const int order = numbers ? extra_compare_family::numberOrder(element, *best)
                              : element.asString().compare(best->asString());
    if (Most ? order > 0 : order < 0) best = &element;
  }
  return *best;
}

constexpr Argument kSeparator = {"SEPARATOR", ArgKind::Text, true, "\"\""};
constexpr Argument kN = {"N", ArgKind::NumberText};
constexpr Kinds kLists = Kinds::List() | Kinds::Strings();

}  // namespace

constexpr ExtraCommand kRows[] = {
    {.name = "length",
     .words = {},
     .arguments = {},
     .kinds = kLists | Kinds::Map(),
     .function = length,
     .gives = GivenKind::Number,
     .serves = PipeCmdLength,
     .summary = "the number of elements of a list or entries of a map"},
    {.name = "join",
     .words = {},
     .arguments = {kSeparator},
     .kinds = kLists,
     .function = join,
     .gives = GivenKind::Text,
     .serves = PipeCmdJoin,
     .summary = "the elements with SEPARATOR between them"},
    {.name = "tojson",
     .words = {},
     .arguments = {},
     .kinds = kLists,
     .function = listToJSON,
     .gives = GivenKind::Text,
     .serves = PipeCmdToJSON,
     .summary = "the list as JSON text"},
    {.name = "first",
     .words = {"first"},
     .arguments = {},
     .kinds = kLists,
     .function = first,
     .summary = "the first element, or nil"},
    {.name = "last",
     .words = {"last"},
     .arguments = {},
     .kinds = kLists,
     .function = last,
     .summary = "the last element, or nil"},
    {.name = "nth",
     .words = {"nth"},
     .arguments = {kN},
     .kinds = kLists,
     .function = nth,
     .summary = "the element at N from 0; \"-1\" is the last; nil outside"},
    {.name = "keys",
     .words = {"keys"},
     .arguments = {},
     .kinds = Kinds::Map(),
     .function = keys,
     .summary = "the keys of a map, in order"},
    {.name = "values",
     .words = {"values"},
     .arguments = {},
     .kinds = Kinds::Map(),
     .function = values,
     .summary = "the values of a map, in the order of its keys"},
    {.name = "sorted",
     .words = {"sorted"},
     .arguments = {},
     .kinds = kLists,
     .function = sorted,
     .summary = "the elements in order"},
    {.name = "unique",
     .words = {"unique"},
     .arguments = {},
     .kinds = kLists,
     .function = unique,
     .summary = "each element once, in the order of first appearance"},
    {.name = "total",
     .words = {"total"},
     .arguments = {},
     .kinds = kLists,
     .function = total,
     .gives = GivenKind::Number,
     .summary = "the sum of the numbers"},
    {.name = "minimum",
     .words = {"minimum"},
     .arguments = {},
     .kinds = kLists,
     .function = extreme<false>,
     .summary = "the least number or text, or nil"},
    {.name = "maximum",
     .words = {"maximum"},
     .arguments = {},
     .kinds = kLists,
     .function = extreme<true>,
     .summary = "the greatest number or text, or nil"},
};

}  // namespace pipette::data::extra_list_family
