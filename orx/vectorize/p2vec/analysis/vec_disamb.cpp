// Compares two linear addresses over the iterations of a loop.
//
// Each is written as start + stride * iteration + a part that varies in some other way. The difference of the whole
// addresses tells whether the two meet within an iteration; then the fixed places are settled, the strides and the
// starts found, and divisibility may show that the two never meet; failing that, the distance between the starts tells
// which of them gets to a place first, and how many iterations later.
#include "p2vec/analysis/vec_disamb.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "const/const.h"
#include "diophantine/diophantine.h"
#include "disamb/deriv.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "util/numeric.h"

namespace {

pool_record& scratch = DERIV_scratch_pool;

// No loop that walks through memory runs longer, and no product with it overflows a wide_int.
constexpr int64_t endless = int64_t(1) << 60;

constexpr dep_mem_flags never_meet = DI_NO_OVERLAP | DI_NO_CONFLICT | DI_NO_CARRIED | DI_UNUSABLE;

SUM* plus(const SUM* a, const SUM* b) { return DE_Add_Sums(scratch, DE_UNLIMITED, a, b); }
SUM* minus(const SUM* a, const SUM* b) { return DE_Subtract_Sums(scratch, DE_UNLIMITED, a, b); }
SUM* times(const SUM* a, const SUM* b) { return DE_Multiply_Sums(scratch, DE_UNLIMITED, a, b); }
SUM* zero() { return DE_Make_Constant_Sum(scratch, 0); }
bool is_zero(const SUM* sum) { return sum->is_constant() && sum->constant() == 0; }
int64_t gcd_of_all(const SUM* sum) { return gcd_long(DE_Variable_Gcd(sum), sum->constant()); }
wide_int magnitude(wide_int n) { return n < 0 ? -n : n; }

// ---- Terms

bool is_in(const QLOOP* loop, const TDEF* def) { return loop->contains(def->stat->bblock); }

VDIS_DE_Term_Kind factor_kind(const QLOOP* loop, const DE_FACTOR* factor) {
  auto varies = [&](const TDEF* def) { return is_in(loop, def) && !VEC_Invariant_Temp(loop, def->value()); };
  switch (factor->kind) {
    case DE_TEMP: return VEC_Invariant_Temp(loop, factor->temp) ? VDIS_TERM_INVARIANT : VDIS_TERM_VARIANT;
    case DE_TDEF:
      if (!varies(factor->tdef)) return VDIS_TERM_INVARIANT;
      if (!VEC_Is_Induction(factor->tdef->value())) return VDIS_TERM_VARIANT;
      return VTEMP_Info_Of(factor->tdef->value())->index_info->conditional ? VDIS_TERM_COND_INDEX : VDIS_TERM_INDEX;
    // Even of an index, it is not known whether this is the value before the addition or after it.
    case DE_TDEF_VEC:
      return std::any_of(factor->tdefs.begin(), factor->tdefs.end(), varies) ? VDIS_TERM_VARIANT : VDIS_TERM_INVARIANT;
    case DE_INDEX:
    case DE_UNMATCH: return VDIS_TERM_VARIANT;
    default: return VDIS_TERM_INVARIANT;
  }
}

// A term of either index kind, taken apart.
struct IndexTerm {
  IndexTerm(const QLOOP* loop, const TERM* term) {
    std::vector<DE_FACTOR*> others;
    for (DE_FACTOR* factor : term->factors)
      if (factor_kind(loop, factor) == VDIS_TERM_INVARIANT)
        others.push_back(factor);
      else
        definition = factor->tdef;
    index = VTEMP_Info_Of(definition->value())->index_info;
    cofactor = TERM_Intern(others);
  }

