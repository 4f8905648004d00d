// convert.cpp: Python objects to pipette values and back (convert.hpp).
#include "bindings/python/src/convert.hpp"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/data/limits.hpp"

namespace pipette::python {
namespace {

using data::AnyMap;
using data::Kind;
using data::List;
using data::Map;
using data::Value;

// Sets the Python error indicator, then throws error_already_set, which takes the error over.
// Being noreturn, it lets callers end on it without a return value.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// Levels count from 1, so a container at level kMaxNestingDepth is accepted and one inside it
// refused. Conversion recurses once per level, and without this bound a list that holds itself
// would exhaust the C++ stack. Scalars are never checked.
void checkDepth(std::size_t depth) {
  if (depth > data::kMaxNestingDepth) {
    raise(PyExc_ValueError, "nesting deeper than " + std::to_string(data::kMaxNestingDepth) +
                                " levels (a list or dict that holds itself?)");
  }
}

std::string typeName(py::handle object) {
  return Py_TYPE(object.ptr())->tp_name;
}

// Tries int64 first and uint64 only for what lies above it: 2**63 sets overflow to 1 and becomes
// Uint64(9223372036854775808), while -2**63-1 sets it to -1 and falls through to the
// OverflowError.
Value intToValue(py::handle object) {
  int overflow = 0;
  const long long signedValue = PyLong_AsLongLongAndOverflow(object.ptr(), &overflow);
  if (overflow == 0) {
    // -1 is both a valid result and the API's failure mark; only a pending error tells them apart.
    if (signedValue == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    return Value::Int64(signedValue);
  }
  if (overflow > 0) {
    const unsigned long long unsignedValue = PyLong_AsUnsignedLongLong(object.ptr());
    // The same ambiguity: 2**64-1 equals the failure mark and is accepted when no error is
    // pending.
    if (!(unsignedValue == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr)) {
      return Value::Uint64(unsignedValue);
    }
    // From 2**64 on, the failed conversion leaves its own OverflowError pending; it is cleared
    // because the message below calls repr, which must not run with an error set.
    PyErr_Clear();
  }
  raise(PyExc_OverflowError,
        "int " + py::repr(object).cast<std::string>() +
            " is outside the 64-bit ranges (-2**63 to 2**64-1): pipette integers do not wrap");
}

Value strToValue(py::handle object) {
  Py_ssize_t size = 0;
  // The UTF-8 buffer belongs to the str object. The explicit size keeps NUL characters inside the
  // text.
  const char* bytes = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
  if (bytes == nullptr) throw py::error_already_set();
  return Value(std::string_view(bytes, static_cast<std::size_t>(size)));
}

// The depth is the level of this list or tuple itself; its elements are converted one level
// deeper.
Value sequenceToValue(py::handle object, std::size_t depth) {
  checkDepth(depth);
  PyObject* o = object.ptr();
  List list;
  if (PyTuple_Check(o)) {
    // A tuple cannot change and holds its elements, so one reading of the size and borrowed items
    // are enough here, unlike for the list below.
    const Py_ssize_t size = PyTuple_GET_SIZE(o);
    list.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i)
      list.push_back(toValue(PyTuple_GET_ITEM(o, i), depth + 1));
    return Value(std::move(list));
  }
  // Only a hint: the list may have another length by the time the loop ends.
  list.reserve(static_cast<std::size_t>(PyList_GET_SIZE(o)));
  // The size is read again at every step and each element is held while it is converted: a
  // mapping's items() inside may run Python code that changes the list.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(o); ++i) {
    const py::object item = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(o, i));
    list.push_back(toValue(item, depth + 1));
  }
  return Value(std::move(list));
}

// The keys and values of a dict, or the items of another mapping.
template <class Visit>
void forEachItem(py::handle mapping, Visit visit) {
  // Subclasses of dict take this branch too, so an items() they override is not called.
  if (PyDict_Check(mapping.ptr())) {
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    Py_ssize_t position = 0;
    // Both are held while they are converted: a nested mapping's items() may run Python code.
    while (PyDict_Next(mapping.ptr(), &position, &key, &item)) {
      const py::object k = py::reinterpret_borrow<py::object>(key);
      const py::object v = py::reinterpret_borrow<py::object>(item);
      visit(k, v);
    }
    return;
  }
  // The result of items() may be any iterable; an exception raised while iterating passes through
  // to the caller.
  const py::object items = mapping.attr("items")();
  for (const py::handle pair : items) {
    // Holds the pair while it is visited, which keeps the key and the item alive for the borrowed
    // handles.
    const py::tuple kv = py::reinterpret_borrow<py::object>(pair).cast<py::tuple>();
    visit(kv[0].ptr(), kv[1].ptr());
  }
}

