// The C library's locale object behind a facet that is made by name. Only the names of the "C" locale open one.
#pragma once

#include <locale.h>

#include <stdexcept>
#include <string>

namespace qx_byname {

// `who` is the facet's constructor, which the error names as the host's library does.
inline locale_t open(const char* name, const char* who) {
  locale_t opened = newlocale(LC_ALL_MASK, name, nullptr);
  if (!opened) throw std::runtime_error(std::string(who) + " failed to construct for " + name);
  return opened;
}

}  // namespace qx_byname
