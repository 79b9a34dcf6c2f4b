// The C output of OpenMP pragmas: the directive's name and each clause in the form in which it was written.

#include "cfei/c_gen_be.h"
#include "cfei/omp_value_names.h"
#include "cfei/pragma_omp.h"
#include "kit/c_output.h"

namespace {

using kit::c_output_expression;
using kit::c_output_text;

void list(const kit::an_expr_node* first) {
  for (const kit::an_expr_node* item = first; item; item = item->next) {
    c_output_expression(item);
    if (item->next) c_output_text(",");
  }
}

void in_parentheses(const kit::an_expr_node* expr) {
  c_output_text("(");
  c_output_expression(expr);
  c_output_text(")");
}

void list_in_parentheses(const kit::an_expr_node* first) {
  c_output_text("(");
  list(first);
  c_output_text(")");
}

void name_in_parentheses(const char* name) { c_output_text(std::string("(") + name + ")"); }

// A list, then ":" and an expression when there is one.
void list_with_expression(const kit::an_expr_node* first, const kit::an_expr_node* expr) {
  c_output_text("(");
  list(first);
  if (expr) {
    c_output_text(":");
    c_output_expression(expr);
  }
  c_output_text(")");
}

// The name is written before the switch, so a clause without arguments needs no case. Each case
// must read the member that belongs to its kind, for instance `expr` for num_threads but
// `variables.list` for private.
void dump_omp_clause(const omp_clause* clause) {
  const omp_clause_kind kind = clause->clause;
  c_output_text(std::string(" ") + omp_clause_name(kind));
  switch (kind) {
    // The alignment is optional: the output is "aligned(p,q:16)" with one and "aligned(p,q)"
    // without. The step of linear is handled alike.
    case ompc_aligned: list_with_expression(clause->aligned.list, clause->aligned.alignment); break;
    case ompc_linear: list_with_expression(clause->linear.list, clause->linear.step_expr); break;
    case ompc_allocate:
      c_output_text("(");
      // A clause that names no allocator holds the table's terminator, which is no allocator's name.
      if (clause->allocate.allocator != omp_allocator_none && clause->allocate.allocator < omp_allocator_last)
        c_output_text(std::string(omp_allocator_name(clause->allocate.allocator)) + ":");
      list(clause->allocate.list);
      c_output_text(")");
      break;
    case ompc_allocator: name_in_parentheses(omp_allocator_name(clause->allocator)); break;
    case ompc_bind: name_in_parentheses(omp_bind_name(clause->bind)); break;
    // These clauses take one expression, which in_parentheses passes on without a null test.
    case ompc_collapse:
    case ompc_final:
    case ompc_grainsize:
    case ompc_num_tasks:
    case ompc_num_threads:
    case ompc_priority:
    case ompc_safelen:
    case ompc_simdlen: in_parentheses(clause->expr); break;
    case ompc_copyin:
    case ompc_copyprivate:
    case ompc_firstprivate:
    case ompc_private:
    case ompc_shared:
    case ompc_uniform:
    case ompc_nontemporal:
    case ompc_exclusive: list_in_parentheses(clause->variables.list); break;
    case ompc_default: name_in_parentheses(omp_default_kind_name(clause->default_shared.kind)); break;
    case ompc_defaultmap:
      c_output_text(std::string("(") + omp_defaultmap_behavior_name(clause->defaultmap.behavior));
      // A category of zero means that the source named none, and then the colon is left out with
      // it.
      if (clause->defaultmap.category)
        c_output_text(std::string(":") + omp_defaultmap_category_name(clause->defaultmap.category));
      c_output_text(")");
      break;
    case ompc_depend:
      c_output_text(std::string("(") + omp_depend_type_name(clause->depend.type));
      // A dependence type can stand without a list, in which case the colon is left out too.
      if (clause->depend.list) {
        c_output_text(":");
        list(clause->depend.list);
      }
      c_output_text(")");
      break;
    case ompc_device:
      c_output_text("(");
      // With neither modifier the device number stands alone in the parentheses.
      if (clause->device.modifier == omp_device_ancestor) c_output_text("ancestor:");
      if (clause->device.modifier == omp_device_device_num) c_output_text("device_num:");
      c_output_expression(clause->device.number);
      c_output_text(")");
      break;
    case ompc_device_type: name_in_parentheses(omp_device_type_name(clause->device_type)); break;
    case ompc_if:
      c_output_text("(");
      // A zero kind means that the condition was written without a directive name before it.
      // Otherwise the name comes first, as in "if(parallel: n)".
      if (clause->if_.kind) c_output_text(std::string(omp_if_modifier_name(unsigned(clause->if_.kind))) + ": ");
      c_output_expression(clause->if_.expr);
      c_output_text(")");
      break;
    case ompc_lastprivate:
      c_output_text("(");
      if (clause->lastprivate.conditional) c_output_text("conditional:");
      list(clause->lastprivate.variables);
      c_output_text(")");
      break;
    case ompc_ordered:
      // The argument is optional, and without it the bare name is the complete clause.
      if (clause->expr) in_parentheses(clause->expr);
      break;
    // The argument is fixed text, since nothing is read from the clause for it.
    case ompc_order: c_output_text("(concurrent)"); break;
    case ompc_proc_bind: name_in_parentheses(omp_proc_bind_name(clause->proc_bind)); break;
    case ompc_reduction:
      c_output_text("(");
      // The modifier is optional and the identifier is not. A sum over a and b gives
      // "reduction(+:a,b)", and with the task modifier "reduction(task,+:a,b)".
      if (clause->reduction.modifier)
        c_output_text(std::string(omp_reduction_modifier_name(clause->reduction.modifier)) + ",");
      c_output_text(std::string(omp_reduction_identifier_name(clause->reduction.identifier)) + ":");
      list(clause->reduction.variables);
      c_output_text(")");
      break;
    // These two keep their identifier beside the variable list in `variables`, not in `reduction`,
    // and have no modifier.
    case ompc_in_reduction:
    case ompc_task_reduction:
      c_output_text(std::string("(") + omp_reduction_identifier_name(clause->variables.reduction_identifier) + ":");
      list(clause->variables.list);
      c_output_text(")");
      break;
    case ompc_schedule:
      c_output_text(std::string("(") + omp_schedule_kind_name(clause->schedule.kind));
      // The chunk size follows a comma and a space, as in "schedule(dynamic, 4)", and is left out
      // when the source gave none.
      if (clause->schedule.chunk_size) {
        c_output_text(", ");
        c_output_expression(clause->schedule.chunk_size);
      }
      c_output_text(")");
      break;
    // Clauses such as nowait end here with just their name written.
    default: break;
  }
}

}  // namespace

bool dump_omp_pragma(const kit::a_pragma* pragma) {
  CFEI_Begin_Directive_Block();
  const omp_directive_kind kind = omp_kind(pragma);
  c_output_text(std::string("#pragma omp ") + omp_directive_name(kind));
  const omp_pragma_data* omp = pragma->omp;
  // The allocate directive takes its variables directly after its name, so they are kept outside
  // the clause list and must be written before it.
  if (kind == ompd_allocate && omp) list_in_parentheses(omp->variant.variables);
  for (const omp_clause* clause = omp ? omp->clauses : nullptr; clause; clause = clause->next) dump_omp_clause(clause);
  CFEI_End_Directive_Block();
  return true;
}