  const TDEF* definition = nullptr;
  const INDEX_INFO* index;
  TERM* cofactor;
};

bool has_only_safe_factors(const QLOOP* loop, const SUM* sum) {
  for (const SUM_PAIR& pair : sum->variable_pairs())
    for (const DE_FACTOR* factor : pair.term->factors)
      if (factor_kind(loop, factor) != VDIS_TERM_INVARIANT &&
          !(factor->kind == DE_TDEF && STAT_Set_Contains(loop->info->safe_loads, factor->tdef->stat)))
        return false;
  return true;
}

// ---- One address, taken apart

// What the loop leaves alone, what moves with its indexes, and what varies in some other way.
struct Parts {
  SUM* invariant;
  SUM* index;
  SUM* variant;
};

Parts separate(const QLOOP* loop, const SUM* sum, bool conditional_as_index) {
  Parts parts{DE_Make_Constant_Sum(scratch, sum->constant()), zero(), zero()};
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const VDIS_DE_Term_Kind kind = VDIS_Term_Kind(loop, pair.term);
    require(kind <= VDIS_TERM_VARIANT, "Can't separate de_sum");
    const bool moves = kind == VDIS_TERM_INDEX || (kind == VDIS_TERM_COND_INDEX && conditional_as_index);
    SUM*& part = kind == VDIS_TERM_INVARIANT ? parts.invariant : moves ? parts.index : parts.variant;
    part = plus(part, DE_Make_Linear_Sum(scratch, 0, pair.coefficient, pair.term));
  }
  return parts;
}

// How the index part of an address moves. `stride` is the sum of each index's step times its coefficient: of i * m it
// is the step of i. The scaled stride puts the cofactors back in, and is what the address moves by; so is the offset
// in the first iteration taken with them, as m * i starts at m times the first i.
struct Scaled {
  SUM* stride;
  SUM* offset;
  SUM* moves_by;
  SUM* scaled;  // the scaled stride, zero when cofactors are not looked at
};

Scaled scale(const QLOOP* loop, const SUM* index_part) {
  Scaled scaled{zero(), zero(), zero(), zero()};
  for (const SUM_PAIR& pair : index_part->variable_pairs()) {
    const IndexTerm term(loop, pair.term);
    SUM* step = DE_Scale_Sum(scratch, pair.coefficient, term.index->Incr_de);
    if (term.index->Incr_Flag) step = DE_Negate_Sum(scratch, step);
    scaled.stride = plus(scaled.stride, step);
    const SUM* cofactor = DE_Make_Term_Sum(scratch, term.cofactor);
    const SUM* moves_by = times(cofactor, step);
    scaled.moves_by = plus(scaled.moves_by, moves_by);
    scaled.offset = plus(scaled.offset, times(cofactor, DE_Scale_Sum(scratch, pair.coefficient, term.index->Init_de)));
    // A derivation of the index stands for its value before the step.
    if (!VEC_Is_Fence(term.definition->stat)) scaled.offset = plus(scaled.offset, moves_by);
  }
  if (P2OPT_vec_allocatable_opt) scaled.scaled = scaled.moves_by;
  return scaled;
}

// The temp that a factor stands for; null for a factor of another kind.
const VALUE* temp_of(const DE_FACTOR* factor) {
  return factor->kind == DE_TEMP ? factor->temp : factor->kind == DE_TDEF ? factor->tdef->value() : nullptr;
}

bool name_same_temps(const TERM* x, const TERM* y) {
  if (x == y) return true;
  if (x->factors.size() != y->factors.size()) return false;
  for (int i = 0; i < x->factors.size(); ++i) {
    const VALUE *of_x = temp_of(x->factors[i]), *of_y = temp_of(y->factors[i]);
    if (of_x ? !VEC_Values_Equal(of_x, of_y) : !DE_Factors_Equal(x->factors[i], y->factors[i])) return false;
  }
  return true;
}

// Two scaled strides have one shape when they are the same linear form over the same temps, constant and all.
bool same_shape(const SUM* x, const SUM* y) {
  if (x->pairs.size() != y->pairs.size() || x->constant() != y->constant()) return false;
  for (int i = 0; i < x->pairs.size(); ++i)
    if (x->pairs[i].coefficient != y->pairs[i].coefficient || !name_same_temps(x->pairs[i].term, y->pairs[i].term))
      return false;
  return true;
}

