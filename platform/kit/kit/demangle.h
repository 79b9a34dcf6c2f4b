#pragma once

#include <cstddef>

namespace kit {

enum class demangle_result { demangled, not_mangled, overflow };

// Writes the readable form of a C++ symbol name, with its terminating zero. The buffer is untouched on failure.
demangle_result kit_demangle_to_buffer(const char* name, char* buffer, size_t size);

}  // namespace kit
