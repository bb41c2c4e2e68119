// Whether this test was built with AddressSanitizer, by GCC (__SANITIZE_ADDRESS__) or by
// clang (__has_feature). Such a program reserves terabytes of address space, so a limit on
// it (ulimit -v) stops it at start-up, and its allocator reports an allocation it cannot
// serve instead of handing the failure to the caller.
#pragma once

namespace quillon::test {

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

}  // namespace quillon::test
