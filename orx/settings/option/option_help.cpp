// The back end's options as `simdgen --help` lists them, from the table of option_help.def.

#include "option/option_help.h"

#include "option/option_table.h"

namespace {

constexpr OPTION_ID OPT_ID_none = OPTION_COUNT;
// The texts of options whose names leave less than two blanks before it stand on a line of their own.
constexpr size_t NAME_COLUMN = 44;

struct help_row {
  const char* group;  // null on the rows of an option
  OPTION_ID id;
  OPTION_ID opposite;
  const char* value;
  const char* text;
};

constexpr help_row help_rows[] = {
#define HELP_GROUP(title) {title, OPT_ID_none, OPT_ID_none, "", ""},
#define HELP(id, opposite, value, text) {nullptr, OPT_ID_##id, OPT_ID_##opposite, value, text},
#include "option/option_help.def"
};

}  // namespace

std::string option_help_text() {
  std::string help = "\nBACK-END OPTIONS (the level's presets come first, and a later option undoes one):\n";
  for (const help_row& row : help_rows) {
    if (row.group) {
      help += std::string("\n") + row.group + ":\n";
      continue;
    }
    std::string names = std::string("  ") + option_tbl[row.id].name + row.value;
    if (row.opposite != OPT_ID_none) names += std::string(", ") + option_tbl[row.opposite].name;
    names += names.size() + 2 <= NAME_COLUMN ? std::string(NAME_COLUMN - names.size(), ' ')
                                             : "\n" + std::string(NAME_COLUMN, ' ');
    help += names + row.text + "\n";
  }
  return help;
}
