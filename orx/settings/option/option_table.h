// The table of options, and how an argument finds its row.

#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

enum OPTION_ID : int {
#define OPTION(id, ...) OPT_ID_##id,
#define OPTION_SHARING(id, ...) OPT_ID_##id,
#define OPTION_BARE(id, ...) OPT_ID_##id,
#include "option/options.def"
  OPTION_COUNT
};

enum OPTION_MATCH {
  NO_MATCH,
  FLAG,              // -fivdep
  SEPARATE,          // -include file
  JOIN,              // -O2
  SEPARATE_OR_JOIN,  // -o file, -ofile
  COMMA_JOIN,        // -Wl,value
  EQUAL_JOIN,        // -std=value
  COLON_JOIN,        // -name:value
  HYPHEN_JOIN,       // -msched-value
  SPECIAL_JOIN,      // --sysinclude dir, or joined by any one character
};

// The `kind` of a row: the tools that it is meant for. A node's `kind` also holds its state.
enum : int {
  OPT_UNIDENTIFIED = 0x1,
  OPT_OF_DRIVER = 0x2,
  OPT_OF_PREPROCESSOR = 0x4,
  OPT_OF_COMPILER = 0x8,
  OPT_OF_ASSEMBLER = 0x10,
  OPT_OF_LINKER = 0x20,
  OPT_OF_INPUT_FILE = 0x40,
  OPT_OF_EDG = 0x80,
  OPT_OF_NAG = 0x100,
  OPT_OF_OPP = 0x200,
  OPT_VALUE_REQUIRED = 0x8000000,
  OPT_SWITCHED_OFF = 0x20000000,
  OPT_PARSED = 0x40000000,
};

// The alternatives of option_variable, in order.
enum option_value_type { VT_NONE, VT_INT, VT_LONG, VT_BOOL, VT_STRING };
using option_variable = std::variant<std::monostate, int*, int64_t*, bool*, const char**>;

struct option_row {
  int id;  // the row's own place in option_tbl
  const char* name;
  int name_len;  // the length of `name`, where an argument's value begins; 0 on the rows that no argument spells
  int kind;
  OPTION_MATCH match;
  option_variable value;
  option_value_type value_type;

  template <typename T>
  T& variable() const {
    return *std::get<T*>(value);
  }
};

extern const option_row option_tbl[OPTION_COUNT];

// The first row that matches, or OPT_ID_unknown.
OPTION_ID lookup_option(std::string_view argument);
