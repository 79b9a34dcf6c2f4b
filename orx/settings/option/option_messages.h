// The numbered messages of the option processing. None of them ends the run: that is decided once, after all options.

#pragma once

enum option_message_number : int {
#define OPTION_MESSAGE(name, number, format) OPTMSG_##name = number,
#include "option/option_messages.def"
};

extern const char* option_program_name;

// -quiet and -Werror are read as a message is printed, so they act on the options after them.
// `files`, when given, names the files that the message is about, after it.
void option_message(bool fatal, int number, const char* first, const char* second, const char* files = nullptr);
void option_warning(int number, const char* first = "", const char* second = "");
void option_error(int number, const char* first = "", const char* second = "", const char* files = nullptr);
