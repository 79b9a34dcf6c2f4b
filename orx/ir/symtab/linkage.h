// How symbols are stored and how the linker sees them.
#pragma once

#include <cstdint>

enum ALLOC_TYPE : int32_t {
  ALLOC_KSTATIC,
  ALLOC_STATIC,
  ALLOC_ESTATIC,
  ALLOC_AUTO,      // in the routine's frame
  ALLOC_TEMPLATE,  // no storage of its own: an argument area, or the shape of a type
};

enum LINFO_TYPE : int32_t { LINFO_EXTERN, LINFO_COMMON, LINFO_DEFINED, LINFO_INTERN };

// A three-bit code, as symbol dumps print it. A local symbol has none.
enum VISIBILITY : uint8_t {
  VISIBILITY_NONE = 0,
  VISIBILITY_HIDDEN = 1,
  VISIBILITY_PROTECTED = 2,
  VISIBILITY_INTERNAL = 3,
  VISIBILITY_DEFAULT = 4,
};

constexpr bool ALLOC_Is_Static(ALLOC_TYPE alloc) { return alloc >= ALLOC_KSTATIC && alloc <= ALLOC_ESTATIC; }

// The size of a packet or variable that is not known at compile time.
constexpr uint64_t SIZE_UNKNOWN = ~uint64_t{0};
