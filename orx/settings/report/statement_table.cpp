// The numbered table of a routine's front-end statements (-Zshow_stmt_info).

#include "option/settings.h"
#include "report/listing.h"

namespace {

const char* kind_column(kit::statement_kind kind) {
  using k = kit::statement_kind;
  switch (kind) {
    case k::expr: return "expr";
    case k::if_: return "if";
    case k::while_: return "while";
    case k::goto_: return "goto";
    case k::label: return "label";
    case k::return_: return "return";
    case k::block: return "block";
    case k::end_test_while: return "do-while";
    case k::for_: return "for";
    case k::switch_case: return "case";
    case k::switch_: return "switch";
    case k::init: return "init";
    case k::asm_: return "asm";
    case k::decl: return "declare";
    case k::set_vla_size: return "vla-size";
    case k::vla_decl: return "vla-decl";
    case k::assigned_goto: return "assign-goto";
    case k::empty: return "empty";
    case k::stmt_expr_result: return "stmt-expr-result";
  }
  return "error";
}

void print_statements(const report_statement& statement, const report_statement& first, int depth, int& number) {
  const report_statement& placed = statement.sequence != 0 ? statement : first;
  fprintf(info_output_file, " %4d  %4d %3u %5u %5u  %3d  %-9s\n", number++, statement.line_index, placed.file_number,
          placed.line, statement.sequence, depth, kind_column(statement.kind));
  for (const report_statement& inner : statement.inner)
    print_statements(inner, first, depth + is_loop(statement.kind), number);
}

}  // namespace

void REPORT_Statement_Table(const report_routine& routine, const report_statement& body) {
  if (!P1OPT_show_stmt_info) return;
  fprintf(info_output_file, "\nStatement Information (%s):\n\n#STMT SLINE  FN  LINE   SEQ  DPH  KIND\n\n",
          routine.name);
  int number = 0;
  print_statements(body, body, 0, number);
  fputc('\n', info_output_file);
}
