// The numbered messages that the program's pragma parsers report through the front end.
#pragma once

// The program's messages and, under the same names, the front end's own.
enum front_end_message : int {
#define MESSAGE(number, tag, text) msg_##tag = number,
#include "kit/messages.def"
#undef MESSAGE
#define MESSAGE(number, tag, text) msg_##tag = number,
#include "cfei/messages.def"
};

// Adds the program's messages to the front end's table; once, before anything is parsed.
void register_program_messages();
