// The line reader of the pipette tool: lines across block boundaries, lines beyond the limit,
// a last line without a line feed, and the hook before a read that would wait.
#include "cli/line_reader.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace pipette::cli {
namespace {

// The lines of `input`, read through a pipe; a line too long reads as "<too long>".
std::vector<std::string> readAll(const std::string& input, std::size_t maxLineSize) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  std::vector<std::string> lines;
  // The writer end is fed from the hook, one piece at a time, so that the pipe never fills.
  std::size_t written = 0;
  FdSource source(fds[0]);
  LineReader reader(
      source,
      [&] {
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
  while (reader.next(line)) {
    lines.push_back(line.dropped == Dropped::kTooLong ? "<too long>" : std::string(line.text));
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
}

TEST(LineReader, EndsWithTheInput) {
  EXPECT_EQ(readAll("", 100), std::vector<std::string>{});
  EXPECT_EQ(readAll("\n", 100), std::vector<std::string>{""});
  EXPECT_EQ(readAll("a\nb", 100), (std::vector<std::string>{"a", "b"}));
  // A line as long as the limit is kept; a last line beyond it, without a line feed, is not.
  EXPECT_EQ(readAll(std::string(100, 'z') + "\n", 100),
            std::vector<std::string>{std::string(100, 'z')});
  EXPECT_EQ(readAll("a\n" + std::string(200, 'z'), 100),
            (std::vector<std::string>{"a", "<too long>"}));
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
