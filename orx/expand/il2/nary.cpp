// Reduces sums, products and logical chains to operations of two operands. Operands are regrouped, and constants folded
// across them, only as far as the settings allow a floating result to change.

#include <algorithm>

#include "const/ltconst.h"
#include "il2/arith.h"
#include "il2/terms.h"
#include "option/settings.h"
#include "rewrite/rewriter.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

using constant_operation = VALUE* (*)(VALUE*, VALUE*);

// A floating zero is no identity: -0.0 + 0.0 is 0.0. An offset in the frame is not final yet.
bool is_zero(const VALUE* value) {
  if (const LTCONST* offset = VALUE_As_Ltconst(value))
    return offset->lttype == LTCONST_var && offset->var->pack->alloc == ALLOC_TEMPLATE &&
           CONST_Address_Offset_Sign(offset) == 0;
  return CONST_Sign(value) == 0 && (GLOB_fast_math || !CONST_Is_Float(value));
}

bool is_one(const VALUE* value) {
  return VALUE_Is_Const(value) && CONST_Compare(value, CONST_Make(value->dtype, 1)) == 0;
}

// What sums and products differ in.
struct algebra {
  int identity;
  bool (*is_identity)(const VALUE*);
  operation_group inverse;
  constant_operation fold, fold_inverted;
  operation_group plain, plain_inverted;
};

constexpr algebra SUM = {0, is_zero, OP_NEG, CONST_Add, CONST_Subtract, OP_ADD, OP_SUB};
constexpr algebra PRODUCT = {1, is_one, OP_RECIP, CONST_Multiply, CONST_Divide, OP_MUL, OP_DIV};

bool is_constant(const nary_term& term) { return VALUE_Is_Const(term.value); }
bool is_inverted(const nary_term& term) { return term.inverted; }

}  // namespace

// One n-ary statement while it is taken apart: the rewriter that receives its steps and its remaining terms.
struct NaryStat {
  NaryStat(STAT* stat, const algebra& rules)
      : r(stat), rules(rules), word(stat->oper->word()), dtype(r.dest->dtype), terms(IL2_Terms(stat->oper)) {}

  Formula step(nary_term a, nary_term b) const { return IL2_Step(word, dtype, a, b); }
  Formula group(operation_group g, VALUE* value) const {
    return {operation_word(g, word.type()), dtype, {constant_in(dtype, value)}};
  }
  Formula copy_of(VALUE* value) const { return copy(constant_in(dtype, value)).giving(dtype); }
  VALUE* identity() const { return CONST_Make(dtype, rules.identity); }
  int counting() const {
    return std::count_if(terms.begin(), terms.end(), [&](auto t) { return !rules.is_identity(t.value); });
  }
  int inverted_count() const { return std::count_if(terms.begin(), terms.end(), is_inverted); }
  // A sum of one term that counts, or of none.
  void become_only_counting(operation_group negating) {
    const nary_term* last = OPER_Last_Operand_Differing(terms, rules.is_identity);
    r.become(last && last->inverted ? group(negating, last->value) : copy_of(last ? last->value : terms[0].value));
  }
  // The others keep their order.
  void drop_identities() {
    terms.erase(std::remove_if(terms.begin(), terms.end(), [&](auto t) { return rules.is_identity(t.value); }),
                terms.end());
  }
  // No step may begin with an inverted term: a lead that holds the first one inverted, or the first two exchanged.
  nary_term* lead_for_inverted_first(operation_group negating) {
    if (terms.size() < 2 || !terms[0].inverted) return nullptr;
    if (!terms[1].inverted) {
      std::swap(terms[0], terms[1]);
      return nullptr;
    }
    lead = {r.let(group(negating, terms[0].value))};
    return &lead;
  }

  // Folds the constant terms from the identity: null if there is none or a step cannot be represented, and the
  // constant terms stay.
  VALUE* fold_constants() const {
    VALUE* folded = identity();
    // The identity of a floating sum is the negative zero.
    if (CONST_Is_Float(folded) && rules.identity == 0) folded = CONST_Negate(folded);
    bool any = false;
    for (const nary_term& term : terms)
      if (folded && is_constant(term)) {
        folded = (term.inverted ? rules.fold_inverted : rules.fold)(folded, constant_in(dtype, term.value));
        any = true;
      }
    return any ? folded : nullptr;
  }
  void remove_constants() {
    for (nary_term& term : terms)
      if (is_constant(term)) term = {};
  }

