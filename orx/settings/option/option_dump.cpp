// Dumps of the option variables, the option table and the nodes.

#include <cstdio>

#include "option/option_nodes.h"
#include "option/options.h"

namespace {

void show(const char* label, const char* text) { fprintf(stderr, "%-25s: %s\n", label, text ? text : "not specified"); }
// The overloads are picked by the type of the option variable. A 64-bit integer would fit bool and
// int equally well and fail to compile, so such a variable needs an overload of its own.
void show(const char* label, bool on) { show(label, on ? "TRUE" : "FALSE"); }
void show(const char* label, int number) { show(label, std::to_string(number).c_str()); }

}  // namespace

void dump_option_values() {
// Pastes one id into both names, so the table's spelling and the variable that is shown cannot
// drift apart.
#define SHOW(id) show(option_tbl[OPT_ID_##id].name, OPT_VAR_##id);
#define SHOW_AS(label, value) show(label, value);
#include "option/option_values.def"
}

void dump_option_definition(OPTION_ID id) {
#define TOOL(bit) \
  { bit, #bit }
  // A row's kind may hold several of these bits; each one found is printed, in this order.
  static constexpr struct {
    int bit;
    const char* name;
  } tools[] = {TOOL(OPT_OF_DRIVER),     TOOL(OPT_OF_COMPILER), TOOL(OPT_OF_ASSEMBLER), TOOL(OPT_OF_LINKER),
               TOOL(OPT_OF_INPUT_FILE), TOOL(OPT_OF_EDG),      TOOL(OPT_OF_NAG),       TOOL(OPT_OF_OPP)};
  // Indexed by row.match, as value_types is by row.value_type. Both must follow the order of their
  // enumerators, and a new enumerator without a text here would read past the end.
  static constexpr const char* matches[] = {"NO_MATCH",   "FLAG",       "SEPARATE",   "JOIN",        "SEPARATE_OR_JOIN",
                                            "COMMA_JOIN", "EQUAL_JOIN", "COLON_JOIN", "HYPHEN_JOIN", "SPECIAL_JOIN"};
  static constexpr const char* value_types[] = {"(none)", "int", "long", "bool", "string"};

  const option_row& row = option_tbl[id];
  fprintf(stderr, "Option definition ====\n  id: %d\nname: %s\nkind:", id, row.name);
  for (const auto& tool : tools)
    if (row.kind & tool.bit) fprintf(stderr, " %s", tool.name);
  fprintf(stderr, "\ntype: %s\nvalue_type: %s\n======================\n", matches[row.match],
          value_types[row.value_type]);
}

void dump_option_definitions() {
  fputs("All option definitions\n", stderr);
  for (int id = 0; id < OPT_ID_end_of_options; ++id) dump_option_definition(static_cast<OPTION_ID>(id));
}

// Takes a null node, unlike dump_file_node, which needs a real one. The next field shows only 1 or
// 0, for whether another node follows.
void dump_option_node(const OPTION_NODE* node) {
  if (!node) {
    fputs("option is NULL\n", stderr);
    return;
  }
  fputs("==== OPTION_NODE information ============\n", stderr);
  fprintf(stderr, "id    : %d\noption: %s\nkind  : %d\nnext  : %d\nvalue : ", node->id, node->option.c_str(),
          node->kind, node->next != nullptr);
  for (const OPTION_NODE* value = node->value; value; value = value->next) printf("%s ", value->option.c_str());
  putchar('\n');
  fputc('\n', stderr);
}

void dump_option_nodes(const OPTION_NODE* list) {
  for (; list; list = list->next) dump_option_node(list);
}

void dump_file_node(const FILE_NODE* file) {
  fputs("==== FILE_NODE information ============\n", stderr);
  // The base name may be null, as may the option below, and %s must not be handed a null pointer.
  fprintf(stderr, "orig file : %s\nwork file : %s\nbase name : %s\n", file->orig_file, file->work_file,
          file->base_name ? file->base_name : "NULL");
  fprintf(stderr, "kind      : %d\nnext      : %s\noption    : %s\n\n", file->kind, file->next ? "YES" : "NO",
          file->option ? file->option->option.c_str() : "NULL");
}

void dump_file_nodes(const FILE_NODE* list) {
  for (; list; list = list->next) dump_file_node(list);
}
