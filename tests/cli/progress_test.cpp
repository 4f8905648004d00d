// --progress and --stats: the texts of the line, the line drawn on a terminal (a pseudo-terminal
// here) and cleared at the end, and nothing but a summary when standard error is no terminal.
#include <gtest/gtest.h>
#include <pty.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/lines/progress.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here
using pipette::cli::Progress;

TEST(Progress, TextsOfTheLine) {
  const struct {
    std::uint64_t bytes;
    std::string_view text;
  } sizes[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1234567, "1.2 MB"},
      {999949999, "999.9 MB"},
      {3000000000000000, "3.0 PB"},
      {18446744073709551615U, "18446.7 PB"},
  };
  for (const auto& s : sizes) EXPECT_EQ(Progress::bytesText(s.bytes), s.text) << s.bytes;
  EXPECT_EQ(Progress::lineText(1000, 250, 2, std::nullopt),
            "pipette: 1000 records, 250 B, 500 records/s");
  EXPECT_EQ(Progress::lineText(1000, 250, 2, 1000),
            "pipette: 1000 records, 250 B, 500 records/s, 25.0%, 0:06 left");
  EXPECT_EQ(Progress::lineText(7, 1000, 3600, 3000),
            "pipette: 7 records, 1.0 kB, 0 records/s, 33.3%, 2:00:00 left");
  EXPECT_EQ(Progress::lineText(0, 0, 0, 1000), "pipette: 0 records, 0 B, 0 records/s, 0.0%");
}

// The time of a summary, which no test can know, as "T".
std::string withoutTimes(std::string text) {
  return std::regex_replace(text, std::regex("[0-9]+\\.[0-9]{2} s|[0-9]+ records/s"), "T");
}

TEST(Progress, WithoutATerminalOnlyASummaryIsWritten) {
  const std::string input = "{\"s\":\"a\"}\n{\"s\":7}\n{\"s\":\"b\"}\n";
  for (const char* jobs : {"-j1", "-j4"}) {
    Outcome o = run({"-l", jobs, "--progress", "--where", "index:s | eq:a"}, input);
    o.err = withoutTimes(o.err);
    EXPECT_EQ(o, ok("{\"s\":\"a\"}\n", "pipette: 3 records, 28 B in T, T\n")) << jobs;
    o = run({"-l", jobs, "--stats", "--progress", "index:s | toupper"}, input);
    o.err = withoutTimes(o.err);
    EXPECT_EQ(o,
              (Outcome{1, "A\n<nil>\nB\n",
                       "line 2: command 2: error: toupper is not a valid command for value of type "
                       "integer (7)\n"
                       "pipette: 3 records read (28 B), 3 written, 0 dropped, 1 failed, T\n"}))
        << jobs;
  }
  // With --count-by or --sum the records whose result was taken are counted, not dropped.
  const std::string levels = "{\"l\":\"a\"}\n{\"l\":7}\n{\"x\":1}\n{\"l\":\"b\"}\n";
  for (const char* jobs : {"-j1", "-j4"}) {
    Outcome o = run({"-l", jobs, "--stats", "--missing=quiet", "--where", "index:l | isnull | not",
                     "--count-by", "index:l"},
                    levels);
    o.err = withoutTimes(o.err);
    EXPECT_EQ(o, ok("1\t7\n1\ta\n1\tb\n",
                    "pipette: 4 records read (36 B), 3 counted, 1 dropped, 0 failed, T\n"))
        << jobs;
    o = run({"-l", jobs, "--stats", "--missing=quiet", "--sum", "index:l"}, levels);
    o.err = withoutTimes(o.err);
    EXPECT_EQ(o.err, "pipette: 4 records read (36 B), 1 counted, 3 dropped, 0 failed, T\n") << jobs;
  }
  // Without --progress or --stats, nothing.
  EXPECT_EQ(run({"-l", "index:s"}, "{\"s\":1}\n"), ok("1\n"));
}

