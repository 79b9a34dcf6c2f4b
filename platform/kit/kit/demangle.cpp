/*
 * Demangles through LLVM and copies the text out only when it fits.
 */
#include "kit/demangle.h"

#include <cstdlib>
#include <cstring>

#include "llvm/Demangle/Demangle.h"

kit::demangle_result kit::kit_demangle_to_buffer(const char* name, char* buffer, size_t size) {
  char* text = llvm::itaniumDemangle(name, nullptr, nullptr, nullptr);
  if (!text) return demangle_result::not_mangled;
  // Strictly less, for the zero: 7 characters need a size of 8.
  const bool fits = strlen(text) < size;
  if (fits) strcpy(buffer, text);
  free(text);
  return fits ? demangle_result::demangled : demangle_result::overflow;
}
