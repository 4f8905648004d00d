// json_records.hpp: JSON Lines records decoded at speed, exactly as the dataset reader decodes
// them.
//
// Internal to pipette, not part of the public interface. A RecordReader decodes one record (one
// line of JSON Lines) with a SIMD JSON parser and gives exactly what parseJSONDataset
// (json_reader.hpp) gives for the same text: the same value, kinds and numbers, the later of two
// members with one key, and for every text that parser would refuse (or that this one cannot
// vouch for: invalid UTF-8 in strings, lone surrogate escapes, numbers beyond 64 bits or the
// float64 range, nesting near the limit, a text longer than kFastRecordSize) the dataset reader's
// own result, error message and offset included, because the text then goes to it. The fuzz
// target fuzz/json_fuzzer.cpp holds both readers against each other.
//
// Member reads only the one member a pipe's leading index needs, after checking the whole text.
//
// Thread safety: a RecordReader keeps the parser's buffers between records; each thread has its
// own. Nothing is thrown: running out of memory is the error "out of memory".
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The longest record the fast path takes; longer ones go to the dataset reader, whose limits on
// the memory of what it decodes are then the ones that hold.
inline constexpr std::size_t kFastRecordSize =
    kResultSizeLimit / 64 < std::size_t{1} << 20 ? kResultSizeLimit / 64 : std::size_t{1} << 20;

// The bytes that must be readable after a record's text for the reader to take the text where it
// stands; with fewer, it copies the text first.
inline constexpr std::size_t kRecordPadding = 64;

class RecordReader {
 public:
  // Allocates nothing: the parser's buffers are made by the first read.
  RecordReader() noexcept;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // The record: exactly parseJSONDataset(text). `padded`: at least kRecordPadding bytes after
  // the text can be read (their values do not matter).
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
  std::unique_ptr<Parser> parser_;
};

}  // namespace pipette::data
