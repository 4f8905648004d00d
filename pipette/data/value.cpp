#include "pipette/data/value.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pipette/base/never_destroyed.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/number_format.hpp"

namespace pipette::data {
namespace {

constexpr std::array<std::string_view, 20> kKindNames = {
    "nil",    "bool",  "int",     "int8",   "int16",  "int32",   "int64",
    "uint",   "uint8", "uint16",  "uint32", "uint64", "float32", "float64",
    "string", "list",  "strings", "map",    "anymap", "other"};

// The empty containers handed out by the readings of a value of another kind, and shared by
// values made from a null pointer. They are never destroyed, so that values made and read in
// destructors that run at exit find them.
template <class T>
const T& emptyContainer() noexcept {
  static const base::NeverDestroyed<T> empty;
  return *empty;
}

// A shared container, or the one empty container of its type in place of a null pointer. The
// empty one is shared without ownership (no control block), so copies of it count no references.
template <class T>
std::shared_ptr<const void> shareOrEmpty(std::shared_ptr<const T> p) noexcept {
  if (p) return p;
  return {std::shared_ptr<const void>(), &emptyContainer<T>()};
}

template <class T>
int threeWay(const T& a, const T& b) noexcept {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Floats in the key order: -0 equals +0, NaN equals NaN and follows every number.
int compareFloats(double a, double b) noexcept {
  const bool aNaN = std::isnan(a);
  const bool bNaN = std::isnan(b);
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
  return threeWay(a, b);
}

}  // namespace

std::string_view to_string(Kind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kKindNames.size() ? kKindNames[i] : "other";
}

namespace {

// The shared content of a new container, handed out const. Every empty container of a type is
// the one that is never destroyed, so that an empty list or map in a value costs no allocation
// (a list of a million empty maps holds a million values, not a million maps).
template <class T>
std::shared_ptr<const void> share(T container) {
  if (container.empty()) return shareOrEmpty(std::shared_ptr<const T>());
  return std::make_shared<T>(std::move(container));
}

}  // namespace

Value::Value(List list) : Value(Kind::List, share(std::move(list))) {}
Value::Value(Strings strings) : Value(Kind::Strings, share(std::move(strings))) {}
Value::Value(Map map) : Value(Kind::Map, share(std::move(map))) {}
Value::Value(AnyMap map) : Value(Kind::AnyMap, share(std::move(map))) {}
Value::Value(std::shared_ptr<const List> list) noexcept
    : Value(Kind::List, shareOrEmpty(std::move(list))) {}
Value::Value(std::shared_ptr<const Strings> strings) noexcept
    : Value(Kind::Strings, shareOrEmpty(std::move(strings))) {}
Value::Value(std::shared_ptr<const Map> map) noexcept
    : Value(Kind::Map, shareOrEmpty(std::move(map))) {}
Value::Value(std::shared_ptr<const AnyMap> map) noexcept
    : Value(Kind::AnyMap, shareOrEmpty(std::move(map))) {}

Value Value::Other(std::any v) {
  return {Kind::Other, std::make_shared<std::any>(std::move(v))};
}

Value::Value(const Value& other) : kind_(other.kind_) {
  if (other.holdsString()) {
    new (&string_) std::string(other.string_);
  } else if (other.holdsShared()) {
    new (&shared_) std::shared_ptr<const void>(other.shared_);
  } else {
    scalar_ = other.scalar_;
  }
}

void Value::releaseContent() noexcept {
  // Only a container that this value alone holds goes now; another holder keeps it (and its
  // nested containers) alive, so dropping the reference is all there is to do.
  if (holdsContainer() && shared_.use_count() == 1) releaseNested();
  shared_.~shared_ptr();
}

// Destroys nested containers without recursion: before a container that a value alone owns goes,
// the containers nested in it are copied onto a work list, so that its destructor only drops
// references and no destructor ever runs more than one level deep. The container itself is only
// read: another thread may have read it just before it dropped its own reference, and nothing
// orders that read before a write here (use_count() synchronizes with no other thread).
void Value::releaseNested() noexcept {
  std::vector<Value> pending;
  const auto dropContainer = [&pending](Value& v) noexcept {
    if (v.holdsContainer() && v.shared_.use_count() == 1) {
      const auto keep = [&pending](const Value& item) {
        if (item.holdsContainer()) pending.push_back(item);
      };
      const void* const content = v.shared_.get();
      try {
        if (v.kind_ == Kind::List) {
          for (const Value& item : *static_cast<const List*>(content)) keep(item);
        } else if (v.kind_ == Kind::Map) {
          for (const auto& entry : *static_cast<const Map*>(content)) keep(entry.second);
        } else {
          // Keys as well as values: a key may be a container nested to any depth.
          for (const auto& entry : *static_cast<const AnyMap*>(content)) {
            keep(entry.first);
            keep(entry.second);
          }
        }
      } catch (...) {
        // Out of memory for the work list: the rest is destroyed recursively, as usual.
      }
    }
    // The container goes here; the containers nested in it live on in `pending`.
    v.shared_.reset();
  };
  dropContainer(*this);
  while (!pending.empty()) {
    Value item = std::move(pending.back());
    pending.pop_back();
    dropContainer(item);
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The one place where a misreading is handled, compiled with the library: the including code's
// NDEBUG does not change what the inline readings do.
void Value::misread(const char* message) noexcept {
#ifndef NDEBUG
  std::fprintf(stderr, "pipette: %s\n", message);
  std::abort();
#else
  (void)message;
#endif
}

std::int64_t Value::asInt64() const noexcept {
  if (!isInteger()) misread("asInt64() of another kind: use ifInt64()");
  if (isSignedKind(kind_)) return scalar_.i;
  if (isUnsignedKind(kind_)) return static_cast<std::int64_t>(scalar_.u);
  return 0;
}

std::uint64_t Value::asUint64() const noexcept {
  if (!isInteger()) misread("asUint64() of another kind: use ifUint64()");
  if (isUnsignedKind(kind_)) return scalar_.u;
  if (isSignedKind(kind_)) return static_cast<std::uint64_t>(scalar_.i);
  return 0;
}

double Value::asDouble() const noexcept {
  if (!isFloat() && !isInteger()) misread("asDouble() of another kind: use ifDouble()");
  if (kind_ == Kind::Float64) return scalar_.d;
  if (kind_ == Kind::Float32) return static_cast<double>(scalar_.f);
  if (isSignedKind(kind_)) return static_cast<double>(scalar_.i);
  if (isUnsignedKind(kind_)) return static_cast<double>(scalar_.u);
  return 0;
}

float Value::asFloat32() const noexcept {
  if (!isFloat() && !isInteger()) misread("asFloat32() of another kind: use ifDouble()");
  if (kind_ == Kind::Float32) return scalar_.f;
  return static_cast<float>(asDouble());
}

const List& Value::asList() const noexcept {
  if (kind_ != Kind::List) misread("asList() of another kind: use ifList()");
  return kind_ == Kind::List ? *static_cast<const List*>(shared_.get()) : emptyContainer<List>();
}

const Strings& Value::asStrings() const noexcept {
  if (kind_ != Kind::Strings) misread("asStrings() of another kind: use ifStrings()");
  return kind_ == Kind::Strings ? *static_cast<const Strings*>(shared_.get())
                                : emptyContainer<Strings>();
}

const Map& Value::asMap() const noexcept {
  if (kind_ != Kind::Map) misread("asMap() of another kind: use ifMap()");
  return kind_ == Kind::Map ? *static_cast<const Map*>(shared_.get()) : emptyContainer<Map>();
}

const AnyMap& Value::asAnyMap() const noexcept {
  if (kind_ != Kind::AnyMap) misread("asAnyMap() of another kind: use ifAnyMap()");
  return kind_ == Kind::AnyMap ? *static_cast<const AnyMap*>(shared_.get())
                               : emptyContainer<AnyMap>();
}

const std::any& Value::asOther() const noexcept {
  if (kind_ != Kind::Other) misread("asOther() of another kind: use ifOther()");
  return kind_ == Kind::Other ? *static_cast<const std::any*>(shared_.get())
                              : emptyContainer<std::any>();
}

std::shared_ptr<const List> Value::listPtr() const noexcept {
  return kind_ == Kind::List ? std::static_pointer_cast<const List>(shared_) : nullptr;
}

std::shared_ptr<const Strings> Value::stringsPtr() const noexcept {
  return kind_ == Kind::Strings ? std::static_pointer_cast<const Strings>(shared_) : nullptr;
}

std::shared_ptr<const Map> Value::mapPtr() const noexcept {
  return kind_ == Kind::Map ? std::static_pointer_cast<const Map>(shared_) : nullptr;
}

std::shared_ptr<const AnyMap> Value::anyMapPtr() const noexcept {
  return kind_ == Kind::AnyMap ? std::static_pointer_cast<const AnyMap>(shared_) : nullptr;
}

namespace {

// Equality and the key order walk nested containers to kMaxNestingDepth levels; deeper down they
// compare containers by identity, so that no value can exhaust the stack.
bool equalAt(const Value& a, const Value& b, std::size_t depth) noexcept;
int compareAt(const Value& a, const Value& b, std::size_t depth) noexcept;

template <class Container, class Equal>
bool equalElements(const Container& x, const Container& y, Equal equal) noexcept {
  if (&x == &y) return true;
  if (x.size() != y.size()) return false;
  auto j = y.begin();
  for (auto i = x.begin(); i != x.end(); ++i, ++j) {
    if (!equal(*i, *j)) return false;
  }
  return true;
}

bool equalAt(const Value& a, const Value& b, std::size_t depth) noexcept {
  if (a.kind() != b.kind()) return false;
  const bool deep = depth >= kMaxNestingDepth;
  switch (a.kind()) {
    case Kind::Nil:
      return true;
    case Kind::Bool:
      return a.asBool() == b.asBool();
    case Kind::Float32:
      return a.asFloat32() == b.asFloat32();
    case Kind::Float64:
      return a.asDouble() == b.asDouble();
    case Kind::String:
      return a.asString() == b.asString();
    case Kind::Strings:
      return a.asStrings() == b.asStrings();
    case Kind::List:
      if (deep) return &a.asList() == &b.asList();
      return equalElements(a.asList(), b.asList(), [depth](const Value& x, const Value& y) {
        return equalAt(x, y, depth + 1);
      });
    case Kind::Map:
      if (deep) return &a.asMap() == &b.asMap();
      return equalElements(a.asMap(), b.asMap(), [depth](const auto& x, const auto& y) {
        return x.first == y.first && equalAt(x.second, y.second, depth + 1);
      });
    case Kind::AnyMap:
      if (deep) return &a.asAnyMap() == &b.asAnyMap();
      return equalElements(a.asAnyMap(), b.asAnyMap(), [depth](const auto& x, const auto& y) {
        return equalAt(x.first, y.first, depth + 1) && equalAt(x.second, y.second, depth + 1);
      });
    case Kind::Other:
      return &a.asOther() == &b.asOther();
    default:
      return a.isSigned() ? a.asInt64() == b.asInt64() : a.asUint64() == b.asUint64();
  }
}

// Lexicographic order of two sequences by `compare` on their elements.
template <class Container, class Compare>
int compareElements(const Container& x, const Container& y, Compare compare) noexcept {
  auto i = x.begin();
  auto j = y.begin();
  for (; i != x.end() && j != y.end(); ++i, ++j) {
    if (const int c = compare(*i, *j); c != 0) return c;
  }
  return threeWay(x.size(), y.size());
}

int compareAt(const Value& a, const Value& b, std::size_t depth) noexcept {
  if (a.kind() != b.kind()) return threeWay(a.kind(), b.kind());
  const bool deep = depth >= kMaxNestingDepth;
  switch (a.kind()) {
    case Kind::Nil:
      return 0;
    case Kind::Bool:
      return threeWay(a.asBool(), b.asBool());
    case Kind::Float32:
    case Kind::Float64:
      return compareFloats(a.asDouble(), b.asDouble());
    case Kind::String: {
      const int c = a.asString().compare(b.asString());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::Strings:
      return threeWay(a.asStrings(), b.asStrings());
    case Kind::List:
      if (deep) return threeWay(&a.asList(), &b.asList());
      return compareElements(a.asList(), b.asList(), [depth](const Value& x, const Value& y) {
        return compareAt(x, y, depth + 1);
      });
    case Kind::Map:
      if (deep) return threeWay(&a.asMap(), &b.asMap());
      return compareElements(a.asMap(), b.asMap(), [depth](const auto& x, const auto& y) {
        if (const int c = threeWay(x.first, y.first); c != 0) return c;
        return compareAt(x.second, y.second, depth + 1);
      });
    case Kind::AnyMap:
      if (deep) return threeWay(&a.asAnyMap(), &b.asAnyMap());
      return compareElements(a.asAnyMap(), b.asAnyMap(), [depth](const auto& x, const auto& y) {
        if (const int c = compareAt(x.first, y.first, depth + 1); c != 0) return c;
        return compareAt(x.second, y.second, depth + 1);
      });
    case Kind::Other:
      return threeWay(&a.asOther(), &b.asOther());
    default:
      return a.isSigned() ? threeWay(a.asInt64(), b.asInt64())
                          : threeWay(a.asUint64(), b.asUint64());
  }
}

}  // namespace

bool operator==(const Value& a, const Value& b) noexcept {
  return equalAt(a, b, 0);
}

int compareKeys(const Value& a, const Value& b) noexcept {
  return compareAt(a, b, 0);
}

bool ValueKeyLess::operator()(const Value& a, const Value& b) const noexcept {
  return compareKeys(a, b) < 0;
}

bool ValueKeyLess::operator()(const Value& a, std::string_view b) const noexcept {
  if (a.kind() != Kind::String) return a.kind() < Kind::String;
  return a.asString() < b;
}

bool ValueKeyLess::operator()(std::string_view a, const Value& b) const noexcept {
  if (b.kind() != Kind::String) return Kind::String < b.kind();
  return a < b.asString();
}

namespace {

void appendText(std::string& out, const Value& v, std::size_t depth);

template <class Range, class Write>
void appendSeparated(std::string& out, const Range& items, Write write) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.push_back(' ');
    first = false;
    write(item);
  }
}

void appendText(std::string& out, const Value& v, std::size_t depth) {
  const bool container = v.isList() || v.isStrings() || v.isMap() || v.isAnyMap();
  if (container && depth >= kMaxNestingDepth) {
    out.append("...");
    return;
  }
  switch (v.kind()) {
    case Kind::Nil:
      out.append("<nil>");
      return;
    case Kind::Bool:
      out.append(v.asBool() ? "true" : "false");
      return;
    case Kind::Float32:
      appendFloat32(out, v.asFloat32(), FloatLayout::kShortest);
      return;
    case Kind::Float64:
      appendFloat(out, v.asDouble(), FloatLayout::kShortest);
      return;
    case Kind::String:
      out.append(v.asString());
      return;
    case Kind::List:
      out.push_back('[');
      appendSeparated(out, v.asList(), [&](const Value& e) { appendText(out, e, depth + 1); });
      out.push_back(']');
      return;
    case Kind::Strings:
      out.push_back('[');
      appendSeparated(out, v.asStrings(), [&](const std::string& e) { out.append(e); });
      out.push_back(']');
      return;
    case Kind::Map:
      out.append("map[");
      appendSeparated(out, v.asMap(), [&](const auto& entry) {
        out.append(entry.first);
        out.push_back(':');
        appendText(out, entry.second, depth + 1);
      });
      out.push_back(']');
      return;
    case Kind::AnyMap:
      out.append("map[");
      appendSeparated(out, v.asAnyMap(), [&](const auto& entry) {
        appendText(out, entry.first, depth + 1);
        out.push_back(':');
        appendText(out, entry.second, depth + 1);
      });
      out.push_back(']');
      return;
    case Kind::Other:
      out.append("<other>");
      return;
    default:
      if (v.isSigned()) {
        appendInteger(out, v.asInt64());
      } else {
        appendUnsigned(out, v.asUint64());
      }
      return;
  }
}

}  // namespace

std::string to_string(const Value& v) {
  if (v.isString()) return std::string(v.asString());
  std::string out;
  appendText(out, v, 0);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
  if (v.isString()) return os << v.asString();
  return os << to_string(v);
}

}  // namespace pipette::data
