// check.hpp: how the fuzz targets report a broken invariant, and describe what they compare.
//
// Internal to fuzz/, not part of pipette. A broken invariant prints what broke, with the texts
// that differ, and aborts, which libFuzzer reports as a crash and saves the input as a reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"

namespace pipette::fuzz {

inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

// Aborts unless `got` equals `expected`, printing both.
inline void checkEqual(std::string_view got, std::string_view expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "invariant violated: %s\n  got:      %.*s\n  expected: %.*s\n", what,
               static_cast<int>(got.size()), got.data(), static_cast<int>(expected.size()),
               expected.data());
  std::abort();
}

// The outcome of an evaluation or a decoding in one line: "KIND TEXT" or "error: MESSAGE".
inline std::string describe(const pipette::data::Result& r) {
  if (!r.ok()) return "error: " + std::string(r.message());
  return std::string(to_string(r.value().kind())) + " " + to_string(r.value());
}

}  // namespace pipette::fuzz
