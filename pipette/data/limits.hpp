// limits.hpp: the resource limits of the pipe transformer, in one place.
//
// Every evaluation takes time and memory linear in its pipe text and in the sizes of the values
// it reads and makes, and the limits below bound the values it makes: where one would pass them,
// the command refuses its work with an error. The pipe text itself is not limited: its scan
// holds some 200 bytes for each token (each `|`, `:` or unrecognised byte is a token of its
// own), so a caller that takes pipe texts from others bounds their length.
#pragma once

#include <cstddef>

#include "pipette/data/result.hpp"

namespace pipette::data {

// The largest string a command may build (strrepeat, strpad, replace, wordwrap, prefix, suffix,
// the case commands and the encodings): 1 GiB. A command whose result would be larger fails with
// "result too large" before it allocates anything. split counts the memory of the parts it would
// make: more parts than this many bytes of them hold fail the same way. fromjson, and the
// command-line tool's datasets and records, count what decoding allocates as it goes (the values,
// and the parser's copies of the longest token) and fail once the next step would pass this limit,
// so that it bounds the memory they really hold at their peak, however many values each byte of the
// text makes (up to some 40 bytes of memory for a byte of "[{},{},...]" or of objects of short
// members); the allocator's rounding and the blocks it keeps for reuse add up to a quarter more.
// The same for every program that includes this header, whatever macros it defines: only the
// fuzzers' own copies of the library apply a lower limit (64 KiB), inside the library.
inline constexpr std::size_t kMaxResultSize = std::size_t{1} << 30;

// Whether a string of `size` bytes that grows by `added` more would pass `limit` (kMaxResultSize
// by default); the sum is never computed, so no sizes overflow. Example:
// EXPECT_FALSE(passesResultLimit(kMaxResultSize - 1, 1));
// EXPECT_TRUE(passesResultLimit(kMaxResultSize, 1)).
[[nodiscard]] constexpr bool passesResultLimit(std::size_t size, std::size_t added = 0,
                                               std::size_t limit = kMaxResultSize) noexcept {
  return size > limit || added > limit - size;
}

// The error of a command whose result would pass kMaxResultSize.
[[nodiscard]] inline Error resultTooLarge() {
  return Error{"result too large", ErrorCode::ResultTooLarge};
}

// The deepest nesting of lists and maps that fromjson builds and that tojson and the text form
// write: 1,000 levels. Deeper JSON input fails to decode with an error; a deeper value that a
// caller built fails to encode with an error, its text form ends in "...", and equality and the
// key order compare what lies deeper by identity. The keys of a map with keys of any kind count
// as a level below the map, as its values do. Values of any depth, through values or keys, are
// destroyed without recursion.
inline constexpr std::size_t kMaxNestingDepth = 1000;

}  // namespace pipette::data
