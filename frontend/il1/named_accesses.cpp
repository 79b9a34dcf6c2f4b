// Every access to a variable goes through a type template at the variable's SADDR. Where the address of a variable
// serves no other purpose in the routine, its accesses name the variable instead: the optimiser can then keep a scalar
// in a register and analyse the subscripts of an array, as on the other road into the back end.
//
//   t = SADDR v;  STLOAD x <- t, W.int          becomes  SLOAD x <- v
//   t = SADDR a;  e = ATADDR t, W.int, [4] [i];  STSTORE y -> e, W.int   becomes  ASTORE y -> a, [4] [i]
//
// An array of arrays takes one ATADDR for each dimension, whose subscripts become the access's, outermost first.
//
// A variable whose address goes anywhere else (a call, a pointer, an access of another type) keeps all its accesses
// as they are, so that no access of it is told apart from one that may reach it.
//
// The accesses of a record's members are not named: they go through DOT_FIELD.

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "il/flow_graph.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/generation_parts.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "symtab/pack.h"
#include "symtab/var.h"

namespace {

// A template access whose memory is the whole variable, or one element of the array.
bool fits(const VAR* var, const STAT* access, const VALUE* address) {
  const OPER* op = access->oper;
  if (!op->is(OP_STLOAD, OP_STSTORE) || op->base() != address) return false;
  if (op->is(OP_STSTORE) && op->src1() == address) return false;  // the address itself is stored
  const VAR* type_template = op->var();
  const VALUE* value = op->is(OP_STLOAD) ? op->dest() : op->src1();
  return VAR_Is_Scalar(type_template) && type_template->dtype == var->dtype && value->dtype == var->dtype &&
         type_template->size == var->esize;
}

// Each reader once, in the order of the list.
std::vector<STAT*> readers_of(const VALUE* value) {
  std::vector<STAT*> readers;
  for (STAT* reader : VALUE_As_Temp(value)->def_ref->refs)
    if (std::find(readers.begin(), readers.end(), reader) == readers.end()) readers.push_back(reader);
  return readers;
}

// An array that the program wants in a vector register is named too: the vectoriser finds the mark on the array that
// its accesses name. A scalar so marked is a vector variable, which lives in its register already.
bool is_nameable(const VAR* var) {
  return VAR_Is_Scalar(var) && (!var->pack || var->pack->alloc != ALLOC_TEMPLATE) &&
         (var->dinfo_count > 0 || (!var->is_vreg && !var->is_pvreg));
}

// An access of the variable, and the element addresses that lead to it from the variable's address, one for each
// dimension, outermost first.
struct element_access {
  STAT* access;
  std::vector<STAT*> path;
};

bool is_element_step(const VAR* var, const STAT* reader, const VALUE* address, size_t depth) {
  const OPER* element = reader->oper;
  if (!element->is(OP_ATADDR) || element->base() != address || element->subscript_indexes().size() != 1) return false;
  if (element->subscript_indexes()[0] == address) return false;
  // The innermost step is to an element of the variable's own type.
  return depth + 1 < size_t(var->dinfo_count) || element->var()->dtype == var->dtype;
}

// The accesses that one address of the variable leads to; false when it leads anywhere else.
bool collect_accesses(const VAR* var, STAT* saddr, std::vector<element_access>& found) {
  std::vector<element_access> work{{saddr, {}}};
  while (!work.empty()) {
    const element_access step = work.back();
    work.pop_back();
    const VALUE* address = step.access->oper->dest();
    for (STAT* reader : readers_of(address)) {
      if (step.path.size() == size_t(var->dinfo_count)) {
        if (!fits(var, reader, address)) return false;
        if (!step.path.empty() && reader->oper->var() != step.path.back()->oper->var()) return false;
        found.push_back({reader, step.path});
        continue;
      }
      if (!is_element_step(var, reader, address, step.path.size())) return false;
      element_access next{reader, step.path};
      next.path.push_back(reader);
      work.push_back(next);
    }
  }
  return true;
}

// Every access of the variable, or nothing when an address of it goes anywhere but into an access.
std::optional<std::vector<element_access>> accesses_of(const VAR* var, const std::vector<STAT*>& addresses) {
  std::vector<element_access> found;
  for (STAT* saddr : addresses)
    if (!collect_accesses(var, saddr, found)) return std::nullopt;
  return found;
}

OPER* named(const element_access& element, VAR* var) {
  const OPER* op = element.access->oper;
  const bool load = op->is(OP_STLOAD);
  VALUE* value = load ? op->dest() : op->src1();
  const operand_type_code code = IL1_Dtype_Index(value->dtype);
  operation_word word = !element.path.empty() ? operation_word(load ? OP_ALOAD : OP_ASTORE, code)
                                                    .with_scale(IL1_Dtype_Size_Class(value->dtype))
                                              : operation_word(load ? OP_SLOAD : OP_SSTORE, code);
  word.set_volatility(op->volatility());
  OPER* result = load ? OPER_New_Load(word, value, memory_address(var)) : OPER_New_Store(word, value, memory_address(var));
  if (element.path.empty()) return result;
  std::vector<VALUE*> strides, indexes, lowers;
  for (const STAT* step : element.path) {
    strides.push_back(step->oper->subscript_strides()[0]);
    indexes.push_back(step->oper->subscript_indexes()[0]);
    lowers.push_back(step->oper->subscript_lowers()[0]);
  }
  return OPER_Set_Subscripts(result, strides, indexes, lowers);
}

void name_accesses(VAR* var, const std::vector<STAT*>& addresses, const std::vector<element_access>& accesses) {
  std::vector<STAT*> steps;
  for (const element_access& element : accesses) {
    IL1_Replace_Oper(element.access, named(element, var));
    for (STAT* step : element.path)
      if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
  }
  // Inner steps were found after the outer ones that they read.
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) IL1_Remove_Stat(*step);
  for (STAT* saddr : addresses) IL1_Remove_Stat(saddr);
}

// Whether the variable is read or written as another type straight from its address. What the program says of such
// accesses (may_alias) does not reach the back end, so a routine that has one keeps every access as it is.
bool is_punned(const VAR* var, const std::vector<STAT*>& addresses) {
  for (const STAT* saddr : addresses)
    for (const STAT* reader : readers_of(saddr->oper->dest())) {
      const OPER* op = reader->oper;
      if (!op->is(OP_STLOAD, OP_STSTORE, OP_ATADDR) || op->base() != saddr->oper->dest()) continue;
      if (op->var()->dtype != var->dtype) return true;
    }
  return false;
}

}  // namespace

void IL1_Name_Variable_Accesses() {
  std::vector<VAR*> order;
  std::unordered_map<VAR*, std::vector<STAT*>> addresses;
  for (BBLOCK* block : existing_bblocks())
    for (STAT* stat : block->stats()) {
      if (!stat->oper->is(OP_SADDR) || !VALUE_Is_Temp(stat->oper->dest())) continue;
      VAR* var = stat->oper->var();
      if (addresses.find(var) == addresses.end()) order.push_back(var);
      addresses[var].push_back(stat);
    }
  for (VAR* var : order)
    if (is_punned(var, addresses[var])) return;
  for (VAR* var : order) {
    if (!is_nameable(var)) continue;
    if (const auto accesses = accesses_of(var, addresses[var])) name_accesses(var, addresses[var], *accesses);
  }
}
