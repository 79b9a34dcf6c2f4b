// An access through a restrict-qualified pointer parameter names the pointer's pointee symbol instead of the type
// template, so that the disambiguator sees the promise that nothing else in the routine reaches that memory:
//
//   t = SLOAD p;  e = ATADDR t, W.double, [8] [i];  STLOAD x <- e, W.double
//       becomes   e = ATADDR t, U.0.p, [8] [i];     STLOAD x <- e, U.0.p
//
// The promise covers the pointer's own value only. So a parameter is renamed only when the routine never assigns it
// or takes its address, and every value loaded from it goes nowhere but into the addresses of accesses of the
// pointee's type: a copy of it, a call that gets it, arithmetic on it or an access of another type would reach the
// same memory under another name, and keeps all of the parameter's accesses as they are.

#include <vector>

#include "il/flow_graph.h"
#include "il1/def_ref.h"
#include "il1/generation_parts.h"
#include "oper/oper.h"
#include "symtab/pack.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

// The restricted pointee that the parameter's accesses may name, or null.
VAR* restricted_pointee(const VAR* parameter) {
  if (!parameter->has_restrict || !parameter->pointer) return nullptr;
  VAR* pointee = SYM_Pointee_Symbol(parameter);
  if (!pointee || !pointee->restricted || !VAR_Is_Scalar(pointee) || pointee->dinfo_count != 0) return nullptr;
  return pointee;
}

bool is_template_of(const VAR* type_template, const VAR* pointee) {
  return type_template->pack && type_template->pack->alloc == ALLOC_TEMPLATE && !type_template->pointed_to_by &&
         VAR_Is_Scalar(type_template) && type_template->dtype == pointee->dtype && type_template->size == pointee->size;
}

// Whether the address is used by the reader as the base of an access of the pointee's type, and nothing else.
bool is_access_at(const STAT* reader, const VALUE* address, const VAR* pointee) {
  const OPER* op = reader->oper;
  if (!op->is(OP_ATADDR, OP_STLOAD, OP_STSTORE) || op->base() != address) return false;
  if (op->volatility() != NV || !is_template_of(op->var(), pointee)) return false;
  int uses = 0;
  for (const VALUE* value : op->values()) uses += value == address;
  return uses == 1;
}

// The accesses that the loaded pointer values lead to, through element addresses; none when one of the values goes
// anywhere else.
std::vector<STAT*> accesses_from(std::vector<const VALUE*> addresses, const VAR* pointee) {
  std::vector<STAT*> accesses;
  while (!addresses.empty()) {
    const VALUE* address = addresses.back();
    addresses.pop_back();
    for (STAT* reader : VALUE_As_Temp(address)->def_ref->refs) {
      if (!is_access_at(reader, address, pointee)) return {};
      accesses.push_back(reader);
      if (reader->oper->is(OP_ATADDR)) addresses.push_back(reader->oper->dest());
    }
  }
  return accesses;
}

// The values loaded from the parameter; none when the routine does anything else with the parameter's own storage.
std::vector<const VALUE*> loaded_values(const VAR* parameter) {
  std::vector<const VALUE*> values;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (op->is(OP_ENTRY) || !op->has(SLOT_var) || op->var() != parameter) continue;
    if (!op->is(OP_SLOAD) || !VALUE_Is_Temp(op->dest())) return {};
    values.push_back(op->dest());
  }
  return values;
}

std::vector<VAR*> parameters() {
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_ENTRY)) {
      const Span<VAR*> vars = stat->oper->argument_vars();
      return std::vector<VAR*>(vars.begin(), vars.end());
    }
  return {};
}

}  // namespace

void IL1_Name_Restricted_Accesses() {
  for (const VAR* parameter : parameters()) {
    VAR* pointee = parameter ? restricted_pointee(parameter) : nullptr;
    if (!pointee) continue;
    for (STAT* access : accesses_from(loaded_values(parameter), pointee)) access->oper->var() = pointee;
  }
}