  Rewriter r;
  const algebra& rules;
  const operation_word word;
  const DTYPE dtype;
  term_list terms;
  nary_term lead;
};

// Removes every inverted term and gives their combination, so that one subtraction or division serves them all: the
// term itself when there is one, else a chain of steps whose terms are not inverted, and null when there is none.
VALUE* IL2_Sum_Flagged_Operands(NaryStat& stat) {
  VALUE* gathered = nullptr;
  for (nary_term& term : stat.terms)
    if (term.inverted) {
      VALUE* value = std::exchange(term, {}).value;
      gathered = gathered ? stat.r.let(stat.step({gathered}, {value})) : value;
    }
  return gathered;
}

// Combines the terms left to right into  constant + (((lead ± t1) ± t2) ... - gathered), where a lead that is given
// stands for the first term. The last step writes the statement's destination.
void IL2_Build_Scalar_Chain(operation_group two_operand, operation_word assign, operation_group negating,
                            NaryStat& stat, nary_term* lead, VALUE* constant, VALUE* gathered) {
  require(stat.word.is(two_operand), "Illegal n-ary operation");
  Rewriter& r = stat.r;
  const auto copy_of = [&](VALUE* value) { return Formula{assign, stat.dtype, {constant_in(stat.dtype, value)}}; };
  term_list& terms = stat.terms;
  const size_t m = OPER_Compact_Flagged_Operands(terms);
  std::optional<nary_term> current;
  if (lead)
    current = *lead;
  else if (m > 0)
    current = terms[0];
  const bool more = gathered || constant;

  if (m == 1 && !more)
    return r.become(current->inverted ? stat.group(negating, current->value) : copy_of(current->value));
  for (size_t i = 1; i < m; ++i) {
    const Formula step = stat.step(*current, terms[i]);
    if (i + 1 == m && !more) return r.become(step);
    current = nary_term{r.let(step)};
  }
  if (gathered && !current) {
    if (!constant) return r.become(stat.group(negating, gathered));
    current = nary_term{gathered, true};
  } else if (gathered) {
    // Every inverted term is in `gathered`, so the lead is not.
    const Formula step = stat.step({current->value}, {gathered, true});
    if (!constant) return r.become(step);
    current = nary_term{r.let(step)};
  }
  require(constant, "Illegal n-ary operation");
  if (!current) return r.become(copy_of(constant));
  r.become(stat.step({constant}, *current));
}

namespace {

// An operand may be of a narrower type than the result, and is then folded as its register holds it.
bool fold_pair(Rewriter& r, constant_operation fold, VALUE* a, VALUE* b) {
  return r.fold(fold(constant_in(r.dest->dtype, a), constant_in(r.dest->dtype, b)));
}

void expand_step(STAT* stat, const algebra& rules) {
  term_list terms = IL2_Terms(stat->oper);
  if (terms[0].inverted) std::swap(terms[0], terms[1]);
  VALUE *a = terms[0].value, *b = terms[1].value;
  const bool inverted = terms[1].inverted;

  Rewriter r(stat);
  if (fold_pair(r, inverted ? rules.fold_inverted : rules.fold, a, b)) return;
  r.become(Formula{{inverted ? rules.plain_inverted : rules.plain, stat->oper->type()}, r.dest->dtype, {a, b}});
}

// The ones are those of the type, so that an unsigned 32-bit value stays zero-extended.
Formula complement(DTYPE dtype, VALUE* value) {
  return bit_xor(value, DTYPE_Is_Float(dtype) ? si64(-1) : CONST_Int(dtype, -1)).giving(dtype);
}

}  // namespace

namespace {

const operation_word ASSIGN_WORD(OP_ASSIGN);

// The terms left to right, each step into a new temp but the last, which writes the destination. The chain ends
// without a fold, and so needs no constant and no gathered term.
void build_plain_chain(NaryStat& stat) {
  nary_term lead = stat.terms[0];
  for (size_t i = 1; i + 1 < stat.terms.size(); ++i) lead = {stat.r.let(stat.step(lead, stat.terms[i]))};
  stat.r.become(stat.step(lead, stat.terms.back()));
}

}  // namespace

