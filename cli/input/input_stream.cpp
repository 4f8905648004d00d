#include "cli/input/input_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <initializer_list>
#include <utility>

namespace pipette::cli {
namespace {

// One byte of a signature: any byte from `lo` to `hi`.
struct ByteRange {
  unsigned char lo;
  unsigned char hi;
};

constexpr ByteRange is(unsigned char byte) {
  return {byte, byte};
}
constexpr ByteRange kAnyByte{0x00, 0xff};
constexpr std::size_t kLongestSignature = 10;

// The first bytes of a format, long enough that no text begins with them: where the format's
// magic is text-like (bzip2's "BZh", zip's "PK"), the fields that follow it and that the format
// fixes are part of its signature.
struct Signature {
  std::string_view format;
  std::array<ByteRange, kLongestSignature> bytes{};
  std::size_t size = 0;

  constexpr Signature(std::string_view name, std::initializer_list<ByteRange> first)
      : format(name), size(first.size()) {
    std::size_t i = 0;
    for (const ByteRange range : first) bytes[i++] = range;
  }

  // Whether `head` is the signature or a start of it.
  [[nodiscard]] constexpr bool admits(std::string_view head) const {
    if (head.size() > size) head = head.substr(0, size);
    for (std::size_t i = 0; i < head.size(); ++i) {
      const auto byte = static_cast<unsigned char>(head[i]);
      if (byte < bytes[i].lo || byte > bytes[i].hi) return false;
    }
    return true;
  }
  // Whether `head` begins with the whole signature.
  [[nodiscard]] constexpr bool startsOf(std::string_view head) const {
    return head.size() >= size && admits(head);
  }
};

constexpr Signature kGzip{"gzip", {is(0x1f), is(0x8b)}};
// The UTF-8 byte order mark, which some editors write at the start of a text: no JSON, skipped.
constexpr Signature kByteOrderMark{"a byte order mark", {is(0xef), is(0xbb), is(0xbf)}};

// The formats known by their first bytes that are not read.
constexpr std::array<Signature, 6> kUnread = {{
    {"zstd", {is(0x28), is(0xb5), is(0x2f), is(0xfd)}},
    {"xz", {is(0xfd), is('7'), is('z'), is('X'), is('Z'), is(0x00)}},
    // "BZh", the block size, then the magic of the first block or of the end of the stream.
    {"bzip2",
     {is('B'),
      is('Z'),
      is('h'),
      {'1', '9'},
      is(0x31),
      is(0x41),
      is(0x59),
      is(0x26),
      is(0x53),
      is(0x59)}},
    {"bzip2",
     {is('B'),
      is('Z'),
      is('h'),
      {'1', '9'},
      is(0x17),
      is(0x72),
      is(0x45),
      is(0x38),
      is(0x50),
      is(0x90)}},
    // The frame's magic, then its flags, whose top two bits are the format's version, 01.
    {"lz4", {is(0x04), is(0x22), is(0x4d), is(0x18), {0x40, 0x7f}}},
    // A local file header: its magic, the version needed and the flags (any), and the method, a
    // number below 100.
    {"zip",
     {is('P'),
      is('K'),
      is(0x03),
      is(0x04),
      kAnyByte,
      kAnyByte,
      kAnyByte,
      kAnyByte,
      {0, 99},
      is(0x00)}},
}};

// Whether `head`, the first bytes of an input, could still grow into one of the signatures.
bool maySign(std::string_view head) {
  if (kGzip.admits(head) && head.size() < kGzip.size) return true;
  if (kByteOrderMark.admits(head) && head.size() < kByteOrderMark.size) return true;
  for (const Signature& s : kUnread) {
    if (s.admits(head) && head.size() < s.size) return true;
  }
  return false;
}

const Signature* unreadFormat(std::string_view head) {
  for (const Signature& s : kUnread) {
    if (s.startsOf(head)) return &s;
  }
  return nullptr;
}

// Which of the tool's outputs writes to `fd` as well, when it is a regular file with bytes in it
// (`pipette -l PIPE a.jsonl >> a.jsonl`, or `2>> a.jsonl`): reading it would read back what the
// tool writes, without end. Null when none does.
const char* outputWritingTo(int fd) {
  struct stat input {};
  if (::fstat(fd, &input) != 0 || !S_ISREG(input.st_mode) || input.st_size == 0) return nullptr;
  for (const auto& [output, name] :
       {std::pair{STDOUT_FILENO, "standard output"}, std::pair{STDERR_FILENO, "standard error"}}) {
    struct stat written {};
    if (::fstat(output, &written) == 0 && S_ISREG(written.st_mode) &&
        written.st_dev == input.st_dev && written.st_ino == input.st_ino) {
      return name;
    }
  }
  return nullptr;
}

}  // namespace

InputStream::InputStream(std::string_view path, const std::function<void()>& beforeWait,
                         Outputs outputs)
    : input_(path), fd_(input_.fd()), standardInput_(path == "-") {
  if (input_.fd() < 0) {
    error_ = input_.error();
    return;
  }
  if (const char* output = outputs == Outputs::kRefused ? outputWritingTo(input_.fd()) : nullptr) {
    error_ = "cannot read " + name() + ": it is " + output + " too";
    return;
  }
  detectFormat(path, beforeWait);
}

void InputStream::detectFormat(std::string_view path, const std::function<void()>& beforeWait) {
  // Just enough of the start to tell the format: reading stops as soon as the bytes cannot be
  // the start of a signature, so that a record typed at a terminal is not held back. A text
  // that only begins like a signature is read as text.
  std::string head;
  char byte[kLongestSignature];
  while (maySign(head)) {
    if (beforeWait && fd_.wouldBlock()) beforeWait();
    const std::ptrdiff_t n = fd_.readRaw(byte, kLongestSignature - head.size());
    if (n < 0) {
      error_ = input_.readError(fd_.error());
      return;
    }
    if (n == 0) break;
    head.append(byte, static_cast<std::size_t>(n));
  }
  if (const Signature* f = unreadFormat(head)) {
    error_ = "cannot read " + name() + ": compressed with " + std::string(f->format) +
             ", which pipette does not read; decompress it first";
    return;
  }
  const bool gzip = kGzip.startsOf(head) || path.ends_with(".gz");
  if (!gzip && kByteOrderMark.startsOf(head)) {
    head.erase(0, kByteOrderMark.size);
    skipped_ = kByteOrderMark.size;
  }
  fd_.prepend(std::move(head));
  if (gzip) {
    gzip_ = std::make_unique<GzipSource>(fd_);
    if (!gzip_->errorText().empty()) error_ = "cannot read " + name() + ": out of memory";
  }
}

ByteSource& InputStream::bytes() noexcept {
  if (gzip_) return *gzip_;
  return fd_;
}

std::string InputStream::readError() const {
  if (gzip_) return "cannot read " + name() + ": " + gzip_->errorText();
  return input_.readError(fd_.error());
}

std::optional<RangeFile> InputStream::rangeFile() const {
  if (gzip_ || standardInput_) return std::nullopt;
  struct stat info {};
  if (::fstat(input_.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    return std::nullopt;  // a special file, or one that may be made as it is read (/proc)
  }
  return RangeFile{input_.fd(), skipped_, static_cast<std::uint64_t>(info.st_size)};
}

std::optional<std::uint64_t> regularFileSize(std::string_view path) {
  struct stat info {};
  const int status =
      path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(std::string(path).c_str(), &info);
  if (status != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace pipette::cli
