/*
 * Walks the inputs in order and yields batches of lines, whole files or faults. nextLines() opens
 * the current input on demand and steps past it once it is drained or faulty. A file handed out
 * stays current until endFile(). bytesDone_ sums the inputs left behind, and bytesRead() adds the
 * progress of the current one.
 */
#include "cli/input/inputs.hpp"

#include <utility>

namespace pipette::cli {

LinesInputs::LinesInputs(std::vector<std::string> paths, bool named) : paths_(std::move(paths)) {
  std::uint64_t total = 0;
  bool known = true;
  for (const std::string& path : paths_) {
    names_.push_back(named ? inputName(path) : std::string());
    const std::optional<std::uint64_t> size = regularFileSize(path);
    if (size) {
      total += *size;
    } else {
      // One input of unknown size, such as a pipe, leaves the total unset.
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
  if (file_) return bytesDone_ + fileRead_;
  return bytesDone_ + (stream_ ? stream_->bytesRead() : 0);
}

void LinesInputs::close() {
  // The reader refers to bytes owned by the stream, so it goes first.
  reader_.reset();
  if (stream_) bytesDone_ += stream_->bytesRead();
  stream_.reset();
  ++current_;
}

void LinesInputs::endFile(std::uint64_t reached, int error) {
  if (error != 0) trouble_ = true;
  file_.reset();
  reader_.reset();
  // This closes the descriptor that file_ carried, so reads at offsets must have finished.
  stream_.reset();
  bytesDone_ += reached;
  ++current_;
}

std::string LinesInputs::readFault(std::size_t input, int error) const {
  return "pipette: " + readErrorOf(paths_[input], error) + "\n";
}

bool LinesInputs::open(std::string& fault) {
  // A file handed out has no reader, so asking again before endFile() would open the same input
  // anew.
  if (reader_) return true;
  stream_ = std::make_unique<InputStream>(paths_[current_], [this] {
    if (beforeWait_) beforeWait_();
  });
  if (!stream_->ok()) {
    fault = "pipette: " + stream_->error() + "\n";
    trouble_ = true;
    close();
    return false;
  }
  if (rangeFiles_) {
    file_ = stream_->rangeFile();
    if (file_) return true;
  }
  reader_ = std::make_unique<LineReader>(stream_->bytes(), [this] {
    if (beforeWait_) beforeWait_();
  });
  number_ = 0;
  return true;
}

bool LinesInputs::closeAfterEnd(std::string& fault) {
  const bool failed = reader_->failed();
  if (failed) {
    fault = "pipette: " + stream_->readError() + "\n";
    trouble_ = true;
  }
  close();
  return !failed;
}

LinesInputs::Next LinesInputs::nextLines(Lines& lines, std::size_t most, std::size_t& input,
                                         std::uint64_t& first, std::string& fault) {
  while (current_ < paths_.size()) {
    if (!open(fault)) return Next::kFault;
    if (file_) {
      input = current_;
      fileRead_ = 0;
      return Next::kFile;
    }
    if (reader_->nextLines(lines, most)) {
      input = current_;
      first = number_ + 1;
      number_ += lines.count;
      return Next::kRecord;
    }
    if (!closeAfterEnd(fault)) return Next::kFault;
  }
  return Next::kEnd;
}

}  // namespace pipette::cli
