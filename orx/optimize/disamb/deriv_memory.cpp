// Hangs on every memory operation a record of what is known about its address.

#include <utility>
#include <vector>

#include "const/value.h"
#include "disamb/deriv.h"
#include "disamb/disamb.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/grouped_lists.h"
#include "util/numeric.h"
#include "util/prefetch.h"

namespace {

pool_record& scratch = DERIV_scratch_pool;

derivation removed_derivation{derivation::removed, 0, {}, nullptr, nullptr, nullptr, nullptr, {}};

// Whether an operation or a block may point into the pools: set before the first derivation, cleared by the walk
// that takes them all away. Copies made since that walk copy nothing but what it left. A phase that keeps the pools
// open only for its sums, as strength reduction does, so spares a long routine a walk over all of its statements.
bool pools_referenced = false;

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

// The accesses, in the order of a walk over the blocks by number, each block's statements in order; with `assertions`
// the assertions too, under their blocks' numbers. The walk goes over the kept gathering of the routine's statements
// and asks for each statement and operation ahead: following the links, a long routine's walk would wait on memory at
// nearly every statement.
std::vector<STAT*> gather_accesses(GroupedLists<const STAT*>* assertions) {
  std::vector<STAT*> accesses;
  const BlockOrder order;
  int index = 0;
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), order.stats(),
      [&](int at) {
        while (at >= order.end(index)) index++;
        STAT* stat = order.stat(at);
        if (DERIV_Is_Derived_Access(stat->oper)) accesses.push_back(stat);
        if (assertions && stat->oper->has(OPER_PROP_ASSERTION)) assertions->add(order.block(index)->number, stat);
      },
      [&](int ahead) { prefetch(order.stat(ahead)); }, [&](int ahead) { prefetch(order.stat(ahead)->oper); });
  return accesses;
}

// Each access reads its operands' definitions, and those the statements and operations that made them: a chain of
// records that a long routine's caches no longer hold. The walk asks for them link by link, a few accesses ahead.
void derive_accesses(const std::vector<STAT*>& accesses) {
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), int(accesses.size()),
      [&](int at) {
        STAT* stat = accesses[at];
        stat->oper->derivation() = derive_access(stat, stat->bblock->assrt_info);
      },
      // The arrays of records lie past the first line of the statement's record.
      [&](int ahead) {
        prefetch(accesses[ahead]);
        prefetch(&accesses[ahead]->tuses);
      },
      [&](int ahead) {
        const STAT* stat = accesses[ahead];
        prefetch(stat->tuses.data());
        OPER_Prefetch_Operands(stat->oper);
      },
      [&](int ahead) {
        for (const TUSE* use : accesses[ahead]->tuses) prefetch(use);
      },
      [&](int ahead) {
        for (const TUSE* use : accesses[ahead]->tuses) prefetch(use->reaching_defs.data());
      },
      [&](int ahead) {
        for (const TUSE* use : accesses[ahead]->tuses)
          for (const TDEF* def : use->reaching_defs) prefetch(def);
      },
      [&](int ahead) {
        for (const TUSE* use : accesses[ahead]->tuses)
          for (const TDEF* def : use->reaching_defs) DERIV_Prefetch_Tdef(def);
      },
      [&](int ahead) {
        for (const TUSE* use : accesses[ahead]->tuses)
          for (const TDEF* def : use->reaching_defs) prefetch(def->stat->oper);
      });
}

// Disambiguation by variable goes on asking whether an operation has been derived, so the word is not made null.
// Copies of derived operations may have been made meanwhile, so every statement is looked at.
void forget_derivations() {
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
}

}  // namespace

DerivationPools::DerivationPools() { p2mem_begin_derivation_pools(); }

DerivationPools::~DerivationPools() {
  if (std::exchange(pools_referenced, false)) forget_derivations();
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
  pools_referenced = true;
  ASSRT_INFO* no_facts = pool_new<ASSRT_INFO>(DERIV_pool);
  for (BBLOCK* block : BBLOCK_table) block->assrt_info = no_facts;
  // The contexts are built before any access is derived, and the accesses are derived in the order of the walk.
  GroupedLists<const STAT*> assertions(BBLOCK_Count());
  const std::vector<STAT*> accesses = gather_accesses(DERIV_use_assertions ? &assertions : nullptr);
  if (DERIV_use_assertions) {
    assertions.group();
    DERIV_Build_Assertion_Contexts(assertions);
  }
  derive_accesses(accesses);

  if (!DERIV_for_vectorizer) DERIV_Release_Pools();
}
