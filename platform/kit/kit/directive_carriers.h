// The part of the front end's statements and variables in which directives are recorded. The IL's records derive from
// these.

#pragma once

#include <cstdint>

struct loop_directive_set;

namespace kit {

enum class statement_kind : uint8_t {
  expr = 0,
  if_ = 1,
  while_ = 3,
  goto_ = 4,
  label = 5,
  return_ = 6,
  block = 9,
  end_test_while = 10,
  for_ = 11,
  switch_case = 13,
  switch_ = 14,
  init = 15,
  asm_ = 16,
  decl = 18,
  set_vla_size = 19,
  vla_decl = 20,
  assigned_goto = 21,
  empty = 22,
  stmt_expr_result = 23,
};

constexpr bool is_loop(statement_kind kind) {
  return kind == statement_kind::while_ || kind == statement_kind::end_test_while || kind == statement_kind::for_;
}

struct statement_base {
  statement_kind kind = statement_kind::empty;
  statement_base* parent = nullptr;
  loop_directive_set* directives = nullptr;  // of a loop or a block
  bool atomic = false;
  bool inline_ = false;
  bool inline_recursive = false;
  bool noinline = false;
  bool lastprivate_if = false;
};

struct variable_base {
  bool retain = false;
  bool threadprivate = false;
  bool vreg = false;
  bool pvreg = false;
  bool gather_combine = false;
};

}  // namespace kit
