// The line reader of the pipette tool: lines across block boundaries, lines beyond the limit,
// a last line without a line feed, and the hook before a read that would wait.
#include "cli/input/line_reader.hpp"

#include "tests/cli/tool_process.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pipette::cli {
namespace {

// The lines of `group`, handed out together by nextLines, as next() would hand them out.
void splitLines(const Lines& group, std::vector<std::string>& lines) {
  if (group.dropped != Dropped::kNo) {
    EXPECT_EQ(group.count, 1U);
    lines.emplace_back(group.dropped == Dropped::kTooLong ? "<too long>" : "<out of memory>");
    return;
  }
  std::string_view rest = group.text;
  for (std::uint64_t i = 0; i < group.count; ++i) {
    const std::size_t feed = rest.find('\n');
    // Only the last line of a group may lack its line feed.
    if (feed == std::string_view::npos) {
      EXPECT_EQ(i + 1, group.count) << group.text;
    }
    lines.emplace_back(rest.substr(0, feed));
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
  }
  EXPECT_TRUE(rest.empty()) << group.text;
}

// The lines of `input`, read through a pipe; a line too long reads as "<too long>". With `most`,
// read by nextLines in groups of at most that many bytes (or one line).
std::vector<std::string> readAll(const std::string& input, std::size_t maxLineSize,
                                 std::optional<std::size_t> most = std::nullopt) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  std::vector<std::string> lines;
  // The writer end is fed from the hook, one piece at a time while the pipe is empty, so that it
  // never fills (the hook also runs before a read that would not wait).
  std::size_t written = 0;
  FdSource source(fds[0]);
  LineReader reader(
      source,
      [&] {
        int unread = 0;
        if (::ioctl(fds[0], FIONREAD, &unread) != 0) std::abort();
        if (unread > 0) return;
        if (written == input.size()) {
          if (fds[1] >= 0) ::close(fds[1]);
          fds[1] = -1;
          return;
        }
        const std::size_t piece = std::min<std::size_t>(input.size() - written, 60000);
        if (::write(fds[1], input.data() + written, piece) != static_cast<ssize_t>(piece)) {
          std::abort();
        }
        written += piece;
      },
      maxLineSize);
  Line line;
  Lines group;
  while (most ? reader.nextLines(group, *most) : reader.next(line)) {
    if (most) {
      EXPECT_LE(group.text.size(), std::max<std::size_t>(*most, maxLineSize + 1));
      splitLines(group, lines);
    } else {
      lines.push_back(line.dropped == Dropped::kTooLong ? "<too long>" : std::string(line.text));
    }
  }
  EXPECT_FALSE(reader.failed());
  ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
  return lines;
}

TEST(LineReader, SplitsLinesOfAnyLengthAndSkipsThoseBeyondTheLimit) {
  const std::string longLine(3 << 20, 'x');       // longer than a block: the buffer grows
  const std::string tooLong((5 << 20) + 1, 'y');  // beyond the limit of 5 MiB
  const std::string input = "a\n\n" + longLine + "\nb\r\n" + tooLong + "\n" + std::string(1, '\0') +
                            "\n" + tooLong + "\nlast";
  const std::vector<std::string> expected = {
      "a", "", longLine, "b\r", "<too long>", std::string(1, '\0'), "<too long>", "last"};
  EXPECT_EQ(readAll(input, 5 << 20), expected);
  // The same lines in groups, of whatever size.
  for (const std::size_t most : {0, 1, 3, 4096, 5 << 20, 64 << 20}) {
    EXPECT_EQ(readAll(input, 5 << 20, most), expected) << most;
  }
}

TEST(LineReader, EndsWithTheInput) {
  for (const std::optional<std::size_t> most : {std::optional<std::size_t>(), {1}, {150}}) {
    SCOPED_TRACE(most ? "in groups of " + std::to_string(*most) : "one by one");
    EXPECT_EQ(readAll("", 100, most), std::vector<std::string>{});
    EXPECT_EQ(readAll("\n", 100, most), std::vector<std::string>{""});
    EXPECT_EQ(readAll("a\nb", 100, most), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readAll("a\n\nb\n\n", 100, most), (std::vector<std::string>{"a", "", "b", ""}));
    // Bytes one bit away from a line feed are none.
    EXPECT_EQ(readAll("\x8a\x0b\x08\n\x0e\x1a\x2a\x4a\n\xff\x8b", 100, most),
              (std::vector<std::string>{"\x8a\x0b\x08", "\x0e\x1a\x2a\x4a", "\xff\x8b"}));
    // A line as long as the limit is kept; a last line beyond it, without a line feed, is not.
    EXPECT_EQ(readAll(std::string(100, 'z') + "\n", 100, most),
              std::vector<std::string>{std::string(100, 'z')});
    EXPECT_EQ(readAll("a\n" + std::string(200, 'z'), 100, most),
              (std::vector<std::string>{"a", "<too long>"}));
    // Lines beyond the limit among short ones, the buffer holding them whole.
    EXPECT_EQ(readAll("a\n" + std::string(101, 'z') + "\nb\n" + std::string(100, 'y') + "\nc\n",
                      100, most),
              (std::vector<std::string>{"a", "<too long>", "b", std::string(100, 'y'), "c"}));
  }
}

