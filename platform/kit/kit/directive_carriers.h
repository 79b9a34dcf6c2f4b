// The part of the front end's statements and variables in which directives are recorded. The IL's records derive from
// these.

#pragma once

#include <cstdint>

struct loop_directive_set;

namespace kit {

// The kinds of C++ that the lowering removes (constexpr if, coroutines, range-based for, try blocks) never reach the
// code that reads lowered IL, which refuses them.
enum a_statement_kind : uint8_t {
  stmk_expr = 0,
  stmk_if = 1,
  stmk_constexpr_if = 2,
  stmk_while = 3,
  stmk_goto = 4,
  stmk_label = 5,
  stmk_return = 6,
  stmk_coroutine = 7,
  stmk_coroutine_return = 8,
  stmk_block = 9,
  stmk_end_test_while = 10,
  stmk_for = 11,
  stmk_range_based_for = 12,
  stmk_switch_case = 13,
  stmk_switch = 14,
  stmk_init = 15,
  stmk_asm = 16,
  stmk_try_block = 17,
  stmk_decl = 18,
  stmk_set_vla_size = 19,
  stmk_vla_decl = 20,
  stmk_assigned_goto = 21,
  stmk_empty = 22,
  stmk_stmt_expr_result = 23,
};

constexpr bool is_loop(a_statement_kind kind) {
  return kind == stmk_while || kind == stmk_end_test_while || kind == stmk_for;
}

struct statement_base {
  a_statement_kind kind = stmk_empty;
  statement_base* parent = nullptr;
  loop_directive_set* directives = nullptr;  // of a loop or a block
  bool atomic = false;
  bool inline_ = false;
  bool inline_recursive = false;
  bool noinline = false;
  bool lastprivate_if = false;
};

// The display lists the marks in this order; the first and the third belong to other parts of the system.
struct variable_base {
  bool pointer_to_scalar = false;
  bool retain = false;
  bool set_by_va_arg = false;
  bool threadprivate = false;
  bool vreg = false;
  bool pvreg = false;
  bool gather_combine = false;
};

}  // namespace kit