// Whether the stride is a multiple of the one temp that the loop's counter steps by, or of a temp that the step is a
// copy of.
bool moves_by_counter_step(const QLOOP* loop, const SUM* stride) {
  const INDEX_INFO* counter = VEC_Closing_Index_Info(loop);
  if (!counter) return false;
  if (stride->pairs.size() != 2 || stride->constant() != 0 || stride->pairs[1].term->factors.size() != 1) return false;
  const VALUE* value = temp_of(stride->pairs[1].term->factors[0]);
  if (!value) return false;
  std::vector<const VALUE*> seen;
  for (const VALUE* step = counter->Incr; step && VALUE_Is_Temp(step);) {
    if (VEC_Values_Equal(step, value)) return true;
    if (std::find(seen.begin(), seen.end(), step) != seen.end()) return false;
    seen.push_back(step);
    const STAT* copy = VEC_Only_Reaching_Stat(counter->Def_Stat, step);
    step = copy && copy->oper->is(OP_ASSIGN, OP_CONV) ? copy->oper->src1() : nullptr;
  }
  return false;
}

// An address, or one subscript, and the block that uses it.
struct reference_form {
  const SUM* sum;
  int64_t size;
  const BBLOCK* block;
};

// A part that has no terms, only its constant zero.
bool is_absent(const SUM* part) { return part->is_constant(); }

// A conditional index counts iterations too, if it is the only one and just those that advance it make the accesses.
bool moves_with_conditional_index(const QLOOP* loop, const reference_form& a, const reference_form& b) {
  if (!DE_Sums_Same_Variables(a.sum, b.sum)) return false;
  const INDEX_INFO* index = nullptr;
  for (const SUM_PAIR& pair : a.sum->variable_pairs()) {
    const VDIS_DE_Term_Kind kind = VDIS_Term_Kind(loop, pair.term);
    if (kind == VDIS_TERM_INDEX || (kind == VDIS_TERM_COND_INDEX && index)) return false;
    if (kind == VDIS_TERM_COND_INDEX) index = IndexTerm(loop, pair.term).index;
  }
  return index && VEC_Control_Equivalent(a.block, index->Def_Stat->bblock) &&
         VEC_Control_Equivalent(b.block, index->Def_Stat->bblock);
}

// The most iterations that the loop can make: its length, or the constant that a length is the minimum with.
int64_t iteration_limit(const QLOOP_INFO* info) {
  const VALUE* limit = info->loop_length;
  if (const SUM* sum = info->length_sum; VALUE_Is_Temp(limit) && sum && sum->pairs.size() == 2) {
    const auto [coefficient, term] = sum->pairs.back();
    if (sum->constant() != 0 || coefficient != 1 || term->factors.size() != 1 || term->factors[0]->kind != DE_TDEF)
      return endless;
    const OPER* op = term->factors[0]->tdef->stat->oper;
    if (op->is(OP_SLCT_REL) && op->comparison() == CMP_LT && VEC_Values_Equal(op->src1(), op->if_true()) &&
        VEC_Values_Equal(op->src2(), op->if_false()))
      limit = VALUE_Is_Const(op->src1()) ? op->src1() : op->src2();
  }
  return CONST_Is_Int(limit) && CONST_Int_Value(limit) > 0 ? std::min(CONST_Int_Value(limit), endless) : endless;
}

// ---- Two addresses

// The answer that no test has narrowed yet, and the two shortcuts: F, they never meet; G, they may meet but only in
// the same iteration.
constexpr dep_mem_flags start_flags = DI_POSSIBLE_OVERLAP | DI_POSSIBLE_CONFLICT | DI_UNKNOWN_CARRIED | DI_UNUSABLE;

class PairTest {
 public:
  PairTest(QLOOP* loop, const reference_form& a, const reference_form& b)
      : loop_(loop), a_(a), b_(b), same_loop_(a.block->qloop == b.block->qloop) {}

