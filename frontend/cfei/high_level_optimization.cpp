/*
 * Fills a table of hooks with front-end operations and hands it to the high-level optimiser's
 * driver, whose result it returns. The hook that recovers directives also repairs the parent links
 * of statements, and does so last, over every routine scope. That repair passes the current parent
 * through a file-level variable, so it handles one statement at a time and cannot be nested.
 */
#include "cfei/high_level_optimization.h"

#include "cfei/directive.h"
#include "cfei/il_output.h"
#include "cfei/simplify.h"
#include "kit/operations.h"
#include "option/opp.h"

namespace {

// The parent that adopt() writes. relink_children sets it anew for each statement before adopting
// anything.
kit::a_statement* relinking = nullptr;

void adopt(kit::a_statement* child) {
  if (child) child->parent = relinking;
}

// Makes each statement that `statement` holds directly point back at it; the walk reaches the nested ones in turn.
void relink_children(kit::a_statement* statement) {
  relinking = statement;
  switch (statement->kind) {
    case kit::stmk_if:
      adopt(statement->if_stmt.then_statement);
      adopt(statement->if_stmt.else_statement);
      break;
    // A for loop has its init statement besides the body; the fall-through then adopts the body as
    // for the other loops.
    case kit::stmk_for: adopt(statement->loop.init); [[fallthrough]];
    case kit::stmk_while:
    case kit::stmk_end_test_while: adopt(statement->loop.statement); break;
    case kit::stmk_block:
      for (kit::a_statement* inner = statement->block.statements; inner; inner = inner->next) adopt(inner);
      break;
    case kit::stmk_switch: adopt(statement->switch_stmt.body); break;
    default: break;
  }
}

// The optimiser may have moved statements: each one's parent is found again from the bodies.
void relink_statement_parents() {
  for_each_routine_scope([](kit::a_scope* scope) {
    kit::an_il_walk_control control;
    kit::il_walk_control_clear(&control);
    control.statement_callback = relink_children;
    control.walk_nested_statements = true;
    kit::traverse_statement(scope->assoc_block, &control);
  });
}

}  // namespace

// The hook below casts plain integers to the kit's severities, so the two numberings have to agree
// at least at this value.
static_assert(OPP_LOWEST_SHOWN_SEVERITY == kit::es_error);

int run_high_level_optimization() {
  high_level_hooks front_end;
  front_end.exit_with_errors = [] { kit::end_compilation(kit::CompilationEnd::errors); };
  front_end.set_lowest_shown_severity = [](int severity) {
    return int(kit::set_lowest_shown_severity(kit::a_diag_severity(severity)));
  };
  front_end.recover_directives = [] {
    post_recover_directives_in_all_routines();
    relink_statement_parents();
  };
  front_end.simplify_expressions = CFEI_Walk_Routine_Scopes;
  front_end.write_c = CFEI_Set_Input_File;
  front_end.display_il = [] {
    CFEI_Display_IL();
    return 0;
  };
  return run_high_level_optimization(front_end);
}
