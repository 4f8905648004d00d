/*
 * Decompresses a gzip stream piece by piece. A read first settles the start of the text through
 * readHead(), then hands out what that kept, then inflates straight into the caller's buffer. Both
 * paths go through inflateInto(), which refills the input, tells members from padding and turns
 * zlib's status into bytes, an end or a failure.
 */
#include "cli/input/gzip_source.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

namespace pipette::cli {
namespace {

constexpr std::size_t kInputBlock = std::size_t{64} << 10;
// Window bits for a gzip header and trailer only (not a raw or zlib stream).
constexpr int kGzipWindow = 15 + 16;

}  // namespace

struct GzipSource::Stream {
  z_stream z{};
  // Set only once inflateInit2 has succeeded, so that inflateEnd is not called on a stream that
  // was never set up.
  bool ready = false;
  ~Stream() {
    if (ready) inflateEnd(&z);
  }
};

GzipSource::GzipSource(ByteSource& compressed)
    : compressed_(compressed), stream_(std::make_unique<Stream>()) {
  if (inflateInit2(&stream_->z, kGzipWindow) == Z_OK) {
    stream_->ready = true;
  } else {
    error_ = "out of memory";
  }
}

GzipSource::~GzipSource() = default;

std::ptrdiff_t GzipSource::fail(std::string message) {
  error_ = std::move(message);
  done_ = true;
  return -1;
}

bool GzipSource::refill() {
  z_stream& z = stream_->z;
  // The block is replaced only when used up, because next_in points into input_. At the end of the
  // input this is also true, with avail_in left at 0 for inflateInto() to judge.
  if (z.avail_in > 0 || compressed_.atEnd()) return true;
  if (input_.empty()) input_.resize(kInputBlock);
  const std::ptrdiff_t n = compressed_.read(input_.data(), input_.size());
  if (n < 0) {
    fail(compressed_.errorText());
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(input_.data());
  z.avail_in = static_cast<uInt>(n);
  return true;
}

bool GzipSource::skipPadding() {
  z_stream& z = stream_->z;
  while (z.avail_in > 0 && *z.next_in == 0) {
    ++z.next_in;
    --z.avail_in;
    padding_ = true;
  }
  // padding_ stays set across blocks, so a nonzero byte is refused even when the zeros came in an
  // earlier one. Without any zeros, the next byte may begin another member.
  return !padding_ || z.avail_in == 0;
}

std::ptrdiff_t GzipSource::read(char* into, std::size_t size) {
  if (!headRead_) {
    const std::ptrdiff_t status = readHead();
    // On 0 headRead_ stays false, and the next read goes on from the bytes already in head_.
    if (status <= 0) return status;
  }
  if (!head_.empty()) {
    const std::size_t n = std::min(size, head_.size());
    head_.copy(into, n);
    head_.erase(0, n);
    return static_cast<std::ptrdiff_t>(n);
  }
  return inflateInto(into, size);
}

std::ptrdiff_t GzipSource::readHead() {
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  // Stops at the first mismatch: "abc" ends it after one round, while a lone first byte of the
  // mark asks for two more.
  while (head_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(head_)) {
    char bytes[3];
    const std::ptrdiff_t n = inflateInto(bytes, kByteOrderMark.size() - head_.size());
    if (n < 0) return -1;
    if (n == 0) {
      if (!done_) return 0;  // nothing more this time
      break;
    }
    head_.append(bytes, static_cast<std::size_t>(n));
  }
  headRead_ = true;
  if (head_ == kByteOrderMark) head_.clear();
  return 1;
}

std::ptrdiff_t GzipSource::inflateInto(char* into, std::size_t size) {
  // Tested before done_, because fail() sets both and later reads must still return -1.
  if (!error_.empty()) return -1;
  if (done_) return 0;
  z_stream& z = stream_->z;
  if (!refill()) return -1;
  if (membersEnded_ && !inMember_ && !skipPadding()) {
    return fail("gzip: data after the zero padding");
  }
  if (z.avail_in == 0) {
    if (!compressed_.atEnd()) return 0;  // the compressed source gave nothing this time
    // The input ends: between members that is the end of the stream.
    if (inMember_) return fail("gzip: unexpected end of data");
    done_ = true;
    return 0;
  }
  const std::size_t room = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
  z.next_out = reinterpret_cast<Bytef*>(into);
  z.avail_out = static_cast<uInt>(room);
  // Set before inflating, since a call that gives no output may still have taken header bytes; an
  // input ending there is cut short.
  inMember_ = true;
  const int status = inflate(&z, Z_NO_FLUSH);
  const auto produced = static_cast<std::ptrdiff_t>(room - z.avail_out);
  switch (status) {
    case Z_OK:
    case Z_BUF_ERROR:  // no progress possible without more input
      return produced;
    case Z_STREAM_END:
      // A member ends; another may follow.
      inMember_ = false;
      membersEnded_ = true;
      // The reset leaves next_in and avail_in alone, so the rest of the block is read as the next
      // member.
      if (inflateReset(&z) != Z_OK) return fail("out of memory");
      return produced;
    case Z_MEM_ERROR:
      return fail("out of memory");
    default:
      return fail(std::string("gzip: ") + (z.msg != nullptr ? z.msg : "invalid data"));
  }
}

bool GzipSource::wouldBlock() const {
  return stream_->z.avail_in == 0 && !done_ && compressed_.wouldBlock();
}

}  // namespace pipette::cli
