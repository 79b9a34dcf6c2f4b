// The table of options and their variables.

#include "option/option_table.h"

#include <cstring>
#include <string>

#include "option/option_nodes.h"
#include "option/options.h"

#define OPTION(id, spelling, match, kind, parse, type, initial) type OPT_VAR_##id = initial;
#include "option/options.def"

int high_opt_level = OPTION_NOT_GIVEN;

namespace {

// As options.def spells them.
constexpr int UNIDENTIFIED = OPT_UNIDENTIFIED, DRIVER = OPT_OF_DRIVER, PREPROCESSOR = OPT_OF_PREPROCESSOR,
              COMPILER = OPT_OF_COMPILER, ASSEMBLER = OPT_OF_ASSEMBLER, LINKER = OPT_OF_LINKER,
              INPUT_FILE = OPT_OF_INPUT_FILE, EDG = OPT_OF_EDG, NAG = OPT_OF_NAG, OPP = OPT_OF_OPP,
              REQUIRED = OPT_VALUE_REQUIRED;

constexpr int name_length(OPTION_ID id, const char* name) {
  return id == OPT_ID_unknown || id == OPT_ID_input_file ? 0 : std::char_traits<char>::length(name);
}

constexpr option_row bare_row(OPTION_ID id, const char* name, int kind, OPTION_MATCH match,
                              option_value_type value_type) {
  return {id, name, name_length(id, name), kind, match, {}, value_type};
}

constexpr option_row storing_row(OPTION_ID id, const char* name, int kind, OPTION_MATCH match,
                                 option_variable variable) {
  return {id, name, name_length(id, name), kind, match, variable, static_cast<option_value_type>(variable.index())};
}

bool matches(const option_row& row, std::string_view argument) {
  const std::string_view name = row.name;
  if (argument.substr(0, name.size()) != name) return false;
  if (argument.size() == name.size()) return true;
  const char next = argument[name.size()];
  switch (row.match) {
    case JOIN:
    case SEPARATE_OR_JOIN:
    case SPECIAL_JOIN: return true;
    case COMMA_JOIN: return next == ',';
    case EQUAL_JOIN: return next == '=';
    case COLON_JOIN: return next == ':';
    case HYPHEN_JOIN: return next == '-';
    default: return false;
  }
}

}  // namespace

constexpr option_row option_tbl[OPTION_COUNT] = {
#define OPTION(id, spelling, match, kind, parse, type, initial) \
  storing_row(OPT_ID_##id, spelling, kind, match, &OPT_VAR_##id),
#define OPTION_SHARING(id, spelling, match, kind, parse, owner) \
  storing_row(OPT_ID_##id, spelling, kind, match, &OPT_VAR_##owner),
#define OPTION_BARE(id, spelling, match, kind, parse, value_type) \
  bare_row(OPT_ID_##id, spelling, kind, match, value_type),
#include "option/options.def"
};

OPTION_ID lookup_option(std::string_view argument) {
  for (int id = 0; id < OPT_ID_input_file; ++id)
    if (matches(option_tbl[id], argument)) return static_cast<OPTION_ID>(id);
  return OPT_ID_unknown;
}

void set_option_defaults() {
#define OPTION(id, spelling, match, kind, parse, type, initial) OPT_VAR_##id = initial;
#include "option/options.def"
  OPT_VAR_frestrict = !driver_rejects_c_options();
  high_opt_level = OPTION_NOT_GIVEN;
}
