// The macro table: one entry for each definition, in order, so that a report can show what was defined where. The
// entry that a name denotes now is the last one of that name that is not undefined.

#include "kit/macros.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/operations.h"

namespace kit {
namespace {

// Deques, because `next`, `current` and the callers hold addresses of entries and the entries
// point into the texts; appending to a deque moves no element, whereas a growing vector would.
struct MacroTable {
  std::deque<a_macro> entries;
  std::deque<std::string> texts;  // the names, parameters and bodies that entries point at
  std::unordered_map<std::string_view, a_macro*> current;
  a_macro* last = nullptr;

  const char* keep(std::string_view text) { return texts.emplace_back(text).c_str(); }

  // Name, parameters and body are copied, so the caller's buffers may go away afterwards. A
  // replaced definition stays in the list, marked undefined.
  a_macro* add(std::string_view name, const char* parameters, std::string_view body, a_source_position position) {
    a_macro& macro = entries.emplace_back();
    macro.name = keep(name);
    macro.parameters = parameters ? keep(parameters) : nullptr;
    macro.body = keep(body);
    macro.position = position;
    if (last) last->next = &macro;
    last = &macro;
    // This has to come before `current` is updated; afterwards `find` would return the new entry
    // and mark that one undefined.
    if (a_macro* old = find(name)) old->is_undefined = true;
    current[macro.name] = &macro;
    return &macro;
  }

