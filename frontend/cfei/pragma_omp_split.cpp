// Moves OpenMP directives from a wrapped `for` statement's block onto the loop inside it, splitting combined parallel
// loop directives between the two.

#include "cfei/pragma_omp_split.h"

#include "cfei/pragma_omp.h"
#include "directive/statement_directives.h"
#include "kit/operations.h"

using namespace kit;

namespace {

// The loop part of a combined directive; ompd_none for any other.
omp_directive_kind loop_part_of(omp_directive_kind kind) {
  switch (kind) {
    case ompd_parallel_for: return ompd_for;
    case ompd_parallel_for_simd: return ompd_for_simd;
    case ompd_parallel_loop: return ompd_loop;
    case ompd_parallel_master_taskloop: return ompd_master_taskloop;
    case ompd_parallel_master_taskloop_simd: return ompd_master_taskloop_simd;
    default: return ompd_none;
  }
}

// The directives that govern a loop and follow it whole.
bool follows_loop(omp_directive_kind kind) {
  switch (kind) {
    case ompd_for:
    case ompd_for_simd:
    case ompd_simd:
    case ompd_taskloop:
    case ompd_taskloop_simd:
    case ompd_loop:
    case ompd_master_taskloop:
    case ompd_master_taskloop_simd: return true;
    default: return false;
  }
}

// The clauses that belong to the parallel region rather than to the loop.
bool belongs_to_parallel(omp_clause_kind kind) {
  switch (kind) {
    case ompc_copyin:
    case ompc_default:
    case ompc_firstprivate:
    case ompc_if:
    case ompc_num_threads:
    case ompc_private:
    case ompc_proc_bind:
    case ompc_reduction:
    case ompc_shared:
    case ompc_allocate: return true;
    default: return false;
  }
}

void push_clause(a_pragma* pragma, omp_clause* clause) {
  clause->next = omp_data(pragma)->clauses;
  omp_data(pragma)->clauses = clause;
}

bool declares_variables(const a_statement* init) {
  for (const a_statement* statement = init; statement; statement = statement->next) {
    switch (statement->kind) {
      case stmk_decl:
      case stmk_init:
      case stmk_vla_decl:
      case stmk_set_vla_size: return true;
      case stmk_block:
        if (declares_variables(statement->block.statements)) return true;
        break;
      default: break;
    }
  }
  return false;
}

// Makes `statement` the block around its initialisation and a new `for` with the rest of the loop; answers the new
// `for`, or null when the initialisation declares nothing.
a_statement* wrap_for_statement(a_statement* statement) {
  if (statement->kind != stmk_for || !declares_variables(statement->loop.init)) return nullptr;
  a_statement* init = statement->loop.init;
  a_statement* loop = il_new<a_statement>();
  loop->kind = stmk_for;
  loop->parent = statement;
  loop->directives = statement->directives;
  loop->position = statement->position;
  loop->end_position = statement->end_position;
  loop->expr = statement->expr;
  loop->loop.statement = statement->loop.statement;
  loop->loop.increment = statement->loop.increment;
  if (loop->loop.statement) loop->loop.statement->parent = loop;

  a_scope* scope = nullptr;
  a_statement* declarations = init;
  if (init->kind == stmk_block && !init->next) {
    scope = init->block.assoc_scope;
    declarations = init->block.statements;
    if (scope && scope->assoc_block == init) scope->assoc_block = statement;
  }
  // The block is the front end's, not the user's: without a source position, the loop directives before the loop
  // reach the loop through it, as they do a loop that declares nothing.
  statement->kind = stmk_block;
  statement->position = {};
  statement->end_position = {};
  statement->expr = nullptr;
  statement->directives = new_statement_directive_set();
  statement->block = {};
  statement->block.assoc_scope = scope;
  a_statement** tail = &statement->block.statements;
  for (a_statement* declaration = declarations; declaration; declaration = declaration->next) {
    declaration->parent = statement;
    *tail = declaration;
    tail = &declaration->next;
  }
  *tail = loop;
  return loop;
}

// The loop of a block that the parser has made around it, or of a `for` statement wrapped now; null for a `for`
// statement that declares nothing.
a_statement* loop_of(a_statement* statement) {
  if (statement->kind != stmk_block) return wrap_for_statement(statement);
  for (a_statement* inner = statement->block.statements; inner; inner = inner->next)
    if (inner->kind == stmk_for) return inner;
  return nullptr;
}

void bind(a_pragma* pragma, a_statement* statement) { pragma->statement = statement; }

void append_pragma(a_statement* statement, a_pragma* pragma) {
  a_pragma** tail = &statement->pragmas;
  while (*tail) tail = &(*tail)->next;
  pragma->next = nullptr;
  *tail = pragma;
}

void push_pragma(a_statement* statement, a_pragma* pragma) {
  pragma->next = statement->pragmas;
  statement->pragmas = pragma;
}

// Gives the loop its directives from the block's list. The C form keeps the order of the source and lets the written
// entry of a split directive go with the loop; the C++ form keeps that entry on the block as the parallel part and
// pushes the loop's entries at the head of its list.
void move_pragmas(a_statement* block, a_statement* loop, bool cplusplus) {
  const auto give_to_loop = [&](a_pragma* pragma) {
    bind(pragma, loop);
    if (cplusplus)
      push_pragma(loop, pragma);
    else
      append_pragma(loop, pragma);
  };
  for (a_pragma** link = &block->pragmas; a_pragma* pragma = *link;) {
    if (pragma->kind == pk_omp && follows_loop(omp_kind(pragma))) {
      *link = pragma->next;
      give_to_loop(pragma);
      continue;
    }
    a_pragma* made = pragma->kind == pk_omp ? separate_combined_pragma(pragma, cplusplus) : nullptr;
    if (made && cplusplus) {
      give_to_loop(made);
    } else if (made) {
      // The parallel part takes the written entry's place in the block's list.
      bind(made, block);
      made->next = pragma->next;
      *link = made;
      give_to_loop(pragma);
      pragma = made;
    }
    link = &pragma->next;
  }
}

}  // namespace

