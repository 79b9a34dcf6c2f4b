// Whether this build runs under the address sanitizer, whose leak checker and shadow memory change what is safe.
#pragma once

namespace simdgen {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool HasAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool HasAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool HasAddressSanitizer = false;
#endif

}  // namespace simdgen
