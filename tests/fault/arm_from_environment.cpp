// Test-only: the command-line tool with its allocation hook (alloc_hook.hpp) armed from its
// environment when main starts, for a test that runs the whole program with its k-th allocation
// failing. The tool's own main is compiled as pipetteToolMain for this program.
//
//   PIPETTE_FAIL_ALLOCATION=K    the allocation after K more (counted from the start of main)
//                                fails, once
//   PIPETTE_FAULT_REPORT=FILE    FILE gets "reached" when that allocation fails, and at exit
//                                "not reached" when the program ended before it
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/fault/alloc_hook.hpp"

namespace {

// The report file, opened when main starts: the failing allocation writes "reached" to it at
// once, since the run may then end without running anything at exit (as the tool's handler of
// std::terminate ends it).
int reportFd = -1;

void writeReport(const char* text) noexcept {
  if (reportFd < 0) return;
  std::size_t size = 0;
  while (text[size] != '\0') ++size;
  (void)!::ftruncate(reportFd, 0);
  (void)!::pwrite(reportFd, text, size, 0);
}

void reportReached() noexcept {
  writeReport("reached");
}

// Reports at exit, after the tool's own statics are gone.
struct ReportAtExit {
  ~ReportAtExit() { writeReport(pipette::testing::disarm() ? "reached" : "not reached"); }
};

const ReportAtExit report;

}  // namespace

int pipetteToolMain(int argc, char** argv);

int main(int argc, char** argv) {
  if (const char* file = std::getenv("PIPETTE_FAULT_REPORT")) {
    reportFd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  pipette::testing::onFailure(reportReached);
  if (const char* k = std::getenv("PIPETTE_FAIL_ALLOCATION")) {
    pipette::testing::failAfter(std::strtoull(k, nullptr, 10));
  }
  return pipetteToolMain(argc, argv);
}
