// The program's part of the start of a translation unit: its typedefs and macros go in at fixed points of the front
// end's own sequence, so that they stand where a source would find them and a report lists them in order.

#include "cfei/sys_predef.h"

#include <cstring>
#include <string>

#include "intrin/builtin.h"
#include "kit/builtin_types.h"
#include "kit/macros.h"
#include "kit/operations.h"
#include "option/settings.h"

using namespace kit;

namespace {

// The longest name that get_builtin_function_kind forms, with its terminating NUL.
constexpr size_t builtin_name_capacity = 64;

// holds() tests these when the macros are entered, so one constant table serves every mode. A new
// value needs its own case there, or its macros are silently left out.
enum macro_condition : uint8_t {
  ALWAYS,
  NOT_STRICT_ANSI,  // the setting P1OPT_strict_ansi_mode is off
  PARALLEL,         // the setting GLOB_parallel is on
  NOT_GNU,          // the front end is not in GNU mode
  GNUC_VA_LIST,     // not in GNU mode, and the front end defines __gnuc_va_list
  CPLUSPLUS,
};

// The value is the text after the "=" of the definition and may hold several words, as in "long
// unsigned int". is_protected picks which of the two kit calls makes the macro.
struct target_macro {
  const char* name;
  const char* value;
  bool is_protected;
  macro_condition condition;
};

// Rows are entered from top to bottom, and a report of the macros shows that order.
constexpr target_macro target_macros[] = {
    {"__need_stdc_predef", "1", true, ALWAYS},
    {"unix", "1", false, NOT_STRICT_ANSI},
    {"__unix", "1", false, ALWAYS},
    {"__unix__", "1", false, ALWAYS},
    {"__linux", "1", false, ALWAYS},
    {"__linux__", "1", false, ALWAYS},
    {"linux", "1", false, ALWAYS},
    {"__gnu_linux__", "1", false, ALWAYS},
    {"__qx", "1", true, ALWAYS},
    {"__qx__", "1", true, ALWAYS},
    {"_LP64", "1", true, ALWAYS},
    {"__LP64__", "1", true, ALWAYS},
    {"__ELF__", "1", true, ALWAYS},
    {"__BIGGEST_ALIGNMENT__", "16", false, ALWAYS},
    {"__GCC_IEC_559", "2", true, ALWAYS},
    {"__GCC_IEC_559_COMPLEX", "2", true, ALWAYS},
    {"__PTRDIFF_TYPE__", "long int", true, ALWAYS},
    {"__SIZE_TYPE__", "long unsigned int", true, ALWAYS},
    {"__WCHAR_TYPE__", "int", true, ALWAYS},
    {"__WINT_TYPE__", "unsigned int", true, ALWAYS},
    {"__STDC_ISO_10646__", "201103L", true, ALWAYS},
    {"__NO_INLINE__", "1", true, ALWAYS},
    {"_REENTRANT", "1", true, PARALLEL},
    {"_THREAD_SAFE", "1", true, PARALLEL},
    {"__STRICT_ANSI__", "1", false, NOT_GNU},
    {"__gnuc_va_list", "va_list", false, GNUC_VA_LIST},
    {"_GNU_SOURCE", "1", false, CPLUSPLUS},
    {"__ATOMIC_RELAXED", "0", true, ALWAYS},
    {"__ATOMIC_CONSUME", "1", true, ALWAYS},
    {"__ATOMIC_ACQUIRE", "2", true, ALWAYS},
    {"__ATOMIC_RELEASE", "3", true, ALWAYS},
    {"__ATOMIC_ACQ_REL", "4", true, ALWAYS},
    {"__ATOMIC_SEQ_CST", "5", true, ALWAYS},
};

// The mode and the settings are read at each call, so they must be final before the front end
// reaches the hook that enters the target macros.
bool holds(macro_condition condition) {
  const a_predefinition_mode& mode = predefinition_mode();
  switch (condition) {
    case ALWAYS: return true;
    case NOT_STRICT_ANSI: return !P1OPT_strict_ansi_mode;
    case PARALLEL: return GLOB_parallel;
    case NOT_GNU: return !mode.gnu_mode;
    case GNUC_VA_LIST: return !mode.gnu_mode && mode.define_gnuc_va_list;
    case CPLUSPLUS: return mode.cplusplus;
  }
  return false;
}

// Joins the two parts into one text, such as "__ELF__=1". That text is a local, so the pointer
// handed on is good only until this function returns.
void define(const char* name, const std::string& value, bool is_protected) {
  const std::string definition = std::string(name) + "=" + value;
  if (is_protected)
    define_protected_macro(definition.c_str());
  else
    define_predefined_macro(definition.c_str());
}

// The subkind counts only for integers and floats; a pointer element is void * whatever its
// subkind. The default case yields no type, so kit_assertion_failed must not come back.
a_type* element_type_of(const a_builtin_vector_element& element) {
  switch (element.kind) {
    case tk_pointer: return make_pointer_type(void_type());
    case tk_integer: return integer_type_of_kind(element.subkind);
    case tk_float: return float_type_of_kind(element.subkind);
    default: kit_assertion_failed(__FILE__, __LINE__, "CFEI_Enter_Builtin_Vector_Types");
  }
}

// At the end of the list, so that the types stand in the order in which they were entered.
void add_file_scope_type(a_scope* file_scope, a_type* type) {
  // `end` points at the link to fill, first the scope's own head and then each `next`, so an empty
  // list needs no case of its own.
  a_type** end = &file_scope->types;
  while (*end) end = &(*end)->next;
  *end = type;
}

}  // namespace

