// The front end's macro table: the macros that the front end predefines, and the definitions that the parser meets,
// which the program may report.
#pragma once

#include "kit/il.h"

namespace kit {

struct a_macro {
  const char* name;
  const char* parameters;  // "(a,b)" of a function-like macro, null otherwise
  const char* body;
  a_source_position position;  // 0 for a predefined macro
  bool is_predefined;
  bool is_undefined;           // #undef'd since
  a_macro* next;
};

// The table, in order of definition; predefined macros come first.
a_macro* macro_list();
// `definition` is "NAME", "NAME=BODY" or "NAME(ARGS)=BODY"; a macro of that name that exists is replaced.
a_macro* define_predefined_macro(const char* definition);
void undefine_predefined_macro(const char* name);

// What the parser reports while it reads the source; the program hooks in here.
a_macro* record_macro_definition(const char* name, const char* parameters, const char* body,
                                 a_source_position position);
void record_macro_undefinition(const char* name, a_source_position position);

struct a_macro_hook_table {
  void (*defined)(a_macro* macro);                                      // at each #define and predefinition
  void (*undefined)(const char* name, a_source_position position);     // at each #undef
  void (*command_line_marker)(const char* file_name, uint32_t line);   // where the command line's definitions start
};
a_macro_hook_table& macro_hooks();

}  // namespace kit
