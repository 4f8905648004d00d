// input_stream.hpp: one input of the lines mode, opened, and decompressed when it is gzip.
//
// Internal to the pipette tool. An input is a file, or standard input for "-". It is read
// through gzip when its name ends in ".gz" or its first bytes are gzip's (1f 8b), so that
// `pipette -l PIPE logs.jsonl.gz` and `cat logs.jsonl.gz | pipette -l PIPE` both work. Inputs
// compressed another way are refused with a message that names the format, rather than read as
// lines of binary: zstd, xz, bzip2, lz4 and zip, known by their whole signature (for bzip2 and
// zip, whose magic is text-like, with the fields that follow it), so that a text that only begins
// like one (`BZh9`) is read as text. A UTF-8 byte order mark (ef bb bf) at the start of an input
// that is not gzip is skipped, so that a file saved by an editor that writes one reads as its
// text. Messages name the input as input_file.hpp does:
//   cannot open a.jsonl: No such file or directory
//   cannot read logs: Is a directory
//   cannot read a.jsonl.zst: compressed with zstd, which pipette does not read; decompress it
//   first
//   cannot read a.jsonl.gz: gzip: unexpected end of data            (once reading has failed)
//   cannot read a.jsonl: it is standard output too       (`>> a.jsonl`: it would read its output;
//                                                         likewise "standard error" for `2>>`)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/input/byte_source.hpp"
#include "cli/input/gzip_source.hpp"
#include "cli/input/input_file.hpp"

namespace pipette::cli {

// A regular file read at offsets (pread): its descriptor, where its input begins (past a byte
// order mark) and its size when it was opened.
struct RangeFile {
  int fd = -1;
  std::uint64_t begin = 0;
  std::uint64_t size = 0;
};

class InputStream {
 public:
  // Whether a file that standard output or standard error writes to may be read: not by a reader
  // that writes as it reads (the lines mode), which would read its own output back.
  enum class Outputs { kRefused, kMayBeRead };

  // Opens `path` and looks at its first bytes; `beforeWait` (if any) runs first if that has to
  // wait.
  InputStream(std::string_view path, const std::function<void()>& beforeWait,
              Outputs outputs = Outputs::kRefused);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // False when the input cannot be read at all; error() says why.
  [[nodiscard]] bool ok() const noexcept { return error_.empty(); }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }
  // The message of a read that failed part way, from bytes().errorText().
  [[nodiscard]] std::string readError() const;

  // The decompressed bytes. REQUIRES: ok().
  [[nodiscard]] ByteSource& bytes() noexcept;
  [[nodiscard]] const std::string& name() const noexcept { return input_.name(); }
  // The bytes read of the input as it is stored (before decompression).
  [[nodiscard]] std::uint64_t bytesRead() const noexcept { return fd_.bytesRead(); }

  // The input as a file whose bytes threads can read at any offset (range_reader.hpp): when it
  // is a regular file, named, not compressed and not empty; none otherwise. REQUIRES: ok().
  [[nodiscard]] std::optional<RangeFile> rangeFile() const;
  // The message of a read that failed with `errnum`.
  [[nodiscard]] std::string readError(int errnum) const { return input_.readError(errnum); }

 private:
  void detectFormat(std::string_view path, const std::function<void()>& beforeWait);

  Input input_;
  FdSource fd_;
  std::unique_ptr<GzipSource> gzip_;
  std::string error_;
  bool standardInput_;
  std::uint64_t skipped_ = 0;  // the bytes of a byte order mark
};

// The size of the input `path` when it is a regular file ("-": standard input, when it is one).
[[nodiscard]] std::optional<std::uint64_t> regularFileSize(std::string_view path);

}  // namespace pipette::cli
