// value.hpp: Value, the dynamically typed value that flows through a pipe.
//
// A Value is nil, a boolean, a signed or unsigned integer of a given width, a float of 32 or 64
// bits, a byte string, a list of values, a list of strings, a map with string keys, a map with keys
// of any kind, or a caller's value of any other C++ type ("other"). A Value keeps the kind and
// width it was given: the platform integer (Kind::Int) and the 64-bit integer (Kind::Int64) are
// different kinds although both are 64 bits wide.
//
// Copying is cheap for containers: lists and maps are immutable and shared between copies
// (std::shared_ptr<const T>), so handing a dataset's list or map around never copies it. Nothing
// ever writes to a container once it is in a Value. Strings are held by value. Every empty
// container of a type is one shared object that is never destroyed, so that empty lists and maps
// cost no allocation.
//
// Building a dataset:
//   AnyMap dataset = {{"name", "AtEst"}, {"n", Value::Uint8(200)}, {"tags", List{"a", "b"}}};
//   Value v = Map{{"x", 1.5}, {"y", nullptr}};
//   EXPECT_EQ(to_string(v), "map[x:1.5 y:<nil>]");
//
// Thread safety: a Value may be read from several threads at once; containers are never changed.
#pragma once

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// The kinds of Value. Their names (to_string) are those the command-line tool prints.
enum class Kind : std::uint8_t {
  Nil,      // "nil"
  Bool,     // "bool"
  Int,      // "int": the platform integer, 64 bits
  Int8,     // "int8"
  Int16,    // "int16"
  Int32,    // "int32"
  Int64,    // "int64"
  Uint,     // "uint": the platform unsigned integer, 64 bits
  Uint8,    // "uint8"
  Uint16,   // "uint16"
  Uint32,   // "uint32"
  Uint64,   // "uint64"
  Float32,  // "float32"
  Float64,  // "float64"
  String,   // "string"
  List,     // "list": a list of values
  Strings,  // "strings": a list of strings
  Map,      // "map": a map with string keys
  AnyMap,   // "anymap": a map with keys of any kind
  Other,    // "other": a caller's value of any further C++ type
};

// The kind's name, e.g. "int64" or "anymap".
[[nodiscard]] PIPETTE_API std::string_view to_string(Kind kind) noexcept;

[[nodiscard]] constexpr bool isSignedKind(Kind k) noexcept {
  return k >= Kind::Int && k <= Kind::Int64;
}
[[nodiscard]] constexpr bool isUnsignedKind(Kind k) noexcept {
  return k >= Kind::Uint && k <= Kind::Uint64;
}
[[nodiscard]] constexpr bool isIntegerKind(Kind k) noexcept {
  return isSignedKind(k) || isUnsignedKind(k);
}
[[nodiscard]] constexpr bool isFloatKind(Kind k) noexcept {
  return k == Kind::Float32 || k == Kind::Float64;
}

class Value;

// The character types, which a Value refuses: a character is text or a number only by the
// caller's word (Value(std::string(1, c)), Value::Int8(c)).
template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> ||
    std::same_as<T, char8_t> || std::same_as<T, char16_t> || std::same_as<T, char32_t>;

// The integer types that make a Value of an integer kind: every one but bool and the characters.
template <class T>
concept IntegerType = std::integral<T> && !std::same_as<T, bool> && !CharacterType<T>;

// What a pointer to which is not a C string points to: anything but char.
template <class T>
concept NotCString = !std::same_as<std::remove_cv_t<T>, char>;

// A visitor made of several callables, one per kind it handles (see Value::visit):
//   v.visit(Overloaded{[](std::int64_t i) { ... }, [](const auto&) { ... }});
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Value's equality, declared here to be exported (the class befriends it below).
PIPETTE_API bool operator==(const Value& a, const Value& b) noexcept;

// The order of map keys of any kind: by kind (in the order of Kind), then by content: numbers by
// value, strings byte-wise, false before true, lists and maps element by element, others by
// identity. Among floats -0 equals +0 and NaN equals NaN and follows every other number, so that
// the order is total. It is transparent for std::string_view, so a map can be searched for a
// string key without making a Value. Containers nested deeper than kMaxNestingDepth (limits.hpp)
// order by identity; a map's keys count one level deeper than the map, as its values do.
struct PIPETTE_API ValueKeyLess {
  using is_transparent = void;
  bool operator()(const Value& a, const Value& b) const noexcept;
  bool operator()(const Value& a, std::string_view b) const noexcept;
  bool operator()(std::string_view a, const Value& b) const noexcept;
};