a_pragma* separate_combined_pragma(a_pragma* pragma, bool given_is_parallel) {
  if (pragma->kind != pk_omp) kit_assertion_failed(__FILE__, __LINE__, "separate_combined_pragma");
  const omp_directive_kind loop_kind = loop_part_of(omp_kind(pragma));
  if (loop_kind == ompd_none) return nullptr;
  omp_clause* clauses = omp_clauses(pragma);

  a_pragma* made = alloc_pragma(pk_omp);
  made->ignore_in_back_end = pragma->ignore_in_back_end;
  made->position = pragma->position;
  a_pragma* parallel = given_is_parallel ? pragma : made;
  a_pragma* loop = given_is_parallel ? made : pragma;
  parallel->directive_kind = ompd_parallel;
  loop->directive_kind = loop_kind;
  omp_data(parallel)->clauses = nullptr;
  omp_data(loop)->clauses = nullptr;

  // Each clause is pushed at the head of its part, so both parts hold their clauses in the reverse order.
  for (omp_clause* clause = clauses; clause;) {
    omp_clause* next = clause->next;
    if (belongs_to_parallel(clause->clause)) {
      push_clause(parallel, clause);
    } else {
      push_clause(loop, clause);
      if (clause->clause == ompc_lastprivate) {
        // The loop's last values must reach the variables that the region shares.
        omp_clause* shared = alloc_omp_clause();
        shared->clause = ompc_shared;
        shared->variables.list = clause->lastprivate.variables;
        push_clause(parallel, shared);
      }
    }
    clause = next;
  }
  return made;
}

void lower_c99_for_statement(a_statement* statement) {
  a_statement* loop = loop_of(statement);
  if (loop && has_associated_pragma(statement)) move_pragmas(statement, loop, false);
}

void lower_for_statement(a_statement* statement) {
  a_statement* loop = loop_of(statement);
  if (loop && has_associated_pragma(statement)) move_pragmas(statement, loop, true);
}
