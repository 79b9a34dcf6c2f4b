// Carries each `#pragma _ORX` directive from its pragma entry into the records of the loops that it governs. A
// directive before a loop reaches that loop; before a block that the user wrote, the loops of the block that its
// kind names (every loop, the outermost or the innermost ones); before a block that the front end made, its first
// loop; before any other statement, the next loop after it. A directive that reaches nothing has no effect.

#include "cfei/directive.h"

#include <vector>

#include "cfei/loop.h"
#include "cfei/messages.h"
#include "cfei/pragma_expression.h"
#include "cfei/pragma_orx.h"
#include "cfei/statement_walk.h"
#include "directive/statement_directives.h"
#include "option/settings.h"

using namespace kit;

namespace {

struct attachment_walk {
  a_scope* routine_scope = nullptr;
  // The scope of the innermost block being walked that has one; at first the routine's own.
  a_scope* walked_scope = nullptr;
  // Set on entering a for loop and cleared on leaving any loop, so it is still set on leaving a
  // for only when no loop was inside. In `for A { for B }` it is set when B is left and clear when
  // A is left.
  bool innermost_for = false;
};
attachment_walk walk;

// A loop's or a block's own record; one that the parser did not give it is made now, as a copy of the default.
loop_directive_set* record_of(a_statement* statement) {
  // A statement that is neither a loop nor a block is given no record here, so the result can be
  // null, and set_loop_directive has to allow for that.
  if ((is_loop(statement->kind) || statement->kind == stmk_block) && !statement->directives)
    statement->directives = new_statement_directive_set();
  return get_own_directive_of_statement(statement);
}

a_routine* current_routine() { return walk.routine_scope->routine; }

bool has_source_position(const a_statement* statement) { return statement->position.seq != 0; }

// The variable that a directive's argument names, under any operations on it; null when it names none.
a_variable* named_variable(an_expr_node* expression) {
  while (expression && expression->kind == enk_operation) expression = expression->operation.operands;
  // Only the first operand is followed at each level, so for `x + y` the variable found is x.
  return expression && expression->kind == enk_variable ? expression->variable : nullptr;
}

// The new cell goes in front and the older ones stay untouched, so a list that began as the
// default's can share its tail. The changed head also shows the C output that the record differs
// from the default.
void prepend_variable(directive_variables& list, a_variable* variable) {
  orx_variable_cell* cell = il_new<orx_variable_cell>();
  cell->kind = iek_variable;
  cell->variable = variable;
  cell->next = list.cells;
  list.cells = cell;
}

// All three flags are written each time, so a later directive replaces an earlier one and two of
// them are not on together.
void set_inlining(a_statement* statement, bool inline_, bool inline_recursive, bool noinline) {
  statement->inline_ = inline_;
  statement->inline_recursive = inline_recursive;
  statement->noinline = noinline;
}

// The effects that the table does not give as one field.
void set_special_directive(int kind, a_pragma* pragma, a_statement* statement, loop_directive_set* set) {
  orx_clause* clauses = orx_clauses(pragma);
  an_expr_node* argument = orx_expression(pragma);
  a_variable* variable = named_variable(argument);
  switch (kind) {
    case orx_atomic:
      // Without a record the mark goes on the statement itself, where dump_orx_directive looks for
      // it.
      if (set)
        set->region_flags |= REGION_ATOMIC;
      else
        statement->atomic = true;
      return;
    case orx_inline_: return set_inlining(statement, true, false, false);
    case orx_noinline: return set_inlining(statement, false, false, true);
    case orx_inline_complete: return set_inlining(statement, false, true, false);
    case orx_lastprivate_if: statement->lastprivate_if = true; return;
    case orx_vreg:
      // The mark belongs to the variable and not to the statement, so it holds wherever the
      // variable is used.
      if (variable) variable->vreg = true;
      return;
    case orx_pvreg:
      if (variable) variable->pvreg = true;
      return;
    default: break;
  }
  // What follows writes to a record. The cases above work on the statement or the variable and so
  // had to come first.
  if (!set) return;
  switch (kind) {
    case orx_concurrent:
      set->concurrent = ON_BY_DIRECTIVE;
      set->concurrent_clauses = clauses;
      break;
    case orx_parallel_for:
      set->parallel_for = ON_BY_DIRECTIVE;
      set->for_clauses = clauses;
      break;
    case orx_for_loop:
      set->for_loop = ON_BY_DIRECTIVE;
      // The same field as for parallel_for: on a loop with both directives, the clauses of the
      // later one stand.
      set->for_clauses = clauses;
      break;
    case orx_parallel:
      set->region_flags |= REGION_PARALLEL;
      set->parallel_clauses = clauses;
      break;
    case orx_select_vector:
      // The two selections exclude each other, so choosing one turns the other off and the last
      // directive wins.
      set->select_vector = ON_BY_DIRECTIVE;
      set->select_concurrent = OFF_BY_DIRECTIVE;
      break;
    case orx_select_concurrent:
      set->select_concurrent = ON_BY_DIRECTIVE;
      set->select_vector = OFF_BY_DIRECTIVE;
      break;
    case orx_vector_length: set->vector_length = reinterpret_cast<kit_expression*>(argument); break;
    case orx_vector_mask: set->vector_mask = reinterpret_cast<kit_expression*>(argument); break;
    case orx_retain:
      if (!variable) break;
      // Recorded twice: on the variable, and in the loop's list from which the C output writes its
      // lines.
      variable->retain = true;
      prepend_variable(set->retain, variable);
      break;
    case orx_gather_combine:
      if (!variable) break;
      variable->gather_combine = true;
      prepend_variable(set->gather_combine, variable);
      break;
    default: FRONT_END_FAILED("set_loop_directive");
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The loops of a block

bool is_loop_statement(const a_statement* statement) { return is_loop(statement->kind); }

// The loops inside a statement, in source order, each with the nearest loop around it (-1 for none).
struct found_loop {
  a_statement* loop;
  // An index and not a pointer, because the vector can move its elements as it grows.
  int enclosing;
  bool holds_loop;
};

// With below_loops false the search stops at each loop it finds, so all results are outermost.
// Otherwise it goes on inside them.
std::vector<found_loop> loops_inside(a_statement* root, bool below_loops) {
  std::vector<found_loop> loops;
  std::vector<std::pair<a_statement*, int>> work;
  std::vector<a_statement*> inner;
  for_each_inner_statement(root, [&](a_statement* s) { inner.push_back(s); });
  // The statements are pushed in reverse so that the first in the source is popped first.
  for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back({*it, -1});
  while (!work.empty()) {
    auto [statement, enclosing] = work.back();
    work.pop_back();
    if (is_loop_statement(statement)) {
      // Marking the nearest loop is enough, since that loop has already marked the one around it.
      if (enclosing >= 0) loops[enclosing].holds_loop = true;
      loops.push_back({statement, enclosing, false});
      if (!below_loops) continue;
      enclosing = int(loops.size()) - 1;
    }
    inner.clear();
    for_each_inner_statement(statement, [&](a_statement* s) { inner.push_back(s); });
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back({*it, enclosing});
  }
  return loops;
}

void set_directive_on_loops_of_block(a_pragma* pragma, a_statement* block, orx_block_scope scope) {
  if (scope == BLOCK_NONE) return;
  // For `{ for A { for B } for C }` the search finds A, B and C, where B has A around it. Every
  // loop means all three, the outermost are A and C, and the innermost are B and C.
  for (const found_loop& found : loops_inside(block, scope != BLOCK_OUTERMOST)) {
    const bool applies = scope == BLOCK_EVERY_LOOP || (scope == BLOCK_OUTERMOST && found.enclosing < 0) ||
                         (scope == BLOCK_INNERMOST && !found.holds_loop);
    if (applies) set_loop_directive(pragma, found.loop, record_of(found.loop));
  }
}

// Goes down through blocks that the front end made, such as one around a declaration and its loop.
// It ends without effect at a block that the user wrote or at a statement that is neither skipped
// nor a loop.
void set_directive_on_first_loop_in_block(a_pragma* pragma, a_statement* block) {
  while (!has_source_position(block)) {
    a_statement* statement = block->block.statements;
    // Declarations, initialisations and expressions can stand before the loop in such a block.
    while (statement && (statement->kind == stmk_expr || statement->kind == stmk_init || statement->kind == stmk_decl))
      statement = statement->next;
    if (!statement) return;
    if (is_loop_statement(statement)) return set_loop_directive(pragma, statement, record_of(statement));
    if (statement->kind != stmk_block) return;
    block = statement;
  }
}

// A loop directive before a statement that is not a loop reaches the next loop, across expression statements.
void set_directive_on_next_loop(a_pragma* pragma, a_statement* statement) {
  // Starts behind the statement itself. Only expressions are passed over here, so a declaration in
  // between ends the search. A following block counts only when the front end made it.
  a_statement* next = statement->next;
  while (next && next->kind == stmk_expr) next = next->next;
  if (!next) return;
  if (is_loop_statement(next)) return set_loop_directive(pragma, next, record_of(next));
  if (next->kind == stmk_block) set_directive_on_first_loop_in_block(pragma, next);
}

// The order of the tests matters: a block made by the front end has to be recognised before the
// block_scope rule, which is for blocks in the source.
void apply_loop_directive(a_pragma* pragma, a_statement* statement) {
  if (is_loop_statement(statement)) return set_loop_directive(pragma, statement, record_of(statement));
  if (statement->kind != stmk_block) return set_directive_on_next_loop(pragma, statement);
  if (!has_source_position(statement)) return set_directive_on_first_loop_in_block(pragma, statement);
  set_directive_on_loops_of_block(pragma, statement, orx_directive(pragma->directive_kind).block_scope);
}

// ---------------------------------------------------------------------------------------------------------------
// Inlining directives of a routine

void set_routine_inlining(a_routine* routine, int kind) {
  // never_inline wins in either order: once it is set, always_inline is ignored, and when it comes
  // second it clears the inline flag again.
  if (kind == orx_always_inline && !routine->never_inline) {
    routine->maker_flags |= bs_inline;
    routine->never_inline = false;
  } else if (kind == orx_never_inline) {
    routine->maker_flags &= ~bs_inline;
    routine->never_inline = true;
  }
}

bool is_orx_entry(const a_pragma* pragma) { return pragma->kind == pk_orx || pragma->kind == pk_ivdep; }

// The pragmas bound to the routine's declaration wait in the scope that declares it.
void apply_routine_pragmas(a_routine* routine) {
  // A routine without a parent scope is looked up in the primary scope. The search ends as soon as
  // never_inline is set, since nothing later could change it.
  a_scope* declaring_scope = routine->parent_scope ? routine->parent_scope : il_header().primary_scope;
  for (a_pragma* pragma = declaring_scope->pragmas; pragma && !routine->never_inline; pragma = pragma->next) {
    if (is_orx_entry(pragma) && pragma->entity_kind == iek_routine && pragma->entity == routine)
      set_routine_inlining(routine, pragma->directive_kind);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The walk

void apply_statement_pragmas(a_statement* statement) {
  for (a_pragma* pragma = statement->pragmas; pragma; pragma = pragma->next) {
    if (is_orx_entry(pragma)) {
      apply_orx_directive(pragma, statement);
    } else if (pragma->kind == pk_omp && pragma->directive_kind != 0) {
      current_routine()->maker_flags |= has_omp_pragma;
      if (P1OPT_openmp_ignore_simd) rewrite_omp_simd_directive(pragma);
    }
  }
}

// A block's statement that can carry the pragmas of the block's scope: its last one when that is an empty
// statement or a return that the front end made, else a new empty statement.
a_statement* statement_for_scope_pragmas(a_statement* block) {
  // The block must hold at least one statement, since the first is used without a test;
  // bind_scope_pragmas checks this.
  a_statement* last = block->block.statements;
  while (last->next) last = last->next;
  if (last->kind == stmk_empty || (last->kind == stmk_return && !has_source_position(last))) return last;
  return append_empty_statement(block);
}

void bind_scope_pragmas(a_statement* block, a_scope* scope) {
  for (a_pragma* pragma = scope->pragmas; pragma;) {
    a_pragma* next = pragma->next;
    if (is_orx_entry(pragma) &&
        (pragma->directive_kind == orx_always_inline || pragma->directive_kind == orx_never_inline)) {
      // An inlining directive inside the body applies to the routine being walked, and its entry
      // stays in the scope's list.
      set_routine_inlining(current_routine(), pragma->directive_kind);
    } else if (pragma->entity_kind == iek_none && block->block.statements) {
      unlink_pragma(&scope->pragmas, pragma);
      attach_pragma_to_statement(pragma, statement_for_scope_pragmas(block));
    }
    pragma = next;
  }
}

void bind_unattached_omp_pragmas(a_statement* block, a_scope* scope) {
  for (a_pragma* pragma = scope->pragmas; pragma;) {
    a_pragma* next = pragma->next;
    if (pragma->kind == pk_omp && pragma->entity_kind == iek_none) {
      unlink_pragma(&scope->pragmas, pragma);
      attach_pragma_to_statement(pragma, append_empty_statement(block));
    }
    pragma = next;
  }
}

// The first pragma of a variable that its declaration carries moves to the statement that declares it.
void move_variable_pragma(a_variable* variable, a_statement* statement) {
  a_scope* scope = variable->parent_scope ? variable->parent_scope : walk.walked_scope;
  for (a_pragma* pragma = scope->pragmas; pragma; pragma = pragma->next) {
    if (pragma->entity_kind != iek_variable || pragma->entity != variable) continue;
    unlink_pragma(&scope->pragmas, pragma);
    attach_pragma_to_statement(pragma, statement);
    return;
  }
}

void move_declaration_pragmas(a_statement* statement) {
  if (!P1OPT_openmp_directive) return;
  if (statement->kind == stmk_init) {
    // One initialisation statement can carry several initialisers, and those without a variable
    // are skipped.
    for (a_dynamic_init* init = statement->init; init; init = init->next)
      if (init->variable) move_variable_pragma(init->variable, statement);
  } else {
    for (uint32_t i = 0; i < statement->decl.count; ++i) move_variable_pragma(statement->decl_entities[i], statement);
  }
}

// Each statement is entered, then its inner statements are walked, then it is left; loops and blocks act on leaving.
struct walk_step {
  a_statement* statement;
  bool leaving;
  // Has a value in leaving steps alone; entering steps carry null.
  a_scope* outer_scope;
};

void enter(a_statement* statement, std::vector<walk_step>& work) {
  apply_statement_pragmas(statement);
  a_scope* outer_scope = walk.walked_scope;
  switch (statement->kind) {
    case stmk_for: walk.innermost_for = true; break;
    case stmk_block:
      if (statement->block.assoc_scope) {
        walk.walked_scope = statement->block.assoc_scope;
        bind_scope_pragmas(statement, walk.walked_scope);
      }
      break;
    case stmk_init:
    case stmk_decl: move_declaration_pragmas(statement); break;
    default: break;
  }
  // Pushed beneath the inner statements, so it is popped when all of them are done.
  work.push_back({statement, true, outer_scope});
  std::vector<a_statement*> inner;
  for_each_inner_statement(statement, [&](a_statement* s) { inner.push_back(s); });
  for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back({*it, false, nullptr});
}

void leave(const walk_step& step) {
  a_statement* statement = step.statement;
  switch (statement->kind) {
    case stmk_while:
    case stmk_end_test_while: walk.innermost_for = false; break;
    case stmk_for:
      // Nothing inside has cleared the flag, so this loop holds no other loop.
      if (walk.innermost_for) set_innermost_loop_unroll_completely(statement);
      walk.innermost_for = false;
      break;
    case stmk_block:
      if (statement->block.assoc_scope && P1OPT_openmp_directive)
        bind_unattached_omp_pragmas(statement, statement->block.assoc_scope);
      // For a block without a scope of its own this puts back the value that is already there.
      walk.walked_scope = step.outer_scope;
      break;
    default: break;
  }
}

// Collapsing, interchanging and fusing a loop exclude one another, and outer unrolling excludes them all, in the
// loop and in every for loop inside it.
void exclude_loop_transformations(loop_directive_set* set) {
  set->collapse = OFF_BY_COMPILER;
  set->fuse = OFF_BY_COMPILER;
  // Added to the bits already present, whereas the two fields above are overwritten.
  set->interchange.add(OFF_BY_COMPILER);
}

}  // namespace

void set_directive_information_in_all_routines() {
  for_each_routine_scope([](a_scope* scope) {
    a_routine* routine = scope->routine;
    // Routines that the compiler made and routines without a body are left alone.
    if (routine->compiler_generated || !scope->assoc_block) return;
    walk = attachment_walk{scope, scope, false};
    if (!routine->never_inline) apply_routine_pragmas(routine);
    walk_statement_to_set_directive_information(scope->assoc_block);
    // A separate pass, because outer unrolling changes the records of inner loops and the OpenMP
    // flag is final only when the whole body has been walked.
    for_each_statement(scope->assoc_block, [](a_statement* statement) {
      if (statement->kind == stmk_for && get_own_directive_of_statement(statement))
        adjust_for_loop_directives(statement);
    });
    replace_local_to_function_threadprivate_variables(scope);
  });
}

void walk_statement_to_set_directive_information(a_statement* statement) {
  if (!statement) return;
  // The stack is kept here and not in recursive calls, so deeply nested statements do not use up
  // the call stack. `walk` must already describe the routine.
  std::vector<walk_step> work{{statement, false, nullptr}};
  while (!work.empty()) {
    // Copied before the pop, since enter() pushes onto the same vector.
    const walk_step step = work.back();
    work.pop_back();
    if (step.leaving)
      leave(step);
    else
      enter(step.statement, work);
  }
}

void apply_orx_directive(a_pragma* pragma, a_statement* statement) {
  switch (orx_directive(pragma->directive_kind).binding) {
    // Passing no record limits the directive to its effects on the statement or on a variable.
    case BIND_STATEMENT: set_loop_directive(pragma, statement, nullptr); break;
    case BIND_LOOP: apply_loop_directive(pragma, statement); break;
    case BIND_BLOCK:
      if (statement->kind == stmk_block) set_loop_directive(pragma, statement, record_of(statement));
      break;
    case BIND_STATEMENT_OR_LOOP: set_loop_directive(pragma, statement, record_of(statement)); break;
    case BIND_NONE:
    // Directives of a routine are taken up by apply_routine_pragmas and bind_scope_pragmas
    // instead.
    case BIND_ROUTINE: break;
  }
}

// The table's effect column is code made of the macros below, so each row becomes one case. An
// effect SWITCH(ivdep, ON_BY_DIRECTIVE), for example, would store that state in set->ivdep. The
// tests of `set` turn an effect on a record into nothing when there is no record.
void set_loop_directive(a_pragma* pragma, a_statement* statement, loop_directive_set* set) {
  const int kind = pragma->directive_kind;
  switch (kind) {
#define SWITCH(field, state) \
  if (set) set->field = state
// The argument is evaluated only when there is a record; one that is not an integer constant is
// then an internal failure.
#define NUMBER(field) \
  if (set) set->field = get_integer_in_constant_expression(orx_expression(pragma))
#define ZERO(field) \
  if (set) set->field = 0
#define MOVE(state) \
  if (set) set->move = state
#define REGION(flag) \
  if (set) set->region_flags |= flag
#define SPECIAL set_special_directive(kind, pragma, statement, set)
#define NONE
#define ORX_DIRECTIVE(id, keyword, syntax, binding, block_scope, parallel, effect) \
  case orx_##id:                                                                   \
    effect;                                                                        \
    break;
#include "cfei/orx_directives.def"
#undef SWITCH
#undef NUMBER
#undef ZERO
#undef MOVE
#undef REGION
#undef SPECIAL
#undef NONE
    default: FRONT_END_FAILED("set_loop_directive");
  }
}

void set_directive_information_to_first_loop_in_block(a_pragma* pragma, a_statement* block) {
  if (block->kind != stmk_block) FRONT_END_FAILED("set_directive_information_to_first_loop_in_block");
  set_directive_on_first_loop_in_block(pragma, block);
}

void adjust_for_loop_directives(a_statement* for_statement) {
  loop_directive_set* set = get_own_directive_of_statement(for_statement);
  // Overwrites the field, so automatic parallelisation leaves this loop alone even if a directive
  // asked for it.
  if (P1OPT_automatic_parallelization && !P1OPT_parallel_omp_routine &&
      (current_routine()->maker_flags & has_omp_pragma))
    set->concurrent = OFF_BY_COMPILER;
  // Tested before interchange: with both directives on one loop, this overwrites the interchange
  // switch, the next test fails and collapse wins.
  if (set->collapse.has(ON_BY_DIRECTIVE)) {
    set->fuse = OFF_BY_COMPILER;
    set->interchange = OFF_BY_COMPILER;
  }
  if (set->interchange.has(ON_BY_DIRECTIVE)) {
    set->collapse = OFF_BY_COMPILER;
    set->fuse = OFF_BY_COMPILER;
  }
  // Checked last, so it overrides whichever of the two won above. A count of 2 excludes all three
  // transformations here and in the for loops of the body, while 0 or a negative value excludes
  // nothing.
  if (set->outerunroll > 0) {
    exclude_loop_transformations(set);
    if (a_statement* body = for_statement->loop.statement) {
      for_each_statement(body, [](a_statement* inner) {
        if (inner->kind != stmk_for) return;
        if (loop_directive_set* inner_set = get_own_directive_of_statement(inner))
          exclude_loop_transformations(inner_set);
      });
    }
  }
  if (set->unroll_completely.on()) recover_unroll_completely(for_statement);
}

void set_innermost_loop_unroll_completely(a_statement* for_statement) {
  loop_directive_set* set = record_of(for_statement);
  if (!set) FRONT_END_FAILED("set_innermost_loop_unroll_completely");
  // A directive in either direction stands; any other state, even one from an option, is replaced.
  if (!set->unroll_completely.has(ON_BY_DIRECTIVE) && !set->unroll_completely.has(OFF_BY_DIRECTIVE))
    set->unroll_completely = ON_BY_COMPILER;
}

int64_t get_integer_in_constant_expression(an_expr_node* expression) {
  uint64_t value;
  if (!expression || !integer_constant_value(expression, &value))
    FRONT_END_FAILED("get_integer_in_constant_expression");
  // The bits are kept, so a constant of 2^64 - 1 becomes -1, and the C output turns it back by
  // printing it as unsigned.
  return int64_t(value);
}

void attach_pragma_to_statement(a_pragma* pragma, a_statement* statement) {
  pragma->statement = statement;
  pragma->entity_kind = iek_none;
  pragma->entity = nullptr;
  pragma->next = nullptr;
  append_to_list(statement->pragmas, pragma);
}

void unlink_pragma(a_pragma** list, a_pragma* pragma) {
  while (*list && *list != pragma) list = &(*list)->next;
  if (*list) *list = pragma->next;
  pragma->next = nullptr;
}

a_statement* append_empty_statement(a_statement* block) {
  a_statement* empty = il_new<a_statement>();
  empty->kind = stmk_empty;
  empty->parent = block;
  a_statement** tail = &block->block.statements;
  a_statement* last = nullptr;
  while (*tail) {
    last = *tail;
    tail = &(*tail)->next;
  }
  *tail = empty;
  // final_statement moves on only if it named the last statement. In an empty block both are null,
  // so the new statement becomes the final one as well.
  if (block->block.final_statement == last) block->block.final_statement = empty;
  return empty;
}
