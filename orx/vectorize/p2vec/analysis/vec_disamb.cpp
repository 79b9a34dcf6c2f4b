// Compares two linear addresses over the iterations of a loop.
//
// Each is written as start + stride * iteration + a part that varies in some other way. Divisibility may show that the
// two never meet; failing that, the distance between the starts tells which of them gets to a place first.
#include "p2vec/analysis/vec_disamb.h"

#include <algorithm>

#include "const/const.h"
#include "diophantine/diophantine.h"
#include "disamb/deriv.h"
#include "disamb/disamb.h"
#include "il/dominators.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/pack.h"
#include "util/numeric.h"

namespace {

pool_record& scratch = DERIV_scratch_pool;

// Under `ivdep`, a dependence over this many iterations is ignored like an unknown one.
constexpr int far_distance = 4;
// No loop that walks through memory runs longer, and no product with it overflows a wide_int.
constexpr int64_t endless = int64_t(1) << 60;

constexpr dep_mem_flags never_meet = DI_NO_OVERLAP | DI_NO_CONFLICT | DI_NO_CARRIED | DI_UNUSABLE;

SUM* plus(const SUM* a, const SUM* b) { return DE_Add_Sums(scratch, DE_UNLIMITED, a, b); }
SUM* minus(const SUM* a, const SUM* b) { return DE_Subtract_Sums(scratch, DE_UNLIMITED, a, b); }
SUM* times(const SUM* a, const SUM* b) { return DE_Multiply_Sums(scratch, DE_UNLIMITED, a, b); }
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

// ---- One address

struct Motion {
  SUM* start;    // in the first iteration
  SUM* stride;   // from each iteration to the next
  SUM* variant;  // what the two leave out
  bool indexed = false;
};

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

Motion motion_of(const QLOOP* loop, const SUM* sum, bool with_conditional_index) {
  SUM* zero = DE_Make_Constant_Sum(scratch, 0);
  Motion motion{DE_Make_Constant_Sum(scratch, sum->constant()), zero, zero};
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const VDIS_DE_Term_Kind kind = VDIS_Term_Kind(loop, pair.term);
    require(kind <= VDIS_TERM_VARIANT, "Can't separate de_sum");
    if (kind != VDIS_TERM_INDEX && !(kind == VDIS_TERM_COND_INDEX && with_conditional_index)) {
      SUM*& part = kind == VDIS_TERM_INVARIANT ? motion.start : motion.variant;
      part = plus(part, DE_Make_Linear_Sum(scratch, 0, pair.coefficient, pair.term));
      continue;
    }
    const IndexTerm term(loop, pair.term);
    const SUM* scale = DE_Make_Linear_Sum(scratch, 0, pair.coefficient, term.cofactor);
    const SUM* step = times(scale, term.index->Incr_de);
    if (term.index->Incr_Flag) step = DE_Negate_Sum(scratch, step);
    motion.stride = plus(motion.stride, step);
    motion.start = plus(motion.start, times(scale, term.index->Init_de));
    if (!VEC_Is_Fence(term.definition->stat)) motion.start = plus(motion.start, step);
    motion.indexed = true;
  }
  return motion;
}

// The index of a loop around `loop` that the term is, as it stands at the top of that loop; or null.
const INDEX_INFO* outer_index_of(const QLOOP* loop, const TERM* term) {
  const DE_FACTOR* factor = term->factors.size() == 1 ? term->factors[0] : nullptr;
  const STAT* fence = factor && factor->kind == DE_TDEF ? factor->tdef->stat : nullptr;
  const QLOOP* outer = fence && fence->oper->is(OP_DERIV_FENCE) ? fence->bblock->qloop : nullptr;
  if (!outer || !outer->contains(loop->header)) return nullptr;
  const INDEX_INFO* index = VEC_Index_Info_Of(outer, fence->oper->dest());
  return index && index->Init_de && DOM_Dominates(index->Def_Stat->bblock, outer->info->latch_block) ? index : nullptr;
}

