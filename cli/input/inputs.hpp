// inputs.hpp: the inputs of the lines mode, one after another, as one stream of lines.
//
// Internal to the pipette tool. LinesInputs opens each input in turn (input_stream.hpp: files,
// standard input, gzip) and hands out its lines, several at a time, with their place (the input
// and the number of the first line in it, counted from 1). A blank line (isBlankLine: empty, or
// spaces, tabs and carriage returns only) is no record: it is counted, and the caller passes it
// over. An input that cannot be opened or read part way is
// handed out as a fault, with the message that reports it ("pipette: cannot open b.jsonl: ..."), in
// the place of the lines it would have given, and the next input follows.
//
// A caller with threads to read files of its own (setRangeFiles) is handed each regular file
// (InputStream::rangeFile) in place of its lines, reads them in ranges (range_reader.hpp) and
// ends the file (endFile) before it asks for the next lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input/input_stream.hpp"
#include "cli/input/line_reader.hpp"

namespace pipette::cli {

class LinesInputs {
 public:
  enum class Next { kRecord, kFault, kFile, kEnd };

  // `paths` in order ("-": standard input). `named`: locations name the input.
  LinesInputs(std::vector<std::string> paths, bool named);
  LinesInputs(const LinesInputs&) = delete;
  LinesInputs& operator=(const LinesInputs&) = delete;
  ~LinesInputs();

  // The next lines of one input (LineReader::nextLines: at most `most` bytes of whole lines, or
  // one line; valid until the next call), blank lines among them, with their input and the number
  // of the first; or the next fault's message (with its line feed); or, with setRangeFiles, the
  // next input as a file to read (file()); or the end. REQUIRES: a file handed out is ended.
  [[nodiscard]] Next nextLines(Lines& lines, std::size_t most, std::size_t& input,
                               std::uint64_t& first, std::string& fault);

  // Whether regular files are handed out as files (Next::kFile) rather than as their lines.
  void setRangeFiles(bool rangeFiles) noexcept { rangeFiles_ = rangeFiles; }
  // The file handed out last. REQUIRES: nextLines() returned Next::kFile.
  [[nodiscard]] const RangeFile& file() const noexcept { return *file_; }
  // How far the file has been read, for bytesRead().
  void setFileRead(std::uint64_t reached) noexcept { fileRead_ = reached; }
  // Ends the file handed out: its bytes read (up to where it ended), and the errno of a read that
  // failed (0: none), which makes trouble().
  void endFile(std::uint64_t reached, int error);
  // The message that reports a read of input `input` that failed with `error`, with its line
  // feed. Thread-safe.
  [[nodiscard]] std::string readFault(std::size_t input, int error) const;
  // The longest line kept (LineReader::kMaxLineSize).
  [[nodiscard]] std::size_t maxLineSize() const noexcept { return LineReader::kMaxLineSize; }

  // Runs before a read that would wait (replacing the hook given before).
  void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  // How locations name input `input`: its name when inputs are named, else empty ("line N").
  [[nodiscard]] const std::string& locationName(std::size_t input) const noexcept;
  // Whether an input could not be opened or read.
  [[nodiscard]] bool trouble() const noexcept { return trouble_; }
  // The bytes read of all inputs so far, as they are stored.
  [[nodiscard]] std::uint64_t bytesRead() const noexcept;
  // The size of all inputs together, when every one is a regular file.
  [[nodiscard]] std::optional<std::uint64_t> totalSize() const noexcept { return totalSize_; }

 private:
  // Opens the current input unless it is open; false, with `fault` set, when it cannot be.
  bool open(std::string& fault);
  // Closes the current input, whose lines are all read; false, with `fault` set, when it ended
  // in a read error.
  bool closeAfterEnd(std::string& fault);
  void close();

  std::vector<std::string> paths_;
  std::vector<std::string> names_;  // for locations; empty strings when not named
  std::function<void()> beforeWait_;
  std::size_t current_ = 0;  // the input being read, or the next one
  std::unique_ptr<InputStream> stream_;
  std::unique_ptr<LineReader> reader_;
  std::uint64_t number_ = 0;
  std::uint64_t bytesDone_ = 0;  // of the inputs closed
  std::optional<std::uint64_t> totalSize_;
  bool trouble_ = false;
  bool rangeFiles_ = false;
  std::optional<RangeFile> file_;  // the file handed out, until it is ended
  std::uint64_t fileRead_ = 0;
};

}  // namespace pipette::cli
