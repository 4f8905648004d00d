/*
 * Opens a file or standard input and parses it as a JSON dataset, turning failures into errors.
 * loadDataset first refuses a regular file whose size is over the limit, then hands the source to
 * the JSON reader, which pulls blocks until readMore returns false. A false return means either
 * the end of the text or an error, and failure() tells which. The source only borrows the Input,
 * so the Input must outlive it.
 */
#include "cli/dataset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

// An empty name is not plain, so inputName shows it quoted instead of as nothing; control bytes,
// DEL and non-ASCII bytes also lead to quoting.
bool isPlainName(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return !path.empty();
}

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// The text of an input, read block by block as the JSON reader asks for it, and no further than
// `limit` bytes.
class InputSource : public data::JSONSource {
 public:
  InputSource(const Input& input, std::size_t limit) : input_(input), limit_(limit) {}

  // The failure of a regular file longer than the limit, found before anything is read.
  [[nodiscard]] std::optional<data::Error> refusedBeforeReading() {
    struct stat info {};
    // Pipes and terminals have no size to judge by, and some special files report 0 yet hold data,
    // so these are left to the count in readMore.
    if (::fstat(input_.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
      return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit_) return tooLarge();
    return std::nullopt;
  }

  bool readMore(data::TextBuffer& text) override {
    // Once ended or failed, the source stays so: another read on a terminal could wait for new
    // input.
    if (ended_ || failure_) return false;
    try {
      // One byte beyond the limit tells a text of exactly that length from a longer one.
      const std::size_t room = std::min(kReadBlock, limit_ + 1 - text.size());
      // With a limit of 10 and 10 bytes held, room is 1: reading 0 bytes ends the text, reading 1
      // fails it.
      char* const into = text.room(room);
      ssize_t n = 0;
      do {
        n = ::read(input_.fd(), into, room);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        failure_ = data::Error{input_.readError(errno)};
      } else if (n == 0) {
        ended_ = true;
      } else if (text.size() + static_cast<std::size_t>(n) > limit_) {
        // The block just read is never added to the text, since grow is not called.
        failure_ = tooLarge();
      } else {
        text.grow(static_cast<std::size_t>(n));
      }
    } catch (const std::bad_alloc&) {
      failure_ = data::Error{input_.name() + ": out of memory"};
    }
    return !ended_ && !failure_;
  }

  [[nodiscard]] std::optional<data::Error> failure() const override { return failure_; }

 private:
  [[nodiscard]] data::Error tooLarge() const {
    return data::Error{input_.name() + ": input too large (more than " + std::to_string(limit_) +
                       " bytes)"};
  }

  const Input& input_;
  std::size_t limit_;
  bool ended_ = false;
  std::optional<data::Error> failure_;
};

}  // namespace

std::string inputName(std::string_view path) {
  if (path == "-") return "standard input";
  return isPlainName(path) ? std::string(path) : data::quote(path);
}

Input::Input(std::string_view path) : name_(inputName(path)) {
  if (path == "-") {
    // owned_ stays false here, so the destructor leaves standard input open.
    fd_ = STDIN_FILENO;
    return;
  }
  // open needs a terminated string, which a string_view does not promise.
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

data::Result loadDataset(std::string_view path, std::size_t maxSize) {
  const Input input(path);
  if (input.fd() < 0) return data::Error{input.error()};
  // The Input is made outside this lambda so that the out-of-memory handler can still name it.
  const auto read = [&]() -> data::Result {
    InputSource source(input, maxSize);
    if (std::optional<data::Error> refused = source.refusedBeforeReading()) {
      return *std::move(refused);
    }
    data::Result dataset = data::parseJSONDataset(source);
    // The reader's own errors begin with "json: "; those of the source name the input already.
    if (!dataset.ok() && dataset.message().starts_with("json: ")) {
      return data::Error{input.name() + ": " + std::string(dataset.message())};
    }
    return dataset;
  };
  return base::onOutOfMemory(read, [&]() -> data::Result {
    return data::Error{input.name() + ": out of memory", data::ErrorCode::OutOfMemory};
  });
}

}  // namespace pipette::cli
