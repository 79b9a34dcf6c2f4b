// The page of the listing that shows which options are in force.

#include <strings.h>

#include <cstdlib>

#include "option/option_table.h"
#include "option/settings.h"
#include "report/diagnostic.h"
#include "util/text.h"

namespace {

enum compilers { ANY, C, CXX };

void row(compilers shown_for, const char* label, const std::string& text) {
  if (shown_for == ANY || (shown_for == C ? program_is_c_compiler() : program_is_cxx_compiler()))
    REPORT_Listing_Append(format_text("        %-40s : %s\n", label, text.c_str()));
}

std::string shown(std::string text) { return text; }
std::string shown(const char* text) { return text ? text : "not specified"; }
std::string shown(bool on) { return on ? "enable" : "disable"; }
std::string shown(int number) { return std::to_string(number); }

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
  REPORT_Listing_Append("  PARAMETER : \n");
#define GROUP(title) REPORT_Listing_Append("\n      " title "\n");
#define ROW(compilers, id) row(compilers, option_tbl[OPT_ID_##id].name, shown(OPT_VAR_##id));
#define ROW_AS(compilers, label, value) row(compilers, label, shown(value));
#include "report/options_listing.def"
  REPORT_Listing_Append("\n\n");
}
