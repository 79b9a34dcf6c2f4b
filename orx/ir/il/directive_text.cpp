/*
 * Turns the directive set of a loop into words such as " assoc nolist_vector". The string version
 * does the formatting, the buffer version copies its result within the caller's bounds, and
 * dump_loop_directives prints that as one line. All of them pass the test of DGOPT_show_directive,
 * so the dump turns the setting on for itself.
 */
#include "il/directive_text.h"

#include "option/settings.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/scoped_value.h"
#include "util/streams.h"
#include "util/text.h"

void format_loop_directives(std::string& text, const loop_directive_set* set) {
  if (!DGOPT_show_directive || !set) return;

  // Any state but on is shown with the prefix "no", where if_on leaves the directive out.
  auto either = [&](const char* name, directive_switch state) {
    append_format(text, state.on() ? " %s" : " no%s", name);
  };
  auto if_on = [&](const char* name, directive_switch state) {
    if (state.on()) append_format(text, " %s", name);
  };
  // Printed whatever the value, so a zero shows as well: " loopcnt(0)".
  auto number = [&](const char* name, int64_t value) { append_format(text, " %s(%ld)", name, value); };
  auto variables = [&](const char* name, directive_variables list) {
    if (!list.symbols) return;
    append_format(text, " %s(", name);
    // The array ends at a null entry and carries no count. Two variables named a and b give "
    // retain(a,b)"; an array with no entries gives empty parentheses.
    for (sym_info** symbol = list.symbols; *symbol; ++symbol) {
      if (symbol != list.symbols) text += ',';
      VAR_Append_Name(text, (*symbol)->var);
    }
    text += ')';
  };

  either("advance_gather", set->advance_gather);
  either("assoc", set->assoc);
  either("assume", set->assume);
  if_on("force_vecter", set->force_vector);
  variables("gather_combine", set->gather_combine);
  if_on("gather_reorder", set->gather_reorder);
  if_on("ivdep", set->ivdep);
  variables("retain", set->retain);
  either("list_vector", set->list_vector);
  number("loopcnt", set->loop_count);
  either("move_invariants_outer", set->move_invariants_outer);
  either("packed_vector", set->packed_vector);
  if_on("packed_stencil", set->packed_stencil);
  if_on("replace_loop_equation", set->replace_loop_equation);
  if_on("sparse", set->sparse);
  if_on("shortloop", set->shortloop);
  either("vector", set->vector);
  number("vector_threshold", set->vector_threshold);
  either("verror_check", set->verror_check);
  either("vob", set->vob);
  either("vovertake", set->vovertake);
  either("vwork", set->vwork);
  number("vwork_max_size", set->vwork_max_size);
}

char* format_loop_directives(char* end, char* limit, const loop_directive_set* set) {
  std::string text;
  format_loop_directives(text, set);
  // With nothing to add the buffer is left untouched, so it keeps whatever it held at `end`.
  return text.empty() ? end : buf_append_string(end, limit, text.c_str());
}

void dump_loop_directives(const loop_directive_set* set) {
  constexpr size_t LINE_BYTES = 4096;
  scoped_value shown(DGOPT_show_directive, true);
  char line[LINE_BYTES] = "";
  // The limit is one byte short of the array's end, which keeps the last byte for the terminator
  // when the text fills the buffer. The line starts out empty, so a null set prints an empty line.
  format_loop_directives(line, line + LINE_BYTES - 1, set);
  line[LINE_BYTES - 1] = '\0';
  fprintf(info_output_file, "%s\n", line);
}
