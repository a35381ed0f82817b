// Which sanitizer the test build runs under, for the long tests that play less there.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QUILL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILL_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QUILL_THREAD_SANITIZER)
constexpr bool SanitizedForThreads = true;
#else
constexpr bool SanitizedForThreads = false;
#endif

#if defined(QUILL_ADDRESS_SANITIZER)
constexpr bool SanitizedForAddresses = true;
#else
constexpr bool SanitizedForAddresses = false;
#endif
