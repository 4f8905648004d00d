// fault_shim.cpp: the allocation hook of tests/fault, for the SQLite extension's C test program.
//
// Test-only. The C program arms the hook through these two functions, so that the library's
// allocations (made with operator new) fail one at a time inside SQL statements.
#include <cstdint>

#include "tests/fault/alloc_hook.hpp"

extern "C" void pipetteTestFailAfter(std::uint64_t allocations) {
  pipette::testing::failAfter(allocations);
}

extern "C" int pipetteTestDisarm(void) {
  return pipette::testing::disarm() ? 1 : 0;
}
