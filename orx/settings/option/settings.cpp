// The settings' storage, and their assignment by name.

#include "option/settings.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>

#define SETTING(type, name, initial) type name = initial;
#include "option/settings.def"

#define SETTING(type, name, initial) type name = initial;
#include "option/unnamed_settings.def"

namespace {

// The message alone, with the value: nothing else is printed, and no recovery point is reached.
[[noreturn]] void reject(const char* format, const char* value) {
  fprintf(stderr, format, value);
  exit(EXIT_FAILURE);
}

// Names and values may be abbreviated; either ends at an '='.
bool abbreviates(const char* text, const char* name) { return strncmp(text, name, strcspn(text, "=")) == 0; }

template <typename T>
struct named_value {
  const char* name;
  T value;
};

template <typename T>
void choose(T& variable, const char* text, const char* complaint, std::initializer_list<named_value<T>> choices) {
  for (const named_value<T>& choice : choices) {
    if (!abbreviates(text, choice.name)) continue;
    variable = choice.value;
    return;
  }
  reject(complaint, text);
}

// One parser for each type of setting. An absent value is the empty text.

void parse(bool& variable, const char* text) {
  choose(variable, text, "Expecting boolean: %s\n",
         {{"true", true}, {"TRUE", true}, {"false", false}, {"FALSE", false}});
}

void parse(int& variable, const char* text) {
  const bool negative = *text == '-';
  uint32_t value = 0;
  for (char digit : std::string_view(text + negative)) {
    if (digit < '0' || digit > '9') reject("Expecting integer: %s\n", text);
    value = value * 10 + (digit - '0');
  }
  variable = static_cast<int>(negative ? -value : value);
}

void parse(uint64_t& variable, const char* text) {
  char* end;
  variable = strtoull(text, &end, 10);
  if (end == text || *end) reject("Expecting integer: %s\n", text);
}

void parse(double& variable, const char* text) {
  char* end;
  variable = strtod(text, &end);
  if (end == text || *end) reject("Expecting real number: %s\n", text);
}

void parse(const char*& variable, const char* text) { variable = *text ? text : nullptr; }

// An empty name gives no stream. What the traces and dumps write then goes nowhere, so that none of them need test
// for a missing stream.
void parse(FILE*& variable, const char* text) {
  if (!*text) {
    static FILE* const nowhere = fopen("/dev/null", "w");
    variable = nowhere;
    return;
  }
  variable = fopen(text, "w");
  if (!variable) reject("Can't open file %s for write\n", text);
}

#define NAMED(value) \
  { #value, value }

void parse(TS_PICKER& variable, const char* text) {
  choose(variable, text, "Expected trace picker heuristic: %s\n",
         {NAMED(TS_MUTUAL_MOST_LIKELY), NAMED(TS_SIMPLE_MOST_LIKELY), NAMED(TS_MUTUAL_MAX_EXPECT),
          NAMED(TS_SIMPLE_MAX_EXPECT), NAMED(TS_SIMPLE_MAX_PROB_MAX_EXPECT), NAMED(TS_SINGLE_STAT),
          NAMED(TS_NO_COMPENSATION), NAMED(TS_BASIC_BLOCK), NAMED(TS_ANY_COMPENSATION), NAMED(TS_SPLIT_COMPENSATION),
          NAMED(TS_JOIN_COMPENSATION)});
}

void parse(CG_STALL& variable, const char* text) {
  choose(variable, text, "Expected bank stall heuristic: %s\n",
         {NAMED(CG_NO_STALLS), NAMED(CG_FILL_GAPS), NAMED(CG_ALLOW_STALLS)});
}

void parse(GLOB_ARG_RESTRICT& variable, const char* text) {
  choose(
      variable, text, "Unexpected argument restriction: %s\n",
      {NAMED(GLOB_ARG_RESTRICT_DISJOINT), NAMED(GLOB_ARG_RESTRICT_EQUAL_OR_DISJOINT), NAMED(GLOB_ARG_RESTRICT_NONE)});
}

void parse(GLOB_ROUND& variable, const char* text) {
  choose(variable, text, "Unexpected round mode: %s\n",
         {NAMED(GLOB_ROUND_TONEAREST), NAMED(GLOB_ROUND_UPWARD), NAMED(GLOB_ROUND_DOWNWARD),
          NAMED(GLOB_ROUND_TOWARDZERO)});
}

void parse(TS_EXPECT& variable, const char* text) {
  choose(variable, text, "Expected expect heuristic: %s\n", {NAMED(TS_TRUE_EXPECT), NAMED(TS_SEQUENTIAL_EXPECT)});
}

void parse(GLOB_SOURCE_LANGUAGE& variable, const char* text) {
  choose(variable, text, "Unexpected source language: %s\n",
         {NAMED(GLOB_SOURCE_LANGUAGE_C), NAMED(GLOB_SOURCE_LANGUAGE_FORTRAN)});
}

void parse(GLOB_MACHINE_TYPE& variable, const char* text) {
  choose(variable, text, "Unexpected machine type: %s\n",
         {NAMED(GLOB_MACHINE_TYPE_CORVALE_1), NAMED(GLOB_MACHINE_TYPE_PROTOTYPE)});
}

template <typename T>
constexpr settings_row make_setting(const char* name, T* variable) {
  return {name, variable, [](void* stored, const char* text) { parse(*static_cast<T*>(stored), text); }};
}

}  // namespace

const settings_row settings_table[] = {
#define SETTING(type, name, initial) make_setting(#name, &name),
#define SUPPORT_SETTING(name, variable) make_setting(#name, &variable),
#include "option/settings.def"
};

const size_t settings_table_size = std::size(settings_table);

const char* setting_value_text(const char* assignment) {
  const char* equals = strchr(assignment, '=');
  return equals && equals[1] ? equals + 1 : nullptr;
}

bool assign_setting(const char* assignment) {
  for (const settings_row& row : settings_table) {
    if (!abbreviates(assignment, row.name)) continue;
    const char* value = setting_value_text(assignment);
    row.parser(row.variable, value ? value : "");
    return true;
  }
  return false;
}

void reset_settings() {
#define SETTING(type, name, initial) name = initial;
#include "option/settings.def"
#define SETTING(type, name, initial) name = initial;
#include "option/unnamed_settings.def"
}