// The three-way comparison behind ValueKeyLess: negative, zero or positive.
[[nodiscard]] PIPETTE_API int compareKeys(const Value& a, const Value& b) noexcept;

using List = std::vector<Value>;
using Strings = std::vector<std::string>;
// String keys, in ascending byte order.
using Map = std::map<std::string, Value, std::less<>>;
using AnyMap = std::map<Value, Value, ValueKeyLess>;

class PIPETTE_API Value {
 public:
  // Nil.
  Value() noexcept : scalar_{} {}
  Value(std::nullptr_t) noexcept : scalar_{} {}  // NOLINT: nil reads naturally as nullptr
  // NOLINTBEGIN(google-explicit-constructor): values convert implicitly, as literals would.
  Value(bool b) noexcept : kind_(Kind::Bool) { scalar_.b = b; }
  // An `int`, as a literal such as 5 is, makes the platform integer (Kind::Int); so does
  // std::int32_t, which is an int (Value::Int32 makes an int32).
  Value(int i) noexcept : Value(Kind::Int, std::int64_t{i}) {}
  // Every other integer type makes the kind of its width and signedness: signed char
  // (std::int8_t) Int8, short Int16, long and long long (std::int64_t) Int64; unsigned char
  // Uint8, unsigned short Uint16, unsigned (5u) Uint32, unsigned long and unsigned long long
  // (std::uint64_t, std::size_t) Uint64. The platform kinds are made by name: Value::Int(n),
  // Value::Uint(n).
  template <IntegerType T>
  Value(T v) noexcept : kind_(integerKind<T>()) {
    if constexpr (std::is_signed_v<T>) {
      scalar_.i = v;
    } else {
      scalar_.u = v;
    }
  }
  // Characters and pointers other than const char* (and char*, a C string) are refused when the
  // program is compiled, rather than made a number or a boolean.
  template <CharacterType T>
  Value(T) = delete;
  template <NotCString T>
  Value(T*) = delete;
  template <class M, class C>
  Value(M C::*) = delete;
  Value(double d) noexcept : kind_(Kind::Float64) { scalar_.d = d; }
  Value(float f) noexcept : kind_(Kind::Float32) { scalar_.f = f; }
  Value(const char* s) : string_(s), kind_(Kind::String) {}
  Value(std::string&& s) noexcept : string_(std::move(s)), kind_(Kind::String) {}
  Value(const std::string& s) : string_(s), kind_(Kind::String) {}
  Value(std::string_view s) : string_(s), kind_(Kind::String) {}
  Value(List list);
  Value(Strings strings);
  Value(Map map);
  Value(AnyMap map);
  // Share an existing container without copying it. A null pointer makes an empty container.
  Value(std::shared_ptr<const List> list) noexcept;
  Value(std::shared_ptr<const Strings> strings) noexcept;
  Value(std::shared_ptr<const Map> map) noexcept;
  Value(std::shared_ptr<const AnyMap> map) noexcept;
  // NOLINTEND(google-explicit-constructor)

  // Every other width, by name.
  [[nodiscard]] static Value Int(std::int64_t v) noexcept { return {Kind::Int, v}; }
  [[nodiscard]] static Value Int8(std::int8_t v) noexcept { return {Kind::Int8, std::int64_t{v}}; }
  [[nodiscard]] static Value Int16(std::int16_t v) noexcept {
    return {Kind::Int16, std::int64_t{v}};
  }
  [[nodiscard]] static Value Int32(std::int32_t v) noexcept {
    return {Kind::Int32, std::int64_t{v}};
  }
  [[nodiscard]] static Value Int64(std::int64_t v) noexcept { return {Kind::Int64, v}; }
  [[nodiscard]] static Value Uint(std::uint64_t v) noexcept { return {Kind::Uint, v}; }
  [[nodiscard]] static Value Uint8(std::uint8_t v) noexcept {
    return {Kind::Uint8, std::uint64_t{v}};
  }
  [[nodiscard]] static Value Uint16(std::uint16_t v) noexcept {
    return {Kind::Uint16, std::uint64_t{v}};
  }
  [[nodiscard]] static Value Uint32(std::uint32_t v) noexcept {
    return {Kind::Uint32, std::uint64_t{v}};
  }
  [[nodiscard]] static Value Uint64(std::uint64_t v) noexcept { return {Kind::Uint64, v}; }
  [[nodiscard]] static Value Float32(float v) noexcept { return Value(v); }
  [[nodiscard]] static Value Float64(double v) noexcept { return Value(v); }
  // A caller's value of any other type; the evaluator treats it as of another kind. The std::any
  // is shared by every copy of the value, and destroyed once, on the thread that drops the last
  // copy, inside that call (a copy a pipe's result or a container holds counts as well): a
  // binding whose objects need a lock to be released takes it in its type's destructor.
  [[nodiscard]] static Value Other(std::any v);

