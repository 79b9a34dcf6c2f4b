// The numbered table of a routine's front-end statements (-Zshow_stmt_info).

#include "option/settings.h"
#include "report/listing.h"

namespace {

// The kind column, as wide as its longest common text.
const char* kind_column(kit::a_statement_kind kind) {
  switch (kind) {
    case kit::stmk_expr: return "expr     ";
    case kit::stmk_if: return "if       ";
    case kit::stmk_while: return "while    ";
    case kit::stmk_goto: return "goto     ";
    case kit::stmk_label: return "label    ";
    case kit::stmk_return: return "return   ";
    case kit::stmk_block: return "block    ";
    case kit::stmk_end_test_while: return "do-while ";
    case kit::stmk_for: return "for      ";
    case kit::stmk_switch_case: return "case     ";
    case kit::stmk_switch: return "switch   ";
    case kit::stmk_init: return "init     ";
    case kit::stmk_asm: return "asm      ";
    case kit::stmk_decl: return "declare  ";
    case kit::stmk_set_vla_size: return "vla-size ";
    case kit::stmk_vla_decl: return "vla-decl ";
    case kit::stmk_assigned_goto: return "assign-goto";
    case kit::stmk_empty: return "empty    ";
    case kit::stmk_stmt_expr_result: return "stmt-expr-result";
    default: break;
  }
  return "error    ";
}

void print_statements(const report_statement& statement, const report_statement& first, int depth, int& number) {
  if (statement.empty) {
    number++;
    fputs(" ---\n", info_output_file);
    return;
  }
  const report_statement& placed = statement.sequence != 0 ? statement : first;
  fprintf(info_output_file, " %4d  %4d %3u %5u %5u  %3d  %s\n", number++, statement.line_index, placed.file_number,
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
