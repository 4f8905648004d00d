// dataset.hpp: the inputs of the pipette tool, and the dataset read from one.
//
// Internal to the pipette tool. An input is a file named on the command line, or standard input
// for "-". Every failure is a message that names the input and the fault:
//   cannot open data.json: No such file or directory
//   cannot read data.json: Is a directory
//   data.json: json: invalid character 'x' at offset 3
//   data.json: json: top-level value is not an object at offset 0
//   data.json: input too large (more than 1073741824 bytes)
// Standard input is named "standard input"; a file name that is not printable ASCII is quoted
// as data::quote writes it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pipette/data/limits.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"

namespace pipette::cli {

// The name of an input in messages.
[[nodiscard]] std::string inputName(std::string_view path);

// An open input: standard input for "-" (never closed), a file otherwise (closed by the
// destructor).
class Input {
 public:
  // Opens `path`; on failure fd() is -1 and error() holds the message.
  explicit Input(std::string_view path);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();

  [[nodiscard]] int fd() const noexcept { return fd_; }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

  // The message of a read that failed with `errnum`.
  [[nodiscard]] std::string readError(int errnum) const;

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
  std::string error_;
};

// The most of a dataset's text the tool reads: 1 GiB, as for a line of --lines.
inline constexpr std::size_t kMaxDatasetSize = data::kMaxResultSize;

// The dataset in the JSON object of `path`, decoded with parseJSONDataset as it is read: a
// Kind::AnyMap value. The input is read no further than decoding needs (a text that becomes
// invalid not beyond its fault, whatever follows), and no further than `maxSize` bytes: a
// regular file longer than that is refused before any of it is read, another input (a pipe, a
// device) when the reading reaches the limit ("input too large"). Fails with one of the
// messages above.
[[nodiscard]] data::Result loadDataset(std::string_view path,
                                       std::size_t maxSize = kMaxDatasetSize);

}  // namespace pipette::cli
