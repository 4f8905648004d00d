#include "cli/lines/thread_budget.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace pipette::cli {
namespace {

// What this process uses now: its address space and its data and stack (the first and sixth
// fields of /proc/self/statm, in pages); zeros when they cannot be read.
struct InUse {
  std::uint64_t addressSpace = 0;
  std::uint64_t data = 0;
};

InUse memoryInUse() noexcept {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return {};
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  const int read = std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared,
                               &text, &lib, &data);
  std::fclose(statm);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (read != 6 || pageSize <= 0) return {};
  const auto page = static_cast<std::uint64_t>(pageSize);
  return {size * page, data * page};
}

// The soft limit on `resource`, if there is one.
std::optional<std::uint64_t> softLimit(int resource) noexcept {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The stack a new thread gets, as the threads library would give it.
std::uint64_t threadStackSize() noexcept {
  constexpr std::uint64_t kFallback = std::uint64_t{8} << 20;
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return kFallback;
  std::size_t size = 0;
  const bool known = ::pthread_attr_getstacksize(&attr, &size) == 0 && size > 0;
  ::pthread_attr_destroy(&attr);
  return known ? size : kFallback;
}

}  // namespace

unsigned threadsWithin(std::optional<std::uint64_t> limit, std::uint64_t used, std::uint64_t stack,
                       unsigned wanted) noexcept {
  if (!limit) return wanted;
  if (*limit <= used) return 0;
  const std::uint64_t fit = (*limit - used) / 2 / (stack + kThreadHeapReserve);
  return fit < wanted ? static_cast<unsigned>(fit) : wanted;
}

unsigned coresAvailable() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) {
    // The set is too small for a machine of more processors than it holds (EINVAL): take the
    // processors the system has, so that -j N is not cut to one thread there.
    const unsigned all = std::thread::hardware_concurrency();
    return all < 1 ? 1 : all;
  }
  const int count = CPU_COUNT(&cores);
  return count < 1 ? 1 : static_cast<unsigned>(count);
}

unsigned threadsWithinMemoryLimits(unsigned wanted) noexcept {
  const std::optional<std::uint64_t> addressSpace = softLimit(RLIMIT_AS);
  const std::optional<std::uint64_t> data = softLimit(RLIMIT_DATA);
  if (!addressSpace && !data) return wanted;
  const InUse used = memoryInUse();
  const std::uint64_t stack = threadStackSize();
  const unsigned threads = threadsWithin(addressSpace, used.addressSpace, stack, wanted);
  return threadsWithin(data, used.data, stack, threads);
}

}  // namespace pipette::cli