// In a triangular nest, j and j + 1 are often two indexes of the outer loop. Their difference is that of their starts.
const SUM* without_outer_indexes_in_step(const QLOOP* loop, const SUM* sum) {
  const SUM *at_start = sum, *step = DE_Make_Constant_Sum(scratch, 0);
  const QLOOP* outer = nullptr;
  for (const auto [coefficient, term] : sum->variable_pairs()) {
    const INDEX_INFO* index = outer_index_of(loop, term);
    if (!index || (outer && outer != index->Def_Stat->bblock->qloop)) continue;
    outer = index->Def_Stat->bblock->qloop;
    at_start =
        plus(at_start, DE_Scale_Sum(scratch, coefficient, minus(index->Init_de, DE_Make_Term_Sum(scratch, term))));
    step = plus(step, DE_Scale_Sum(scratch, index->Incr_Flag ? -coefficient : coefficient, index->Incr_de));
  }
  return is_zero(step) ? at_start : sum;
}

// Derivations stop at the statement that takes a variable's address.
const SUM* with_variable_addresses(const SUM* sum) {
  for (const auto [coefficient, term] : sum->variable_pairs()) {
    const DE_FACTOR* factor = term->factors[0];
    const OPER* op = term->factors.size() == 1 && factor->kind == DE_TDEF ? factor->tdef->stat->oper : nullptr;
    if (op && op->is(OP_LEA) && VALUE_Is_Ltconst(op->base()))
      sum = plus(sum,
                 DE_Scale_Sum(scratch, coefficient, minus(DERIV_Value(op->base()), DE_Make_Term_Sum(scratch, term))));
  }
  return sum;
}

