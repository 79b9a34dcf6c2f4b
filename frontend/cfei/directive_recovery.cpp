// What the directives leave after their attachment: threadprivate locals moved to file scope, and, after the
// high-level optimiser, the variable lists and marks made again from the pragma entries.

#include <cstring>
#include <string>
#include <vector>

#include "cfei/directive.h"
#include "cfei/pragma_orx.h"
#include "cfei/statement_walk.h"
#include "directive/statement_directives.h"
#include "option/settings.h"

using namespace kit;

namespace {

a_scope* file_scope() { return il_header().primary_scope; }

// The scopes of a routine, its own first.
std::vector<a_scope*> scopes_of(a_scope* routine_scope) {
  // The vector is its own work queue: scopes found are appended and visited later in the same
  // loop. If a routine holds A and B, and A holds C, the result is routine, A, B, C. The loop goes
  // by index because push_back may move the elements and would invalidate iterators.
  std::vector<a_scope*> scopes{routine_scope};
  for (size_t i = 0; i < scopes.size(); ++i)
    for (a_scope* nested = scopes[i]->nested_scopes; nested; nested = nested->next) scopes.push_back(nested);
  return scopes;
}

// ---------------------------------------------------------------------------------------------------------------
// Threadprivate locals

bool file_scope_name_is_taken(const std::string& name) {
  // Variables and routines are both searched, since they share the file-scope names; entries
  // without a name are passed over.
  for (a_variable* variable = file_scope()->variables; variable; variable = variable->next)
    if (variable->name && name == variable->name) return true;
  for (a_routine* routine = il_header().routines; routine; routine = routine->next)
    if (routine->name && name == routine->name) return true;
  return false;
}

// The module's name and the local's; two routines may each have a local of one name, and a file-scope entity may
// already have the name, so a number follows where the name is taken.
const char* file_scope_name_for(const a_variable* local) {
  if (!local->name) FRONT_END_FAILED("replace_local_to_function_threadprivate_variables");
  const std::string base = std::string(make_module_id()) + "_" + local->name;
  std::string name = base;
  // For a module id M and a local x the tries are M_x, M_x_2, M_x_3 and so on until one is free.
  // Copies made earlier count as taken because the caller links each one into file scope before it
  // goes on.
  for (int n = 2; file_scope_name_is_taken(name); ++n) name = base + "_" + std::to_string(n);
  return il_string(name.c_str());
}

// Accepts a static initialiser, or a dynamic one whose kind is constant. Null means that there is
// no constant to carry over, and the file-scope copy is then left with initk_none.
a_constant* constant_initial_value(const a_variable* local) {
  if (local->init_kind == initk_static) return local->initializer;
  if (local->init_kind == initk_dynamic && local->dynamic_init && local->dynamic_init->kind == dik_constant)
    return local->dynamic_init->constant;
  return nullptr;
}

// Copies the whole entry, then resets what ties it to the routine. The thread marks are not reset,
// so the copy has them as they stood on the local, and the caller must change the local's only
// afterwards.
a_variable* file_scope_copy(a_variable* local) {
  a_variable* global = il_new<a_variable>();
  *global = *local;
  global->name = file_scope_name_for(local);
  global->parent_scope = file_scope();
  global->storage_class = sc_static;
  global->name_linkage = nlk_internal;
  global->is_local_to_function = false;
  // The copy still points at the local's successor; left so, appending it would join the routine's
  // remaining locals to the file-scope list.
  global->next = nullptr;
  global->dynamic_init = nullptr;
  global->init_kind = initk_none;
  global->initializer = nullptr;
  if (a_constant* value = constant_initial_value(local)) {
    a_constant* copy = il_new<a_constant>();
    *copy = *value;
    // The constant is duplicated so that the global has an entry of its own, cut loose from the
    // list the original may be in.
    copy->next = nullptr;
    global->initializer = copy;
    global->init_kind = initk_static;
  }
  return global;
}

// Goes through the whole list without stopping at the first match, as several entries may
// initialise one variable. A null list does nothing.
void redirect_initializations(a_dynamic_init* init, a_variable* from, a_variable* to) {
  for (; init; init = init->next)
    if (init->variable == from) init->variable = to;
}

// A variable can be named in three places, and all are changed: init statements, variable nodes in
// expressions, and the dynamic initialisation lists of the routine's scope and its nested scopes.
// One left out would still refer to the local.
void redirect_references_in_routine(a_scope* routine_scope, a_variable* from, a_variable* to) {
  for_each_statement(routine_scope->assoc_block, [&](a_statement* statement) {
    if (statement->kind == stmk_init) redirect_initializations(statement->init, from, to);
  });
  for_each_node_in_statement(routine_scope->assoc_block, [&](an_expr_node* node) {
    if (node->kind == enk_variable && node->variable == from) node->variable = to;
  });
  for (a_scope* scope : scopes_of(routine_scope)) redirect_initializations(scope->dynamic_inits, from, to);
}

// ---------------------------------------------------------------------------------------------------------------
// Post recovery

struct recovery {
  a_scope* routine_scope = nullptr;
};
// Shared by the functions below because the entry callback has no parameter for the routine. It is
// set only while post_recover_directives_in_all_routines is working on that routine.
recovery recovering;

// Compares entries, not names, so a variable of another routine with the same name does not match.
// Needs recovering.routine_scope to be set.
bool belongs_to_current_routine(const a_variable* variable) {
  for (const a_variable* local = recovering.routine_scope->variables; local; local = local->next)
    if (local == variable) return true;
  for (const a_variable* parameter = recovering.routine_scope->routine->parameters; parameter;
       parameter = parameter->next)
    if (parameter == variable) return true;
  return false;
}

bool is_file_scope_entity(const a_variable* variable) {
  return variable->parent_scope == file_scope() || (variable->parent_scope && variable->parent_scope->kind == sck_file);
}

// The optimiser may have copied loops from other routines; a cell of their variables is emptied, not removed.
void clean_variable_list(directive_variables list) {
  // The list is passed by value, but its cells are shared with the loop's record, so the changes
  // reach it. The chain keeps its length, and readers must expect cells of kind iek_none with a
  // null variable.
  for (orx_variable_cell* cell = list.cells; cell; cell = cell->next) {
    if (cell->variable && (is_file_scope_entity(cell->variable) || belongs_to_current_routine(cell->variable)))
      continue;
    cell->kind = iek_none;
    cell->variable = nullptr;
  }
}

void recover_variable_list(a_pragma* pragma, bool a_variable::*mark, directive_variables loop_directive_set::*list) {
  an_expr_node* argument = orx_expression(pragma);
  if (!argument || argument->kind != enk_variable || argument->variable->*mark) return;
  a_statement* statement = pragma->statement;
  if (!statement || statement->kind != stmk_for) return;
  loop_directive_set* set = get_own_directive_of_statement(statement);
  if (!set) return;
  // Cleaning comes before the new cell is linked in, so this call tests only the cells that were
  // already there.
  clean_variable_list(set->*list);
  orx_variable_cell* cell = il_new<orx_variable_cell>();
  cell->kind = iek_variable;
  cell->variable = argument->variable;
  cell->next = (set->*list).cells;
  (set->*list).cells = cell;
  argument->variable->*mark = true;
}

void recover_mark(a_pragma* pragma, bool a_variable::*mark) {
  an_expr_node* argument = orx_expression(pragma);
  if (argument && argument->kind == enk_variable) argument->variable->*mark = true;
}

}  // namespace