  pair_answer run() {
    difference_ = minus(a_.sum, b_.sum);
    if (!difference_) return {start_flags};
    take_apart();
    if (conflict_by_difference()) return packed();
    through_safe_loads();
    if (class_ == DI_LOOP_CONST_ADRS && conflict_ != DI_POSSIBLE_CONFLICT) return of_fixed_places();
    scale_both();
    compare_shapes();
    if (const std::optional<dep_mem_flags> shortcut = from_strides_and_descriptors()) return packed(*shortcut);
    if (conflict_ != DI_DEFINITE_CONFLICT && !may_ever_overlap()) return packed(never_meet);
    if (const std::optional<dep_mem_flags> shortcut = find_direction()) return packed(*shortcut);
    if (const std::optional<dep_mem_flags> shortcut = find_reuse()) return packed(*shortcut);
    set_direction_bits();
    return packed();
  }

 private:
  bool varies() const { return !no_variant_a_ || !no_variant_b_; }
  bool same_stride() const { return DE_Sums_Equal(scaled_a_.stride, scaled_b_.stride); }
  static bool is_usable_stride(const SUM* stride) { return stride->is_constant() && stride->constant() != 0; }

  // Whether the accesses share a byte when the first address less the second is `low`; or is `constant` plus any
  // multiple of `unit`. The margins of the access sizes keep two accesses that straddle each other apart from two
  // that merely start apart.
  bool overlap_within(wide_int low) const { return low > -a_.size && low < b_.size; }
  bool overlap_modulo(int64_t constant, int64_t unit) const {
    if (unit == 0) return overlap_within(constant);
    const wide_int modulus = magnitude(unit), residue = (constant % modulus + modulus) % modulus;
    return overlap_within(residue) || overlap_within(residue - modulus);
  }

  void take_apart() {
    const bool conditional = difference_->is_constant() && moves_with_conditional_index(loop_, a_, b_);
    parts_a_ = separate(loop_, a_.sum, conditional);
    parts_b_ = separate(loop_, b_.sum, conditional);
    start_ = minus(parts_a_.invariant, parts_b_.invariant);
    had_index_a_ = !(no_index_a_ = is_absent(parts_a_.index));
    had_index_b_ = !(no_index_b_ = is_absent(parts_b_.index));
    no_variant_a_ = is_absent(parts_a_.variant);
    no_variant_b_ = is_absent(parts_b_.variant);
    same_index_ = DE_Sums_Equal(parts_a_.index, parts_b_.index);
    same_variant_ = DE_Sums_Equal(parts_a_.variant, parts_b_.variant);
    // The pair is of the less steady class of the two, and the classes' bits stand in that order.
    auto class_of = [](bool no_index, bool no_variant) {
      return !no_variant ? DI_UNKNOWN_ADRS : !no_index ? DI_INDEXED_ADRS : DI_LOOP_CONST_ADRS;
    };
    class_ = std::max(class_of(no_index_a_, no_variant_a_), class_of(no_index_b_, no_variant_b_));
  }

  // Returns whether two accesses of different sizes share bytes in the same iteration, which ends the test.
  bool conflict_by_difference() {
    const int64_t m = difference_->constant();
    if (!difference_->is_constant()) {
      conflict_ = overlap_modulo(m, DE_Variable_Gcd(difference_)) ? DI_POSSIBLE_CONFLICT : DI_NO_CONFLICT;
    } else if (a_.size != 0 && b_.size != 0 && a_.size != b_.size) {
      conflict_ = overlap_within(m) ? DI_POSSIBLE_CONFLICT : DI_NO_CONFLICT;
      return conflict_ == DI_POSSIBLE_CONFLICT;
    } else {
      conflict_ = m == 0 ? DI_DEFINITE_CONFLICT : overlap_within(m) ? DI_POSSIBLE_CONFLICT : DI_NO_CONFLICT;
    }
    return false;
  }

  // Equal parts found through loads of what the loop does not store are the same in both references.
  void through_safe_loads() {
    const bool safe = !no_variant_a_ && same_variant_ && has_only_safe_factors(loop_, parts_a_.variant);
    if (safe && class_ == DI_UNKNOWN_ADRS && conflict_ == DI_DEFINITE_CONFLICT && no_index_a_ && no_index_b_) {
      class_ = DI_LOOP_CONST_ADRS;
      answer_.VDIS_safe_loads = true;
      no_variant_a_ = no_variant_b_ = true;
    } else if (safe && class_ == DI_UNKNOWN_ADRS && conflict_ == DI_NO_CONFLICT && !no_index_a_ && !no_index_b_ &&
               same_index_ && !no_variant_b_) {
      class_ = DI_INDEXED_ADRS;
      no_variant_a_ = no_variant_b_ = true;
    }
    // What an inner loop changes has more than one value in an iteration of this one.
    if (varies() && !same_loop_) conflict_ = DI_POSSIBLE_CONFLICT;
  }