// Shows the keys by their repr, since their pipette forms are equal: 'a' and b'a' can be told
// apart only as Python objects.
[[noreturn]] void raiseSameKey(py::handle first, py::handle second) {
  raise(PyExc_ValueError, "the keys " + py::repr(first).cast<std::string>() + " and " +
                              py::repr(second).cast<std::string>() + " are one pipette key");
}

// Does not check its own depth: mappingToValue has done so before calling, and toDataset passes
// level 1.
Value anyMapFromMapping(py::handle mapping, std::size_t depth) {
  AnyMap map;
  // Each key's Python object, to name both when two keys become one.
  std::vector<std::pair<Value, py::object>> seen;
  forEachItem(mapping, [&](py::handle key, py::handle item) {
    Value keyValue = toValue(key, depth + 1);
    // The key goes in with a nil value first, so that a duplicate is found before its item is
    // converted.
    auto [place, inserted] = map.emplace(std::move(keyValue), Value());
    if (!inserted) {
      // This linear search runs only on the way to an error; it finds the Python object that first
      // gave the equal key.
      for (const auto& [k, object] : seen) {
        if (data::compareKeys(k, place->first) == 0) raiseSameKey(object, key);
      }
      raiseSameKey(key, key);
    }
    // keyValue has been moved into the map, so the key is copied back from its place there.
    seen.emplace_back(place->first, py::reinterpret_borrow<py::object>(key));
    place->second = toValue(item, depth + 1);
  });
  return Value(std::move(map));
}

// Walks the mapping twice, first to look at the keys and then to convert, since one key that is
// not a str changes the type of the whole map. An empty mapping has no such key and becomes an
// empty Map. For a mapping that is not a dict, each walk calls items() anew.
Value mappingToValue(py::handle mapping, std::size_t depth) {
  checkDepth(depth);
  bool stringKeys = true;
  forEachItem(mapping, [&](py::handle key, py::handle) {
    stringKeys = stringKeys && PyUnicode_Check(key.ptr());
  });
  if (!stringKeys) return anyMapFromMapping(mapping, depth);
  Map map;
  forEachItem(mapping, [&](py::handle key, py::handle item) {
    Value keyValue = strToValue(key);
    map.emplace(std::string(keyValue.asString()), toValue(item, depth + 1));
  });
  return Value(std::move(map));
}

// Declared ahead because pythonKey and containerKey call each other for nested keys.
py::object pythonKey(const Value& key, std::size_t depth);

// Map values go through pythonKey as well as the keys, because a tuple hashes only if everything
// in it does: the key {"a": [1, 2]} becomes (("a", (1, 2)),). An empty list and an empty map both
// give ().
py::object containerKey(const Value& key, std::size_t depth) {
  checkDepth(depth);
  py::list parts;
  if (const List* list = key.ifList()) {
    for (const Value& element : *list) parts.append(pythonKey(element, depth + 1));
  } else if (const data::Strings* strings = key.ifStrings()) {
    for (const std::string& element : *strings) parts.append(stringToPython(element));
  } else if (const Map* map = key.ifMap()) {
    for (const auto& [k, v] : *map) {
      parts.append(py::make_tuple(stringToPython(k), pythonKey(v, depth + 1)));
    }
  } else if (const AnyMap* anyMap = key.ifAnyMap()) {
    for (const auto& [k, v] : *anyMap) {
      parts.append(py::make_tuple(pythonKey(k, depth + 1), pythonKey(v, depth + 1)));
    }
  }
  // Parts are gathered in a list, which can grow, and turned into a tuple at the end, since a list
  // has no hash.
  return py::tuple(parts);
}

// A value as a dict key: containers as tuples, which Python can hash.
py::object pythonKey(const Value& key, std::size_t depth) {
  switch (key.kind()) {
    case Kind::List:
    case Kind::Strings:
    case Kind::Map:
    case Kind::AnyMap:
      return containerKey(key, depth);
    default:
      return toPython(key, depth);
  }
}

// The caller has checked the depth of this map; its keys and items both count as one level deeper.
py::object anyMapToPython(const AnyMap& map, std::size_t depth) {
  py::dict dict;
  for (const auto& [key, item] : map) {
    py::object k = pythonKey(key, depth + 1);
    py::object v = toPython(item, depth + 1);
    // The result is a borrowed reference, so it is not released; null means that Python raised,
    // for instance while hashing the key.
    PyObject* old = PyDict_SetDefault(dict.ptr(), k.ptr(), v.ptr());
    if (old == nullptr) throw py::error_already_set();
    if (old != v.ptr()) {
      raise(PyExc_ValueError, "the map keys " + data::to_string(key) +
                                  " and another of the same Python value are one dict key");
    }
  }
  return dict;
}

}  // namespace

