// Escapes the bytes of a quoted string so that the assembler, or a C compiler, reads back exactly those bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// All off until the front end sets up its C output.
struct StringEscapeOptions {
  bool escape_question_mark = false;
  bool no_alert_escape = false;
  bool pcc_compatible = false;  // neither \? nor \a is known
};

extern StringEscapeOptions string_escape_options;

// Adds no quotes and no line breaks.
void CFEI_Write_String_Chars(FILE* file, const char* bytes, uint64_t length);
void CFEI_Append_String_Chars(std::string& text, const char* bytes, uint64_t length);
