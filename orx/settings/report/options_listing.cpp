// The page of the listing that shows which options are in force.

#include <strings.h>

#include <cstdlib>

#include "option/option_table.h"
#include "option/settings.h"
#include "report/diagnostic.h"
#include "util/text.h"

namespace {

enum compilers { ANY, C, CXX };

// A row's text: its name and its value.
std::string shown(const char* label, const std::string& text) { return format_text("%-40s : %s", label, text.c_str()); }
std::string shown(const char* label, const char* text) {
  return text ? format_text("%-40s : %s", label, text) : format_text("%-40s : not specified", label);
}
std::string shown(const char* label, bool on) {
  return on ? format_text("%-40s : enable", label) : format_text("%-40s : disable", label);
}
std::string shown(const char* label, int number) { return format_text("%-40s : %d", label, number); }

template <typename Value>
void row(compilers shown_for, const char* label, const Value& value) {
  if (shown_for == ANY || (shown_for == C ? program_is_c_compiler() : program_is_cxx_compiler()))
    REPORT_Listing_Append("        " + shown(label, value) + "\n");
}

std::string shown(int number) { return std::to_string(number); }
std::string shown(bool on) { return on ? "enable" : "disable"; }

std::string number_or(int number, const char* when_not_given) {
  return number == OPTION_NOT_GIVEN ? when_not_given : shown(number);
}

bool retains_nothing() {
  return !OPT_VAR_mretain_all && !OPT_VAR_mretain_gather && !OPT_VAR_mretain_list_vector && !OPT_VAR_mretain_load &&
         !OPT_VAR_mretain_scatter && !OPT_VAR_mretain_store;
}

std::string traceback_state() {
  const bool verbose = OPT_VAR_traceback && strcasecmp(OPT_VAR_traceback, "verbose") == 0;
  return verbose ? OPT_VAR_traceback : shown(OPT_VAR_traceback != nullptr);
}

void append_environment(const char* label, const char* variable) {
  if (const char* value = getenv(variable)) REPORT_Listing_Append(format_text("  %s%s\n\n", label, value));
}

}  // namespace

void append_options_to_listing() {
  append_environment("COMPILER OPTIONS : ", "__ORX_COMPILER_OPTIONS__");
  append_environment("OPTIONS DIRECTIVE: ", "__ORX_COMPILER_OPTIONS_DIRECTIVE__");
  REPORT_Listing_Append("  PARAMETER : \n\n");
  bool in_group = false;
#define GROUP(title)                                                             \
  REPORT_Listing_Append(in_group ? "\n      " title "\n" : "      " title "\n"); \
  in_group = true;
#define ROW(compilers, id) row(compilers, option_tbl[OPT_ID_##id].name, OPT_VAR_##id);
#define ROW_AS(compilers, label, value) row(compilers, label, value);
#include "report/options_listing.def"
  if (in_group) REPORT_Listing_Append("\n");
  REPORT_Listing_Append("\n");
}
