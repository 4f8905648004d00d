// check.hpp: how the fuzz targets report a broken invariant.
//
// Internal to fuzz/, not part of pipette. A broken invariant prints what broke, with the texts
// that differ, and aborts, which libFuzzer reports as a crash and saves the input as a reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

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

}  // namespace pipette::fuzz
