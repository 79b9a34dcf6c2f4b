// What the IL display shows of the program's pragma records: the directive behind an `_ORX` or OpenMP entry, and
// each of their clauses as an entry of its own.

#include "cfei/il_display.h"
#include "cfei/omp_value_names.h"
#include "cfei/pragma_omp.h"
#include "cfei/pragma_orx.h"
#include "kit/display.h"

namespace {

using kit::display_reference;
using kit::display_text;

// The table is indexed by the directive's kind, so the order of the definition list has to follow
// the numbering of the kinds. A negative kind or one past the table gives "last".
const char* orx_keyword(int kind) {
  static const char* const keywords[] = {
#define ORX_DIRECTIVE(id, keyword, ...) keyword,
#include "cfei/orx_directives.def"
  };
  return kind >= 0 && kind < int(std::size(keywords)) ? keywords[kind] : "last";
}

// A null expression is passed on as it is; callers that want no line for a missing one test it
// themselves.
void expression(const char* label, const kit::an_expr_node* expr) {
  display_reference(label, expr, kit::iek_expr_node);
}

// Each clause prints its link, position and name; only the private and schedule clauses add lines
// of their own.
void display_orx_clause(const orx_clause* clause) {
  display_reference("next", clause->next, kit::iek_orx_clause);
  kit::display_position("position", clause->position);
  // The bound includes orxc_last, so orx_clause_names needs an entry for that value too. Other
  // values are not looked up.
  display_text("clause", clause->kind >= 0 && clause->kind <= orxc_last ? orx_clause_names[clause->kind] : "last");
  if (clause->kind == orxc_private) expression("private-variables", clause->variables);
  if (clause->kind == orxc_schedule) {
    display_text("schedule.kind", omp_schedule_kind_name(clause->schedule_kind));
    // The chunk size is optional in the clause, and a schedule without one gets no line for it.
    if (clause->chunk_size) expression("schedule.chunk_size", clause->chunk_size);
  }
}

// The bound is tested before the lookup: omp_map_last and everything above it give "unknown".
const char* map_type_name(unsigned type) { return type < omp_map_last ? omp_map_type_name(type) : "unknown"; }

// Prints the link, the position and the name for every clause, then the operands. The kind decides
// which member of the record is read, so a new clause kind needs a case that reads the member its
// parser fills.
void display_omp_clause(const omp_clause* clause) {
  display_reference("next", clause->next, kit::iek_omp_clause);
  kit::display_position("position", clause->position);
  const omp_clause_kind kind = clause->clause;
  display_text("clause", omp_clause_name(kind));
  switch (kind) {
    case ompc_aligned:
      expression("aligned-list", clause->aligned.list);
      expression("alignment", clause->aligned.alignment);
      break;
    case ompc_collapse: expression("collapse-loop", clause->expr); break;
    case ompc_copyin: expression("copyin-variables", clause->variables.list); break;
    case ompc_default: display_text("default_shared.kind", omp_default_kind_name(clause->default_shared.kind)); break;
    case ompc_defaultmap:
      display_text("defaultmap.behavior", omp_defaultmap_behavior_name(clause->defaultmap.behavior));
      display_text("defaultmap.category", omp_defaultmap_category_name(clause->defaultmap.category));
      break;
    case ompc_depend:
      display_text("depend.type", omp_depend_type_name(clause->depend.type));
      expression("depend.list", clause->depend.list);
      break;
    case ompc_device:
      display_text("device.modifier", omp_device_modifier_name(clause->device.modifier));
      expression("device.number", clause->device.number);
      break;
    case ompc_dist_schedule:
      // The record shares the schedule member with the schedule clause, and the chunk size keeps
      // that member's label; only the kind is labelled dist_schedule.
      display_text("dist_schedule.kind", omp_schedule_kind_name(clause->schedule.kind));
      if (clause->schedule.chunk_size) expression("schedule.chunk_size", clause->schedule.chunk_size);
      break;
    // All these clauses carry a single operand in expr and print it under the clause's own name. A
    // clause that needs another label or more operands has its own case.
    case ompc_final:
    case ompc_from:
    case ompc_grainsize:
    case ompc_hint:
    case ompc_is_device_ptr:
    case ompc_link:
    case ompc_num_tasks:
    case ompc_num_teams:
    case ompc_num_threads:
    case ompc_ordered:
    case ompc_priority:
    case ompc_safelen:
    case ompc_simdlen:
    case ompc_thread_limit:
    case ompc_to:
    case ompc_use_device_ptr:
    case ompc_exclusive: expression(omp_clause_name(kind), clause->expr); break;
    case ompc_firstprivate:
    case ompc_private:
    case ompc_shared:
    case ompc_uniform:
    case ompc_nontemporal:
      // The joined label lives in a temporary that lasts until the call returns, which is long
      // enough for c_str() here.
      expression((std::string(omp_clause_name(kind)) + "-variables").c_str(), clause->variables.list);
      break;
    case ompc_if:
      display_text("if.kind", omp_if_modifier_name(unsigned(clause->if_.kind)));
      expression("if.expr", clause->if_.expr);
      break;
    case ompc_lastprivate:
      expression("lastprivate.variables", clause->lastprivate.variables);
      // Printed for both states, so a plain lastprivate shows an explicit false.
      kit::display_flag("lastprivate.conditional", clause->lastprivate.conditional != 0);
      break;
    case ompc_linear:
      expression("linear.list", clause->linear.list);
      expression("linear.step_expr", clause->linear.step_expr);
      break;
    case ompc_map:
      // Of the map flags only this one is displayed; the other bits leave no trace in the output.
      if (clause->map.flags & omp_map_always) kit::display_true("map.always");
      display_text("map.type", map_type_name(clause->map.type));
      expression("map.list", clause->map.list);
      break;
    case ompc_proc_bind: display_text("proc_bind", omp_proc_bind_name(clause->proc_bind)); break;
    case ompc_reduction:
      display_text("reduction.modifier", omp_reduction_modifier_name(clause->reduction.modifier));
      display_text("reduction.identifier", omp_reduction_identifier_name(clause->reduction.identifier));
      expression("reduction.variables", clause->reduction.variables);
      break;
    // These two keep their identifier and list in the variables member and have no modifier,
    // unlike the reduction clause with its own member. The name serves as the prefix of both
    // labels.
    case ompc_in_reduction:
    case ompc_task_reduction: {
      const std::string name = omp_clause_name(kind);
      display_text((name + ".identifier").c_str(),
                   omp_reduction_identifier_name(clause->variables.reduction_identifier));
      expression((name + ".variables").c_str(), clause->variables.list);
      break;
    }
    case ompc_schedule:
      // Shown as raw bits in hexadecimal, and left out when none is set.
      if (clause->schedule.modifiers) kit::display_hex("schedule.modifiers", clause->schedule.modifiers);
      display_text("schedule.kind", omp_schedule_kind_name(clause->schedule.kind));
      if (clause->schedule.chunk_size) expression("schedule.chunk_size", clause->schedule.chunk_size);
      break;
    case ompc_allocate:
      display_text("allocate.allocator", omp_allocator_name(clause->allocate.allocator));
      expression("allocate.list", clause->allocate.list);
      break;
    case ompc_allocator: display_text("allocator", omp_allocator_name(clause->allocator)); break;
    case ompc_device_type: display_text("device_type", omp_device_type_name(clause->device_type)); break;
    case ompc_bind: display_text("bind", omp_bind_name(clause->bind)); break;
    // A kind without a case still has its link, position and name printed above.
    default: break;
  }
}

}  // namespace

