// Test helper: which sanitizers this build runs under, for the tests that cannot run there (a
// small RLIMIT_AS, which a sanitizer's reserved shadow memory exceeds) or that would take minutes.
#pragma once

namespace pipette::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space at start (and keep
// freed blocks aside), so an address-space limit says nothing about the program's own memory.
inline constexpr bool kReservesAddressSpace = kAddressSanitizer || kThreadSanitizer;

}  // namespace pipette::testing
