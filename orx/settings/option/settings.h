// The named settings that steer the back end: plain variables, derived from the options at start-up and assignable
// with -q<name>=<value>.

#pragma once

#include <cstddef>
#include <cstdint>

#include "util/fatal.h"
#include "util/streams.h"

enum TS_PICKER : int {
  TS_MUTUAL_MOST_LIKELY,
  TS_SIMPLE_MOST_LIKELY,
  TS_MUTUAL_MAX_EXPECT,
  TS_SIMPLE_MAX_EXPECT,
  TS_SIMPLE_MAX_PROB_MAX_EXPECT,
  TS_SINGLE_STAT,
  TS_NO_COMPENSATION,
  TS_SPLIT_COMPENSATION,
  TS_JOIN_COMPENSATION,
  TS_ANY_COMPENSATION,
  TS_BASIC_BLOCK,
};

enum TS_EXPECT : int { TS_TRUE_EXPECT, TS_SEQUENTIAL_EXPECT };

enum CG_STALL : int { CG_NO_STALLS, CG_FILL_GAPS, CG_ALLOW_STALLS };

enum GLOB_ARG_RESTRICT : int {
  GLOB_ARG_RESTRICT_NONE,
  GLOB_ARG_RESTRICT_EQUAL_OR_DISJOINT,
  GLOB_ARG_RESTRICT_DISJOINT,
};

enum GLOB_ROUND : int { GLOB_ROUND_TONEAREST, GLOB_ROUND_UPWARD, GLOB_ROUND_DOWNWARD, GLOB_ROUND_TOWARDZERO };

enum GLOB_SOURCE_LANGUAGE : int { GLOB_SOURCE_LANGUAGE_C, GLOB_SOURCE_LANGUAGE_FORTRAN };

enum GLOB_MACHINE_TYPE : int { GLOB_MACHINE_TYPE_PROTOTYPE = -1, GLOB_MACHINE_TYPE_CORVALE_1 = 1 };

#define SETTING(type, name, initial) extern type name;
#include "option/settings.def"

#define SETTING(type, name, initial) extern type name;
#include "option/unnamed_settings.def"

// One named setting: its name, its variable, and the parser of its kind of value, which takes the variable and the
// value text (possibly absent).
struct settings_row {
  const char* name;
  void* variable;
  void (*parser)(void* variable, const char* text);
};

// The named settings in the order in which -q tries them.
extern const settings_row settings_table[];
extern const size_t settings_table_size;

// Performs "<name>=<value>", where <name> is any leading part of a setting's name. False when no setting fits; a value
// that the setting does not accept ends the process. A text setting keeps pointing into `assignment`.
bool assign_setting(const char* assignment);

// The text after the first '=', or null when there is none.
const char* setting_value_text(const char* assignment);

// Gives every setting its compiled-in value again.
void reset_settings();