bool isMapping(py::handle object) {
  if (PyDict_Check(object.ptr())) return true;
  // The reference is released on purpose, so that no destructor touches a Python object at process
  // exit, when the interpreter may be gone.
  static const py::handle mappingType =
      py::object(py::module_::import("collections.abc").attr("Mapping")).release();
  // May run Python code, as the abstract class decides the answer itself; a negative result means
  // that this code raised.
  const int answer = PyObject_IsInstance(object.ptr(), mappingType.ptr());
  if (answer < 0) throw py::error_already_set();
  return answer == 1;
}

// The order of the tests matters. Cheap checks of built-in types come first, and isMapping, which
// may run Python code, comes last.
Value toValue(py::handle object, std::size_t depth) {
  PyObject* o = object.ptr();
  if (o == Py_None) return Value();
  // Must precede the int test: bool is a subclass of int, and True would otherwise become the
  // integer 1.
  if (PyBool_Check(o)) return Value(o == Py_True);
  if (PyLong_Check(o)) return intToValue(object);
  if (PyFloat_Check(o)) return Value(PyFloat_AS_DOUBLE(o));
  if (PyUnicode_Check(o)) return strToValue(object);
  if (PyBytes_Check(o)) {
    // The bytes are taken without a UTF-8 check, so b'a' and 'a' give the same string.
    return Value(
        std::string_view(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o))));
  }
  if (PyByteArray_Check(o)) {
    return Value(std::string_view(PyByteArray_AS_STRING(o),
                                  static_cast<std::size_t>(PyByteArray_GET_SIZE(o))));
  }
  if (PyList_Check(o) || PyTuple_Check(o)) return sequenceToValue(object, depth);
  if (isMapping(object)) return mappingToValue(object, depth);
  raise(PyExc_TypeError, "a " + typeName(object) + " has no pipette value (expected None, bool, " +
                             "int, float, str, bytes, list, tuple or a mapping)");
}

// Goes past mappingToValue, so {"a": 1} is an AnyMap here even though all its keys are strings.
// Mappings nested inside still convert by toValue and may become a Map.
Value toDataset(py::handle object) {
  if (object.is_none()) return Value(AnyMap{});
  if (!isMapping(object)) return toValue(object);
  return anyMapFromMapping(object, 1);
}

py::object stringToPython(std::string_view text) {
  // The null error handler means strict decoding: one invalid sequence fails the whole string.
  PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  if (str != nullptr) return py::reinterpret_steal<py::object>(str);
  // Only a decoding failure turns into bytes; others, such as a MemoryError, are passed on.
  if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) throw py::error_already_set();
  PyErr_Clear();
  return py::bytes(text.data(), text.size());
}

py::object toPython(const Value& value, std::size_t depth) {
  switch (value.kind()) {
    case Kind::Nil:
      return py::none();
    case Kind::Bool:
      return py::bool_(value.asBool());
    case Kind::Int:
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
      return py::reinterpret_steal<py::object>(PyLong_FromLongLong(value.asInt64()));
    case Kind::Uint:
    case Kind::Uint8:
    case Kind::Uint16:
    case Kind::Uint32:
    case Kind::Uint64:
      return py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(value.asUint64()));
    case Kind::Float32:
    case Kind::Float64:
      return py::float_(value.asDouble());
    case Kind::String:
      return stringToPython(value.asString());
    case Kind::List: {
      checkDepth(depth);
      const List& list = value.asList();
      py::list out(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        // PyList_SET_ITEM steals the reference, hence release(). The slots are null until filled,
        // which the list's destruction tolerates if a conversion throws midway.
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
                        toPython(list[i], depth + 1).release().ptr());
      }
      return out;
    }
    case Kind::Strings: {
      checkDepth(depth);
      const data::Strings& strings = value.asStrings();
      py::list out(strings.size());
      for (std::size_t i = 0; i < strings.size(); ++i) {
        // Steals the reference as above; strings are leaves, so no deeper level is passed on.
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
                        stringToPython(strings[i]).release().ptr());
      }
      return out;
    }
    case Kind::Map: {
      checkDepth(depth);
      py::dict dict;
      for (const auto& [key, item] : value.asMap()) {
        // PyDict_SetItem takes references of its own, so the temporaries may die here. Different
        // byte strings stay different keys, because a str never equals a bytes object.
        if (PyDict_SetItem(dict.ptr(), stringToPython(key).ptr(),
                           toPython(item, depth + 1).ptr()) != 0) {
          throw py::error_already_set();
        }
      }
      return dict;
    }
    case Kind::AnyMap:
      checkDepth(depth);
      return anyMapToPython(value.asAnyMap(), depth);
    case Kind::Other:
      break;
  }
  // Reached by Kind::Other through the break, and by any kind the switch does not list.
  raise(PyExc_TypeError, "a value of another kind (a caller's C++ value) has no Python form");
}

}  // namespace pipette::python
