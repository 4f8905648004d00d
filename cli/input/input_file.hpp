// input_file.hpp: a named input of the pipette tool, opened.
//
// Internal to the pipette tool. An input is a file named on the command line, or standard input
// for "-". Messages name it as it was given, standard input as "standard input", and a file name
// that is not printable ASCII quoted as data::quote writes it:
//   cannot open data.json: No such file or directory
//   cannot read data.json: Is a directory
#pragma once

#include <string>
#include <string_view>

namespace pipette::cli {

// The name of an input in messages.
[[nodiscard]] std::string inputName(std::string_view path);

// The message of a read of input `path` that failed with `errnum`.
[[nodiscard]] std::string readErrorOf(std::string_view path, int errnum);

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

}  // namespace pipette::cli
