// The arithmetic of linear forms, and their text.

#include <algorithm>
#include <vector>

#include "const/value_text.h"
#include "diophantine/diophantine.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "symtab/pack.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/numeric.h"
#include "util/small_vector.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Most forms have a few pairs: these stay on the stack.
using Pairs = SmallVector<SUM_PAIR, 16>;

int64_t power_of_two(int64_t count) { return int64_t(uint64_t{1} << (count & 63)); }

bool comes_before(const SUM_PAIR& a, const SUM_PAIR& b) { return DE_Pair_Compare(a, b) < 0; }

SUM* keep(pool_record& pool, Span<const SUM_PAIR> pairs) {
  SUM_PAIR* kept = pool_new_array<SUM_PAIR>(pool, pairs.size());
  std::copy(pairs.begin(), pairs.end(), kept);
  return pool_new<SUM>(pool, Span<SUM_PAIR>(kept, pairs.size()));
}

// The pairs are sorted and begin with a constant. Adds up those of one term, and drops what comes to zero.
SUM* collect(pool_record& pool, DE_LIMIT limit, Span<SUM_PAIR> pairs) {
  const size_t size = pairs.size();
  size_t count = 0;
  for (size_t next = 0; next < size;) {
    SUM_PAIR total{0, pairs[next].term};
    for (; next < size && pairs[next].term == total.term; ++next)
      total.coefficient = wrapping_sum(total.coefficient, pairs[next].coefficient);
    if (count == 0 || total.coefficient != 0) pairs[count++] = total;
  }
  if (limit == DE_LIMITED && int(count) > P2OPT_de_max_sum_size) return nullptr;
  return keep(pool, {pairs.data(), count});
}

Pairs scaled(int64_t factor, const SUM* sum) {
  Pairs pairs(sum->pairs.begin(), sum->pairs.end());
  for (SUM_PAIR& pair : pairs) pair.coefficient = wrapping_product(factor, pair.coefficient);
  return pairs;
}

SUM_PAIR scaled_pair(int64_t factor, SUM_PAIR pair) {
  pair.coefficient = wrapping_product(factor, pair.coefficient);
  return pair;
}

// m * a + n * b. Forms are combined for every two subscripts that are compared, and most have a few pairs: the merged
// pairs stay on the stack unless they are many.
SUM* combine(pool_record& pool, DE_LIMIT limit, int64_t m, const SUM* a, int64_t n, const SUM* b) {
  constexpr size_t PAIRS_ON_STACK = 32;
  const size_t count = a->pairs.size() + b->pairs.size();
  SUM_PAIR on_stack[PAIRS_ON_STACK];
  std::vector<SUM_PAIR> on_heap(count > PAIRS_ON_STACK ? count : 0);
  SUM_PAIR* merged = count > PAIRS_ON_STACK ? on_heap.data() : on_stack;
  const SUM_PAIR *x = a->pairs.begin(), *y = b->pairs.begin();
  size_t k = 0;
  // Of two pairs of one term, a's comes first.
  while (x != a->pairs.end() && y != b->pairs.end())
    merged[k++] = comes_before(*y, *x) ? scaled_pair(n, *y++) : scaled_pair(m, *x++);
  for (; x != a->pairs.end(); ++x) merged[k++] = scaled_pair(m, *x);
  for (; y != b->pairs.end(); ++y) merged[k++] = scaled_pair(n, *y);
  return collect(pool, limit, {merged, count});
}

bool variables_agree(const SUM* a, int64_t factor, const SUM* b) {
  const Span<SUM_PAIR> of_a = a->variable_pairs(), of_b = b->variable_pairs();
  return std::equal(of_a.begin(), of_a.end(), of_b.begin(), of_b.end(), [&](const SUM_PAIR& x, const SUM_PAIR& y) {
    return x.term == y.term && x.coefficient == wrapping_product(factor, y.coefficient);
  });
}

std::string tdef_text(const TDEF* def) {
  return VALUE_Text(def->value()) + format_text("<-STAT(%d)", def->stat->number);
}

std::string factor_text(const DE_FACTOR* factor) {
  switch (factor->kind) {
    case DE_TEMP: return "TEMP:" + VALUE_Text(factor->temp);
    case DE_RDECL: return format_text("RDECL:%s", factor->rdecl->name);
    case DE_PACK: return format_text("PACK:%s", factor->pack->name);
    case DE_PACK_SEED: return format_text("PACK_SEED:%s", factor->pack->name);
    case DE_BSS_STATIC_SEED: return "BSS_STATIC_SEED";
    case DE_DEF_STATIC_SEED: return "DEF_STATIC_SEED";
    case DE_AUTO_SIZE_SEED: return "AUTO_SIZE_SEED";
    case DE_STACK_PTR_SEED: return "STACK_PTR_SEED";
    case DE_ARG_PTR_SEED: return "ARG_PTR_SEED";
    case DE_RET_PTR_SEED: return "RET_PTR_SEED";
    case DE_TDEF: return "TDEF:" + tdef_text(factor->tdef);
    case DE_TDEF_VEC: {
      std::string text = "TDEF_VEC:";
      for (const TDEF* def : factor->tdefs) text += "(" + tdef_text(def) + ")";
      return text;
    }
    case DE_INDEX: return "INDEX:";
    case DE_UNMATCH: return "UNMATCH:";
  }
  internal_error("Unknown DE_FACTOR_type()");
}

}  // namespace