// Whether it is the distance between places in two different variables, whatever symbols the accesses name.
bool spans_two_packets(const SUM* distance) {
  const Span<SUM_PAIR> pairs = distance->variable_pairs();
  auto is_packet = [](const SUM_PAIR& pair) {
    const Span<DE_FACTOR*> factors = pair.term->factors;
    return factors.size() == 1 && factors[0]->kind == DE_PACK_SEED && PACK_Is_Static(factors[0]->pack);
  };
  return pairs.size() == 2 && is_packet(pairs[0]) && is_packet(pairs[1]) &&
         (pairs[0].coefficient < 0) != (pairs[1].coefficient < 0);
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

class PairTest {
 public:
  PairTest(QLOOP* loop, const reference_form& a, const reference_form& b)
      : loop_(loop), size_a_(a.size), size_b_(b.size), same_loop_(a.block->qloop == b.block->qloop) {
    const bool conditional = moves_with_conditional_index(loop, a, b);
    a_ = motion_of(loop, a.sum, conditional);
    b_ = motion_of(loop, b.sum, conditional);
    distance_ = with_variable_addresses(without_outer_indexes_in_step(loop, minus(a_.start, b_.start)));
    difference_ = same_stride() ? plus(distance_, minus(a_.variant, b_.variant)) : minus(a.sum, b.sum);
  }

  pair_answer run() {
    // Accesses of two sizes that share bytes in the same iteration: no order between them is known.
    if (difference_->is_constant() && size_a_ != 0 && size_b_ != 0 && size_a_ != size_b_ &&
        overlap_within(difference_->constant(), difference_->constant())) {
      answer_.flags = DI_POSSIBLE_OVERLAP | DI_POSSIBLE_CONFLICT | DI_UNKNOWN_CARRIED | DI_UNUSABLE;
      return answer_;
    }
    const bool through_safe_loads = varies() && same_variant() && has_only_safe_factors(loop_, a_.variant);
    if (through_safe_loads) a_.variant = b_.variant = DE_Make_Constant_Sum(scratch, 0);
    const bool indexed = a_.indexed || b_.indexed;

    answer_.flags = relation();
    answer_.flags.add(varies() ? DI_UNKNOWN_ADRS : indexed ? DI_INDEXED_ADRS : DI_LOOP_CONST_ADRS);
    answer_.flags.set(DI_SAME_INVARIANT_ADRS, varies() && !indexed && is_zero(distance_));
    answer_.flags.set(DI_TRAILING_ADRS, distance_->constant() < 0 && same_stride() && a_.stride->is_constant() &&
                                            a_.stride->constant() > 0);
    answer_.VDIS_safe_loads = through_safe_loads && !indexed && answer_.flags.has(DI_DEFINITE_CONFLICT);
    return answer_;
  }

 private:
  bool varies() const { return !is_zero(a_.variant) || !is_zero(b_.variant); }
  bool same_variant() const { return DE_Sums_Equal(a_.variant, b_.variant); }
  bool same_stride() const { return DE_Sums_Equal(a_.stride, b_.stride); }
  static const SUM* stride_of(const Motion& motion) { return motion.indexed ? motion.stride : nullptr; }

  // Whether the accesses share a byte when the first address less the second is somewhere in [low, high]; or is
  // `constant` plus any multiple of `unit`.
  bool overlap_within(wide_int low, wide_int high) const { return high > -size_a_ && low < size_b_; }
  bool overlap_modulo(int64_t constant, int64_t unit) const {
    if (unit == 0) return overlap_within(constant, constant);
    const wide_int modulus = magnitude(unit), residue = (constant % modulus + modulus) % modulus;
    return overlap_within(residue, residue) || overlap_within(residue - modulus, residue - modulus);
  }

  bool may_ever_overlap() const {
    int64_t unit = DE_Variable_Gcd(distance_);
    for (const SUM* part : {a_.stride, b_.stride, a_.variant, b_.variant}) unit = gcd_long(unit, gcd_of_all(part));
    return overlap_modulo(distance_->constant(), unit);
  }

  dep_mem_flag conflict() const {
    // What an inner loop changes has more than one value in an iteration of this one.
    if (varies() && !same_loop_) return DI_POSSIBLE_CONFLICT;
    if (is_zero(difference_) && size_a_ == size_b_) return DI_DEFINITE_CONFLICT;
    return overlap_modulo(difference_->constant(), DE_Variable_Gcd(difference_)) ? DI_POSSIBLE_CONFLICT
                                                                                 : DI_NO_CONFLICT;
  }

  static dep_mem_flags overlap(dep_mem_flag conflict, dep_mem_flag carried, dep_mem_flag reuse = DI_UNUSABLE) {
    return DI_POSSIBLE_OVERLAP | conflict | carried | reuse;
  }

  dep_mem_flags relation() {
    if (!may_ever_overlap() || (!varies() && spans_two_packets(distance_))) return never_meet;
    if (!a_.indexed && !b_.indexed) {
      if (!varies() && conflict() == DI_DEFINITE_CONFLICT)
        return overlap(DI_DEFINITE_CONFLICT, DI_DEFINITE_CARRIED, DI_PRED_USED);
      return VDIS_Descriptor_Extent_Test(distance_) ? never_meet : overlap(conflict(), DI_UNKNOWN_CARRIED);
    }
    if (varies()) return of_variant_pair();
    if (distance_->is_constant() && a_.stride->is_constant() && b_.stride->is_constant()) return of_constant_pair();
    return of_symbolic_pair();
  }

  // Rows of a described array that are picked at run time lie at least a row apart.
  dep_mem_flags of_variant_pair() {
    if (a_.indexed && same_stride() && a_.stride->is_constant() && same_variant() && VDIS_Has_Multiplier(a_.variant)) {
      auto is_out_of_reach = [&](wide_int iterations) {
        return !is_zero(a_.stride) && magnitude(distance_->constant()) >= iterations * magnitude(a_.stride->constant());
      };
      if (VDIS_Has_Multiplier(distance_) || is_out_of_reach(iteration_limit(loop_->info))) return never_meet;
      answer_.beyond_strip = is_out_of_reach(MVL);
    }
    return overlap(conflict(), DI_UNKNOWN_CARRIED);
  }

  // Both strides are constants, and so is the distance between the starts.
  dep_mem_flags of_constant_pair() {
    const SUM *stride_a = stride_of(a_), *stride_b = stride_of(b_);
    bool far_successor = false;
    if (VDIS_Disjoint_By_Range(loop_->info->loop_length, distance_, stride_a, stride_b, size_a_, size_b_,
                               conflict() == DI_NO_CONFLICT ? &far_successor : nullptr))
      return never_meet;
    answer_.VDIS_far_successor = far_successor;
    if (const std::optional<int64_t> iterations = exact_distance()) return at_distance(*iterations);
    return overlap(conflict(),
                   VDIS_Carried_Direction(stride_a, stride_b, distance_, nullptr, VDIS_STRIDE_UNKNOWN, true));
  }

  dep_mem_flags of_symbolic_pair() {
    if (!a_.indexed || !b_.indexed || !same_stride()) return overlap(conflict(), DI_UNKNOWN_CARRIED);
    if (const std::optional<int64_t> iterations = exact_distance()) return at_distance(*iterations);
    if (!is_zero(distance_) && VDIS_Stride_Sign_Class(loop_, a_.stride) != VDIS_STRIDE_UNKNOWN) {
      const descriptor_verdict verdict = VDIS_Descriptor_Test(distance_, a_.stride);
      if (verdict == DESCRIPTOR_NEVER_MEET) return never_meet;
      if (verdict == DESCRIPTOR_NOT_CARRIED) return overlap(DI_POSSIBLE_CONFLICT, DI_NO_CARRIED);
    }
    // They meet within each iteration, and across iterations only if the stride is zero.
    if (conflict() == DI_DEFINITE_CONFLICT) return overlap(DI_DEFINITE_CONFLICT, DI_COND_CARRIED);
    return overlap(conflict(),
                   VDIS_Carried_Direction(a_.stride, b_.stride, distance_, nullptr, VDIS_STRIDE_UNKNOWN, true));
  }

  // How many iterations after the first reference the second gets to the very same element, and to no other part of it.
  std::optional<int64_t> exact_distance() const {
    if (!same_stride() || size_a_ != size_b_ || VDIS_Stride_Sign_Class(loop_, a_.stride) == VDIS_STRIDE_UNKNOWN)
      return std::nullopt;
    if (magnitude(gcd_of_all(a_.stride)) < size_a_) return std::nullopt;
    return VDIS_Sum_Distance(distance_, a_.stride);
  }

  dep_mem_flags at_distance(int64_t iterations) {
    if (iterations == 0) return overlap(DI_DEFINITE_CONFLICT, DI_NO_CARRIED);
    if (iterations > 0) return overlap(DI_NO_CONFLICT, DI_PRED_CARRIED, iterations == 1 ? DI_PRED_USED : DI_UNUSABLE);
    if (iterations == -1) return overlap(DI_NO_CONFLICT, DI_SUCC_CARRIED, DI_SUCC_USED);

    // A loop that is expected to fit one strip is generated on that assumption anyway, and the user is told.
    const int64_t expected = VEC_Estimate_Count(loop_);
    if (expected > 0 && expected <= MVL && iterations <= -expected && !VEC_Is_Collapsed(loop_)) return never_meet;
    answer_.beyond_strip = iterations <= -MVL;
    answer_.VDIS_far_successor |= iterations <= -far_distance && !VALUE_Is_Const(loop_->info->loop_length);
    return overlap(DI_NO_CONFLICT, DI_SUCC_CARRIED);
  }

  QLOOP* loop_;
  int64_t size_a_;
  int64_t size_b_;
  bool same_loop_;
  Motion a_;
  Motion b_;
  const SUM* distance_;    // between the starts
  const SUM* difference_;  // within an iteration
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
  if (is_zero(x)) return 0;
  const int64_t divisor = y->pairs.back().coefficient;
  if (divisor == 0) return std::nullopt;
  const int64_t k = int64_t(wide_int(x->pairs.back().coefficient) / divisor);
  ScratchSums intermediates;
  return DE_Sums_Equal(x, DE_Scale_Sum(scratch, k, y)) ? std::optional(k) : std::nullopt;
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

pair_answer VDIS_Sum_Pair_Test(QLOOP* loop, const reference_form& a, const reference_form& b) {
  ScratchSums intermediates;
  return PairTest(loop, a, b).run();
}
