#include "cli/line_reader.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace pipette::cli {

LineReader::LineReader(ByteSource& source, std::function<void()> beforeWait,
                       std::size_t maxLineSize)
    : source_(source),
      beforeWait_(std::move(beforeWait)),
      maxLineSize_(maxLineSize),
      buffer_(kBlockSize + kPadding) {}

bool LineReader::next(Line& line) {
  for (;;) {
    const void* found =
        end_ > scan_ ? std::memchr(buffer_.data() + scan_, '\n', end_ - scan_) : nullptr;
    if (found != nullptr) {
      const auto feed = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
      handOut(line, feed);
      begin_ = scan_ = feed + 1;
      return true;
    }
    scan_ = end_;
    // A line too long to keep: drop what is read of it and look for its end.
    if (dropping_ == Dropped::kNo && end_ - begin_ > maxLineSize_) dropLine(Dropped::kTooLong);
    if (dropping_ != Dropped::kNo) begin_ = scan_ = end_ = 0;
    if (eof_ || !fill()) {
      if (failed_) return false;
      if (dropping_ == Dropped::kNo && end_ == begin_) return false;
      handOut(line, end_);
      begin_ = scan_ = end_;
      return true;
    }
  }
}

void LineReader::handOut(Line& line, std::size_t lineEnd) {
  line.dropped = dropping_;
  if (line.dropped == Dropped::kNo && lineEnd - begin_ > maxLineSize_) {
    line.dropped = Dropped::kTooLong;
  }
  line.text = line.dropped != Dropped::kNo
                  ? std::string_view()
                  : std::string_view(buffer_.data() + begin_, lineEnd - begin_);
  dropping_ = Dropped::kNo;
}

bool LineReader::fill() {
  makeRoom();
  return readBlock();
}

void LineReader::makeRoom() {
  // Move the unfinished line to the front, then grow the buffer if a block does not fit.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scan_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - kPadding - end_ >= kBlockSize / 2) return;
  try {
    buffer_.resize(std::max(buffer_.size() * 2, end_ + kBlockSize + kPadding));
  } catch (const std::bad_alloc&) {
    dropLine(Dropped::kOutOfMemory);
  } catch (const std::length_error&) {
    dropLine(Dropped::kOutOfMemory);
  }
}

void LineReader::dropLine(Dropped reason) {
  dropping_ = reason;
  begin_ = scan_ = end_ = 0;
  // Give back what the line took beyond a block, for the records that follow.
  if (buffer_.size() > kBlockSize + kPadding) {
    try {
      std::vector<char>(kBlockSize + kPadding).swap(buffer_);
    } catch (const std::bad_alloc&) {
      // Not even a block to spare: the large buffer serves as well.
    }
  }
}

bool LineReader::readBlock() {
  for (;;) {
    if (beforeWait_ && source_.wouldBlock()) beforeWait_();
    // The last kPadding bytes of the buffer are never filled: they stay readable after a line.
    const std::ptrdiff_t n = source_.read(buffer_.data() + end_, buffer_.size() - kPadding - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (source_.atEnd()) {
      eof_ = true;
      return false;
    }
  }
}

}  // namespace pipette::cli
