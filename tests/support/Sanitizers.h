// Whether this build runs under AddressSanitizer or ThreadSanitizer: both keep freed memory
// in quarantine and reserve terabytes of address space, so measures of memory mean little.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QOR_SANITIZED 1
#endif
#endif

#ifdef QOR_SANITIZED
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
