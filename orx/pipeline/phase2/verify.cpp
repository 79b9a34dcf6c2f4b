// Checks the symbols and values that a routine or module refers to.

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "phase2/steps.h"
#include "symtab/level.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

void verify_const(const VALUE* constant) {
  int width = DTYPE_Width(constant->dtype);
  // Accepts 8, 16, 32, 64 and so on; 1 fails the lower bound and 24 the power of two. The cases
  // below add the upper bound, so 128 bits pass for BTYPE_I but not for BTYPE_SI.
  bool whole_bytes = is_power_of_two(width) && width >= 8;
  switch (DTYPE_Btype(constant->dtype)) {
    case BTYPE_P:
    case BTYPE_F:
    case BTYPE_STRING: return;
    case BTYPE_SI: return require(whole_bytes && width <= 64, "Bad size for BTYPE_SI const.");
    case BTYPE_I: return require(whole_bytes && width <= 128, "Bad size for BTYPE_I const.");
    default: internal_error("Unknown btype for const.");
  }
}

void verify_var(const VAR* var) {
  int alignment = VAR_Pref_Align(var);
  // Zero is accepted apart from the power-of-two test, as a variable without a preferred
  // alignment.
  require(alignment == 0 || (is_power_of_two(alignment) && alignment <= PACK_MAX_AUTO_ALIGN), "Bad alignment.");
  if (VAR_Is_Scalar(var)) return;
  require(VAR_Is_Record(var), "Unknown var type.");
  // Members may be records themselves, so the check recurses and an error deep inside a nested
  // record is found too.
  for (const VAR* member = var->members; member; member = member->next) {
    verify_var(member);
    // Both offsets count from the same origin, not from the start of the record: a record at
    // offset 16 with an esize of 8 lets a member end at 24 at most. Bit-fields are exempt.
    require(member->is_bit_field || member->offset + member->size <= var->offset + var->esize,
            "Improper trailing containment.");
  }
}

void verify_ltconst(const LTCONST* ltconst) {
  require(DTYPE_Is_Integer_Or_Pointer(ltconst->dtype), "Unknown btype for ltconst.");
  switch (ltconst->lttype) {
    case LTCONST_RDECL:
    case LTCONST_auto_size: return;
    case LTCONST_var: return verify_var(ltconst->var);
    case LTCONST_plus:
    // Sums nest only on the left: for (v + 8) - 4 the recursion goes down to v, and each right
    // operand must be a plain constant.
    case LTCONST_minus: verify_ltconst(ltconst->left); return verify_const(ltconst->right);
    case LTCONST_neg:
    case LTCONST_times: LTCONST_Reject_Type(ltconst->lttype);
  }
  internal_error("Unknown ltconst type.");
}

// The caller can pass its own message for a kind that none of the cases handles, so that the error
// tells where the value was found.
void verify_value(const VALUE* value, const char* unknown_type = "Unknown value type.") {
  switch (value->VALUE_type) {
    // Relies on the order of the btype enumerators: those after BTYPE_C are refused for a temp.
    case VALUE_TEMP: return require(DTYPE_Btype(value->dtype) <= BTYPE_C, "Unknown btype for temp.");
    case VALUE_CONST: return verify_const(value);
    case VALUE_LTCONST: return verify_ltconst(VALUE_As_Ltconst(value));
  }
  internal_error(unknown_type);
}

void verify_pack(const PACK* pack) {
  require(pack->alloc >= ALLOC_STATIC && pack->alloc <= ALLOC_TEMPLATE, "Unknown allocation.");
  require(!PACK_Is_Static(pack) || pack->linfo <= LINFO_INTERN, "Unknown loader info.");
  // The variables of a pack that has a spill_pack are not checked here, but its initialisers still
  // are.
  if (!pack->spill_pack)
    for (const VAR* var = pack->vars; var; var = var->next) verify_var(var);
  for (const init_item& item : Span<const init_item>(pack->init_items, pack->init_count)) {
    // This has to come before verify_value, which accepts temps because they are legal operands
    // elsewhere.
    require(!VALUE_Is_Temp(item.data), "Found temp in initialization list.");
    verify_value(item.data, "Unknown value type in initialization list.");
  }
}

}  // namespace

void PHASE2_Verify_Symbol_Table() {
  for (const PACK* pack : current_symbol_level().packs) verify_pack(pack);
  // Temps are checked only while the routine's pool is current; at module level just the packs and
  // ltconsts are.
  if (current_pool_level == ROUTINE_LEVEL)
    for (const TEMP* temp : temp_table) verify_value(temp);
  for (const LTCONST* ltconst : current_symbol_level().ltconsts) verify_ltconst(ltconst);
}

void PHASE2_Verify_Flow_Graph() {
  for (const STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (const VAR* var = OPER_Get_Memory_Variable(op)) verify_var(var);
    for (const VALUE* value : op->values()) verify_value(value);
    // Parameters hang only on entry operations. A slot may be null, and the outermost variable is
    // checked so that the whole enclosing record is covered, not just a member.
    if (!OPER_Is_Entry(op)) continue;
    for (const VAR* parameter : op->argument_vars())
      if (parameter) verify_var(VAR_Outermost(parameter));
  }
}