void replace_local_to_function_threadprivate_variables(a_scope* routine_scope) {
  // Without the OpenMP option the locals stay as they are.
  if (!P1OPT_openmp) return;
  for (a_variable* local = routine_scope->variables; local; local = local->next) {
    if (!local->threadprivate) continue;
    // Must come before the local's marks change, because the copy takes them over.
    a_variable* global = file_scope_copy(local);
    local->is_thread_local = !local->is_thread_local;
    // With the mark cleared, another pass over this routine would not move the local again.
    local->threadprivate = false;
    // The local itself stays in the routine's list, so the loop can go on through its next
    // pointer; only the copy is linked into file scope.
    append_to_list(file_scope()->variables, global);
    redirect_references_in_routine(routine_scope, local, global);
  }
}

void post_recover_directives_in_all_routines() {
  for_each_routine_scope([](a_scope* routine_scope) {
    recovering.routine_scope = routine_scope;
    for (a_scope* scope : scopes_of(routine_scope))
      for (a_pragma* pragma = scope->pragmas; pragma; pragma = pragma->next) post_recover_direcitve(pragma, iek_pragma);
    if (routine_scope->assoc_block)
      for_each_statement(routine_scope->assoc_block, [](a_statement* statement) {
        for (a_pragma* pragma = statement->pragmas; pragma; pragma = pragma->next)
          post_recover_direcitve(pragma, iek_pragma);
      });
    recovering.routine_scope = nullptr;
  });
}

void post_recover_direcitve(void* entry, an_il_entry_kind kind) {
  if (kind != iek_pragma) return;
  if (!recovering.routine_scope) FRONT_END_FAILED("post_recover_direcitve");
  a_pragma* pragma = static_cast<a_pragma*>(entry);
  if (pragma->kind != pk_orx) return;
  switch (pragma->directive_kind) {
    case orx_retain: return recover_variable_list(pragma, &a_variable::retain, &loop_directive_set::retain);
    case orx_gather_combine:
      return recover_variable_list(pragma, &a_variable::gather_combine, &loop_directive_set::gather_combine);
    case orx_vreg: return recover_mark(pragma, &a_variable::vreg);
    case orx_pvreg: return recover_mark(pragma, &a_variable::pvreg);
    default: return;
  }
}
