#include "cli/input_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace pipette::cli {
namespace {

struct Format {
  std::string_view name;
  std::string_view magic;
};

constexpr std::string_view kGzipMagic{"\x1f\x8b", 2};

// The formats known by their first bytes that are not read.
constexpr std::array<Format, 5> kUnread = {{
    {"zstd", {"\x28\xb5\x2f\xfd", 4}},
    {"xz",
     {"\xfd"
      "7zXZ\0",
      6}},
    {"bzip2", {"BZh", 3}},
    {"lz4", {"\x04\x22\x4d\x18", 4}},
    {"zip", {"PK\x03\x04", 4}},
}};
constexpr std::size_t kLongestMagic = 6;

// Whether `head`, the first bytes of an input, could still grow into one of the magics.
bool mayBeMagic(std::string_view head) {
  if (kGzipMagic.starts_with(head)) return true;
  for (const Format& f : kUnread) {
    if (f.magic.starts_with(head)) return true;
  }
  return false;
}

const Format* unreadFormat(std::string_view head) {
  for (const Format& f : kUnread) {
    if (head.starts_with(f.magic)) return &f;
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

InputStream::InputStream(std::string_view path, const std::function<void()>& beforeWait)
    : input_(path), fd_(input_.fd()) {
  if (input_.fd() < 0) {
    error_ = input_.error();
    return;
  }
  if (const char* output = outputWritingTo(input_.fd())) {
    error_ = "cannot read " + name() + ": it is " + output + " too";
    return;
  }
  detectFormat(path, beforeWait);
}

void InputStream::detectFormat(std::string_view path, const std::function<void()>& beforeWait) {
  // Just enough of the start to tell the format: reading stops as soon as the bytes cannot be
  // the start of a magic, so that a record typed at a terminal is not held back.
  std::string head;
  char byte[kLongestMagic];
  while (head.size() < kLongestMagic && mayBeMagic(head)) {
    if (beforeWait && fd_.wouldBlock()) beforeWait();
    const std::ptrdiff_t n = fd_.readRaw(byte, kLongestMagic - head.size());
    if (n < 0) {
      error_ = input_.readError(fd_.error());
      return;
    }
    if (n == 0) break;
    head.append(byte, static_cast<std::size_t>(n));
  }
  if (const Format* f = unreadFormat(head)) {
    error_ = "cannot read " + name() + ": compressed with " + std::string(f->name) +
             ", which pipette does not read; decompress it first";
    return;
  }
  const bool gzip = head.starts_with(kGzipMagic) || path.ends_with(".gz");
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

std::optional<std::uint64_t> regularFileSize(std::string_view path) {
  struct stat info {};
  const int status =
      path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(std::string(path).c_str(), &info);
  if (status != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace pipette::cli
