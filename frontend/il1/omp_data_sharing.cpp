// The data-sharing of OpenMP constructs, for a program that runs on one thread.
//
// One thread runs every construct where it stands, tasks included, so a variable that a construct makes private
// differs from running the construct as plain code in one way only: the original keeps the value that it had before
// the construct. Its private copy starts either undefined (private) or as the original (firstprivate), and the
// construct reads the original in its place, so saving the original before the construct and putting it back after
// gives each variable the value that a team of one leaves. Lastprivate, shared, reduction and linear variables keep
// what the construct leaves in them, which is what the last (the only) iteration or task leaves.

#include <algorithm>
#include <vector>

#include "cfei/pragma_omp.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "kit/operations.h"
#include "util/fatal.h"

namespace {

using Variables = std::vector<kit::a_variable*>;

struct SavedVariable {
  kit::a_variable* variable;
  VAR* copy;
};

// Per routine: the variables that the innermost enclosing parallel region (of this routine) holds apart from the
// ones declared outside it, which its team shares. Empty stack: no enclosing parallel region, so every local of the
// routine belongs to the one implicit task.
struct DataSharingState {
  std::vector<Variables> parallel_owned;
};
DataSharingState state;

bool contains(const Variables& list, const kit::a_variable* variable) {
  return std::find(list.begin(), list.end(), variable) != list.end();
}

void add(Variables& list, kit::a_variable* variable) {
  if (variable && !contains(list, variable)) list.push_back(variable);
}

void add_list(Variables& list, kit::an_expr_node* items) {
  for (kit::an_expr_node* item = items; item; item = item->next)
    if (item->kind == kit::enk_variable) add(list, item->variable);
}

bool is_task(omp_directive_kind kind) {
  switch (kind) {
    case ompd_task:
    case ompd_taskloop:
    case ompd_taskloop_simd:
    case ompd_master_taskloop:
    case ompd_master_taskloop_simd:
    case ompd_parallel_master_taskloop:
    case ompd_parallel_master_taskloop_simd: return true;
    default: return false;
  }
}

// A worksharing or task loop makes its iteration variable private; a simd loop makes it linear, which leaves the
// value after the last iteration in the original.
bool privatises_loop_variable(omp_directive_kind kind) {
  switch (kind) {
    case ompd_for:
    case ompd_parallel_for:
    case ompd_distribute:
    case ompd_distribute_parallel_for:
    case ompd_taskloop:
    case ompd_master_taskloop:
    case ompd_parallel_master_taskloop:
    case ompd_loop:
    case ompd_parallel_loop: return true;
    default: return false;
  }
}

kit::a_variable* loop_variable(kit::a_statement* loop) {
  if (!loop || loop->kind != kit::stmk_for || !loop->loop.init) return nullptr;
  kit::an_expr_node* init = loop->loop.init->expr;
  if (!init || init->kind != kit::enk_operation || init->operation.kind != kit::eok_assign) return nullptr;
  kit::an_expr_node* target = init->operation.operands;
  return target && target->kind == kit::enk_variable ? target->variable : nullptr;
}

// The loop nested in a loop's body, when the body is that loop alone, as the loops of a collapse clause are.
kit::a_statement* nested_loop(kit::a_statement* loop) {
  kit::a_statement* body = loop->loop.statement;
  while (body && body->kind == kit::stmk_block && body->block.statements && !body->block.statements->next)
    body = body->block.statements;
  return body && body->kind == kit::stmk_for ? body : nullptr;
}

// The loops that a collapse clause joins to the construct's loop, one when it has none.
uint64_t collapsed_loops(const kit::a_pragma* pragma) {
  for (const omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next) {
    if (clause->clause != ompc_collapse) continue;
    const kit::an_expr_node* count = clause->expr;
    if (!count || count->kind != kit::enk_constant)
      restriction_exit("Not supported yet: an OpenMP collapse clause whose count is not an integer constant.");
    return count->constant->integer.value;
  }
  return 1;
}

void add_loop_variables(Variables& list, kit::a_statement* loop, uint64_t loops) {
  for (; loop && loops > 0; --loops, loop = nested_loop(loop)) add(list, loop_variable(loop));
}

bool is_automatic(const kit::a_variable* variable) {
  return variable->is_parameter || variable->storage_class == kit::sc_auto ||
         variable->storage_class == kit::sc_register;
}

// The variables that a statement refers to and the ones that it declares itself.
struct References {
  Variables used;
  Variables declared;
};
References* walking = nullptr;

void note_reference(kit::an_expr_node* e) {
  if (e->kind == kit::enk_variable) add(walking->used, e->variable);
}

void note_declarations(kit::a_statement* statement) {
  if (statement->kind != kit::stmk_block || !statement->block.assoc_scope) return;
  for (kit::a_variable* variable = statement->block.assoc_scope->variables; variable; variable = variable->next)
    add(walking->declared, variable);
}

References references_of(kit::a_statement* statement) {
  References found;
  References* outer = walking;
  walking = &found;
  kit::an_il_walk_control control{};
  kit::il_walk_control_clear(&control);
  control.expr_callback = note_reference;
  control.statement_callback = note_declarations;
  control.walk_nested_statements = true;
  kit::traverse_statement(statement, &control);
  walking = outer;
  return found;
}

// A variable referred to in a task, and declared outside it, that no clause names: the team shares it when it comes
// from outside the innermost parallel region, and otherwise the task gets it as firstprivate.
void add_implicit_task_variables(Variables& restored, kit::a_statement* statement, const Variables& named) {
  const References references = references_of(statement);
  for (kit::a_variable* variable : references.used) {
    if (!is_automatic(variable) || contains(references.declared, variable) || contains(named, variable)) continue;
    if (!state.parallel_owned.empty() && !contains(state.parallel_owned.back(), variable)) continue;
    add(restored, variable);
  }
}

struct Construct {
  omp_directive_kind kind = ompd_none;
  Variables restored;      // private and firstprivate: put back after the construct
  Variables named;         // every variable that a clause names
  Variables kept;          // lastprivate, shared, reduction, linear: what the construct leaves stays
  bool default_shared = false;
};

// A clause's variables, which it names, and which the construct either puts back or leaves as it ends.
void take(Construct& construct, kit::an_expr_node* items, bool restored) {
  add_list(restored ? construct.restored : construct.kept, items);
  add_list(construct.named, items);
}

void read_clauses(Construct& construct, const kit::a_pragma* pragma) {
  for (const omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next) {
    switch (clause->clause) {
      case ompc_private:
      case ompc_firstprivate: take(construct, clause->variables.list, true); break;
      case ompc_shared:
      case ompc_in_reduction: take(construct, clause->variables.list, false); break;
      case ompc_lastprivate: take(construct, clause->lastprivate.variables, false); break;
      case ompc_reduction: take(construct, clause->reduction.variables, false); break;
      case ompc_linear: take(construct, clause->linear.list, false); break;
      case ompc_default:
        // The parser takes shared and none alone; none names every variable in a clause.
        if (clause->default_shared.kind == omp_default_shared) construct.default_shared = true;
        break;
      default: break;
    }
  }
}

VAR* save(kit::a_variable* variable) {
  if (!IL1_Size_Constant(DTYPE_SI64, variable->type))
    restriction_exit("Not supported yet: a variable-length array made private by an OpenMP construct.");
  VAR* copy = IL1_Pack_Internal_Variable(variable->type);
  IL1_Gen_Init_Store(variable->type, IL1_Gen_Symbol_Address(variable->type, copy), IL1_Gen_Var_Address(variable));
  return copy;
}

void restore(const SavedVariable& saved) {
  kit::a_type* type = saved.variable->type;
  IL1_Gen_Init_Store(type, IL1_Gen_Var_Address(saved.variable), IL1_Gen_Symbol_Address(type, saved.copy));
}

}  // namespace

