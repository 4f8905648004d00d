// result_limit.hpp: the result size limit that the library's code applies.
//
// Internal to pipette. It is kMaxResultSize (limits.hpp) in every build but the fuzzers' own
// copies of the library (fuzz/CMakeLists.txt defines PIPETTE_FUZZING_LIMITS for them), which
// apply 64 KiB, so that they reach the "result too large" paths within a few commands and spend
// their time on new paths rather than on gigabyte strings. The public constant stays the same
// for every program that includes it, whatever it defines.
#pragma once

#include <cstddef>

#include "pipette/data/limits.hpp"

namespace pipette::data {

#ifndef PIPETTE_FUZZING_LIMITS
inline constexpr std::size_t kResultSizeLimit = kMaxResultSize;
#else
inline constexpr std::size_t kResultSizeLimit = std::size_t{1} << 16;
#endif

}  // namespace pipette::data
