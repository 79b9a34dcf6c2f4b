// Two rewrites of vector code: a comparison takes over the AND of its mask, and a division by a square root becomes a
// multiplication by the reciprocal root.

#include <vector>

#include "const/ltconst.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"
#include "symtab/routine_state.h"
#include "tdu/local_defs.h"

namespace {

// g = x < y; r = g & h   becomes   r = x < y under h
void fold_mask_and(STAT* stat) {
  const OPER* op = stat->oper;
  OPER* compare = stat->prev ? stat->prev->oper : nullptr;
  if (!compare || !compare->is(OP_VFMASK) || OPER_Is_Masked(compare) || !OPER_Same_Length(compare, op)) return;
  const bool is_first = op->src1() == compare->dest(), is_second = op->src2() == compare->dest();
  if (is_first == is_second || !TDEF_Only_Use(stat->prev->tdefs.front())) return;

  compare->mask() = is_first ? op->src2() : op->src1();
  compare->dest() = op->dest();
  STAT_Remove(stat);
}

bool is_square_root(const STAT* stat) {
  const builtin_kind callee = stat->oper->is(OP_LCALL_XA_V) ? INTRIN_Kind(STAT_Callee(stat)) : bfk_none;
  return callee == BFK_vec_sqrt || callee == BFK_vec_sqrtf || callee == BFK_vec_sqrt_m || callee == BFK_vec_sqrtf_m;
}

VALUE* reciprocal_root_routine(const OPER* call, DTYPE dtype) {
  const builtin_kind plain = dtype == DTYPE_F32 ? BFK_vec_rsqrtf : BFK_vec_rsqrt;
  const builtin_kind masked = dtype == DTYPE_F32 ? BFK_vec_rsqrtf_m : BFK_vec_rsqrt_m;
  LTCONST* address = LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(OPER_Is_Masked(call) ? masked : plain));
  LTCONST_Mark_Seen(address, /*raddr=*/false);
  return address;
}

// The flag that makes the use a divisor in the block and at the length of the call; null if it is anything else.
int32_t* divisor_flag(const TUSE* use, const STAT* call) {
  const OPER* op = use->stat->oper;
  if (!op->is(OP_VGFMUL) || TUSE_Is_Merge(use) || !TUSE_Only_Def(use)) return nullptr;
  if (use->stat->bblock != call->bblock || !OPER_Same_Length(op, call->oper)) return nullptr;
  int32_t& inverted = op->inverted()[use->slot - op->operands().data()];
  return inverted ? &inverted : nullptr;
}

void use_reciprocal_root(STAT* stat) {
  OPER* call = stat->oper;
  if (stat->tdefs.size() != 1) return;
  VALUE* root = call->results().front();
  if (root->dtype != DTYPE_F32 && root->dtype != DTYPE_F64) return;
  std::vector<std::pair<VALUE**, int32_t*>> divisors;
  bool root_is_needed = false;
  for (const TUSE* use : stat->tdefs.front()->reached_uses) {
    const OPER* user = use->stat->oper;
    if (user->has(SLOT_mask) && OPER_Mask_In_Effect(user) != OPER_Mask_In_Effect(call)) return;
    if (int32_t* flag = divisor_flag(use, stat))
      divisors.emplace_back(use->slot, flag);
    else
      root_is_needed = true;
  }
  // The root itself cannot come back as x * rsqrt(x): at x = 0 that is 0 * inf, not 0. A root that is read as anything
  // but a divisor keeps its call.
  if (divisors.empty() || root_is_needed) return;

  TEMP* reciprocal = IL_New_Vector_Temp(root->dtype);
  for (auto [operand, inverted] : divisors) {
    *operand = reciprocal;
    *inverted = false;
  }
  call->callee() = reciprocal_root_routine(call, root->dtype);
  call->results().front() = reciprocal;
}

}  // namespace

void PEEPHOLE_Optimization8() {
  if (!routine_uses_vector_regs) return;
  PEEPHOLE_Require_Data_Flow();
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_MAND)) fold_mask_and(stat);
  invalidate_data_infos();
}

void PEEPHOLE_Optimization11() {
  if (!routine_uses_vector_regs || P2OPT_use_vfdiv_instruction || P2OPT_use_vfsqrt_instruction ||
      !P2OPT_divide_to_multiply)
    return;
  PEEPHOLE_Require_Data_Flow();
  for (STAT* stat : routine_stats())
    if (is_square_root(stat)) use_reciprocal_root(stat);
  invalidate_data_infos();
}