  Value(const Value& other);
  // A moved-from value is nil.
  Value(Value&& other) noexcept : kind_(other.kind_) { takeFrom(other); }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      release();
      kind_ = other.kind_;
      takeFrom(other);
    }
    return *this;
  }
  // Containers nested to any depth, through values or through the keys of a map with keys of
  // any kind, are destroyed without recursion.
  ~Value() { release(); }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool isNil() const noexcept { return kind_ == Kind::Nil; }
  [[nodiscard]] bool isBool() const noexcept { return kind_ == Kind::Bool; }
  [[nodiscard]] bool isSigned() const noexcept { return isSignedKind(kind_); }
  [[nodiscard]] bool isUnsigned() const noexcept { return isUnsignedKind(kind_); }
  [[nodiscard]] bool isInteger() const noexcept { return isIntegerKind(kind_); }
  [[nodiscard]] bool isFloat() const noexcept { return isFloatKind(kind_); }
  [[nodiscard]] bool isString() const noexcept { return kind_ == Kind::String; }
  [[nodiscard]] bool isList() const noexcept { return kind_ == Kind::List; }
  [[nodiscard]] bool isStrings() const noexcept { return kind_ == Kind::Strings; }
  [[nodiscard]] bool isMap() const noexcept { return kind_ == Kind::Map; }
  [[nodiscard]] bool isAnyMap() const noexcept { return kind_ == Kind::AnyMap; }
  [[nodiscard]] bool isOther() const noexcept { return kind_ == Kind::Other; }

  // Typed readings. Each names the kinds it reads; asking one of another kind is a programming
  // error: a pipette library built with assertions (without NDEBUG, or with PIPETTE_ASSERTIONS)
  // stops with a message naming the reading to use instead, and a release library returns 0,
  // false or an empty container. That is the library's build, whatever the including code
  // defines: these inline readings hand a misreading to the library. Code that does not know the
  // kind asks with the if* readings below, or tests the kind first.
  [[nodiscard]] bool asBool() const noexcept {
    if (kind_ == Kind::Bool) [[likely]]
      return scalar_.b;
    misread("asBool() of another kind: use ifBool()");
    return false;
  }
  // Any integer width; an unsigned value above the int64 range wraps (two's complement).
  [[nodiscard]] std::int64_t asInt64() const noexcept;
  // Any integer width; a negative value wraps.
  [[nodiscard]] std::uint64_t asUint64() const noexcept;
  // Either float width (a float32 widened exactly) or any integer width (the nearest double).
  [[nodiscard]] double asDouble() const noexcept;
  [[nodiscard]] float asFloat32() const noexcept;
  [[nodiscard]] std::string_view asString() const noexcept {
    if (kind_ == Kind::String) [[likely]]
      return string_;
    misread("asString() of another kind: use ifString()");
    return {};
  }
  // The string of a String value, moved out without a copy; the value is left nil. Of another
  // kind it is a misreading, as for asString (the empty string, the value unchanged).
  //   std::string text = std::move(result).value().takeString();
  [[nodiscard]] std::string takeString() && noexcept {
    if (kind_ != Kind::String) [[unlikely]] {
      misread("takeString() of another kind: use ifString()");
      return {};
    }
    std::string s = std::move(string_);
    release();
    return s;
  }
  [[nodiscard]] const List& asList() const noexcept;
  [[nodiscard]] const Strings& asStrings() const noexcept;
  [[nodiscard]] const Map& asMap() const noexcept;
  [[nodiscard]] const AnyMap& asAnyMap() const noexcept;
  // The caller's value of an "other".
  [[nodiscard]] const std::any& asOther() const noexcept;

  // Checked readings, for any kind: the content for the kinds the reading names (as the as*
  // readings above read them), and nothing (an empty optional, a null pointer) for every other.
  //   if (const Map* map = v.ifMap()) use(*map);
  //   const std::int64_t n = v.ifInt64().value_or(-1);
  [[nodiscard]] std::optional<bool> ifBool() const noexcept {
    return kind_ == Kind::Bool ? std::optional<bool>(scalar_.b) : std::nullopt;
  }
  // Any integer width whose value an int64 holds: nothing for an unsigned value above 2^63 - 1.
  [[nodiscard]] std::optional<std::int64_t> ifInt64() const noexcept {
    if (isSigned()) return scalar_.i;
    if (isUnsigned() && scalar_.u <= std::uint64_t{std::numeric_limits<std::int64_t>::max()})
      return static_cast<std::int64_t>(scalar_.u);
    return std::nullopt;
  }
  // Any integer width whose value a uint64 holds: nothing for a negative value.
  [[nodiscard]] std::optional<std::uint64_t> ifUint64() const noexcept {
    if (isUnsigned()) return scalar_.u;
    if (isSigned() && scalar_.i >= 0) return static_cast<std::uint64_t>(scalar_.i);
    return std::nullopt;
  }
  [[nodiscard]] std::optional<double> ifDouble() const noexcept {
    return isFloat() || isInteger() ? std::optional<double>(asDouble()) : std::nullopt;
  }
  [[nodiscard]] std::optional<std::string_view> ifString() const noexcept {
    return kind_ == Kind::String ? std::optional<std::string_view>(string_) : std::nullopt;
  }
  [[nodiscard]] const List* ifList() const noexcept {
    return kind_ == Kind::List ? &asList() : nullptr;
  }
  [[nodiscard]] const Strings* ifStrings() const noexcept {
    return kind_ == Kind::Strings ? &asStrings() : nullptr;
  }
  [[nodiscard]] const Map* ifMap() const noexcept {
    return kind_ == Kind::Map ? &asMap() : nullptr;
  }
  [[nodiscard]] const AnyMap* ifAnyMap() const noexcept {
    return kind_ == Kind::AnyMap ? &asAnyMap() : nullptr;
  }
  [[nodiscard]] const std::any* ifOther() const noexcept {
    return kind_ == Kind::Other ? &asOther() : nullptr;
  }

  // The shared containers themselves (null for another kind), to share them further.
  [[nodiscard]] std::shared_ptr<const List> listPtr() const noexcept;
  [[nodiscard]] std::shared_ptr<const Strings> stringsPtr() const noexcept;
  [[nodiscard]] std::shared_ptr<const Map> mapPtr() const noexcept;
  [[nodiscard]] std::shared_ptr<const AnyMap> anyMapPtr() const noexcept;

  // Calls `visitor` with the content as the type of its kind, and returns what it returns (every
  // call must return the same type, void included):
  //   Nil std::nullptr_t, Bool bool, the signed kinds std::int64_t and the unsigned kinds
  //   std::uint64_t (kind() tells the width), Float32 float, Float64 double, String
  //   std::string_view, List const List&, Strings const Strings&, Map const Map&, AnyMap
  //   const AnyMap&, Other const std::any&.
  // The references are to the value's own content, valid while a Value holds it.
  // Example:
  //   const auto size = [](const Value& v) {
  //     return v.visit(Overloaded{[](const List& l) { return l.size(); },
  //                               [](const Map& m) { return m.size(); },
  //                               [](const auto&) { return std::size_t{1}; }});
  //   };
  //   EXPECT_EQ(size(List{1, 2}), 2u);
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const;

  // Same kind and same content. Floats compare as doubles do (NaN equals nothing, -0 equals 0);
  // containers element by element; "other" values by identity. Containers nested deeper than
  // kMaxNestingDepth (limits.hpp) compare by identity.
  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  // The content is held by kind: scalars in place, a string as a std::string, and containers
  // and "other" values through one shared, type-erased pointer to a const object.
  union Scalar {
    bool b;
    std::int64_t i;
    std::uint64_t u;
    float f;
    double d;
  };
  [[nodiscard]] bool holdsString() const noexcept { return kind_ == Kind::String; }
  [[nodiscard]] bool holdsShared() const noexcept { return kind_ >= Kind::List; }
  [[nodiscard]] bool holdsContainer() const noexcept {
    return kind_ == Kind::List || kind_ == Kind::Map || kind_ == Kind::AnyMap;
  }

  // The kind that an integer type makes (see the constructor above).
  template <IntegerType T>
  [[nodiscard]] static constexpr Kind integerKind() noexcept {
    constexpr Kind kSigned[] = {Kind::Int8, Kind::Int16, Kind::Int32, Kind::Int64};
    constexpr Kind kUnsigned[] = {Kind::Uint8, Kind::Uint16, Kind::Uint32, Kind::Uint64};
    constexpr std::size_t width = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    static_assert(sizeof(T) <= 8, "integers wider than 64 bits have no kind");
    return std::is_signed_v<T> ? kSigned[width] : kUnsigned[width];
  }
  // A reading of another kind: stops a library built with assertions, with `message`.
  [[gnu::cold]] static void misread(const char* message) noexcept;

  Value(Kind kind, std::int64_t i) noexcept : kind_(kind) { scalar_.i = i; }
  Value(Kind kind, std::uint64_t u) noexcept : kind_(kind) { scalar_.u = u; }
  Value(Kind kind, std::shared_ptr<const void> shared) noexcept
      : shared_(std::move(shared)), kind_(kind) {}

  // Moves the content of `other` into this value, whose kind_ is already other's, and leaves
  // `other` nil. REQUIRES: this value holds nothing. Inline, like release(): every command's
  // result passes through a few moves.
  void takeFrom(Value& other) noexcept {
    if (other.holdsString()) {
      new (&string_) std::string(std::move(other.string_));
      other.string_.~basic_string();
    } else if (other.holdsShared()) {
      new (&shared_) std::shared_ptr<const void>(std::move(other.shared_));
      other.shared_.~shared_ptr();
    } else {
      scalar_ = other.scalar_;
    }
    other.kind_ = Kind::Nil;
    other.scalar_ = Scalar{};
  }
  // Ends the content's life and leaves the value nil.
  void release() noexcept {
    // A string, the usual result of a command, is destroyed here; every kind after it holds a
    // shared content.
    if (kind_ == Kind::String) {
      string_.~basic_string();
    } else if (kind_ > Kind::String) {
      releaseContent();
    }
    kind_ = Kind::Nil;
    scalar_ = Scalar{};
  }
  // release()'s work for a shared content.
  void releaseContent() noexcept;
  void releaseNested() noexcept;

  union {
    Scalar scalar_;
    std::string string_;
    std::shared_ptr<const void> shared_;
  };
  Kind kind_ = Kind::Nil;
};

