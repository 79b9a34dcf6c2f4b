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
  bool is_protected;           // predefined, and neither #undef nor a redefinition may touch it
  bool is_undefined;           // #undef'd since
  a_macro* next;
};

// The table, in order of definition; predefined macros come first.
a_macro* macro_list();
// `definition` is "NAME", "NAME=BODY" or "NAME(ARGS)=BODY"; "NAME" alone has the body 1. A macro of that name that
// exists is replaced, unless it is protected (see proc_define).
a_macro* define_predefined_macro(const char* definition);
void undefine_predefined_macro(const char* name);
// The same for a macro that the source may neither undefine nor redefine.
a_macro* define_protected_macro(const char* definition);
// The macro of that name that is defined now; null when there is none.
a_macro* find_macro(const char* name);

// What the parser reports while it reads the source; the program hooks in here. A protected macro stays as it is:
// its redefinition is ignored with a warning (kmsg_predefined_redefinition), its #undef is refused with an error
// (kmsg_undef_of_predefined); in GNU mode the #undef is a warning and takes effect. A predefinition that meets a macro
// of that name with another body is an error (kmsg_incompatible_predefinition) and leaves the first.
a_macro* proc_define(const char* name, const char* parameters, const char* body,
                                 a_source_position position);
void proc_undef(const char* name, a_source_position position);

// The front end's own messages about macros.
constexpr int kmsg_undef_of_predefined = 3101;       // "#undef may not be used on this predefined name"
constexpr int kmsg_predefined_redefinition = 3102;   // "%no is predefined; attempted redefinition ignored"
constexpr int kmsg_incompatible_predefinition = 3103;  // "incompatible redefinition of predefined macro %sq"
constexpr int kmsg_invalid_macro_undefinition = 3104;  // "invalid macro undefinition: %s"

// A -U of the command line, before any is processed: a name that is no identifier, or that of a protected macro,
// ends the compilation (kmsg_invalid_macro_undefinition).
void check_command_line_undefinition(const char* name);

struct a_macro_hook_table {
  void (*defined)(a_macro* macro);                                      // at each #define and predefinition
  void (*undefined)(const char* name, a_source_position position);     // at each #undef
  void (*command_line_marker)(const char* file_name, uint32_t line);   // where the command line's definitions start
};
a_macro_hook_table& macro_hooks();

// What the predefinitions of a translation unit depend on. The parser's adapter sets it before enter_predefinitions.
struct a_predefinition_mode {
  bool cplusplus = false;
  bool gnu_mode = true;                                  // GNU extensions accepted
  bool undefine_system_and_gcc_specific_macros = false;  // only a reduced standard set is predefined
  bool define_gnuc_va_list = true;                       // __gnuc_va_list outside GNU mode
  bool ia64_abi_ctors_and_dtors_return_this = false;
  bool ia64_abi_int_static_init_guard = false;
};
a_predefinition_mode& predefinition_mode();

// How the front end marks lines in its preprocessed output: K&R C and old-style preprocessing write the short
// marker `# 1 "name"` in place of `#line 1 "name"`.
struct a_preprocessing_output_mode {
  bool old_c = false;
  bool old_style_preprocessing = false;
};
a_preprocessing_output_mode& preprocessing_output_mode();

// The program's predefinitions go in at fixed points of the front end's own.
struct a_predefinition_hook_table {
  void (*predeclared_types)();         // after the front end's predeclared types
  void (*namespace_macros)();          // C++ only: after the namespace macros
  void (*constexpr_macro)();           // after the constexpr macro
  void (*special_macros)();            // after __LINE__, __FILE__ and the other special macros
  void (*end_of_predefined_macros)();  // after all others; the command line's -D and -U come next
};
a_predefinition_hook_table& predefinition_hooks();

// Empties the macro table, then enters the predeclared types and the predefined macros of a translation unit, hooks
// included. Once, before the source is read; the command line's -D and -U follow, as proc_define and proc_undef.
void enter_predefinitions();

}  // namespace kit
