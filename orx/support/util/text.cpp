#include "util/text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <limits>

void append_format_list(std::string& text, const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  char small[256];
  int length = vsnprintf(small, sizeof small, format, arguments);
  if (length >= int(sizeof small)) {
    size_t start = text.size();
    text.resize(start + length);
    vsnprintf(&text[start], length + 1, format, again);
  } else if (length > 0) {
    text.append(small, length);
  }
  va_end(again);
}

#define APPEND_OWN_ARGUMENTS(text, format)     \
  va_list arguments;                           \
  va_start(arguments, format);                 \
  append_format_list(text, format, arguments); \
  va_end(arguments)

void append_decimal(std::string& text, int64_t number) {
  // Most numbers of the output are register numbers, small offsets and the bytes of data: one or two digits go on one
  // at a time, which costs a fraction of a copy through append.
  constexpr int BASE = 10;
  if (number >= 0 && number < BASE * BASE) {
    if (number >= BASE) text += char('0' + number / BASE);
    text += char('0' + number % BASE);
    return;
  }
  char digits[std::numeric_limits<int64_t>::digits10 + 2];  // and a sign
  text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

std::string format_text(const char* format, ...) {
  std::string text;
  APPEND_OWN_ARGUMENTS(text, format);
  return text;
}

void append_format(std::string& text, const char* format, ...) { APPEND_OWN_ARGUMENTS(text, format); }

char* buf_printf(char* position, char* end, const char* format, ...) {
  std::string text;
  APPEND_OWN_ARGUMENTS(text, format);
  return buf_append_string(position, end, text.c_str());
}

char* buf_append_string(char* position, char* end, const char* text) {
  while (*text && position != end) *position++ = *text++;
  if (position != end) *position = '\0';
  return position;
}

char* buf_append_char(char* position, char* end, char character) { return buf_printf(position, end, "%c", character); }
char* buf_append_int(char* position, char* end, int32_t number) { return buf_printf(position, end, "%d", number); }
char* buf_append_long(char* position, char* end, int64_t number) { return buf_printf(position, end, "%ld", number); }
char* buf_append_unsigned(char* position, char* end, uint32_t number) {
  return buf_printf(position, end, "%u", number);
}
char* buf_append_float(char* position, char* end, float number) { return buf_append_double(position, end, number); }
char* buf_append_double(char* position, char* end, double number) { return buf_printf(position, end, "%g", number); }
char* buf_append_bool(char* position, char* end, bool truth) {
  return buf_append_char(position, end, truth ? 'T' : 'F');
}

std::string json_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    c < ' ' ? append_format(quoted, "\\u%04x", c) : quoted.push_back(c);
  }
  return quoted + '"';
}
