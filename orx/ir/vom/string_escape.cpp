/*
 * Turns each byte into itself, a backslash and a letter, or an octal escape, under options shared
 * by all callers.
 */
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
    // On 0, the alert falls through to \007, while a question mark is written as itself.
    case '\a': return options.no_alert_escape || options.pcc_compatible ? 0 : 'a';
    // Codes 8 to 13 index the letters: a newline, 10, gives 'n' at index 2.
    default: return byte >= '\b' && byte <= '\r' ? "btnvfr"[byte - '\b'] : 0;
  }
}

}  // namespace

void CFEI_Append_String_Chars(std::string& text, const char* bytes, uint64_t length) {
  constexpr int OCTAL_DIGITS = 3, OCTAL_BITS = 3, OCTAL_MASK = 7;
  for (unsigned char byte : std::string_view(bytes, length)) {
    if (const char letter = escape_letter(byte)) {
      text += '\\';
      text += letter;
    } else if (byte >= ' ' && byte <= '~') {
      text += char(byte);
    } else {
      text += '\\';
      // Three digits each time, so that a digit after the escape is not read into it: byte 1
      // before "7" gives \0017.
      for (int digit = OCTAL_DIGITS - 1; digit >= 0; digit--)
        text += char('0' + ((byte >> (digit * OCTAL_BITS)) & OCTAL_MASK));
    }
  }
}

void CFEI_Write_String_Chars(FILE* file, const char* bytes, uint64_t length) {
  std::string text;
  CFEI_Append_String_Chars(text, bytes, length);
  fwrite(text.data(), 1, text.size(), file);
}
