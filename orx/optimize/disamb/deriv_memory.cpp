// Hangs on every memory operation a record of what is known about its address.

#include <vector>

#include "const/value.h"
#include "disamb/deriv.h"
#include "disamb/disamb.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/numeric.h"
#include "util/prefetch.h"

namespace {

pool_record& scratch = DERIV_scratch_pool;

derivation removed_derivation{derivation::removed, 0, {}, nullptr, nullptr, nullptr, nullptr, {}};

SUM* plus(const SUM* a, const SUM* b) { return DE_Add_Sums(scratch, DE_UNLIMITED, a, b); }

int64_t access_size(const OPER* op) {
  const operand_type_code type = op->type();
  if (OPER_Is_Vector(op))
    require(TC_Is_Word_Integer(type) || type == TC_F32 || type == TC_F64, "Illegal mem op part for VLD or VST.");
  else
    require(TC_Is_Integer(type) || TC_Is_Float(type), "Illegal mem op part for LD or ST.");
  return DIS_Access_Size(op);
}

bool is_of_vector(const DE_FACTOR* factor) {
  auto defines_vector = [](const TDEF* def) { return VALUE_Is_Vector_Temp(def->value()); };
  if (factor->kind == DE_TEMP) return VALUE_Is_Vector_Temp(factor->temp);
  if (factor->kind == DE_TDEF) return defines_vector(factor->tdef);
  return std::any_of(factor->tdefs.begin(), factor->tdefs.end(), defines_vector);
}

// Two accesses through one vector of addresses may meet at different elements, so nothing may match a vector.
SUM* any_element_of(const SUM* addresses) {
  std::vector<SUM_PAIR> pairs(addresses->pairs.begin(), addresses->pairs.end());
  for (SUM_PAIR& pair : pairs)
    if (std::any_of(pair.term->factors.begin(), pair.term->factors.end(), is_of_vector))
      pair.term = TERM_Of_Factor(DE_New_Unmatch_Factor());
  return DE_Make_Sum(scratch, pairs);
}

SUM* derive_address(const STAT* stat, int64_t size) {
  const OPER* op = stat->oper;
  SUM* address = DERIV_Of_Operand(stat, op->base());
  for (slot_id part : {SLOT_offset, SLOT_array_displacement})
    if (VALUE* value = op->value_in(part)) address = plus(address, DERIV_Of_Operand(stat, value));

  if (OPER_Is_Gather_Or_Scatter(op)) address = any_element_of(address);
  if (op->has(SLOT_stride)) address = plus(address, DERIV_Stride_Sum(DERIV_Of_Operand(stat, op->stride())));
  // A packed access also reaches the neighbour of each element.
  if (op->has(OPER_PROP_PACKED)) address = plus(address, DERIV_Stride_Sum(DE_Make_Constant_Sum(scratch, size)));
  return address;
}

void derive_subscripts(const STAT* stat, derivation* derived) {
  const OPER* op = stat->oper;
  const int count = op->subscript_indexes().size();
  if (count == 0) return;
  derived->iinfo_nodes = {pool_new_array<iinfo_node>(DERIV_pool, count), size_t(count)};

  SUM* var_address = derived->address;
  for (int i = 0; i < count; ++i) {
    iinfo_node& node = derived->iinfo_nodes[i];
    node.stride = DE_Shift_Sum(DERIV_pool, op->subscript_shift(), DERIV_Of_Operand(stat, op->subscript_strides()[i]));
    node.index = DE_Copy_Sum(DERIV_pool, DERIV_Of_Operand(stat, op->subscript_indexes()[i]));
    node.lower = DE_Copy_Sum(DERIV_pool, DERIV_Of_Operand(stat, op->subscript_lowers()[i]));
    node.absolute_index = DE_Subtract_Sums(DERIV_pool, DE_UNLIMITED, node.index, node.lower);
    const SUM* skipped = DE_Multiply_Sums(scratch, DE_LIMITED, node.stride, node.lower);
    var_address = var_address && skipped ? plus(var_address, skipped) : nullptr;
  }
  if (!var_address) return;
  derived->var_address = DE_Copy_Sum(DERIV_pool, var_address);
  derived->address_offset = DE_Subtract_Sums(DERIV_pool, DE_UNLIMITED, derived->address, var_address);
}

derivation* derive_access(const STAT* stat, ASSRT_INFO* facts) {
  const OPER* op = stat->oper;
  require(op->is(OP_ALD, OP_AST, OP_LD, OP_ST) || (op->has(SLOT_stride) && op->has(SLOT_derivation)) ||
              OPER_Is_Gather_Or_Scatter(op),
          "Unexpected group.");
  ScratchSums intermediates;
  derivation* derived = pool_new<derivation>(DERIV_pool);
  derived->size = access_size(op);
  derived->address = DE_Copy_Sum(DERIV_pool, derive_address(stat, derived->size));
  derived->align = derived->size <= GLOB_max_known_ref_align
                       ? derived->size
                       : DERIV_Reference_Align(op->var(), derived->size, derived->address);
  derived->assrt_info = facts;
  if (op->is(OP_ALD, OP_AST)) derive_subscripts(stat, derived);
  return derived;
}

// The accesses in the order of the blocks' numbers, each block's in order, as a walk over the routine's statements meets
// them, once all the contexts are built. The walk that builds the contexts gathers them: on a long routine a second
// walk over all statements would wait on memory again for each statement and operation.
void derive_accesses_by_block() {
  GroupedLists<STAT*> accesses(BBLOCK_Count());
  DERIV_Build_Assertion_Contexts(accesses);
  accesses.group();
  for (int number = 0; number < BBLOCK_Count(); number++)
    for (STAT* stat : accesses[number]) stat->oper->derivation() = derive_access(stat, stat->bblock->assrt_info);
}

}  // namespace

