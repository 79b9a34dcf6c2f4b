// Every access to a variable goes through a type template at the variable's SADDR. Where the address of a variable
// serves no other purpose in the routine, its accesses name the variable instead: the optimiser can then keep a scalar
// in a register and analyse the subscripts of an array, as on the other road into the back end.
//
//   t = SADDR v;  STLOAD x <- t, W.int          becomes  SLOAD x <- v
//   t = SADDR a;  e = ATADDR t, W.int, [4] [i];  STSTORE y -> e, W.int   becomes  ASTORE y -> a, [4] [i]
//
// A variable whose address goes anywhere else (a call, a pointer, an access of another type) keeps all its accesses
// as they are, so that no access of it is told apart from one that may reach it.
//
// The accesses of a record's members are not named: they go through DOT_FIELD.

#include <algorithm>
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
  return VAR_Is_Scalar(var) && var->dinfo_count <= 1 && (!var->pack || var->pack->alloc != ALLOC_TEMPLATE) &&
         (var->dinfo_count == 1 || (!var->is_vreg && !var->is_pvreg));
}

// Whether every reader of every address of the variable is an access that can name it.
bool address_stays_inside(const VAR* var, const std::vector<STAT*>& addresses) {
  for (const STAT* saddr : addresses) {
    const VALUE* address = saddr->oper->dest();
    for (const STAT* reader : readers_of(address)) {
      if (var->dinfo_count == 0) {
        if (!fits(var, reader, address)) return false;
        continue;
      }
      const OPER* element = reader->oper;
      if (!element->is(OP_ATADDR) || element->base() != address || element->var()->dtype != var->dtype) return false;
      for (const STAT* access : readers_of(element->dest()))
        if (!fits(var, access, element->dest()) || access->oper->var() != element->var()) return false;
    }
  }
  return true;
}

OPER* named(STAT* access, VAR* var, const OPER* element) {
  const OPER* op = access->oper;
  const bool load = op->is(OP_STLOAD);
  VALUE* value = load ? op->dest() : op->src1();
  const operand_type_code code = IL1_Dtype_Index(value->dtype);
  operation_word word = element ? operation_word(load ? OP_ALOAD : OP_ASTORE, code)
                                      .with_scale(IL1_Dtype_Size_Class(value->dtype))
                                : operation_word(load ? OP_SLOAD : OP_SSTORE, code);
  word.set_volatility(op->volatility());
  OPER* result = load ? OPER_New_Load(word, value, memory_address(var)) : OPER_New_Store(word, value, memory_address(var));
  if (!element) return result;
  return OPER_Set_Subscripts(result, element->subscript_strides(), element->subscript_indexes(),
                             element->subscript_lowers());
}

void name_accesses(VAR* var, const std::vector<STAT*>& addresses) {
  for (STAT* saddr : addresses) {
    for (STAT* reader : readers_of(saddr->oper->dest())) {
      if (var->dinfo_count == 0) {
        IL1_Replace_Oper(reader, named(reader, var, nullptr));
        continue;
      }
      for (STAT* access : readers_of(reader->oper->dest())) IL1_Replace_Oper(access, named(access, var, reader->oper));
      IL1_Remove_Stat(reader);
    }
    IL1_Remove_Stat(saddr);
  }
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
  for (VAR* var : order)
    if (is_nameable(var) && address_stays_inside(var, addresses[var])) name_accesses(var, addresses[var]);
}
