#include "cli/input/inputs.hpp"

#include <utility>

namespace pipette::cli {
namespace {

bool isBlankLine(const Line& line) noexcept {
  if (line.dropped != Dropped::kNo) return false;
  for (const char c : line.text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

}  // namespace

LinesInputs::LinesInputs(std::vector<std::string> paths, bool named) : paths_(std::move(paths)) {
  std::uint64_t total = 0;
  bool known = true;
  for (const std::string& path : paths_) {
    names_.push_back(named ? inputName(path) : std::string());
    const std::optional<std::uint64_t> size = regularFileSize(path);
    if (size) {
      total += *size;
    } else {
      known = false;
    }
  }
  if (known) totalSize_ = total;
}

LinesInputs::~LinesInputs() = default;

const std::string& LinesInputs::locationName(std::size_t input) const noexcept {
  return names_[input];
}

std::uint64_t LinesInputs::bytesRead() const noexcept {
  return bytesDone_ + (stream_ ? stream_->bytesRead() : 0);
}

void LinesInputs::close() {
  reader_.reset();
  if (stream_) bytesDone_ += stream_->bytesRead();
  stream_.reset();
  ++current_;
}

LinesInputs::Next LinesInputs::next(Line& line, std::size_t& input, std::uint64_t& number,
                                    std::string& fault) {
  const auto hook = [this] {
    if (beforeWait_) beforeWait_();
  };
  while (current_ < paths_.size()) {
    if (!reader_) {
      stream_ = std::make_unique<InputStream>(paths_[current_], hook);
      if (!stream_->ok()) {
        fault = "pipette: " + stream_->error() + "\n";
        trouble_ = true;
        close();
        return Next::kFault;
      }
      reader_ = std::make_unique<LineReader>(stream_->bytes(), hook);
      number_ = 0;
    }
    if (reader_->next(line)) {
      ++number_;
      if (isBlankLine(line)) continue;
      input = current_;
      number = number_;
      return Next::kRecord;
    }
    const bool failed = reader_->failed();
    if (failed) {
      fault = "pipette: " + stream_->readError() + "\n";
      trouble_ = true;
    }
    close();
    if (failed) return Next::kFault;
  }
  return Next::kEnd;
}

}  // namespace pipette::cli