DerivationPools::DerivationPools() { p2mem_begin_derivation_pools(); }

// Disambiguation by variable goes on asking whether an operation has been derived, so the word is not made null.
// Copies of derived operations may have been made meanwhile, so every statement is looked at.
DerivationPools::~DerivationPools() {
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), STAT_Count(),
      [](int at) {
        const STAT* stat = STAT_table[at];
        if (stat && stat->oper->has(SLOT_derivation) && stat->oper->derivation())
          stat->oper->derivation() = &removed_derivation;
      },
      [](int ahead) { prefetch(STAT_table[ahead]); },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) prefetch(stat->oper);
      },
      // The word lies past the operation's first line.
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]; stat && stat->oper->has(SLOT_derivation))
          prefetch_for_write(&stat->oper->derivation());
      });
  for (BBLOCK* block : BBLOCK_table) block->assrt_info = nullptr;
  p2mem_end_derivation_pools();
}

int64_t DERIV_Reference_Align(const VAR* var, int64_t size, const SUM* address) {
  const PALIGN of_packet = var->pack->align;
  const int64_t by_variable = alignment_of_offset(of_packet.residue + var->offset, min_long(of_packet.modulus, size));
  int64_t by_address = size;
  for (const SUM_PAIR& pair : address->pairs) by_address = alignment_of_offset(pair.coefficient, by_address);
  return max_long(by_variable, max_long(by_address, GLOB_max_known_ref_align));
}

SUM* DERIV_Stride_Sum(const SUM* stride) {
  const int64_t unit = gcd_long(DE_Variable_Gcd(stride), stride->constant());
  return DE_Make_Linear_Factor_Sum(scratch, 0, unit, DE_New_Index_Factor());
}

void DERIV_Compute() {
  if (DERIV_use_assertions) {
    require_phase_info(INFO_DFO_Compute);
    require_phase_info(INFO_DOM_Compute_Immediates);
  }
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  DIS_compare_contexts = DERIV_disamb_by_context;
  DIS_compare_subscripts = DERIV_disamb_by_range;

  DE_Init();
  DERIV_Begin_Tdefs();
  ASSRT_INFO* no_facts = pool_new<ASSRT_INFO>(DERIV_pool);
  for (BBLOCK* block : BBLOCK_table) block->assrt_info = no_facts;
  if (DERIV_use_assertions) {
    derive_accesses_by_block();
  } else {
    for (STAT* stat : routine_stats())
      if (DERIV_Is_Derived_Access(stat->oper)) stat->oper->derivation() = derive_access(stat, stat->bblock->assrt_info);
  }

  if (!DERIV_for_vectorizer) DERIV_Release_Pools();
}
