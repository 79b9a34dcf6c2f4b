// Turns assertions into linear facts, and gives each block those of its dominators and its own.

#include <optional>
#include <vector>

#include "disamb/deriv.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

// Each assertion becomes a linear form compared with zero, divided by the common factor of its
// coefficients; one that yields nothing usable is dropped. Blocks are visited so that a
// dominator's context is ready before the blocks below it, which start from that context and add
// their own facts. Working sums go to the scratch pool, while the forms that facts keep are made
// in DERIV_pool.
pool_record& scratch = DERIV_scratch_pool;

// Derivations ignore wrapping, which a comparison with anything this large is likely to be about.
constexpr int64_t largest_trusted_constant = int64_t{1} << 30;

// States that `expr` is above, equal to or unequal to zero. For the congruences it is
// non_const_gcd * variables + constant that is compared with zero, modulo `base`; the other types
// leave both at 0.
struct Fact {
  ASSRT_TYPE type;
  SUM* expr;
  int32_t non_const_gcd = 0;
  int32_t base = 0;
};

bool is_small(int64_t n) { return n >= -largest_trusted_constant && n <= largest_trusted_constant; }

SUM* difference(const STAT* stat, VALUE* a, VALUE* b) {
  return DE_Subtract_Sums(scratch, DE_UNLIMITED, DERIV_Of_Operand(stat, a), DERIV_Of_Operand(stat, b));
}

// The variable part of `sum` over `divisor`, with a new constant.
SUM* reduced(const SUM* sum, int64_t divisor, int64_t constant) {
  std::vector<SUM_PAIR> pairs{{constant, unit_TERM}};
  // The divisor must divide every coefficient. INT64_MIN / -1 does not fit in 64 bits, so the
  // nearest value replaces it.
  for (const auto [coefficient, term] : sum->variable_pairs())
    pairs.push_back({divisor == -1 && coefficient == INT64_MIN ? INT64_MAX : coefficient / divisor, term});
  return DE_Make_Sum(DERIV_pool, pairs);
}

// Needs at least one variable pair. Dividing by this sign makes the first coefficient positive.
int leading_sign(const SUM* sum) { return sum->variable_pairs().front().coefficient < 0 ? -1 : 1; }

// An unsigned `x - 5 >= 10` also holds for x below 5. Only a small bound from above means what it says.
bool orders_as_signed(const STAT* stat, VALUE* greater) {
  if (!TC_Is_Unsigned(VALUE_Type_Code(greater))) return true;
  const SUM* bound = DERIV_Of_Operand(stat, greater);
  return bound->is_constant() && bound->constant() >= 0 && is_small(bound->constant());
}

std::optional<Fact> relation_fact(const STAT* stat) {
  const comparison_code code = stat->oper->comparison();
  require(code >= CMP_GT && code <= CMP_LE, "Unexpected comp op part for ASSERT_REL.");
  VALUE *greater = stat->oper->src1(), *lesser = stat->oper->src2();
  if (code == CMP_LT || code == CMP_LE) std::swap(greater, lesser);

  const SUM* excess = difference(stat, greater, lesser);
  if (excess->is_constant() || !is_small(excess->constant()) || !orders_as_signed(stat, greater)) return {};
  // Over integers, e >= 0 is the same as e + 1 > 0, so one fact type serves all four comparisons.
  const int64_t constant = excess->constant() + (code == CMP_GE || code == CMP_LE);
  const int64_t gcd = DE_Variable_Gcd(excess);
  // The constant is rounded up: 4i >= 10 gives 4i - 9 > 0, then i - 2 > 0, which is i >= 3.
  return Fact{ASSRT_GT, reduced(excess, gcd, constant / gcd + (constant % gcd > 0))};
}

std::optional<Fact> equality_fact(const STAT* stat) {
  const SUM* gap = difference(stat, stat->oper->src1(), stat->oper->src2());
  if (gap->is_constant() || !is_small(gap->constant())) return {};
  const int64_t divisor = leading_sign(gap) * DE_Variable_Gcd(gap);
  // No integers satisfy 4i == 6, so the equality cannot hold and the inequality says nothing.
  if (gap->constant() % divisor != 0) return {};
  return Fact{stat->oper->comparison() == CMP_EQ ? ASSRT_EQ : ASSRT_NE,
              reduced(gap, divisor, gap->constant() / divisor)};
}

std::optional<Fact> congruence_fact(const STAT* stat) {
  const SUM* modulus_sum = DERIV_Of_Operand(stat, stat->oper->modulus());
  if (!modulus_sum->is_constant() || modulus_sum->constant() == 0 || !is_small(modulus_sum->constant())) return {};
  const SUM* gap = difference(stat, stat->oper->src1(), stat->oper->src2());
  const int64_t modulus = abs_long(modulus_sum->constant()), gcd = DE_Variable_Gcd(gap);
  const int64_t shared = gcd_long(gcd, modulus);
  // If the modulus divides every coefficient, the variables do not matter. The size limits also
  // let the values below fit in int32_t.
  if (shared == modulus || gap->constant() % shared != 0 || !is_small(gap->constant()) || !is_small(gcd)) return {};
  const int sign = leading_sign(gap);
  // For 6i + 4 == 0 modulo 10, `shared` is 2: the form is i + 2 with non_const_gcd 3 and base 5,
  // meaning 3i + 2 == 0 modulo 5.
  return Fact{stat->oper->comparison() == CMP_EQ ? ASSRT_EQ_MOD : ASSRT_NE_MOD,
              reduced(gap, sign * gcd, gap->constant() / (sign * shared)), int32_t(gcd / shared),
              int32_t(modulus / shared)};
}

std::optional<Fact> fact_of(const STAT* assertion) {
  ScratchSums intermediates;
  switch (assertion->oper->group()) {
    case OP_ASSERT_REL: return relation_fact(assertion);
    case OP_ASSERT_EQT: return equality_fact(assertion);
    case OP_ASSERT_EQT_MOD: return congruence_fact(assertion);
    default: internal_error("Unrecognized assertion group.");
  }
}

}  // namespace

// Every block comes with the empty context; one that cannot be reached keeps it.
void DERIV_Build_Assertion_Contexts(const GroupedLists<const STAT*>& assertions) {
  int fact_count = 0;
  for (BBLOCK* block : dfo_bblocks()) {
    ASSRT_INFO* const inherited = (block->dom_parent ? block->dom_parent : block)->assrt_info;
    ASSRT_INFO* context = inherited;
    for (const STAT* stat : assertions[block->number]) {
      const std::optional<Fact> fact = fact_of(stat);
      if (!fact) continue;
      // Copied at the first new fact only, so the dominator's context stays unchanged and blocks
      // that add nothing share it.
      if (context == inherited) context = pool_new<ASSRT_INFO>(DERIV_pool, *inherited);
      ASSRT*& list = context->facts[fact->type];
      // Pushed in front, so the inherited nodes behind it are shared and must not be altered.
      list = pool_new<ASSRT>(DERIV_pool, list, fact_count++, fact->expr, fact->non_const_gcd, fact->base);
    }
    block->assrt_info = context;
  }
}