void IL2_Expand_Gadd_Chain(STAT* stat) {
  NaryStat sum(stat, SUM);
  if (sum.counting() <= 1) return sum.become_only_counting(OP_NEG);
  if (!P2OPT_expand_polynomial) {
    sum.drop_identities();
    sum.lead_for_inverted_first(OP_NEG);
    if (sum.lead.value) sum.terms[0] = sum.lead;
    if (sum.terms.size() == 2) return sum.r.become(sum.step(sum.terms[0], sum.terms[1]));
    // The regrouped sum is an ordinary value.
    sum.r.volatility = NV;
    return build_plain_chain(sum);
  }

  VALUE *constant = nullptr, *gathered = nullptr;
  if (P2OPT_associative_transformation) {
    constant = sum.fold_constants();
    if (constant) {
      sum.remove_constants();
      if (is_zero(constant)) constant = nullptr;
    }
    gathered = IL2_Sum_Flagged_Operands(sum);
  }
  if (OPER_Compact_Flagged_Operands(sum.terms) == 0 && !constant)
    return sum.r.become(gathered ? sum.group(OP_NEG, gathered) : sum.copy_of(sum.identity()));
  IL2_Build_Scalar_Chain(OP_GADD, ASSIGN_WORD, OP_NEG, sum, sum.lead_for_inverted_first(OP_NEG), constant, gathered);
}

void IL2_Expand_Gimul_Chain(STAT* stat) {
  NaryStat product(stat, PRODUCT);
  if (product.counting() == 0) return product.r.become(product.copy_of(product.identity()));
  if (product.counting() == 1) return product.become_only_counting(OP_RECIP);
  if (P2OPT_expand_polynomial) {
    VALUE* folded = nullptr;
    if (P2OPT_associative_transformation && (folded = product.fold_constants())) {
      product.remove_constants();
      if (is_one(folded)) folded = nullptr;
    }
    OPER_Compact_Operands(product.terms);
    if (folded) product.terms.push_back({folded});
    if (product.terms.empty()) return product.r.become(product.copy_of(product.identity()));
    if (product.terms.size() == 1) return product.r.become(product.copy_of(product.terms[0].value));
    return build_plain_chain(product);
  }

  product.drop_identities();
  if (product.terms.size() == 2) return product.r.become(product.step(product.terms[0], product.terms[1]));
  const auto first = std::find_if(product.terms.begin(), product.terms.end(), is_constant);
  if (VALUE* folded = product.fold_constants()) {
    if (std::all_of(product.terms.begin(), product.terms.end(), is_constant))
      return product.r.become(product.copy_of(folded));
    // The product takes the place of the first constant factor.
    const size_t at = first - product.terms.begin();
    product.terms.erase(std::remove_if(product.terms.begin() + at + 1, product.terms.end(), is_constant),
                        product.terms.end());
    product.terms[at] = {folded};
  }
  build_plain_chain(product);
}

