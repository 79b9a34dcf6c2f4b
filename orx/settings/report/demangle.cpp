/*
 * Makes a name that starts with _Z readable in a static buffer, after setting aside a `$` suffix
 * that it joins on again at the end.
 */
#include "report/report.h"

#include <cstring>
#include <string>

#include "kit/demangle.h"
#include "util/fatal.h"

const char* CFEI_Demangle_Name(const char* name) {
  constexpr size_t suffix_limit = 4096;
  static char result[15000];
  if (!name || strncmp(name, "_Z", 2) != 0) return name;
  const char* suffix = name + strcspn(name, "$");
  if (strlen(suffix) >= suffix_limit) return name;

  const kit::demangle_result outcome =
      kit::kit_demangle_to_buffer(std::string(name, suffix).c_str(), result, sizeof result);
  if (outcome == kit::demangle_result::overflow) print_message("Warning: Demangled-identifier buffer overflowed.");
  // The sum must stay below the buffer size, so that strcat has room for the terminating null.
  if (outcome != kit::demangle_result::demangled || strlen(result) + strlen(suffix) >= sizeof result) return name;
  return strcat(result, suffix);
}
