// The tool started with one of its standard streams closed (`2>&-`, `>&-`, `<&-`): the files it
// opens never take the place of the closed one. The outputs that are open get what they would
// get, and a closed one fails as a closed descriptor does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/tool_process.hpp"

namespace pipette::tool_test {
namespace {

// Runs pipette with `args` and descriptor `closed` closed; standard input is /dev/null unless
// it is the closed one, the outputs are pipes unless closed.
Outcome runWithClosed(const std::vector<std::string>& args, int closed) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const int fd : {null, out[0], out[1], err[0], err[1]}) ::close(fd);
    ::close(closed);
    std::vector<char*> argv{const_cast<char*>(PIPETTE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PIPETTE_BINARY, argv.data());
    std::_Exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    outcome.out.append(buffer, static_cast<std::size_t>(n));
  }
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    outcome.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

constexpr std::string_view kCannotWrite =
    "pipette: cannot write to standard output: Bad file descriptor\n";

TEST(ClosedStandardStreams, AClosedOutputIsNotTakenByAnInput) {
  const TempFile records("records.jsonl", "{\"x\":1}\n{\"x\":2}\n");
  const TempFile dataset("dataset.json", "{\"x\":5}");
  struct Case {
    std::vector<std::string> args;
    int closed;
    Outcome expected;
  };
  const std::string file = records.path();
  const std::vector<Case> cases = {
      {{"-l", "-j", "1", "-e", "index:x", file}, STDERR_FILENO, ok("1\n2\n")},
      {{"-l", "-j", "4", "-e", "index:x", file}, STDERR_FILENO, ok("1\n2\n")},
      {{"-l", "-j", "1", "-d", file, "index:x"}, STDERR_FILENO, ok("1\n2\n")},
      {{"-d", dataset.path(), "index:x"}, STDERR_FILENO, ok("5\n")},
      {{"-l", "-j", "1", "-e", "index:x", file}, STDOUT_FILENO, {2, "", std::string(kCannotWrite)}},
      {{"-l", "-j", "4", "-e", "index:x", file}, STDOUT_FILENO, {2, "", std::string(kCannotWrite)}},
      {{"-l", "-j", "1", "-d", file, "index:x"}, STDOUT_FILENO, {2, "", std::string(kCannotWrite)}},
      {{"-d", dataset.path(), "index:x"}, STDOUT_FILENO, {2, "", std::string(kCannotWrite)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "descriptor " << c.closed << " closed, " << c.args[0] << " " << c.args[2]);
    EXPECT_EQ(runWithClosed(c.args, c.closed), c.expected);
  }
}

// A closed standard input reads as one that fails, even when a named input was opened first.
TEST(ClosedStandardStreams, AClosedInputFailsAndTheNamedInputsAreRead) {
  const TempFile records("records.jsonl", "{\"x\":1}\n{\"x\":2}\n");
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(::testing::Message() << "-j " << jobs);
    EXPECT_EQ(runWithClosed({"-l", "-j", jobs, "-e", "index:x", records.path()}, STDIN_FILENO),
              ok("1\n2\n"));
    EXPECT_EQ(runWithClosed({"-l", "-j", jobs, "-e", "index:x", records.path(), "-"}, STDIN_FILENO),
              (Outcome{2, "1\n2\n", "pipette: cannot read standard input: Bad file descriptor\n"}));
  }
}

}  // namespace
}  // namespace pipette::tool_test
