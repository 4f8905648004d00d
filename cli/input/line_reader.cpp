#include "cli/input/line_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pipette/base/out_of_memory.hpp"

namespace pipette::cli {

// Sixteen bytes at a time where SSE2 is there: each byte lane of
// `lanes` counts the line feeds it has seen (a match compares to -1, which is subtracted), for at
// most 255 rounds before the lanes are added up, so that no lane wraps. Then eight bytes at a
// time: a byte of a word is a line feed when it is 0 after an exclusive or with the line feed,
// which sets its high bit in `zero` below (exactly, with no carry between bytes).
std::uint64_t countLineFeeds(std::string_view text) noexcept {
  std::uint64_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i feeds = _mm_set1_epi8('\n');
  while (text.size() - at >= 16) {
    const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t round = 0; round < rounds; ++round, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feeds));
    }
    // The lanes added up in two halves of eight, each sum at most 8 * 255.
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  constexpr std::uint64_t kFeeds = 0x0a0a0a0a0a0a0a0aULL;
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t x = word ^ kFeeds;
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    // One bit per line feed, at the top of its byte: added up by a multiplication (no
    // population count instruction need be there).
    count += ((zero >> 7) * 0x0101010101010101ULL) >> 56;
  }
  for (; at < text.size(); ++at) count += text[at] == '\n' ? 1 : 0;
  return count;
}

LineReader::LineReader(ByteSource& source, std::function<void()> beforeWait,
                       std::size_t maxLineSize)
    : source_(source),
      beforeWait_(std::move(beforeWait)),
      maxLineSize_(maxLineSize),
      buffer_(kBlockSize + kPadding) {}

bool LineReader::next(Line& line) {
  if (skipping_ && !skipRest()) return false;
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
    // A line known to be too long is handed out at once; the rest of it is skipped later.
    if (end_ - begin_ > maxLineSize_) {
      dropLine(line, Dropped::kTooLong);
      return true;
    }
    if (!eof_ && !makeRoom()) {
      dropLine(line, Dropped::kOutOfMemory);
      return true;
    }
    if (eof_ || !readBlock()) {
      if (failed_ || end_ == begin_) return false;
      handOut(line, end_);
      begin_ = scan_ = end_;
      return true;
    }
  }
}

bool LineReader::nextLines(Lines& lines, std::size_t most) {
  if (!skipping_ && end_ > scan_) {
    // The whole lines buffered, up to `most` bytes of them (or the first, if longer); none of
    // them longer than the limit, since they all fit in the buffer with a line feed after them.
    const char* const data = buffer_.data();
    const std::size_t reach = std::min(end_ - begin_, std::max<std::size_t>(most, 1));
    const void* last = ::memrchr(data + begin_, '\n', reach);
    if (last == nullptr) last = std::memchr(data + begin_ + reach, '\n', end_ - begin_ - reach);
    const std::size_t stop =
        last != nullptr ? static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1 : 0;
    if (last != nullptr && stop - begin_ <= maxLineSize_) {
      lines.text = std::string_view(data + begin_, stop - begin_);
      lines.count = countLineFeeds(lines.text);
      lines.dropped = Dropped::kNo;
      begin_ = scan_ = stop;
      return true;
    }
  }
  Line line;
  if (!next(line)) return false;
  lines.text = line.text;
  lines.count = 1;
  lines.dropped = line.dropped;
  return true;
}

void LineReader::handOut(Line& line, std::size_t lineEnd) {
  line.dropped = lineEnd - begin_ > maxLineSize_ ? Dropped::kTooLong : Dropped::kNo;
  line.text = line.dropped != Dropped::kNo
                  ? std::string_view()
                  : std::string_view(buffer_.data() + begin_, lineEnd - begin_);
}

bool LineReader::makeRoom() {
  // Move the unfinished line to the front, then grow the buffer if a block does not fit.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scan_ -= begin_;
    begin_ = 0;
  }
  const std::size_t room = buffer_.size() - kPadding - end_;
  // The buffer never grows beyond a longest line, its line feed and the padding: the byte after
  // a longest line is all it takes to know that a line is too long. Here end_ <= maxLineSize_,
  // so at that size there is always room for a byte more.
  const std::size_t largest = maxLineSize_ + 1 + kPadding;
  if (room >= kBlockSize / 2 || buffer_.size() >= largest) return true;
  return base::onOutOfMemory(
      [&] {
        buffer_.resize(
            std::min(std::max(buffer_.size() * 2, end_ + kBlockSize + kPadding), largest));
        return true;
      },
      [] { return false; });
}

void LineReader::dropLine(Line& line, Dropped reason) {
  line.dropped = reason;
  line.text = std::string_view();
  skipping_ = true;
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

bool LineReader::skipRest() {
  // What was read of the line dropped is gone; the caller hears of it before the reader reads on,
  // however long the rest of the line takes to pass.
  if (beforeWait_) beforeWait_();
  for (;;) {
    const void* found = std::memchr(buffer_.data(), '\n', end_);
    if (found != nullptr) {
      begin_ = scan_ =
          static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) + 1;
      skipping_ = false;
      return true;
    }
    begin_ = scan_ = end_ = 0;
    if (eof_ || !readBlock()) {
      skipping_ = false;
      return false;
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