  pair_answer of_fixed_places() {
    if (conflict_ == DI_NO_CONFLICT) return packed(never_meet);
    carried_ = DI_DEFINITE_CARRIED;
    reuse_ = DI_PRED_USED;
    return packed();
  }

  void scale_both() {
    const SUM* offsets = zero();
    if (!no_index_a_) offsets = plus(offsets, (scaled_a_ = scale(loop_, parts_a_.index)).offset);
    if (!no_index_b_) offsets = minus(offsets, (scaled_b_ = scale(loop_, parts_b_.index)).offset);
    start_ = plus(start_, offsets);
  }

  void compare_shapes() {
    if (no_index_a_ || no_index_b_) {
      shapes_agree_ = no_index_a_ && no_index_b_;
      sign_class_ = shapes_agree_ ? VDIS_STRIDE_POSITIVE : VDIS_STRIDE_UNKNOWN;
      return;
    }
    shapes_agree_ = same_shape(scaled_a_.scaled, scaled_b_.scaled);
    sign_class_ = shapes_agree_ ? VDIS_Stride_Sign_Class(loop_, scaled_a_.scaled) : VDIS_STRIDE_UNKNOWN;
  }

  std::optional<dep_mem_flags> from_descriptor(const SUM* scaled) const {
    const descriptor_verdict verdict = VDIS_Descriptor_Test(start_, scaled);
    if (verdict == DESCRIPTOR_NEVER_MEET) return never_meet;
    if (verdict == DESCRIPTOR_NOT_CARRIED)
      return DI_POSSIBLE_OVERLAP | DI_POSSIBLE_CONFLICT | DI_NO_CARRIED | DI_UNUSABLE;
    return std::nullopt;
  }

  std::optional<dep_mem_flags> from_strides_and_descriptors() {
    const SUM* scaled = scaled_a_.scaled;
    if (class_ == DI_INDEXED_ADRS) {
      if (no_index_a_ || no_index_b_ || !same_stride() || !shapes_agree_ || sign_class_ == VDIS_STRIDE_UNKNOWN)
        return std::nullopt;
      if (start_->is_constant()) {
        if (start_->constant() != 0) return from_descriptor(scaled);
        // One place in every iteration, as far as accesses of one size tell.
        if (a_.size == b_.size) conflict_ = DI_DEFINITE_CONFLICT;
      } else if (scaled->pairs.size() <= 2) {
        if (const std::optional<dep_mem_flags> shortcut = from_descriptor(scaled)) return shortcut;
        const std::optional<int64_t> k = scaled->pairs.size() == 2 ? VDIS_Sum_Distance(start_, scaled) : std::nullopt;
        if (k && *k != 0) conflict_ = DI_NO_CONFLICT;
      }
      return std::nullopt;
    }
    if (no_index_a_ && no_index_b_ && shapes_agree_ && VDIS_Descriptor_Extent_Test(start_)) return never_meet;
    // Rows of a described array that are picked at run time lie at least a row apart.
    if (class_ == DI_UNKNOWN_ADRS && !no_index_a_ && !no_index_b_ && !no_variant_a_ && !no_variant_b_ &&
        shapes_agree_ && scaled->is_constant() && same_variant_ && VDIS_Has_Multiplier(parts_a_.variant)) {
      auto is_out_of_reach = [&](wide_int iterations) {
        return !is_zero(scaled) && magnitude(start_->constant()) >= iterations * magnitude(scaled->constant());
      };
      if (VDIS_Has_Multiplier(start_) || is_out_of_reach(iteration_limit(loop_->info))) return never_meet;
      answer_.beyond_strip = is_out_of_reach(MVL);
    }
    return std::nullopt;
  }

