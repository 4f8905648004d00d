// Standard output that cannot be written: a device that is full, a file at the size limit of the
// process, and a pipe whose reader goes away after k bytes, for one evaluation and the lines mode
// on one thread and on several. A full device is a fault (exit status 2, with the reason); a reader
// that stops reading has what it wanted (exit status 0, nothing on standard error), and what it
// read is the start of the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef PIPETTE_BINARY
#error "PIPETTE_BINARY must name the pipette program"
#endif

namespace {

// The input of the lines mode: many records, so that the output spans many writes. Made once
// per test process, and removed when the process ends.
const std::string& recordsFile() {
  struct RecordsFile {
    std::string path = (std::filesystem::path(::testing::TempDir()) /
                        ("write_failure." + std::to_string(::getpid()) + ".jsonl"))
                           .string();
    RecordsFile() {
      std::ofstream out(path, std::ios::binary);
      for (int i = 0; i < 200000; ++i) out << "{\"name\":\"Record" << i << "\"}\n";
    }
    RecordsFile(const RecordsFile&) = delete;
    RecordsFile& operator=(const RecordsFile&) = delete;
    ~RecordsFile() { std::remove(path.c_str()); }
  };
  static const RecordsFile file;
  return file.path;
}

struct Written {
  int status = -1;
  std::string out;  // what the reader read
  std::string err;
};

// Runs pipette with `args`, its standard output on `outFd` (closed here) or, when `outFd` is -1,
// on a pipe from which `readBytes` bytes are read before the read end is closed; the files it
// writes limited to `fileSize` bytes.
Written runWith(const std::vector<std::string>& args, int outFd, std::size_t readBytes = 0,
                rlim_t fileSize = RLIM_INFINITY) {
  int errPipe[2];
  int outPipe[2] = {-1, -1};
  if (::pipe(errPipe) != 0 || (outFd < 0 && ::pipe(outPipe) != 0)) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{fileSize, fileSize};
    if (fileSize != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(126);
    ::dup2(outFd >= 0 ? outFd : outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    // Only the tool's own descriptors stay open: the read ends are the test's alone.
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    if (outFd >= 0) ::close(outFd);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    ::close(devNull);
    std::vector<char*> argv{const_cast<char*>(PIPETTE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PIPETTE_BINARY, argv.data());
    std::_Exit(127);
  }
  ::close(errPipe[1]);
  Written w;
  if (outFd >= 0) {
    ::close(outFd);
  } else {
    ::close(outPipe[1]);
    char buffer[4096];
    while (w.out.size() < readBytes) {
      const ssize_t n =
          ::read(outPipe[0], buffer, std::min(sizeof buffer, readBytes - w.out.size()));
      if (n <= 0) break;
      w.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(outPipe[0]);  // the reader goes away
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) {
    w.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  w.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return w;
}

// The jobs: one evaluation with a large result, and the lines mode on one and on four threads.
std::vector<std::vector<std::string>> jobs() {
  return {
      {"static:abcdefgh | strrepeat:2000000"},
      {"-l", "-j", "1", "-d", recordsFile(), "index:name | toupper"},
      {"-l", "-j", "4", "-d", recordsFile(), "index:name | toupper"},
  };
}

TEST(WriteFailure, AFullDeviceIsAFault) {
  for (const std::vector<std::string>& args : jobs()) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    const Written w = runWith(args, full);
    EXPECT_EQ(w.status, 2) << args.back();
    EXPECT_EQ(w.err, "pipette: cannot write to standard output: No space left on device\n")
        << args.back();
  }
}

// A file that may grow no further is as full as a device: the tool reports it, and is not ended
// by the signal the system sends.
TEST(WriteFailure, AFileAtTheSizeLimitIsAFault) {
  constexpr rlim_t kLimit = 70000;
  const std::string path = (std::filesystem::path(::testing::TempDir()) /
                            ("write_failure." + std::to_string(::getpid()) + ".limited"))
                               .string();
  for (const std::vector<std::string>& args : jobs()) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const Written w = runWith(args, file, 0, kLimit);
    EXPECT_EQ(w.status, 2) << args.back();
    EXPECT_EQ(w.err, "pipette: cannot write to standard output: File too large\n") << args.back();
    EXPECT_EQ(std::filesystem::file_size(path), kLimit) << args.back();
  }
  std::remove(path.c_str());
}

TEST(WriteFailure, AReaderThatStopsEndsTheRunQuietly) {
  const Written whole = runWith(jobs()[1], -1, SIZE_MAX);
  ASSERT_EQ(whole.status, 0);
  for (const std::vector<std::string>& args : jobs()) {
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                std::size_t{70000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(::testing::Message() << args.back() << ", " << k << " bytes read");
      const Written w = runWith(args, -1, k);
      EXPECT_EQ(w.status, 0);
      EXPECT_EQ(w.err, "");
      if (args[0] == "-l") {
        EXPECT_EQ(w.out, whole.out.substr(0, w.out.size()));
      }
    }
  }
}

}  // namespace