// Casts by the kind, which must therefore match the entry. An entry of any other kind prints
// nothing.
void CFEI_Display_Clause(void* entry, int kind) {
  if (kind == kit::iek_orx_clause)
    display_orx_clause(static_cast<const orx_clause*>(entry));
  else if (kind == kit::iek_omp_clause)
    display_omp_clause(static_cast<const omp_clause*>(entry));
}

// Shows the directive's name and refers to the first clause; the clauses themselves are displayed
// as separate entries, which CFEI_Pragma_Clause_Entries supplies.
void CFEI_Display_Pragma_Variant(const kit::a_pragma* pragma) {
  switch (pragma->kind) {
    case kit::pk_ivdep:
    case kit::pk_orx:
      display_text("orx.kind", orx_keyword(pragma->directive_kind));
      if (pragma->orx && pragma->orx->clauses) display_reference("clauses", pragma->orx->clauses, kit::iek_orx_clause);
      if (pragma->orx && pragma->orx->expr) expression("expr", pragma->orx->expr);
      break;
    case kit::pk_omp: {
      display_text("omp.kind", omp_directive_name(omp_kind(pragma)));
      const omp_pragma_data* omp = pragma->omp;
      // The name is already out at this point; without the data record there is nothing more to
      // show.
      if (!omp) break;
      if (omp->clauses) display_reference("omp.clauses", omp->clauses, kit::iek_omp_clause);
      // The directive's kind tells how to read the variant: threadprivate holds a list of
      // entities, each giving its own line, while the others are read as one expression of
      // variables.
      if (omp_kind(pragma) == ompd_threadprivate) {
        for (const omp_entity_list* node = omp->variant.threadprivate; node; node = node->next)
          display_reference("omp.variant.threadprivate", node->variable, kit::iek_variable);
      } else if (omp->variant.variables) {
        expression("omp.variant.variables", omp->variant.variables);
      }
      break;
    }
    default: break;
  }
}

void CFEI_Pragma_Clause_Entries(const kit::a_pragma* pragma, void (*visit)(void* entry, int kind)) {
  if ((pragma->kind == kit::pk_orx || pragma->kind == kit::pk_ivdep) && pragma->orx)
    for (orx_clause* clause = pragma->orx->clauses; clause; clause = clause->next) visit(clause, kit::iek_orx_clause);
  if (pragma->kind == kit::pk_omp && pragma->omp)
    for (omp_clause* clause = pragma->omp->clauses; clause; clause = clause->next) visit(clause, kit::iek_omp_clause);
}
