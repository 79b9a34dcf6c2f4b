// Formatting into texts: growing ones, for anything that holds a name or reaches the output, and bounded buffers.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#define PRINTF_LIKE(format_index) __attribute__((format(printf, format_index, format_index + 1)))

std::string format_text(const char* format, ...) PRINTF_LIKE(1);
void append_format(std::string& text, const char* format, ...) PRINTF_LIKE(2);
void append_format_list(std::string& text, const char* format, va_list arguments);
// As "%" PRId64 would write it, without the cost of parsing a format: for the most frequent lines of the output.
void append_decimal(std::string& text, int64_t number);

// The text as a string of a JSON dump, with its quotes.
std::string json_quoted(const std::string& text);

// Each appends at `position` and returns the position of the terminating zero. When the buffer fills up, it holds what
// fitted, without a zero, and the result is `end`.
char* buf_printf(char* position, char* end, const char* format, ...) PRINTF_LIKE(3);
char* buf_append_string(char* position, char* end, const char* text);
char* buf_append_char(char* position, char* end, char character);
char* buf_append_int(char* position, char* end, int32_t number);
char* buf_append_long(char* position, char* end, int64_t number);
char* buf_append_unsigned(char* position, char* end, uint32_t number);
char* buf_append_float(char* position, char* end, float number);
char* buf_append_double(char* position, char* end, double number);
char* buf_append_bool(char* position, char* end, bool truth);

// The bounded form of an appender to a growing text: append(text, arguments...) into the buffer.
template <class Append, class... Arguments>
char* buf_append_text_of(char* position, char* end, Append append, const Arguments&... arguments) {
  std::string text;
  append(text, arguments...);
  return buf_append_string(position, end, text.c_str());
}
