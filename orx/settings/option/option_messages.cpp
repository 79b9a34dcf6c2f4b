/*
 * Prints the numbered option messages on standard error, each behind the program name and its
 * severity. The warning and error functions only settle the severity and pass on to the common
 * printer; none of them touches the option status, which callers must raise themselves.
 */
#include "option/option_messages.h"

#include <cstdio>
#include <iterator>

#include "option/options.h"

const char* option_program_name = "simdgen";

namespace {

constexpr const char* option_message_table[] = {
#define OPTION_MESSAGE(name, number, format) format,
#include "option/option_messages.def"
};

}  // namespace

void option_message(bool fatal, int number, const char* first, const char* second, const char* files) {
  if (OPT_VAR_quiet) return;
  fprintf(stderr, "%s: %7s: ", option_program_name, fatal ? "Fatal" : "Warning");
  // A number outside the table falls back on a row whose format takes the number itself instead of
  // two texts.
  if (number > OPTMSG_UNKNOWN_NUMBER && number < static_cast<int>(std::size(option_message_table)))
    fprintf(stderr, option_message_table[number], first, second);
  else
    fprintf(stderr, option_message_table[OPTMSG_UNKNOWN_NUMBER], number);
  if (files) fprintf(stderr, " (%s)", files);
  fputc('\n', stderr);
}

void option_warning(int number, const char* first, const char* second) {
  option_message(OPT_VAR_Werror, number, first, second);
}

void option_error(int number, const char* first, const char* second, const char* files) {
  option_message(true, number, first, second, files);
}
