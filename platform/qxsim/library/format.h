// The formats of printf and scanf. The host converts one directive at a time, since its arguments are not laid out
// like QX's and its `long double` is another type.
#pragma once

#include "library/call.h"

extern "C" {
qx::Quad strtof128(const char*, char**) noexcept;
int strfromf128(char*, size_t, const char*, qx::Quad) noexcept;
}

namespace qx {

// A wide character or string that the locale cannot write as multibyte text stops the formatting, as it makes the
// host's printf fail with EILSEQ; `before` is the text formatted up to it.
struct UnprintableText : Fault {
  explicit UnprintableText(std::string text)
      : Fault("a wide character that the locale cannot write"), before(std::move(text)) {}
  std::string before;
};

std::string format_text(Process& process, const char* format, VaList arguments);
int scan_text(Process& process, FILE* input, const char* format, VaList arguments);

}  // namespace qx
