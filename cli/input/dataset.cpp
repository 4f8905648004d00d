#include "cli/input/dataset.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "cli/input/input_stream.hpp"
#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/text/json_reader.hpp"

namespace pipette::cli {
namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// The text of an input, read block by block as the JSON reader asks for it, and no further than
// `limit` bytes.
data::Error tooLargeError(std::string_view name, std::size_t limit) {
  return data::Error{std::string(name) + ": input too large (more than " + std::to_string(limit) +
                     " bytes)"};
}

class InputSource : public data::JSONSource {
 public:
  InputSource(InputStream& input, std::size_t limit) : input_(input), limit_(limit) {}

  bool readMore(data::TextBuffer& text) override {
    if (ended_ || failure_) return false;
    try {
      // One byte beyond the limit tells a text of exactly that length from a longer one.
      const std::size_t room = std::min(kReadBlock, limit_ + 1 - text.size());
      char* const into = text.room(room);
      std::ptrdiff_t n = 0;
      do {
        n = input_.bytes().read(into, room);
      } while (n == 0 && !input_.bytes().atEnd());
      if (n < 0) {
        failure_ = data::Error{input_.readError()};
      } else if (n == 0) {
        ended_ = true;
      } else if (text.size() + static_cast<std::size_t>(n) > limit_) {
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
  [[nodiscard]] data::Error tooLarge() const { return tooLargeError(input_.name(), limit_); }

  InputStream& input_;
  std::size_t limit_;
  bool ended_ = false;
  std::optional<data::Error> failure_;
};

data::Result load(std::string_view path, std::size_t maxSize) {
  // A regular file longer than the limit is refused before any of it is read: compressed, it
  // holds at least about as many bytes of text as it is long.
  const std::optional<std::uint64_t> stored = regularFileSize(path);
  if (stored && *stored > maxSize) return tooLargeError(inputName(path), maxSize);
  // The dataset is read whole before anything is written, so a file that an output appends to
  // is read as it stands.
  InputStream input(path, {}, InputStream::Outputs::kMayBeRead);
  if (!input.ok()) return data::Error{input.error()};
  InputSource source(input, maxSize);
  data::Result dataset = data::parseJSONDataset(source);
  // The reader's own errors begin with "json: "; those of the source name the input already.
  if (!dataset.ok() && dataset.message().starts_with("json: ")) {
    return data::Error{input.name() + ": " + std::string(dataset.message())};
  }
  return dataset;
}

}  // namespace

data::Result loadDataset(std::string_view path, std::size_t maxSize) {
  return base::onOutOfMemory(
      [&] { return load(path, maxSize); },
      [&]() -> data::Result {
        return data::Error{inputName(path) + ": out of memory", data::ErrorCode::OutOfMemory};
      });
}

}  // namespace pipette::cli
