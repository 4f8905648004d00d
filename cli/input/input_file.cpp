/*
 * Opens a file read-only, or takes standard input for "-", and keeps a failure to open as a
 * message rather than throwing.
 */
#include "cli/input/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

bool isPlainName(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  // An empty path is not plain, so it is quoted and stays visible in a message.
  return !path.empty();
}

}  // namespace

std::string inputName(std::string_view path) {
  if (path == "-") return "standard input";
  return isPlainName(path) ? std::string(path) : data::quote(path);
}

Input::Input(std::string_view path) : name_(inputName(path)) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  // open() needs a terminating NUL, which a string_view does not promise.
  const std::string file(path);
  do {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = "cannot open " + name_ + ": " + std::strerror(errno);
    return;
  }
  // Set only after a successful open, so the destructor leaves standard input open.
  owned_ = true;
}

Input::~Input() {
  if (owned_) ::close(fd_);
}

std::string Input::readError(int errnum) const {
  return "cannot read " + name_ + ": " + std::strerror(errnum);
}

std::string readErrorOf(std::string_view path, int errnum) {
  return "cannot read " + inputName(path) + ": " + std::strerror(errnum);
}

}  // namespace pipette::cli