void IL2_Expand_Gfmul_Chain(STAT* stat) {
  NaryStat product(stat, PRODUCT);
  const bool regroup = P2OPT_associative_transformation && P2OPT_reciprocal_math;
  if (P2OPT_expand_polynomial) {
    if (product.counting() == 0) return product.r.become(product.copy_of(product.terms[0].value));
    VALUE *constant = nullptr, *gathered = nullptr;
    if (regroup) {
      if (product.counting() == 1) return product.become_only_counting(OP_RECIP);
      if ((constant = product.fold_constants())) {
        product.remove_constants();
        if (is_one(constant)) constant = nullptr;
      }
    }
    if (regroup && P2OPT_divide_to_multiply) {
      gathered = IL2_Sum_Flagged_Operands(product);
      if (OPER_Compact_Flagged_Operands(product.terms) == 0 && !constant)
        return product.r.become(gathered ? product.group(OP_RECIP, gathered) : product.copy_of(product.identity()));
    }
    if (OPER_Compact_Flagged_Operands(product.terms) == 0 && !constant && !gathered)
      return product.r.become(product.copy_of(product.identity()));
    nary_term* lead = nullptr;
    if (product.terms.size() >= 2 && product.terms[0].inverted && product.terms[1].inverted) {
      product.lead = {product.r.let(product.group(OP_RECIP, product.terms[0].value))};
      lead = &product.lead;
    }
    return IL2_Build_Scalar_Chain(OP_GFMUL, ASSIGN_WORD, OP_RECIP, product, lead, constant, gathered);
  }

  if (product.terms.size() == 2) {
    if (product.inverted_count() == 2) product.r.become(product.group(OP_RECIP, IL2_Sum_Flagged_Operands(product)));
    return;
  }
  VALUE* constant = nullptr;
  if (P2OPT_reciprocal_math && P2OPT_divide_to_multiply) {
    constant = product.fold_constants();
    if (constant && is_one(constant)) constant = nullptr;
    if (constant) product.remove_constants();
  }
  VALUE* divisor = nullptr;
  if (product.inverted_count() == 1 || (P2OPT_divide_to_multiply && product.inverted_count() >= 2))
    divisor = IL2_Sum_Flagged_Operands(product);
  product.terms.erase(std::remove_if(product.terms.begin(), product.terms.end(), [](auto t) { return !t.value; }),
                      product.terms.end());
  // The folded constant leads, and the divisor comes last: c * f0 * f1 ... / d.
  if (constant) product.terms.insert(product.terms.begin(), {constant});
  if (product.terms.empty()) return product.r.become(product.group(OP_RECIP, divisor));
  if (divisor) product.terms.push_back({divisor, true});
  if (product.terms.size() == 1) return product.r.become(product.copy_of(product.terms[0].value));
  // A step of two divisors would divide the second by the first.
  if (product.terms[0].inverted && product.terms[1].inverted)
    product.terms[0] = {product.r.let(product.group(OP_RECIP, product.terms[0].value))};
  build_plain_chain(product);
}

void IL2_Check_Gbxorop(STAT* stat) { require(stat->oper->operands().size() == 2, "Illegal NORM_NOT op field"); }

void IL2_Expand_Gadd(STAT* stat) { expand_step(stat, SUM); }
void IL2_Expand_Gimul(STAT* stat) { expand_step(stat, PRODUCT); }
void IL2_Expand_Gfmul(STAT* stat) { expand_step(stat, PRODUCT); }

// Its operands are 0 or 1, and left as they come; a longer chain, or one with a complemented term, is a bit chain.
void IL2_Expand_Gandor(STAT* stat) {
  const term_list terms = IL2_Terms(stat->oper);
  if (terms.size() != 2 || terms[0].inverted || terms[1].inverted) return IL2_Expand_Gbandor(stat);
  const auto step = stat->oper->logic() == LOGIC_AND ? bit_and : bit_or;
  Rewriter r(stat);
  r.become(step(terms[0].value, terms[1].value).giving(r.dest->dtype));
}

void IL2_Expand_Gbandor(STAT* stat) {
  Rewriter r(stat);
  const bool is_and = stat->oper->logic() == LOGIC_AND;
  const auto step = is_and ? bit_and : bit_or;
  term_list terms = IL2_Terms(stat->oper);
  for (nary_term& term : terms)
    if (term.inverted) term = {r.let(complement(r.dest->dtype, term.value))};

  VALUE* lead = terms.front().value;
  for (size_t i = 1; i + 1 < terms.size(); ++i) lead = r.let(step(lead, terms[i].value).giving(r.dest->dtype));
  if (!fold_pair(r, is_and ? CONST_And : CONST_Or, lead, terms.back().value)) r.become(step(lead, terms.back().value));
}

// The machine has no scalar equivalence.
void IL2_Expand_Gbxorop(STAT* stat) {
  Rewriter r(stat);
  VALUE *a = stat->oper->operands()[0], *b = stat->oper->operands()[1];
  const bool complemented = stat->oper->complemented();
  if (fold_pair(r, complemented ? CONST_Eqv : CONST_Xor, a, b)) return;
  const Formula difference = bit_xor(a, b).giving(r.dest->dtype);
  r.become(complemented ? complement(r.dest->dtype, r.let(difference)) : difference);
}
