// Test-only: the command-line tool with its allocation hook (alloc_hook.hpp) armed from its
// environment when main starts, for a test that runs the whole program with its k-th allocation
// failing. The tool's own main is compiled as pipetteToolMain for this program.
//
//   PIPETTE_FAIL_ALLOCATION=K    the allocation after K more (counted from the start of main)
//                                fails, once
//   PIPETTE_FAULT_REPORT=FILE    at exit, FILE gets "reached" when that allocation was made, and
//                                "not reached" when the program ended before it
#include <cstdio>
#include <cstdlib>

#include "tests/fault/alloc_hook.hpp"

namespace {

// Reports at exit, after the tool's own statics are gone.
struct ReportAtExit {
  ~ReportAtExit() {
    const bool reached = pipette::testing::disarm();
    if (const char* file = std::getenv("PIPETTE_FAULT_REPORT")) {
      if (std::FILE* out = std::fopen(file, "w")) {
        std::fputs(reached ? "reached" : "not reached", out);
        std::fclose(out);
      }
    }
  }
};

const ReportAtExit report;

}  // namespace

int pipetteToolMain(int argc, char** argv);

int main(int argc, char** argv) {
  if (const char* k = std::getenv("PIPETTE_FAIL_ALLOCATION")) {
    pipette::testing::failAfter(std::strtoull(k, nullptr, 10));
  }
  return pipetteToolMain(argc, argv);
}