bool IL1_Has_Omp_Construct(kit::a_statement* statement) {
  for (kit::a_pragma* pragma = kit::find_assoc_pragma(statement, nullptr); pragma;
       pragma = kit::find_assoc_pragma(statement, pragma))
    if (pragma->kind == kit::pk_omp) return true;
  return false;
}

VALUE* IL1_Gen_Omp_Construct(kit::a_statement* statement, VALUE* (*gen)(kit::a_statement*)) {
  Variables restored;
  bool parallel = false;
  for (kit::a_pragma* pragma = kit::find_assoc_pragma(statement, nullptr); pragma;
       pragma = kit::find_assoc_pragma(statement, pragma)) {
    if (pragma->kind != kit::pk_omp) continue;
    Construct construct;
    construct.kind = omp_kind(pragma);
    read_clauses(construct, pragma);
    if (privatises_loop_variable(construct.kind))
      add_loop_variables(construct.restored, statement, collapsed_loops(pragma));
    if (is_task(construct.kind) && !construct.default_shared)
      add_implicit_task_variables(construct.restored, statement, construct.named);
    for (kit::a_variable* variable : construct.restored)
      if (!contains(construct.kept, variable)) add(restored, variable);
    parallel = parallel || opens_parallel_region(construct.kind);
  }

  std::vector<SavedVariable> saved;
  if (IL1_Current_Bblock())
    for (kit::a_variable* variable : restored) saved.push_back({variable, save(variable)});
  // Inside a parallel region, what the region declares and what its constructs make private are its own; the rest
  // is shared.
  const bool owns = parallel || (!state.parallel_owned.empty() && !restored.empty());
  if (owns) {
    Variables owned = parallel ? references_of(statement).declared : state.parallel_owned.back();
    for (kit::a_variable* variable : restored) add(owned, variable);
    state.parallel_owned.push_back(owned);
  }
  VALUE* result = gen(statement);
  if (owns) state.parallel_owned.pop_back();
  if (IL1_Current_Bblock())
    for (const SavedVariable& variable : saved) restore(variable);
  return result;
}