template <class Visitor>
decltype(auto) Value::visit(Visitor&& visitor) const {
  auto&& f = std::forward<Visitor>(visitor);
  switch (kind_) {
    case Kind::Bool:
      return std::invoke(f, scalar_.b);
    case Kind::Int:
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
      return std::invoke(f, std::int64_t{scalar_.i});
    case Kind::Uint:
    case Kind::Uint8:
    case Kind::Uint16:
    case Kind::Uint32:
    case Kind::Uint64:
      return std::invoke(f, std::uint64_t{scalar_.u});
    case Kind::Float32:
      return std::invoke(f, float{scalar_.f});
    case Kind::Float64:
      return std::invoke(f, double{scalar_.d});
    case Kind::String:
      return std::invoke(f, std::string_view(string_));
    case Kind::List:
      return std::invoke(f, *static_cast<const List*>(shared_.get()));
    case Kind::Strings:
      return std::invoke(f, *static_cast<const Strings*>(shared_.get()));
    case Kind::Map:
      return std::invoke(f, *static_cast<const Map*>(shared_.get()));
    case Kind::AnyMap:
      return std::invoke(f, *static_cast<const AnyMap*>(shared_.get()));
    case Kind::Other:
      return std::invoke(f, *static_cast<const std::any*>(shared_.get()));
    case Kind::Nil:
      break;
  }
  return std::invoke(f, nullptr);
}

// The default text form:
//   nil                <nil>
//   bool               true, false
//   integers           decimal
//   floats             the shortest digits that read back as the same value (a float32 those of
//                      its own width), plain when 1e-6 <= |x| < 1e21 or x is 0 (2^63 prints as
//                      9223372036854776000), in exponent form otherwise (1e+21, 1.5e-7), and
//                      NaN, +Inf, -Inf
//   string             its bytes unchanged
//   list, strings      [a b c]: the elements' text forms separated by spaces
//   map, anymap        map[k1:v1 k2:v2]: the entries in ascending key order
//   other              <other>
// Containers nested deeper than kMaxNestingDepth (limits.hpp) print "..." in place of the rest.
[[nodiscard]] PIPETTE_API std::string to_string(const Value& v);
PIPETTE_API std::ostream& operator<<(std::ostream& os, const Value& v);

}  // namespace pipette::data
