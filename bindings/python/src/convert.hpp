// convert.hpp: Python objects to pipette values and back.
//
// Python to Value (toValue):
//   None                     nil
//   bool                     bool
//   int (and subclasses)     int64 within its range, uint64 above it; outside both an OverflowError
//   float (and subclasses)   float64 (NaN and the infinities as they are)
//   str                      string, its UTF-8 bytes (a lone surrogate raises UnicodeEncodeError)
//   bytes, bytearray         string, the bytes as they are
//   list, tuple              list of values
//   a mapping                map with string keys when every key is a str, else a map with keys
//                            of any kind (keys converted as values are); two keys that become one
//                            (the str 'a' and the bytes b'a') raise ValueError
//   anything else            TypeError
// Lists and maps nest at most kMaxNestingDepth levels (a list holding itself included): deeper
// ones raise ValueError.
//
// Value to Python (toPython):
//   nil None; bool bool; every integer width int; both float widths float; a string str when it
//   is valid UTF-8 and bytes otherwise; lists and lists of strings list; maps dict. A map key that
//   is a list becomes a tuple, and one that is a map a tuple of (key, value) pairs, since Python's
//   keys are hashable; two keys that Python holds equal (the int64 1 and the float64 1.0) raise
//   ValueError, and so does a caller's value of another kind.
//
// Every function here REQUIRES the GIL and raises through pybind11::error_already_set.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

#include "pipette/data/value.hpp"

namespace pipette::python {

namespace py = pybind11;

// The value of `object`. `depth` is the nesting level of `object` itself (a top-level container is
// level 1).
[[nodiscard]] data::Value toValue(py::handle object, std::size_t depth = 1);

// A dataset: a mapping becomes a map with keys of any kind (as Transform's datasets are), None the
// empty one, and any other object converts as toValue converts it.
[[nodiscard]] data::Value toDataset(py::handle object);

// True when `object` is a dict or another mapping (collections.abc.Mapping).
[[nodiscard]] bool isMapping(py::handle object);

// The Python object of `value`.
[[nodiscard]] py::object toPython(const data::Value& value, std::size_t depth = 1);

// A string as Python reads it: str when the bytes are valid UTF-8, bytes otherwise.
[[nodiscard]] py::object stringToPython(std::string_view text);

}  // namespace pipette::python