  // A stride that has symbols, or is zero, says nothing of the distance between the elements: its coefficients still
  // do, as every place that the reference reaches lies a multiple of them from its start.
  bool may_ever_overlap() {
    int64_t unit = DE_Variable_Gcd(start_);
    if (!no_variant_a_) unit = gcd_long(unit, DE_Variable_Gcd(parts_a_.variant));
    if (!no_variant_b_) unit = gcd_long(unit, DE_Variable_Gcd(parts_b_.variant));
    if (had_index_a_) unit = gcd_long(unit, gcd_of_all(scaled_a_.moves_by));
    if (had_index_b_) unit = gcd_long(unit, gcd_of_all(scaled_b_.moves_by));
    no_index_a_ |= !is_usable_stride(scaled_a_.stride);
    no_index_b_ |= !is_usable_stride(scaled_b_.stride);
    return overlap_modulo(start_->constant(), unit);
  }

  // The stride that a reference moves by, when it has index terms.
  const SUM* moves_by(const Scaled& scaled, bool indexed) const { return indexed ? scaled.moves_by : nullptr; }
  const SUM* stride(const Scaled& scaled, bool indexed) const { return indexed ? scaled.stride : nullptr; }

  std::optional<dep_mem_flags> find_direction() {
    if (class_ != DI_INDEXED_ADRS) {
      carried_ =
          conflict_ == DI_DEFINITE_CONFLICT && class_ == DI_LOOP_CONST_ADRS ? DI_DEFINITE_CARRIED : DI_UNKNOWN_CARRIED;
    } else if (conflict_ != DI_DEFINITE_CONFLICT) {
      VDIS_pair_test.loop_length = loop_->info->loop_length;
      VDIS_pair_test.size_a = a_.size;
      VDIS_pair_test.size_b = b_.size;
      VDIS_pair_test.may_be_far = conflict_ == DI_NO_CONFLICT;
      // The range is judged by what the addresses move by, cofactors and all.
      if (VDIS_Disjoint_By_Range(start_, moves_by(scaled_a_, had_index_a_), moves_by(scaled_b_, had_index_b_)))
        return never_meet;
      answer_.VDIS_far_successor = VDIS_pair_test.found.VDIS_far_successor;
      carried_ = VDIS_Carried_Direction(stride(scaled_a_, had_index_a_), stride(scaled_b_, had_index_b_), start_,
                                        had_index_a_ ? scaled_a_.scaled : nullptr, sign_class_, shapes_agree_);
    } else {
      carried_ = carried_in_place();
    }
    return std::nullopt;
  }

  // Both meet in every iteration; across iterations only if the stride may be zero, or smaller than an access.
  dep_mem_flag carried_in_place() const {
    const SUM* stride = scaled_a_.stride;
    if (stride->is_constant()) {
      if (sign_class_ == VDIS_STRIDE_UNKNOWN) return DI_COND_CARRIED;
      if (stride->constant() == 0) return DI_DEFINITE_CARRIED;
      return magnitude(gcd_of_all(scaled_a_.moves_by)) >= std::max(a_.size, b_.size) ? DI_NO_CARRIED
                                                                                     : DI_UNKNOWN_CARRIED;
    }
    const bool apart = magnitude(gcd_of_all(scaled_a_.moves_by)) >= std::max(a_.size, b_.size);
    return moves_by_counter_step(loop_, scaled_a_.moves_by) && apart ? DI_NO_CARRIED : DI_COND_CARRIED;
  }

  // How many iterations after the first reference the second gets to the very same element, and to no other part of it.
  // A scaled stride that may be zero, as i * m is, keeps both at one place.
  std::optional<int64_t> distance() const {
    const SUM* scaled = scaled_a_.scaled;
    if (sign_class_ == VDIS_STRIDE_UNKNOWN || a_.size != b_.size || magnitude(gcd_of_all(scaled)) < a_.size)
      return std::nullopt;
    if (const std::optional<int64_t> k = VDIS_Sum_Distance(difference_, scaled)) return k;
    // Against the whole difference of the starts: the offsets alone leave out the invariant parts.
    return VDIS_Sum_Distance(start_, scaled);
  }

