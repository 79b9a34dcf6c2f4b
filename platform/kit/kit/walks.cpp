// Walks over statements and expressions, pre-order and without recursion, and over the entries of a region.

#include <algorithm>
#include <vector>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

// A node still to visit: a statement or an expression.
struct Pending {
  a_statement* statement;
  an_expr_node* expr;
};

class Walk {
 public:
  explicit Walk(an_il_walk_control* control) : control_(control) {}

  void run(Pending first) {
    pending_.push_back(first);
    while (!pending_.empty() && !control_->stop) {
      const Pending node = pending_.back();
      pending_.pop_back();
      if (node.statement)
        visit(node.statement);
      else
        visit(node.expr);
    }
  }

 private:
  void visit(a_statement* statement) {
    if (control_->statement_callback) control_->statement_callback(statement);
    if (control_->stop) return;
    // The parts go on the stack in source order and are then reversed, so that they are visited in that order.
    const size_t mark = pending_.size();
    switch (statement->kind) {
      case stmk_if:
        push(statement->expr);
        push(statement->if_stmt.then_statement);
        push(statement->if_stmt.else_statement);
        break;
      case stmk_while:
        push(statement->expr);
        push(statement->loop.statement);
        break;
      case stmk_end_test_while:
        push(statement->loop.statement);
        push(statement->expr);
        break;
      case stmk_for:
        push(statement->loop.init);
        push(statement->expr);
        push(statement->loop.increment);
        push(statement->loop.statement);
        break;
      case stmk_block:
        for (a_statement* inner = statement->block.statements; inner; inner = inner->next) push(inner);
        break;
      case stmk_switch:
        push(statement->expr);
        push(statement->switch_stmt.body);
        break;
      case stmk_init:
        if (statement->init) push(statement->init->expression);
        break;
      case stmk_asm:
        if (statement->asm_entry)
          for (an_asm_operand* operand = statement->asm_entry->operands; operand; operand = operand->next)
            push(operand->expression);
        break;
      default: push(statement->expr); break;
    }
    std::reverse(pending_.begin() + mark, pending_.end());
  }

  void visit(an_expr_node* expr) {
    if (control_->expr_callback) control_->expr_callback(expr);
    if (control_->stop) return;
    if (control_->type_callback) {
      if (expr->type) control_->type_callback(expr->type);
      if (expr->kind == enk_sizeof && expr->sizeof_type) control_->type_callback(expr->sizeof_type);
      if (control_->stop) return;
    }
    const size_t mark = pending_.size();
    for (an_expr_node* operand = expr->operation.operands; operand; operand = operand->next) push(operand);
    if (expr->kind == enk_statement && control_->walk_nested_statements) push(expr->statement);
    std::reverse(pending_.begin() + mark, pending_.end());
  }

  void push(a_statement* statement) {
    if (statement) pending_.push_back({statement, nullptr});
  }
  void push(an_expr_node* expr) {
    if (expr) pending_.push_back({nullptr, expr});
  }

  an_il_walk_control* control_;
  std::vector<Pending> pending_;
};

struct EntryWalk {
  an_entry_callback callback;
  an_entry_filter filter;
  an_entry_callback after;
  a_region_callback on_begin;
  a_region_callback on_end;
  int flags;
};

// The entries are read by index, since a hook may add some; those are left out unless the walk asks for them.
void walk_region(int region, const EntryWalk& walk) {
  if (walk.on_begin) walk.on_begin(region);
  const std::vector<region_entry>& entries = region_entries(region);
  const size_t count = entries.size();
  for (size_t index = 0; index < ((walk.flags & walk_new_entries) ? entries.size() : count); ++index) {
    const region_entry entry = entries[index];
    if (walk.filter && !walk.filter(entry.entry, entry.kind)) continue;
    if (walk.callback) walk.callback(entry.entry, entry.kind);
    if (walk.after) walk.after(entry.entry, entry.kind);
  }
  if (walk.on_end) walk.on_end(region);
}

}  // namespace

void il_walk_control_clear(an_il_walk_control* control) { *control = an_il_walk_control{}; }

void traverse_statement(a_statement* statement, an_il_walk_control* control) {
  if (statement) Walk(control).run({statement, nullptr});
}

void traverse_expr(an_expr_node* expr, an_il_walk_control* control) {
  if (expr) Walk(control).run({nullptr, expr});
}

void walk_file_scope_il(an_entry_callback callback, an_entry_filter filter, an_entry_callback after,
                        a_region_callback on_begin, a_region_callback on_end, int flags) {
  walk_region(file_scope_region, {callback, filter, after, on_begin, on_end, flags});
}

void walk_routine_scope_il(int region, an_entry_callback callback, an_entry_filter filter, an_entry_callback after,
                           a_region_callback on_begin, a_region_callback on_end, int flags) {
  if (region == file_scope_region) kit_assertion_failed(__FILE__, __LINE__, "walk_routine_scope_il");
  walk_region(region, {callback, filter, after, on_begin, on_end, flags});
}

a_scope* scope_for_routine(const a_routine* routine) {
  if (routine->assoc_scope) return routine->assoc_scope;
  const an_il_header& header = il_header();
  for (int region = file_scope_region + 1; region <= header.region_count; ++region) {
    a_scope* scope = header.region_scopes[region];
    if (scope && scope->routine == routine) return scope;
  }
  return nullptr;
}

a_pragma* find_assoc_pragma(const a_statement* statement, const a_pragma* previous) {
  a_pragma* pragma = previous ? previous->next : statement->pragmas;
  while (pragma && pragma->statement && pragma->statement != statement) pragma = pragma->next;
  return pragma;
}

}  // namespace kit
