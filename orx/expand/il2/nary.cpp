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

// One n-ary operation, on its way to the shape  constant + ((t0 ± t1) ± t2 ... - gathered).
class NaryChain {
 public:
  NaryChain(STAT* stat, const algebra& rules)
      : r(stat), rules(rules), word(stat->oper->word()), dtype(r.dest->dtype), terms(IL2_Terms(stat->oper)) {}

  size_t size() const { return terms.size(); }
  int inverted_count() const { return std::count_if(terms.begin(), terms.end(), is_inverted); }
  bool is_trivial() const {
    return std::count_if(terms.begin(), terms.end(), [&](auto t) { return counts(t); }) <= 1;
  }

  // The one term that is no identity, or the identity when none is.
  void become_only_counting_term() {
    const nary_term* last = OPER_Last_Operand_Differing(terms, rules.is_identity);
    r.become(last ? alone(*last) : copy(CONST_Make(dtype, rules.identity)));
  }

  void drop_identities() {
    terms.erase(std::remove_if(terms.begin(), terms.end(), [&](auto term) { return !counts(term); }), terms.end());
  }

  // Does nothing if a step cannot be folded.
  void fold_constants() {
    VALUE* folded = CONST_Make(dtype, rules.identity);
    // The identity of a floating sum is the negative zero.
    if (CONST_Is_Float(folded) && rules.identity == 0) folded = CONST_Negate(folded);
    for (const nary_term& term : terms)
      if (folded && is_constant(term))
        folded = (term.inverted ? rules.fold_inverted : rules.fold)(folded, constant_in(dtype, term.value));
    if (!folded || IL2_Take_Terms(terms, is_constant).empty()) return;
    if (!rules.is_identity(folded) || terms.empty()) constant = constant_in(dtype, folded);
  }

  // Combines the inverted terms, so that one subtraction or division serves them all.
  void IL2_Sum_Flagged_Operands() {
    for (const nary_term& term : IL2_Take_Terms(terms, is_inverted))
      gathered = gathered ? r.let(step({gathered}, {term.value})) : term.value;
  }

  // Puts the constant among the terms, at the front or at the end.
  void place_constant(bool first) {
    if (constant) terms.insert(first ? terms.begin() : terms.end(), {std::exchange(constant, nullptr)});
  }

  void IL2_Build_Scalar_Chain() {
    if (gathered) terms.push_back({gathered, true});
    if (terms.empty()) return r.become(copy(constant ? constant : CONST_Make(dtype, rules.identity)));
    if (terms.size() == 1 && !constant) return r.become(alone(terms[0]));

    // No step may begin with an inverted term.
    if (terms.size() > 1 && terms[0].inverted) {
      if (terms[1].inverted)
        terms[0] = {r.let(alone(terms[0]))};
      else
        std::swap(terms[0], terms[1]);
    }
    nary_term lead = terms[0];
    for (size_t i = 1; i + (constant ? 0 : 1) < terms.size(); ++i) lead = {r.let(step(lead, terms[i]))};
    r.become(constant ? step({constant}, lead) : step(lead, terms.back()));
  }

 private:
  static bool is_constant(const nary_term& term) { return VALUE_Is_Const(term.value); }
  static bool is_inverted(const nary_term& term) { return term.inverted; }
  bool counts(const nary_term& term) const { return !rules.is_identity(term.value); }

  Formula step(nary_term a, nary_term b) const { return IL2_Step(word, dtype, a, b); }
  Formula alone(nary_term term) const {
    return term.inverted ? compute(rules.inverse, dtype, term.value) : copy(constant_in(dtype, term.value));
  }

  Rewriter r;
  const algebra& rules;
  const operation_word word;
  const DTYPE dtype;
  term_list terms;
  VALUE* constant = nullptr;
  VALUE* gathered = nullptr;
};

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

void IL2_Expand_Gadd_Chain(STAT* stat) {
  NaryChain sum(stat, SUM);
  if (sum.is_trivial() || !P2OPT_expand_polynomial) {
    sum.drop_identities();
  } else if (P2OPT_associative_transformation) {
    sum.fold_constants();
    sum.IL2_Sum_Flagged_Operands();
  }
  sum.IL2_Build_Scalar_Chain();
}

void IL2_Expand_Gimul_Chain(STAT* stat) {
  NaryChain product(stat, PRODUCT);
  if (product.is_trivial()) return product.become_only_counting_term();
  if (!P2OPT_expand_polynomial) product.drop_identities();
  if (P2OPT_expand_polynomial ? P2OPT_associative_transformation : product.size() > 2) {
    product.fold_constants();
    product.place_constant(/*first=*/false);
  }
  product.IL2_Build_Scalar_Chain();
}

void IL2_Expand_Gfmul_Chain(STAT* stat) {
  NaryChain product(stat, PRODUCT);
  if (P2OPT_expand_polynomial) {
    if (P2OPT_associative_transformation && P2OPT_reciprocal_math) {
      product.is_trivial() ? product.drop_identities() : product.fold_constants();
      if (P2OPT_divide_to_multiply) product.IL2_Sum_Flagged_Operands();
    }
  } else if (product.size() == 2) {
    if (product.inverted_count() == 2) product.IL2_Sum_Flagged_Operands();
  } else {
    if (P2OPT_reciprocal_math && P2OPT_divide_to_multiply) product.fold_constants();
    if (P2OPT_divide_to_multiply || product.inverted_count() == 1) product.IL2_Sum_Flagged_Operands();
    product.place_constant(/*first=*/true);
  }
  product.IL2_Build_Scalar_Chain();
}

void IL2_Check_Gbxorop(STAT* stat) { require(stat->oper->operands().size() == 2, "Illegal NORM_NOT op field"); }

void IL2_Expand_Gadd(STAT* stat) { expand_step(stat, SUM); }
void IL2_Expand_Gimul(STAT* stat) { expand_step(stat, PRODUCT); }
void IL2_Expand_Gfmul(STAT* stat) { expand_step(stat, PRODUCT); }

// Its operands are 0 or 1.
void IL2_Expand_Gandor(STAT* stat) { IL2_Expand_Gbandor(stat); }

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