// Each row makes two entries: an unnamed vector type, then a typedef that names it. The primary
// scope must exist by the time this runs.
void CFEI_Enter_Builtin_Vector_Types() {
  const int region = current_il_region();
  // il_new and il_string are given no region, so the file scope's is made current first: the types
  // hang on its list and must last as long as it does.
  switch_il_region(file_scope_region);
  a_scope* file_scope = il_header().primary_scope;
  for (const a_builtin_vector_type& row : builtin_vector_types) {
    a_type* element = element_type_of(row.element);
    a_type* vector = il_new<a_type>();
    vector->kind = tk_vector;
    vector->type = element;
    vector->vector.number_of_elements = row.number_of_elements;
    vector->vector.is_mask = row.is_mask;
    // The size covers all elements, so 256 elements of 8 bytes give 2048. The alignment stays that
    // of a single element.
    vector->size = element->size * row.number_of_elements;
    vector->alignment = element->alignment;
    add_file_scope_type(file_scope, vector);

    a_type* name = il_new<a_type>();
    name->kind = tk_typeref;
    name->name = il_string(row.name);
    name->type = vector;
    // Copied from the vector, whose size and alignment must therefore be set before this point.
    name->size = vector->size;
    name->alignment = vector->alignment;
    name->parent_scope = file_scope;
    add_file_scope_type(file_scope, name);
  }
  // The caller goes on allocating in the region it had chosen.
  switch_il_region(region);
}

// The two variant macros depend on separate mode flags, so either, both or neither may be defined
// beside the first.
void CFEI_Enter_ABI_Macros() {
  const a_predefinition_mode& mode = predefinition_mode();
  define("__ORX_IA64_ABI", "1", true);
  if (mode.ia64_abi_ctors_and_dtors_return_this)
    define("__ORX_IA64_ABI_VARIANT_CTORS_AND_DTORS_RETURN_THIS", "1", true);
  if (mode.ia64_abi_int_static_init_guard) define("__ORX_IA64_ABI_USE_INT_STATIC_INIT_GUARD", "1", true);
}

void CFEI_Enter_Compiler_Macros() {
  define("__ORX__", "1", true);
  define("__ORX_VERSION__", std::to_string(compiler_version_number), true);
}

// A macro whose condition fails stays undefined rather than becoming 0, so a source can test it
// with #ifdef.
void CFEI_Enter_Target_Macros() {
  for (const target_macro& macro : target_macros)
    if (holds(macro.condition)) define(macro.name, macro.value, macro.is_protected);
}

// The marker hook is optional; with none set, this step does nothing.
void CFEI_End_Predefined_Macros() {
  if (macro_hooks().command_line_marker) macro_hooks().command_line_marker("<command-line>", 1);
}

// Only stores the functions; nothing is entered until the front end calls them. A slot stands for
// a point in its sequence, not for the content: __ORX__ goes in at constexpr_macro.
void CFEI_Install_Predefinition_Hooks() {
  a_predefinition_hook_table& hooks = predefinition_hooks();
  hooks.predeclared_types = CFEI_Enter_Builtin_Vector_Types;
  hooks.namespace_macros = CFEI_Enter_ABI_Macros;
  hooks.constexpr_macro = CFEI_Enter_Compiler_Macros;
  hooks.special_macros = CFEI_Enter_Target_Macros;
  hooks.end_of_predefined_macros = CFEI_End_Predefined_Macros;
}

// The name comes without its prefix and must not be null. With the ten characters of "__builtin_",
// 53 more still fit beside the NUL, while 54 reach the capacity of 64 and fail the assertion.
uint16_t get_builtin_function_kind(const char* name) {
  if (kBuiltinPrefix.size() + strlen(name) >= builtin_name_capacity)
    kit_assertion_failed(__FILE__, __LINE__, "get_builtin_function_kind");
  const std::string formed = std::string(kBuiltinPrefix) + name;
  for (const builtin_name_row& row : builtin_name_table())
    if (row.name == formed) return row.number;
  return 0;
}