  std::optional<dep_mem_flags> find_reuse() {
    if (carried_ == DI_DEFINITE_CARRIED) {
      reuse_ = DI_PRED_USED;
      return std::nullopt;
    }
    if (class_ != DI_INDEXED_ADRS || no_index_a_ || no_index_b_ || !same_stride() || !shapes_agree_)
      return std::nullopt;
    const std::optional<int64_t> k = distance();
    if (!k) return std::nullopt;
    if (*k == 1 || *k == -1) {
      reuse_ = *k == 1 ? DI_PRED_USED : DI_SUCC_USED;
      conflict_ = DI_NO_CONFLICT;
      return std::nullopt;
    }
    if (*k >= 0) return std::nullopt;
    // Strips run one after the other: a successor a whole strip away is never met. Only a loop that is neither
    // divided nor packed keeps them whole, which the caller asks for; the strips of an outer loop are not known.
    if (-*k >= MVL) {
      answer_.beyond_strip = true;
      return loop_->first_child ? std::nullopt : std::optional(never_meet);
    }
    // A loop that is expected to fit one strip is generated on that assumption anyway, and the user is told.
    const int64_t expected = loop_->info->estimated_count ? loop_->info->estimated_count : VEC_Estimate_Count(loop_);
    if (expected > 0 && -*k >= expected && !VEC_Is_Collapsed(loop_)) return never_meet;
    return std::nullopt;
  }

  void set_direction_bits() {
    const SUM *stride_a = scaled_a_.stride, *stride_b = scaled_b_.stride;
    trailing_ = had_index_a_ && had_index_b_ && start_->constant() < 0 && DE_Sums_Equal(stride_a, stride_b) &&
                stride_a->is_constant() && stride_a->constant() > 0;
    same_invariant_ = !had_index_a_ && !had_index_b_ && start_->is_constant() && start_->constant() == 0;
  }

  pair_answer packed(dep_mem_flags flags) {
    answer_.flags = flags;
    answer_.flags.add(class_);
    return answer_;
  }

  pair_answer packed() {
    answer_.flags = dep_mem_flags(overlap_) | conflict_ | carried_ | reuse_ | class_;
    answer_.flags.set(DI_SAME_INVARIANT_ADRS, same_invariant_);
    answer_.flags.set(DI_TRAILING_ADRS, trailing_);
    return answer_;
  }

  QLOOP* loop_;
  const reference_form& a_;
  const reference_form& b_;
  bool same_loop_;

  const SUM* difference_ = nullptr;  // of the whole addresses
  Parts parts_a_{};
  Parts parts_b_{};
  bool no_index_a_ = true, no_index_b_ = true;  // or, from the overlap test on, no stride that tells distances
  bool had_index_a_ = false, had_index_b_ = false;
  bool no_variant_a_ = true, no_variant_b_ = true;
  bool same_index_ = false, same_variant_ = false;
  dep_mem_flags class_;
  const SUM* start_ = nullptr;  // the difference of the addresses in the first iteration
  Scaled scaled_a_{zero(), zero(), zero(), zero()};
  Scaled scaled_b_{zero(), zero(), zero(), zero()};
  bool shapes_agree_ = false;
  VDIS_Stride_Sign sign_class_ = VDIS_STRIDE_UNKNOWN;

  dep_mem_flag overlap_ = DI_POSSIBLE_OVERLAP;
  dep_mem_flag conflict_ = DI_POSSIBLE_CONFLICT;
  dep_mem_flag carried_ = DI_UNKNOWN_CARRIED;
  dep_mem_flag reuse_ = DI_UNUSABLE;
  bool same_invariant_ = false;
  bool trailing_ = false;
  pair_answer answer_;
};

}  // namespace

VDIS_DE_Term_Kind VDIS_Term_Kind(const QLOOP* loop, const TERM* term) {
  VDIS_DE_Term_Kind kind = VDIS_TERM_INVARIANT;
  for (const DE_FACTOR* factor : term->factors) {
    const VDIS_DE_Term_Kind own = factor_kind(loop, factor);
    if (own == VDIS_TERM_INVARIANT) continue;
    if (kind != VDIS_TERM_INVARIANT || (term->factors.size() > 1 && !P2OPT_vec_allocatable_opt))
      return VDIS_TERM_VARIANT;
    kind = own;
  }
  return kind;
}