int DE_Pair_Compare(const SUM_PAIR& a, const SUM_PAIR& b) {
  return a.term->number < b.term->number ? -1 : a.term->number > b.term->number;
}

SUM* DE_Make_Constant_Sum(pool_record& pool, int64_t constant) { return keep(pool, {{constant, unit_TERM}}); }
SUM* DE_Make_Term_Sum(pool_record& pool, TERM* term) { return DE_Make_Linear_Sum(pool, 0, 1, term); }
SUM* DE_Make_Factor_Sum(pool_record& pool, DE_FACTOR* factor) { return DE_Make_Term_Sum(pool, TERM_Of_Factor(factor)); }

SUM* DE_Make_Linear_Sum(pool_record& pool, int64_t constant, int64_t coefficient, TERM* term) {
  return DE_Make_Sum(pool, {{constant, unit_TERM}, {coefficient, term}});
}

SUM* DE_Make_Linear_Factor_Sum(pool_record& pool, int64_t constant, int64_t coefficient, DE_FACTOR* factor) {
  return DE_Make_Linear_Sum(pool, constant, coefficient, TERM_Of_Factor(factor));
}

SUM* DE_Make_Sum(pool_record& pool, Span<const SUM_PAIR> pairs) {
  Pairs sorted(pairs.begin(), pairs.end());
  sorted.push_back({0, unit_TERM});
  std::sort(sorted.begin(), sorted.end(), comes_before);
  return collect(pool, DE_UNLIMITED, sorted);
}

SUM* DE_Copy_Sum(pool_record& pool, const SUM* sum) { return keep(pool, sum->pairs); }

SUM* DE_Scale_Sum(pool_record& pool, int64_t factor, const SUM* a) {
  Pairs pairs = scaled(factor, a);
  return collect(pool, DE_UNLIMITED, pairs);
}

SUM* DE_Negate_Sum(pool_record& pool, const SUM* a) { return DE_Scale_Sum(pool, -1, a); }
SUM* DE_Shift_Sum(pool_record& pool, int64_t count, const SUM* a) { return DE_Scale_Sum(pool, power_of_two(count), a); }

SUM* DE_Add_Constant(pool_record& pool, const SUM* a, int64_t constant) {
  SUM* sum = DE_Copy_Sum(pool, a);
  sum->pairs.front().coefficient = wrapping_sum(a->constant(), constant);
  return sum;
}

SUM* DE_Add_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b) {
  return combine(pool, limit, 1, a, 1, b);
}

SUM* DE_Subtract_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b) {
  return combine(pool, limit, 1, a, -1, b);
}

SUM* DE_Shift_Add_Sums(pool_record& pool, DE_LIMIT limit, int64_t count, const SUM* a, const SUM* b) {
  return combine(pool, limit, power_of_two(count), a, 1, b);
}

SUM* DE_Multiply_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b) {
  Pairs products{{0, unit_TERM}};
  // Only a zero constant takes no part; a product of two other pairs that wraps to zero is dropped once its term has
  // been made, so a term beyond the limit still ends the product.
  for (const SUM_PAIR& x : a->pairs) {
    if (x.coefficient == 0) continue;
    for (const SUM_PAIR& y : b->pairs) {
      if (y.coefficient == 0) continue;
      TERM* term = TERM_Multiply(limit, x.term, y.term);
      if (!term) return nullptr;
      const int64_t coefficient = wrapping_product(x.coefficient, y.coefficient);
      if (coefficient != 0) products.push_back({coefficient, term});
    }
  }
  std::sort(products.begin(), products.end(), comes_before);
  return collect(pool, limit, products);
}

bool DE_Sums_Equal(const SUM* a, const SUM* b) { return a->constant() == b->constant() && variables_agree(a, 1, b); }
bool DE_Sums_Same_Variables(const SUM* a, const SUM* b) { return variables_agree(a, 1, b); }
bool DE_Sums_Negated_Variables(const SUM* a, const SUM* b) { return variables_agree(a, -1, b); }

int64_t DE_Variable_Gcd(const SUM* sum) {
  int64_t gcd = 0;
  for (const SUM_PAIR& pair : sum->variable_pairs()) gcd = gcd_long(gcd, pair.coefficient);
  return gcd < 0 ? 1 : gcd;  // the most negative coefficient has no absolute value
}

char* DE_Format_Sum(char* at, char* end, const SUM* sum) {
  at = buf_append_string(at, end, "(SUM:");
  const char* separator = "";
  for (const SUM_PAIR& pair : sum->pairs) {
    at = buf_printf(at, end, "%s(CTERM:(%ld)(TERM:", std::exchange(separator, "+"), pair.coefficient);
    for (const DE_FACTOR* factor : pair.term->factors) at = buf_printf(at, end, "(%s)", factor_text(factor).c_str());
    at = buf_append_string(at, end, pair.term->factors.empty() ? "EMPTY))" : "))");
  }
  return buf_append_char(at, end, ')');
}

void DE_Print_Sum(const SUM* sum) {
  // A long sum is cut at the end of the buffer rather than left out.
  constexpr int kPrintedLength = 2047;
  char text[kPrintedLength + 1];
  *DE_Format_Sum(text, text + kPrintedLength, sum) = 0;
  fputs(text, info_output_file);
}