// pipette with standard error on a pseudo-terminal, standard input fed from a pipe in two
// batches, the second after the line has been drawn, standard output thrown away. Returns what the
// terminal got.
std::string onTerminal(const std::vector<std::string>& args, const std::string& first,
                       const std::string& second, int& status, const char* noColor = nullptr) {
  int feed[2];
  if (::pipe(feed) != 0) std::abort();
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) std::abort();
  if (pid == 0) {
    // Colours as a terminal of the usual kind gets them, whatever the tests' environment.
    ::setenv("TERM", "xterm", 1);
    if (noColor != nullptr) {
      ::setenv("NO_COLOR", noColor, 1);
    } else {
      ::unsetenv("NO_COLOR");
    }
    ::dup2(feed[0], 0);
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    ::close(feed[0]);
    ::close(feed[1]);
    std::vector<char*> argv{const_cast<char*>(PIPETTE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PIPETTE_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(feed[0]);
  std::string shown;
  const auto readFor = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program has ended (EIO once its side is closed)
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  };
  if (::write(feed[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) {
    std::abort();
  }
  // The second batch goes once the line is drawn, and longer than the line's interval after.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shown.find("records/s") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline && readFor(std::chrono::milliseconds(50))) {
  }
  readFor(std::chrono::milliseconds(200));
  if (::write(feed[1], second.data(), second.size()) != static_cast<ssize_t>(second.size())) {
    std::abort();
  }
  ::close(feed[1]);
  while (readFor(std::chrono::seconds(10))) {
  }
  ::close(terminal);
  int wait = 0;
  ::waitpid(pid, &wait, 0);
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return shown;
}

TEST(Progress, OnATerminalTheLineIsDrawnClearedForMessagesAndClearedAtTheEnd) {
  std::string first, second;
  for (int i = 0; i < 100; ++i) first += "{\"s\":\"a\"}\n";
  second = "not json\n";
  for (int i = 0; i < 100; ++i) second += "{\"s\":\"b\"}\n";
  const std::string clear = "\r\x1b[K";
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    int status = -1;
    const std::string shown =
        onTerminal({"-l", jobs, "--progress", "index:s"}, first, second, status);
    EXPECT_EQ(status, 1);
    // Drawn once for each batch at least, each time over the line before.
    std::size_t draws = 0;
    for (std::size_t at = 0; (at = shown.find(clear + "pipette: ", at)) != std::string::npos;
         ++at) {
      ++draws;
    }
    EXPECT_GE(draws, 2U) << shown;
    EXPECT_TRUE(shown.starts_with(clear + "pipette: ")) << shown;
    EXPECT_NE(shown.find(" records/s"), std::string::npos) << shown;
    // The message comes on a clean line, its location in bold; the terminal writes its line feed
    // as CR LF.
    // The line is drawn again at once after the message, so that it stays in sight.
    EXPECT_NE(shown.find(clear +
                         "\x1b[1mline 101:\x1b[0m \x1b[1;31merror:\x1b[0m json: invalid "
                         "character 'o' at offset 1\r\n" +
                         clear + "pipette: "),
              std::string::npos)
        << shown;
    // Cleared at the end, and no summary after it.
    EXPECT_TRUE(shown.ends_with(clear)) << shown;
    // With --stats the statistics follow the clear.
    // NO_COLOR takes the colour away.
    const std::string stats =
        onTerminal({"-l", jobs, "--progress", "--stats", "index:s"}, first, second, status, "1");
    EXPECT_NE(stats.find(clear + "line 101: error: json"), std::string::npos) << stats;
    EXPECT_TRUE(std::regex_search(
        stats, std::regex("\r\x1b\\[Kpipette: 201 records read \\(2.0 kB\\), 201 written, 0 "
                          "dropped, 1 failed, [0-9.]+ s\r\n$")))
        << stats;
  }
}

}  // namespace
