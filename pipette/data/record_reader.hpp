// record_reader.hpp: JSON records read into datasets at speed, as the lines mode reads them.
//
// A record is one line of JSON Lines: one JSON object, with optional white space around it. A
// RecordReader reads records with a SIMD JSON parser and gives exactly what ReadJSONDataset
// (json.hpp) gives for the same text: the same map with keys of any kind, the same kinds of
// numbers, the later of two members with one key, and for every text that ReadJSONDataset refuses
// the same error, message and offset included. Where the fast parser cannot vouch for a text
// (invalid UTF-8 in a string, a lone surrogate escape, a number beyond 64 bits or the float64
// range, nesting near the limit, a long record whose decoding might pass the memory limit) the
// text goes to the exact reader behind ReadJSONDataset, which decides. `pipette --lines` reads
// its records with this class, and Pipe::EvaluateJSON (pipe.hpp) evaluates pipes over them.
//
//   RecordReader reader;                       // one per thread; reused record after record
//   Result record = reader.Read(R"({"name":"AtEst","n":7})");
//   EXPECT_EQ(record.value(), Value(AnyMap{{"name", "AtEst"}, {"n", Value::Int64(7)}}));
//   bool found = false;
//   Result member = reader.Member(R"({"a":1,"b":[2]})", "b", found);
//   EXPECT_EQ(member.value(), Value(List{Value::Int64(2)}));
//   EXPECT_TRUE(found);
//
// Speed. A caller that reads many records keeps one reader and hands it record after record: it
// keeps the parser's buffers between records (enough for records of 1 MiB; a longer record grows
// them, and the next short one gives them back). A text with kPadding readable bytes after its
// end (their values do not matter), as a buffer of lines usually has, is read where it stands;
// any other is copied first. Member builds only the member asked for, after checking the whole
// text, which is what a pipe that begins with `index:KEY` needs.
//
// Memory. What a record decodes to, and the parser's copies of its longest token, may hold at
// most `memoryLimit` bytes (kMaxResultSize, 1 GiB, by default): a record beyond that fails with
// "json: dataset too large", as ReadJSONDataset does. The fast path keeps its own buffers besides
// (up to some 14 bytes for each byte of the record), which it gives back before the exact reader
// takes a text.
//
// Thread safety: a RecordReader is used by one thread at a time; each thread keeps its own.
// Nothing is thrown: running out of memory is the error "out of memory".
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "pipette/data/limits.hpp"
#include "pipette/data/result.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

class PIPETTE_API RecordReader {
 public:
  // The bytes after a record's text that, when they can be read, let the reader take the text
  // where it stands instead of copying it.
  static constexpr std::size_t kPadding = 64;

  // Allocates nothing: the parser's buffers are made by the first read. A record may decode to
  // at most the library's limit (kMaxResultSize), or `memoryLimit` bytes (see Memory above).
  RecordReader() noexcept;
  explicit RecordReader(std::size_t memoryLimit) noexcept;
  // Not copyable: the parser's buffers are the reader's own. Movable; a reader moved from reads
  // on as a new one would.
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  RecordReader(RecordReader&&) noexcept;
  RecordReader& operator=(RecordReader&&) noexcept;
  ~RecordReader();

  // The record as a dataset: exactly ReadJSONDataset(record), within this reader's memory limit.
  // `padded`: kPadding bytes after the text can be read.
  [[nodiscard]] Result Read(std::string_view record, bool padded = false) noexcept;

  // The member `key` of the record, as index:KEY finds it in Read(record): on success `found`
  // says whether the record has the key, and the value is that member's value (nil when it is
  // not found); on failure the error is Read's and `found` is false.
  [[nodiscard]] Result Member(std::string_view record, std::string_view key, bool& found,
                              bool padded = false) noexcept;

 private:
  struct Parser;
  // Makes the parser if there is none yet. Throws std::bad_alloc when memory is short.
  bool ready();
  std::size_t memoryLimit_;
  std::unique_ptr<Parser> parser_;
};

}  // namespace pipette::data