bool VDIS_Sum_Invariant(const QLOOP* loop, const SUM* sum) {
  return std::all_of(sum->pairs.begin(), sum->pairs.end(), [&](const SUM_PAIR& pair) {
    const VDIS_DE_Term_Kind kind = VDIS_Term_Kind(loop, pair.term);
    require(kind <= VDIS_TERM_VARIANT, "VDIS_DE_Term_Kind is illegal");
    return kind == VDIS_TERM_INVARIANT;
  });
}

bool VDIS_Vstat_Invariant(const QLOOP* loop, const VSTAT* vstat) {
  return VDIS_Sum_Invariant(loop, vstat->oper()->derivation()->address);
}

std::optional<int64_t> VDIS_Sum_Distance(const SUM* x, const SUM* y) {
  if (!x) return 0;
  if (!y || x->pairs.size() != y->pairs.size() || x->pairs.size() > 2) return std::nullopt;
  if (x->is_constant()) {
    if (y->constant() == 0 || wide_int(x->constant()) % y->constant() != 0) return std::nullopt;
    return int64_t(wide_int(x->constant()) / y->constant());
  }
  const SUM_PAIR &of_x = x->pairs[1], &of_y = y->pairs[1];
  const Span<DE_FACTOR*> factors_x = of_x.term->factors, factors_y = of_y.term->factors;
  if (factors_x.size() != 1 || factors_y.size() != 1 || !temp_of(factors_x[0]) ||
      !DE_Factors_Equal(factors_x[0], factors_y[0]) || wide_int(of_x.coefficient) % of_y.coefficient != 0)
    return std::nullopt;
  const int64_t k = int64_t(wide_int(of_x.coefficient) / of_y.coefficient);
  if (wide_int(x->constant()) != wide_int(y->constant()) * k) return std::nullopt;
  return k;
}

bool VDIS_Loop_Has_Ivdep(const QLOOP* loop) {
  return loop->info->loop_begin_stat && loop->info->directives->ivdep.on();
}

bool VDIS_Strict_Ivdep(const QLOOP* loop) { return P2OPT_dis_strict_aliasing && VDIS_Loop_Has_Ivdep(loop); }

void VDIS_Find_Safe_Loads(QLOOP* loop) {
  bit_set* safe = loop->info->safe_loads = STAT_Set_New_Sparse(VEC_Pools().per_loop);
  if (VDIS_Strict_Ivdep(loop)) return;

  std::vector<const OPER*> stores;
  for (const VSTAT* vstat : loop->info->vstats()) {
    if (OPER_Is_Call(vstat->oper()) && VDIS_Call_Memory_Test(nullptr, vstat, loop) != VDIS_NO_DEPENDENCE)
      return;  // any access
    if (OPER_Is_Store(vstat->oper())) stores.push_back(vstat->oper());
  }
  for (const VSTAT* vstat : loop->info->vstats()) {
    const OPER* op = vstat->oper();
    if (OPER_Is_Load(op) && VEC_Single_Def_Temp(loop, op->dest()) &&
        has_only_safe_factors(loop, op->derivation()->address) &&
        std::all_of(stores.begin(), stores.end(), [&](const OPER* store) { return DIS_Refs_Disjoint(op, store); }))
      STAT_Set_Add(safe, vstat->stat);
  }
}

VDIS_Pair_Test_State VDIS_pair_test;

dep_mem_flags VDIS_Sum_Pair_Test(QLOOP* loop, const SUM* a, const SUM* b, int64_t size_a, int64_t size_b) {
  VDIS_pair_test.found = {};
  ScratchSums intermediates;
  VDIS_pair_test.found = PairTest(loop, {a, size_a, VDIS_pair_test.block_a}, {b, size_b, VDIS_pair_test.block_b}).run();
  return VDIS_pair_test.found.flags;
}
