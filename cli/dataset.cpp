#include "cli/dataset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

bool isPlainName(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return !path.empty();
}

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Reads all of `fd` into `text`; the errno of a failed read, or 0.
int readAll(int fd, std::string& text) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    text.reserve(static_cast<std::size_t>(info.st_size) + 1);
  }
  std::size_t size = 0;
  for (;;) {
    if (text.size() - size < kReadBlock / 2) text.resize(size + kReadBlock);
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  return 0;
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
  const std::string file(path);
  do {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = "cannot open " + name_ + ": " + std::strerror(errno);
    return;
  }
  owned_ = true;
}

Input::~Input() {
  if (owned_) ::close(fd_);
}

std::string Input::readError(int errnum) const {
  return "cannot read " + name_ + ": " + std::strerror(errnum);
}

data::Result loadDataset(std::string_view path) {
  const Input input(path);
  if (input.fd() < 0) return data::Error{input.error()};
  try {
    std::string text;
    if (const int errnum = readAll(input.fd(), text); errnum != 0) {
      return data::Error{input.readError(errnum)};
    }
    data::Result dataset = data::parseJSONDataset(text);
    if (!dataset.ok()) return data::Error{input.name() + ": " + std::string(dataset.message())};
    return dataset;
  } catch (const std::bad_alloc&) {
    return data::Error{input.name() + ": out of memory"};
  } catch (const std::length_error&) {
    return data::Error{input.name() + ": out of memory"};
  }
}

}  // namespace pipette::cli