  // Undefining a macro only sets its flag and leaves it in `current`, so a hit in the map still
  // has to be tested here.
  a_macro* find(std::string_view name) const {
    const auto found = current.find(name);
    return found == current.end() || found->second->is_undefined ? nullptr : found->second;
  }
};

MacroTable& table() {
  static MacroTable instance;
  return instance;
}

// Every a_macro pointer handed out earlier dangles after this. `last` must be reset too, or the
// next `add` would write through a destroyed entry.
void clear_table() {
  MacroTable& macros = table();
  macros.current.clear();
  macros.entries.clear();
  macros.texts.clear();
  macros.last = nullptr;
}

const a_message macro_messages[] = {
    {kmsg_undef_of_predefined, "undef_of_predefined", "#undef may not be used on this predefined name"},
    {kmsg_predefined_redefinition, "predefined_redefinition", "%sq is predefined; attempted redefinition ignored"},
    {kmsg_incompatible_predefinition, "incompatible_predefinition",
     "incompatible redefinition of predefined macro %sq"},
    {kmsg_invalid_macro_undefinition, "invalid_macro_undefinition", "invalid macro undefinition: %s"},
};

// Null and the empty string are refused as well. The casts matter because the ctype functions are
// undefined for negative char values.
bool is_identifier(const char* name) {
  if (!name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_')) return false;
  for (const char* at = name + 1; *at; ++at)
    if (!(std::isalnum(static_cast<unsigned char>(*at)) || *at == '_')) return false;
  return true;
}

void report(a_diag_severity severity, int number, a_source_position position, const char* argument) {
  // The static's initialiser registers the messages once, on the first report, before any of their
  // numbers is used.
  static const bool registered = (register_messages(macro_messages, std::size(macro_messages)), true);
  (void)registered;
  pos_diagnostic(severity, number, position, argument);
}

// Null equals only null, so a macro without parameters differs from one whose parameter list is
// "()".
bool same_text(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Splits at the first '=', then looks for '(' in the part before it only. "MAX(a,b)=a>=b?a:b"
// gives the name MAX, the parameters "(a,b)" and the body "a>=b?a:b"; "X=" gives an empty body,
// while "X" alone gives 1.
a_macro* define(const char* definition, bool is_protected) {
  const std::string_view text(definition);
  const size_t equals = text.find('=');
  std::string_view head = text.substr(0, equals);
  const std::string_view body = equals == std::string_view::npos ? "1" : text.substr(equals + 1);
  std::string parameters;
  if (const size_t open = head.find('('); open != std::string_view::npos) {
    parameters = head.substr(open);
    head = head.substr(0, open);
  }
  const char* parameter_text = parameters.empty() ? nullptr : parameters.c_str();

  MacroTable& macros = table();
  // Only an earlier predefinition is compared; a live definition that came through proc_define is
  // simply replaced by `add`.
  if (a_macro* old = macros.find(head); old && old->is_predefined) {
    if (same_text(old->body, std::string(body).c_str()) && same_text(old->parameters, parameter_text)) {
      // Repeating the same definition can add protection but never removes it, and neither makes a
      // new entry nor calls the hook.
      old->is_protected = old->is_protected || is_protected;
      return old;
    }
    // An unprotected predefinition with another body falls through and is replaced.
    if (old->is_protected) {
      report(es_error, kmsg_incompatible_predefinition, {}, old->name);
      return old;
    }
  }
  a_macro* macro = macros.add(head, parameter_text, body, {});
  macro->is_predefined = true;
  macro->is_protected = is_protected;
  // Called after the flags are set, so that the hook sees the finished entry.
  if (macro_hooks().defined) macro_hooks().defined(macro);
  return macro;
}

}  // namespace

// The list includes replaced and undefined entries; a caller who wants the live ones must test
// `is_undefined`.
a_macro* macro_list() {
  const MacroTable& macros = table();
  return macros.entries.empty() ? nullptr : const_cast<a_macro*>(&macros.entries.front());
}

a_macro* define_predefined_macro(const char* definition) { return define(definition, false); }
a_macro* define_protected_macro(const char* definition) { return define(definition, true); }

// Takes effect on a protected macro too, and tells no hook.
void undefine_predefined_macro(const char* name) {
  if (a_macro* macro = table().find(name)) macro->is_undefined = true;
}

a_macro* find_macro(const char* name) { return table().find(name); }

a_macro* proc_define(const char* name, const char* parameters, const char* body,
                                 a_source_position position) {
  MacroTable& macros = table();
  if (a_macro* old = macros.find(name); old && old->is_protected) {
    report(es_warning, kmsg_predefined_redefinition, position, name);
    return old;
  }
  // The new entry is neither predefined nor protected, even where it replaces an unprotected
  // predefinition.
  a_macro* macro = macros.add(name, parameters, body ? body : "", position);
  if (macro_hooks().defined) macro_hooks().defined(macro);
  return macro;
}

void proc_undef(const char* name, a_source_position position) {
  MacroTable& macros = table();
  a_macro* macro = macros.find(name);
  // GNU mode lets the source undefine even a protected macro, after the warning; otherwise the #undef is refused.
  if (macro && macro->is_protected) {
    const bool gnu_mode = predefinition_mode().gnu_mode;
    report(gnu_mode ? es_warning : es_error, kmsg_undef_of_predefined, position, name);
    if (!gnu_mode) return;
  }
  if (macro) macro->is_undefined = true;
  // Reached also when no macro of that name exists, so the hook hears of an #undef without effect,
  // but not of a refused one.
  if (macro_hooks().undefined) macro_hooks().undefined(name, position);
}

void check_command_line_undefinition(const char* name) {
  const a_macro* macro = is_identifier(name) ? table().find(name) : nullptr;
  // An unknown name passes as long as it is an identifier.
  if (is_identifier(name) && !(macro && macro->is_protected)) return;
  report(es_catastrophe, kmsg_invalid_macro_undefinition, {}, name);
  end_compilation(CompilationEnd::errors);
}

a_macro_hook_table& macro_hooks() {
  static a_macro_hook_table hooks{};
  return hooks;
}

a_preprocessing_output_mode& preprocessing_output_mode() {
  static a_preprocessing_output_mode mode;
  return mode;
}

a_predefinition_mode& predefinition_mode() {
  static a_predefinition_mode mode;
  return mode;
}

a_predefinition_hook_table& predefinition_hooks() {
  static a_predefinition_hook_table hooks{};
  return hooks;
}

// The parser predefines the language's standard macros itself; what the front end adds are the program's, at the
// points where its own sequence would have them.
void enter_predefinitions() {
  // The table must be emptied before any hook runs, since the hooks' own definitions would be lost
  // otherwise.
  clear_table();
  const a_predefinition_hook_table& hooks = predefinition_hooks();
  auto call = [](void (*hook)()) {
    if (hook) hook();
  };
  call(hooks.predeclared_types);
  // With the reduced set, only the first and last hooks run. The mode is read here, between the
  // hooks, so it has to be set beforehand.
  if (!predefinition_mode().undefine_system_and_gcc_specific_macros) {
    if (predefinition_mode().cplusplus) call(hooks.namespace_macros);
    call(hooks.constexpr_macro);
    call(hooks.special_macros);
  }
  call(hooks.end_of_predefined_macros);
}

}  // namespace kit
