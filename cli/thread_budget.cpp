#include "cli/thread_budget.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace pipette::cli {
namespace {

// The address space this process uses now (the first field of /proc/self/statm, in pages); 0
// when it cannot be read.
std::uint64_t addressSpaceUsed() noexcept {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const int read = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (read != 1 || pageSize <= 0) return 0;
  return pages * static_cast<std::uint64_t>(pageSize);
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

unsigned threadsWithinAddressSpace(unsigned wanted) noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  return threadsWithin(static_cast<std::uint64_t>(limit.rlim_cur), addressSpaceUsed(),
                       threadStackSize(), wanted);
}

}  // namespace pipette::cli
