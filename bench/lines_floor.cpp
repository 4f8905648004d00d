// pipette-lines-floor: the floor that `pipette --lines` is measured against (bench/cli_lines.sh).
// Each JSON Lines record of FILE is read with simdjson's On-Demand parser, which finds its member
// "name" in place; the name is lower-cased (ASCII only) and, with --md5, replaced by the
// lower-case hexadecimal MD5 of that; and one line per record goes to standard output through a
// large buffer. With --set the line is the record itself with that result added as the member
// "h" before its closing brace, as `pipette -l --set 'h=...'` writes it for records without an
// "h". No pipe, no Values, no messages: the least work that gives the same output on well-formed
// records, written as a plain program would write it: the input read in large blocks into one
// buffer, nothing allocated per record, the result written straight into the output buffer.
//
//   pipette-lines-floor [--md5] [--set] FILE
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5(): the digest alone, as a plain program calls it
#include <fcntl.h>
#include <openssl/md5.h>
#include <simdjson.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kOutput = std::size_t{256} << 10;
// The longest result of a record beyond its own bytes: a digest, or the name, and the new member.
constexpr std::size_t kResultRoom = 64;

class Output {
 public:
  Output() : buffer_(2 * kOutput) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for `size` bytes at the end, the buffer written first when they would not fit.
  char* room(std::size_t size) {
    if (size_ + size > buffer_.size()) {
      flush();
      if (size > buffer_.size()) buffer_.resize(size);
    }
    return buffer_.data() + size_;
  }
  void commit(std::size_t size) {
    size_ += size;
    if (size_ >= kOutput) flush();
  }
  void flush() {
    std::size_t done = 0;
    while (done < size_) {
      const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, size_ - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    size_ = 0;
  }

 private:
  std::vector<char> buffer_;
  std::size_t size_ = 0;
};

// Writes `bytes` lower-cased (ASCII) to `to`.
void lowerInto(std::string_view bytes, char* to) {
  for (const char c : bytes)
    *to++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The output line of one record (without its line feed) written at `to`; its size. `lower` has
// room for the name.
std::size_t resultOf(std::string_view line, std::string_view name, bool md5, bool set, char* to,
                     char* lower) {
  char* at = to;
  const char* close = nullptr;
  if (set) {
    // The record up to its closing brace, then the new member.
    close = static_cast<const char*>(::memrchr(line.data(), '}', line.size()));
    const auto head = static_cast<std::size_t>(close - line.data());
    std::memcpy(at, line.data(), head);
    at += head;
    std::memcpy(at, ",\"h\":\"", 6);
    at += 6;
  }
  if (md5) {
    lowerInto(name, lower);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(lower), name.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char byte : digest) {
      *at++ = kHex[byte >> 4];
      *at++ = kHex[byte & 15];
    }
  } else {
    lowerInto(name, at);
    at += name.size();
  }
  if (set) {
    *at++ = '"';
    const auto tail = static_cast<std::size_t>(line.data() + line.size() - close);
    std::memcpy(at, close, tail);
    at += tail;
  }
  return static_cast<std::size_t>(at - to);
}

}  // namespace

int main(int argc, char** argv) {
  bool md5 = false;
  bool set = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string_view option = argv[arg];
    if (option == "--md5") {
      md5 = true;
    } else if (option == "--set") {
      set = true;
    } else {
      break;
    }
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: pipette-lines-floor [--md5] [--set] FILE\n");
    return 2;
  }
  const int fd = ::open(argv[argc - 1], O_RDONLY);
  if (fd < 0) {
    std::fprintf(stderr, "pipette-lines-floor: cannot read %s\n", argv[argc - 1]);
    return 2;
  }
  simdjson::ondemand::parser parser;
  Output out;
  // The unfinished line is moved to the front before the next block is read after it; the
  // parser may read SIMDJSON_PADDING bytes past a line's end.
  std::vector<char> input(kBlock + simdjson::SIMDJSON_PADDING);
  std::vector<char> lower;
  std::size_t filled = 0;
  bool atEnd = false;
  while (!atEnd) {
    if (filled == input.size() - simdjson::SIMDJSON_PADDING) {
      input.resize(2 * input.size());  // a line longer than the buffer
    }
    const ssize_t n =
        ::read(fd, input.data() + filled, input.size() - simdjson::SIMDJSON_PADDING - filled);
    if (n < 0) return 2;
    atEnd = n == 0;
    filled += static_cast<std::size_t>(n);
    const char* at = input.data();
    const char* const end = at + filled;
    for (;;) {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      if (feed == nullptr && (!atEnd || at == end)) break;
      const char* const lineEnd = feed != nullptr ? feed : end;
      const std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
      std::string_view name;
      simdjson::ondemand::document doc;
      const bool found =
          parser.iterate(line.data(), line.size(), line.size() + simdjson::SIMDJSON_PADDING)
                  .get(doc) == simdjson::SUCCESS &&
          doc["name"].get_string().get(name) == simdjson::SUCCESS;
      if (found) {
        if (md5 && lower.size() < name.size()) lower.resize(name.size());
        char* const to = out.room((set ? line.size() : 0) + name.size() + kResultRoom);
        std::size_t size = resultOf(line, name, md5, set, to, lower.data());
        to[size++] = '\n';
        out.commit(size);
      } else {
        char* const to = out.room(6);
        std::memcpy(to, "<nil>\n", 6);
        out.commit(6);
      }
      if (feed == nullptr) break;
      at = feed + 1;
    }
    // The unfinished line goes to the front.
    filled = static_cast<std::size_t>(end - at);
    std::memmove(input.data(), at, filled);
  }
  ::close(fd);
  return 0;
}
