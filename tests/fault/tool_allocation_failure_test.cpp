// The command-line tool with its k-th allocation failing, for every k of a few short jobs (the
// tool built with the allocation hook: pipette_faulty). Each run must end as the tool documents
// (exit status 0 to 3, never a signal, never an uncaught exception), and a run whose failing
// allocation was never reached must be exactly the unhindered run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/gzip.hpp"
#include "tests/common/sanitizers.hpp"

#ifndef PIPETTE_FAULTY_BINARY
#error "PIPETTE_FAULTY_BINARY must name the tool built with the allocation hook"
#endif

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
  bool reached = false;
  bool operator==(const ToolRun& other) const {
    return status == other.status && out == other.out && err == other.err;
  }
  friend void PrintTo(const ToolRun& r, std::ostream* os) {
    *os << "status " << r.status << ", stdout \"" << r.out << "\", stderr \"" << r.err << "\"";
  }
};

std::string scratch(long long k, std::string_view name) {
  return (std::filesystem::path(::testing::TempDir()) /
          ("tool_fault." + std::to_string(::getpid()) + "." + std::to_string(k) + "." +
           std::string(name)))
      .string();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tool with `args`, `input` on standard input and allocation `k` failing (none when k is
// negative), started; finish() waits for it and reads what it wrote.
class ToolProcess {
 public:
  ToolProcess(const std::vector<std::string>& args, const std::string& input, long long k)
      : in_(scratch(k, "in")),
        out_(scratch(k, "out")),
        err_(scratch(k, "err")),
        report_(scratch(k, "report")) {
    std::ofstream(in_, std::ios::binary) << input;
    std::remove(report_.c_str());
    pid_ = ::fork();
    if (pid_ != 0) return;
    const int inFd = ::open(in_.c_str(), O_RDONLY);
    const int outFd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(inFd, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    if (k >= 0) ::setenv("PIPETTE_FAIL_ALLOCATION", std::to_string(k).c_str(), 1);
    // Leaks are the in-process loop's to find (allocation_failure_test.cpp); libcrypto keeps
    // what a set-up that failed had made, which LeakSanitizer would report at exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::setenv("PIPETTE_FAULT_REPORT", report_.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(PIPETTE_FAULTY_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PIPETTE_FAULTY_BINARY, argv.data());
    std::_Exit(127);
  }

  ToolRun finish() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(out_);
    run.err = readFile(err_);
    run.reached = readFile(report_) == "reached";
    for (const std::string& f : {in_, out_, err_, report_}) std::remove(f.c_str());
    return run;
  }

 private:
  // The files of the run, named in this process (the child's own pid would name others).
  std::string in_, out_, err_, report_;
  pid_t pid_ = -1;
};

using pipette::testing::gzipped;

struct Job {
  std::vector<std::string> args;
  std::string input;
};

TEST(ToolAllocationFailure, EveryAllocationOfShortJobsFailsCleanly) {
  // Some 15,000 runs of the tool: under AddressSanitizer each costs the set-up of its shadow
  // memory, minutes in all. The Release suite runs it; the sanitizer build runs the in-process
  // loop, which checks leaks too.
  if (pipette::testing::kAddressSanitizer)
    GTEST_SKIP() << "run in the build without AddressSanitizer";
  const std::string records = "{\"name\":\"AtEst\"}\n{}\nnot json\n{\"name\":\"b\"}\n";
  const Job jobs[] = {
      {{"static:AtEst | strtolower | strtoupper | prefix:b | md5"}, ""},
      {{"-k", "-d", "-", "index:user | tojson | fromjson | index:name"},
       "{\"user\":{\"name\":\"Ann\",\"id\":7}}"},
      {{"--json", "-d", "-", "index:list"}, "{\"list\":[1,2.5,\"x\",null,{\"k\":true}]}"},
      {{"-l", "-j", "1", "index:name | ucfirst | sha1"}, records},
      {{"-l", "-j", "3", "index:name | strtolower | md5"}, records},
      {{"-l", "-j", "3", "--where", "index:name | empty | not", "--set", "u=index:name | toupper",
        "/nonexistent/x.jsonl", "-"},
       records},
      {{"-l", "-j", "1", "--set", "n=index:name | length", "-"}, gzipped(records)},
      // Records of 2 MB of output each: the workers hand their output over part by part.
      {{"-l", "-j", "3", "index:name | strrepeat:400000"}, records + records},
      {{"static:Bob | strtolowr | add:-3"}, ""},
      {{"--commands"}, ""},
  };
  constexpr long long kBatch = 16;  // runs at once
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.args.back());
    const ToolRun unhindered = ToolProcess(job.args, job.input, -1).finish();
    ASSERT_LE(unhindered.status, 3);
    long long sites = -1;
    for (long long first = 0; sites < 0 && first < 100000 && !HasFailure(); first += kBatch) {
      std::vector<ToolProcess> batch;
      batch.reserve(kBatch);
      for (long long k = first; k < first + kBatch; ++k) batch.emplace_back(job.args, job.input, k);
      for (long long i = 0; i < kBatch; ++i) {
        const long long k = first + i;
        const ToolRun run = batch[static_cast<std::size_t>(i)].finish();
        EXPECT_LE(run.status, 3) << "allocation " << k << ": " << run.err;
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << "allocation " << k;
        if (!run.reached && sites < 0) {
          EXPECT_EQ(run, unhindered) << "allocation " << k << " was not reached";
          sites = k;
        }
      }
    }
    std::printf("%lld allocation sites: %s\n", sites, job.args.back().c_str());
  }
}

}  // namespace
