#include "vom/string_escape.h"

#include <string_view>

StringEscapeOptions string_escape_options;

namespace {

// The character that stands for `byte` after a backslash, or 0.
char escape_letter(unsigned char byte) {
  const StringEscapeOptions& options = string_escape_options;
  switch (byte) {
    case '"':
    case '\'':
    case '\\': return byte;
    case '?': return options.escape_question_mark && !options.pcc_compatible ? '?' : 0;
    case '\a': return options.no_alert_escape || options.pcc_compatible ? 0 : 'a';
    default: return byte >= '\b' && byte <= '\r' ? "btnvfr"[byte - '\b'] : 0;
  }
}

}  // namespace

void CFEI_Write_String_Chars(FILE* file, const char* bytes, uint64_t length) {
  for (unsigned char byte : std::string_view(bytes, length)) {
    if (const char letter = escape_letter(byte))
      fprintf(file, "\\%c", letter);
    else if (byte >= ' ' && byte <= '~')
      fputc(byte, file);
    else
      fprintf(file, "\\%03o", byte);
  }
}