TEST(LineReader, CountsTheLinesOfAGroupExactly) {
  // A group's count is taken sixteen and eight bytes at a time: lines of every length around
  // those widths, at every alignment, and runs of line feeds far longer than a byte can count.
  std::string input;
  std::vector<std::string> expected;
  for (int round = 0; round < 40; ++round) {
    for (std::size_t length = 0; length <= 33; ++length) {
      expected.emplace_back(length, static_cast<char>('a' + (length + round) % 26));
      input += expected.back() + "\n";
    }
    const std::size_t run = round % 3 == 0 ? 5000 + round : round;
    input.append(run, '\n');
    expected.insert(expected.end(), run, "");
  }
  input += "last";
  expected.emplace_back("last");
  // A group is as long as the limit lets it be.
  EXPECT_EQ(readAll(input, 1 << 20), expected);
  for (const std::size_t most : {7, 16, 100, 4096, 1 << 20}) {
    EXPECT_EQ(readAll(input, 1 << 20, most), expected) << most;
  }
}

// `length` bytes of 'x' with no line feed, then `tail`, in reads of at most a block; counts what
// it has handed out.
class LongLineSource final : public ByteSource {
 public:
  LongLineSource(std::size_t length, std::string tail) : left_(length), tail_(std::move(tail)) {}

  std::ptrdiff_t read(char* into, std::size_t size) override {
    size = std::min(size, LineReader::kBlockSize);
    std::size_t n = 0;
    if (left_ > 0) {
      n = std::min(size, left_);
      std::fill_n(into, n, 'x');
      left_ -= n;
    } else {
      n = std::min(size, tail_.size());
      tail_.copy(into, n);
      tail_.erase(0, n);
    }
    served_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  [[nodiscard]] bool atEnd() const noexcept override { return left_ == 0 && tail_.empty(); }
  [[nodiscard]] bool wouldBlock() const override { return false; }
  [[nodiscard]] std::string errorText() const override { return {}; }

  [[nodiscard]] std::size_t served() const noexcept { return served_; }

 private:
  std::size_t left_;
  std::string tail_;
  std::size_t served_ = 0;
};

// A line beyond the limit is reported as soon as the limit is passed, before its end has been
// read, and the buffer never grows beyond the limit on the way there; its rest is skipped
// without being kept, after the hook has had its say, and the lines after it are read as usual.
TEST(LineReader, ReportsALineTooLongAtOnceAndSkipsItsRest) {
  constexpr std::size_t kLimit = (std::size_t{5} << 20) + 12345;  // not a power of two of blocks
  for (const std::size_t length : {kLimit + 1, 3 * kLimit, 40 * kLimit}) {
    LongLineSource source(length, "\nnext\n" + std::string(kLimit, 'y') + "\nlast");
    std::size_t hooks = 0;
    LineReader reader(
        source, [&hooks] { ++hooks; }, kLimit);
    Line line;
    ASSERT_TRUE(reader.next(line)) << length;
    EXPECT_EQ(line.dropped, Dropped::kTooLong) << length;
    EXPECT_TRUE(line.text.empty()) << length;
    EXPECT_LE(source.served(), kLimit + LineReader::kBlockSize) << length;
    EXPECT_LE(reader.bufferSize(), kLimit + 1 + LineReader::kPadding) << length;
    EXPECT_EQ(hooks, 0U) << length;
    ASSERT_TRUE(reader.next(line)) << length;
    EXPECT_EQ(hooks, 1U) << length;
    EXPECT_EQ(line.dropped, Dropped::kNo) << length;
    EXPECT_EQ(line.text, "next") << length;
    // A line as long as the limit is kept, in a buffer no larger than for the line dropped.
    ASSERT_TRUE(reader.next(line)) << length;
    EXPECT_EQ(line.text, std::string(kLimit, 'y')) << length;
    EXPECT_LE(reader.bufferSize(), kLimit + 1 + LineReader::kPadding) << length;
    ASSERT_TRUE(reader.next(line)) << length;
    EXPECT_EQ(line.text, "last") << length;
    EXPECT_FALSE(reader.next(line)) << length;
    EXPECT_FALSE(reader.failed()) << length;
  }
  // A last line dropped: no line follows it.
  LongLineSource source(kLimit + 1, "");
  LineReader reader(source, nullptr, kLimit);
  Line line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line.dropped, Dropped::kTooLong);
  EXPECT_FALSE(reader.next(line));
  EXPECT_FALSE(reader.failed());
}

// The tool on an endless line: line 1 is reported as too long once the limit is passed, under an
// address space that a buffer doubled past the limit (or a line kept whole) would not fit in, and
// the tool reads on.
TEST(LineReader, TheToolReportsAnEndlessLineAtOnceWithinTheLimit) {
  if (tool_test::kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under RLIMIT_AS";
  constexpr rlim_t kAddressSpace = rlim_t{2'500'000} << 10;  // ulimit -v 2500000
  for (const char* jobs : {"-j1", "-j2"}) {
    tool_test::Process tool({"-l", jobs, "-e", "index:x", "/dev/zero"}, tool_test::Stdout::kPipe,
                            kAddressSpace);
    EXPECT_EQ(tool.readErrorLine(),
              "/dev/zero:1: error: line too long (more than 1073741824 bytes)\n")
        << jobs;
    EXPECT_EQ(tool.readLines(1), "<nil>\n") << jobs;
    // Still reading: the signal ends it, not the end of its input or a failure.
    EXPECT_EQ(tool.kill().status, 128 + SIGKILL) << jobs;
  }
}

TEST(LineReader, ReportsAReadError) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The read end's write side: reading it fails with EBADF.
  FdSource source(fds[1]);
  LineReader reader(source, nullptr);
  Line line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(source.error(), EBADF);
  EXPECT_EQ(source.errorText(), "Bad file descriptor");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace pipette::cli
