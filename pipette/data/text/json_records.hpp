// json_records.hpp: JSON Lines records decoded at speed, exactly as the dataset reader decodes
// them.
//
// Internal to pipette, not part of the public interface. A RecordReader decodes one record (one
// line of JSON Lines) with a SIMD JSON parser and gives exactly what parseJSONDataset
// (json_reader.hpp) gives for the same text: the same value, kinds and numbers, the later of two
// members with one key, and for every text that parser would refuse (or that this one cannot
// vouch for: invalid UTF-8 in strings, lone surrogate escapes, numbers beyond 64 bits or the
// float64 range, nesting near the limit, a long text whose decoding might pass the limit on
// memory: see kFastRecordSize) the dataset reader's own result, error message and offset
// included, because the text then goes to it. The fuzz target fuzz/json_fuzzer.cpp holds both
// readers against each other.
//
// Member reads only the one member a pipe's leading index needs, after checking the whole text.
//
// Thread safety: a RecordReader keeps the parser's buffers between records; each thread has its
// own. Nothing is thrown: running out of memory is the error "out of memory".
//
// An interface for pipette's own programs as well: the lines mode decodes its records with it.
// cli/README.md lists what the tool uses of the libraries; a change here is a change to the tool.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"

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
inline constexpr std::size_t kRecordPadding = 64;

class RecordReader {
 public:
  // Allocates nothing: the parser's buffers are made by the first read. `memoryLimit` is the
  // dataset reader's limit on the memory of a decoding (json_reader.hpp); the tests lower it.
  explicit RecordReader(std::size_t memoryLimit = kResultSizeLimit) noexcept;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // The record: exactly parseJSONDataset(text, memoryLimit). `padded`: at least kRecordPadding
  // bytes after the text can be read (their values do not matter).
  [[nodiscard]] Result Read(std::string_view text, bool padded = false);

  // The member `key` of the record, as index:KEY finds it in parseJSONDataset(text): on success
  // `found` says whether the object has the key, and the value is that member's value (nil when
  // it is not found); on failure the error is parseJSONDataset's and `found` is false.
  [[nodiscard]] Result Member(std::string_view text, std::string_view key, bool& found,
                              bool padded = false);

 private:
  struct Parser;
  // Makes the parser if there is none yet. Throws std::bad_alloc when memory is short.
  bool ready();
  std::size_t memoryLimit_;
  std::unique_ptr<Parser> parser_;
};

}  // namespace pipette::data
