// The pipette program run by the tests: a running process with its standard input and outputs on
// pipes, and the files a test owns.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/sanitizers.hpp"

#ifndef PIPETTE_BINARY
#error "PIPETTE_BINARY must name the pipette program"
#endif

namespace pipette::tool_test {

// Sanitizer builds reserve terabytes of address space at start, so they cannot run under a small
// RLIMIT_AS: the tests that set one are skipped there.
using testing::kReservesAddressSpace;

constexpr std::string_view kDigest = "4af495c96410505856078f6548d8aed7";  // md5 of bATEST
constexpr std::string_view kHint = "Try 'pipette --help' for more information.\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "status " << o.status << ", stdout \"" << o.out << "\", stderr \"" << o.err << "\"";
  }
};

// Where the program's standard output goes.
enum class Stdout { kPipe, kClosedPipe, kDevFull, kDevNull };

// A running pipette, its standard input and outputs on pipes, its address space (or the
// `limited` resource) limited to `addressSpace` bytes, with the variables of `environment` set
// ("NAME=VALUE") or taken out ("NAME").
class Process {
 public:
  explicit Process(const std::vector<std::string>& args, Stdout where = Stdout::kPipe,
                   rlim_t addressSpace = RLIM_INFINITY,
                   const std::vector<std::string>& environment = {}, int limited = RLIMIT_AS) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (addressSpace != RLIM_INFINITY && ::setrlimit(limited, &limit) != 0) ::_exit(126);
      for (const std::string& variable : environment) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
          ::unsetenv(variable.c_str());
        } else {
          ::setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
        }
      }
      ::dup2(in[0], 0);
      if (where == Stdout::kDevFull || where == Stdout::kDevNull) {
        ::dup2(::open(where == Stdout::kDevFull ? "/dev/full" : "/dev/null", O_WRONLY), 1);
      } else {
        ::dup2(out[1], 1);
      }
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      std::vector<char*> argv{const_cast<char*>(PIPETTE_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(PIPETTE_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (where == Stdout::kClosedPipe) {
      ::close(out_);
      out_ = -1;
    }
  }

  // Writes `data` to standard input; the reads keep the pipes from filling up.
  void write(std::string_view data) {
    while (!data.empty()) {
      pollfd fds[] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 3, 10000) <= 0) return;
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
      if (fds[0].revents & POLLOUT) {
        const ssize_t n = ::write(in_, data.data(), std::min<std::size_t>(data.size(), 65536));
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
      }
      if (fds[1].revents) readSome(out_, outcome_.out);
      if (fds[2].revents) readSome(err_, outcome_.err);
    }
  }

  // Reads standard output until it holds `count` line feeds, or 10 seconds have passed.
  std::string readLines(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::count(outcome_.out.begin(), outcome_.out.end(), '\n') < count &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fds[] = {{out_, POLLIN, 0}};
      if (::poll(fds, 1, 100) > 0 && !readSome(out_, outcome_.out)) break;
    }
    return outcome_.out;
  }

  // Reads standard error until it holds a line feed, or 30 seconds have passed.
  std::string readErrorLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (outcome_.err.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fds[] = {{err_, POLLIN, 0}};
      if (::poll(fds, 1, 100) > 0 && !readSome(err_, outcome_.err)) break;
    }
    return outcome_.err;
  }

  // Ends the program with SIGKILL, then finishes as finish() does.
  Outcome kill() {
    ::kill(pid_, SIGKILL);
    return finish();
  }

  // Closes standard input, reads both outputs to their end and waits for the exit.
  Outcome finish() {
    ::close(in_);
    while (out_ >= 0 || err_ >= 0) {
      pollfd fds[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 2, 30000) <= 0) break;
      if (fds[0].revents && !readSome(out_, outcome_.out)) closeFd(out_);
      if (fds[1].revents && !readSome(err_, outcome_.err)) closeFd(err_);
    }
    closeFd(out_);
    closeFd(err_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    outcome_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome_;
  }

 private:
  static bool readSome(int fd, std::string& to) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    to.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  Outcome outcome_;
};

inline Outcome run(const std::vector<std::string>& args, std::string_view input = {},
                   Stdout where = Stdout::kPipe, rlim_t addressSpace = RLIM_INFINITY) {
  Process p(args, where, addressSpace);
  p.write(input);
  return p.finish();
}

inline Outcome ok(std::string out, std::string err = "") {
  return {0, std::move(out), std::move(err)};
}

// One run of the tool in a table of cases: its arguments, its standard input, what it gives.
struct LinesCase {
  std::vector<std::string> args;
  std::string input;
  Outcome expected;
};

// Runs every case, naming its arguments where one fails.
inline void expectCases(const std::vector<LinesCase>& cases) {
  for (const LinesCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    EXPECT_EQ(run(c.args, c.input), c.expected) << shown;
  }
}

// A file of the running test's own in the temporary directory, removed with the object. Its name
// holds the test's name and the process id: tests run in parallel, and no two may share a file.
class TempFile {
 public:
  TempFile(std::string_view name, std::string_view content) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = std::string(test->test_suite_name()) + "." + test->name() + "." +
                         std::to_string(::getpid()) + "." + std::string(name);
    std::replace(unique.begin(), unique.end(), '/', '_');  // parameterized tests: Suite/Test/0
    path_ = (std::filesystem::path(::testing::TempDir()) / unique).string();
    std::ofstream(path_, std::ios::binary) << content;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }

  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace pipette::tool_test
