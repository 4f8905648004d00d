// Test helper: whether this build runs under AddressSanitizer, for the tests that cannot (a small
// RLIMIT_AS, which its reserved shadow memory exceeds) or that would take minutes under it.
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

}  // namespace pipette::testing
