// The state of expression scanning: the stack of expression contexts the scanner is inside, and where the last
// full expression ended.

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

an_expression_stack stack;

}  // namespace

void reset_expression_stack() { stack = an_expression_stack(); }

an_expression_stack save_and_clear_expression_stack() {
  an_expression_stack saved = stack;
  stack = an_expression_stack();
  return saved;
}

void restore_expression_stack(const an_expression_stack& saved) { stack = saved; }

void push_expression_context(bool expression_errors_allowed) {
  stack.contexts.push_back({expression_errors_allowed, false});
}

void pop_expression_context() {
  if (stack.contexts.empty()) kit_assertion_failed(__FILE__, __LINE__, "pop_expression_context");
  stack.contexts.pop_back();
}

bool expression_errors_allowed() { return stack.contexts.empty() || stack.contexts.back().errors_allowed; }

void end_of_full_expression(an_expr_node* expression) {
  if (stack.contexts.empty() || stack.contexts.back().full_expression_ended)
    kit_assertion_failed(__FILE__, __LINE__, "end_of_full_expression");
  // The node is complete now: nothing further is put above it in this context.
  stack.contexts.back().full_expression_ended = true;
  expression->next = nullptr;
}

a_source_position end_of_last_expression() { return stack.end_of_last_expression; }

void set_end_of_last_expression(a_source_position position) { stack.end_of_last_expression = position; }

}  // namespace kit
