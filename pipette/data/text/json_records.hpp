// json_records.hpp: how the record reader (record_reader.hpp) decides between its two paths.
//
// Internal to pipette, not part of the public interface. The RecordReader of record_reader.hpp
// decodes a record with a SIMD JSON parser and gives exactly what parseJSONDataset
// (json_reader.hpp) gives for the same text; for every text that parser would refuse (or that
// this one cannot vouch for: invalid UTF-8 in strings, lone surrogate escapes, numbers beyond 64
// bits or the float64 range, nesting near the limit, a long text whose decoding might pass the
// limit on memory: see kFastRecordSize) the dataset reader's own result, error message and
// offset included, because the text then goes to it. The fuzz target fuzz/json_fuzzer.cpp holds
// both readers against each other.
#pragma once

#include <cstddef>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/record_reader.hpp"

namespace pipette::data {

// The length up to which the fast path takes any record it can parse: 16 MiB (a 64th of the
// memory limit). What the dataset reader would make of a text of this length, and count against
// its limit on memory, is at most some 45 times the text (for lists of one-element lists) and
// the parser's copies of its longest token, together less than 64 times the text: up to this
// length the dataset reader cannot refuse a record as too large. A longer record is taken by the
// fast path too once what it holds has been counted (a walk of the parsed text, without building
// anything): when a bound of what the dataset reader would count for it (each part at its most,
// all added) passes the limit, the text goes to the dataset reader, whose count then decides. So
// records of long strings are read fast up to some 110 MB, records of small objects up to some
// 35 MB, and anything longer exactly.
inline constexpr std::size_t kFastRecordSize = kResultSizeLimit / 64;

// The parser's buffers kept between records: enough for records of 1 MiB. A longer record grows
// them to its length (some 14 bytes for each of its bytes at most), for the long records that
// follow it; the first record of 1 MiB or less after it has them given back, so that a reader
// keeps little while the records are short.
inline constexpr std::size_t kKeptRecordCapacity = std::size_t{1} << 20;

// The bytes that must be readable after a record's text for the reader to take the text where it
// stands; with fewer, it copies the text first.
inline constexpr std::size_t kRecordPadding = RecordReader::kPadding;

}  // namespace pipette::data
