// The tool under the smallest address spaces it can start in: from the first limit at which the
// dynamic loader maps it, every run ends with one of the tool's own statuses and messages, never
// with a signal. There the C++ library cannot even allocate an exception object, so memory
// running out anywhere (the tool's own start, its first record's parser) must end cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here

constexpr rlim_t kKiB = 1024;

// The outcome of the tool with `args` and `input` under an address space of `limit` bytes.
Outcome runUnder(rlim_t limit, const std::vector<std::string>& args, const std::string& input) {
  return run(args, input, Stdout::kPipe, limit);
}

// Whether the dynamic loader could not map the tool or set up its first thread (nothing of the
// tool ran): which of the two happens at the edge depends on the sizes of the tool's sections.
bool notLoaded(const Outcome& o) {
  return o.status == 127 &&
         (o.err.find("error while loading shared libraries") != std::string::npos ||
          o.err.find("cannot allocate TLS data structures for initial thread") !=
              std::string::npos);
}

TEST(OutOfMemory, TheSmallestAddressSpacesEndWithTheToolsOwnStatus) {
  if (kReservesAddressSpace) GTEST_SKIP() << "a sanitizer cannot run under a small RLIMIT_AS";
  const std::vector<std::string> oneShot = {"static:a"};
  const std::vector<std::string> lines = {"-l", "index:x"};
  const std::string records = "{\"x\":1}\n";
  // The first limit, to 64 KiB, at which the loader maps the tool: below it the runs end in the
  // loader.
  rlim_t low = 1024 * kKiB;
  rlim_t high = 256 * 1024 * kKiB;
  ASSERT_FALSE(notLoaded(runUnder(high, oneShot, ""))) << "the tool does not start at all";
  while (high - low > 64 * kKiB) {
    const rlim_t middle = low + (high - low) / 2;
    (notLoaded(runUnder(middle, oneShot, "")) ? low : high) = middle;
  }
  // From there on, runs that reach the tool end as it documents: 0, or 2 with "pipette: out of
  // memory" (2 is memory running out for the tool's own work); and a few megabytes more are
  // enough for both jobs.
  for (rlim_t limit = high; limit <= high + 8 * 1024 * kKiB; limit += 32 * kKiB) {
    for (const auto& [args, input] :
         {std::pair{oneShot, std::string()}, std::pair{lines, records}}) {
      const Outcome o = runUnder(limit, args, input);
      if (notLoaded(o)) continue;
      const bool ok = o.status == 0 && (o.out == "a\n" || o.out == "1\n") && o.err.empty();
      const bool outOfMemory =
          o.status == 2 && o.out.empty() && o.err == "pipette: out of memory\n";
      EXPECT_TRUE(ok || outOfMemory) << args.back() << " under " << limit / kKiB << " KiB: status "
                                     << o.status << ", stderr \"" << o.err << "\"";
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(runUnder(high + 8 * 1024 * kKiB, lines, records), (Outcome{0, "1\n", ""}));
}

}  // namespace
