// Whether two references that each move by a fixed stride can meet at all, and if so in which order of iterations.
//
// Both tests see the references as lines over the iteration number: the first starts `distance` above the second.
// Neither test knows more than the signs of the strides and, for the range, the last iteration.
#include <optional>

#include "const/const.h"
#include "diophantine/diophantine.h"
#include "p2vec/analysis/vec_disamb.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/var.h"
#include "util/numeric.h"

namespace {

// Under `ivdep`, a successor this many strides away is treated like an unknown one.
constexpr int far_strides = 4;

int sign(wide_int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }
wide_int magnitude(wide_int n) { return n < 0 ? -n : n; }
bool fits(wide_int n) { return n >= INT64_MIN && n <= INT64_MAX; }

// The constant of a stride that has no variable term; 0 for an absent stride, none for a symbolic one.
std::optional<int64_t> constant_of(const SUM* stride) {
  if (!stride) return 0;
  if (!stride->is_constant()) return std::nullopt;
  return stride->constant();
}

bool is_dummy_descriptor(const char* name) {
  return has_suffix(name, "_Dummy.dim.mult") || has_suffix(name, "_Dummy.dim.extent");
}

}  // namespace

// A loop that ends does not step its counter by zero, and an array with elements has no empty dimension. A dummy
// argument's descriptor may describe an array that runs backwards.
VDIS_Stride_Sign VDIS_Stride_Sign_Class(const QLOOP* loop, const SUM* stride) {
  if (stride->is_constant())
    return stride->constant() > 0   ? VDIS_STRIDE_POSITIVE
           : stride->constant() < 0 ? VDIS_STRIDE_NEGATIVE
                                    : VDIS_STRIDE_UNKNOWN;
  if (stride->pairs.size() > 2) return VDIS_STRIDE_UNKNOWN;
  const auto [coefficient, term] = stride->pairs.back();
  if ((stride->constant() != 0 && (coefficient < 0) != (stride->constant() < 0)) || term->factors.size() != 1)
    return VDIS_STRIDE_UNKNOWN;
  const DE_FACTOR* factor = term->factors[0];
  const VALUE* value = factor->kind == DE_TEMP   ? factor->temp
                       : factor->kind == DE_TDEF ? factor->tdef->value()
                                                 : nullptr;
  if (!value) return VDIS_STRIDE_UNKNOWN;
  if (const INDEX_INFO* counter = VEC_Closing_Index_Info(loop); counter && counter->Incr == value)
    return VDIS_STRIDE_NONZERO;
  if (!VDIS_Is_Descriptor_Factor(factor)) return VDIS_STRIDE_UNKNOWN;
  if (is_dummy_descriptor(factor->tdef->stat->oper->var()->name)) return VDIS_STRIDE_NONZERO;
  return coefficient > 0 ? VDIS_STRIDE_POSITIVE : VDIS_STRIDE_NEGATIVE;
}

bool VDIS_Disjoint_By_Range(const SUM* distance, const SUM* stride_a, const SUM* stride_b) {
  const VALUE* loop_length = VDIS_pair_test.loop_length;
  const int64_t size_a = VDIS_pair_test.size_a, size_b = VDIS_pair_test.size_b;
  if (!distance->is_constant() || distance->constant() == 0) return false;
  const wide_int c = distance->constant();
  const int d = sign(c);
  const std::optional<int64_t> of_a = constant_of(stride_a), of_b = constant_of(stride_b);
  if (!of_a || !of_b) return false;
  const wide_int h = *of_a, f = *of_b;

  // The signs alone compare only lines that start apart: the sizes keep a first access that straddles the other's
  // start from counting as apart.
  const bool starts_apart = d > 0 ? c >= size_b : c + size_a <= 0;
  if (stride_a && stride_b) {
    if (sign(f) != sign(h) && d == sign(h) && starts_apart) return true;
  } else if (((stride_a && d == sign(h)) || (stride_b && sign(f) == -d)) && starts_apart) {
    return true;
  }

  if (!CONST_Is_Int(loop_length)) {
    if (VDIS_pair_test.may_be_far && magnitude(c) >= far_strides * magnitude(h) &&
        VDIS_Carried_Direction(stride_a, stride_b, distance, nullptr, VDIS_STRIDE_UNKNOWN, true) == DI_SUCC_CARRIED)
      VDIS_pair_test.found.VDIS_far_successor = true;
    return false;
  }
  const wide_int last = wide_int(CONST_Int_Value(loop_length)) - 1, m = h * last, o = f * last, r = c + m;
  if (!fits(m) || !fits(o) || !fits(r)) return false;
  // In the last iteration the first is at r and the second at o; both move straight, so the four ends decide.
  const bool moves_off = c < 0 ? (r < 0 || m >= 0) : (r >= 0 || m < 0);
  const bool stays_apart = d == 1 ? (o + size_b <= c && o + size_b <= r && r >= size_b)
                                  : (r + size_a <= 0 && c + size_a <= o && r + size_a <= o);
  return moves_off && stays_apart;
}

dep_mem_flag VDIS_Carried_Direction(const SUM* stride_a, const SUM* stride_b, const SUM* distance,
                                    const SUM* scaled_stride, VDIS_Stride_Sign sign_class, bool shapes_agree) {
  if (!stride_a || !stride_b) return DI_UNKNOWN_CARRIED;
  ScratchSums intermediates;
  if (shapes_agree && distance->is_constant() && (!scaled_stride || scaled_stride->is_constant())) {
    const SUM* gap = DE_Subtract_Sums(DERIV_scratch_pool, DE_UNLIMITED, stride_a, stride_b);
    if (gap && gap->is_constant()) {
      const int b = sign(distance->constant()), e = sign(gap->constant());
      if (!stride_a->is_constant() || !stride_b->is_constant())
        return e == 0 && b != 0 ? DI_COND_CARRIED : DI_UNKNOWN_CARRIED;
      const int g = sign(stride_a->constant());
      // A reference that stays in one place meets the other in every iteration that reaches it, before and after.
      if (stride_a->constant() == 0 || stride_b->constant() == 0) return DI_UNKNOWN_CARRIED;
      if (b == 1) return e == -1 ? DI_UNKNOWN_CARRIED : g == -1 ? DI_SUCC_CARRIED : DI_PRED_CARRIED;
      if (b == -1) return e == 1 ? DI_UNKNOWN_CARRIED : g == 1 ? DI_SUCC_CARRIED : DI_PRED_CARRIED;
      // From one start, the faster of two that go the same way is ahead: the slower gets there later. Going down, the
      // faster is the one with the smaller stride.
      return (g > 0 && e > 0) || (g < 0 && e < 0) ? DI_PRED_CARRIED : DI_UNKNOWN_CARRIED;
    }
  }

  // The first is where the second will be k iterations on, whichever way the scaled stride goes, as long as it is
  // known not to be zero.
  if (!scaled_stride || !stride_a->is_constant() || !DE_Sums_Equal(stride_a, stride_b)) return DI_UNKNOWN_CARRIED;
  const std::optional<int64_t> k = VDIS_Sum_Distance(distance, scaled_stride);
  if (!k || *k == 0 || (sign_class != VDIS_STRIDE_POSITIVE && sign_class != VDIS_STRIDE_NEGATIVE))
    return DI_UNKNOWN_CARRIED;
  return *k > 0 ? DI_PRED_CARRIED : DI_SUCC_CARRIED;
}
