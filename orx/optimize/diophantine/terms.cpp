// Interns factors and their products, so that both compare by address.

#include <algorithm>
#include <vector>

#include "diophantine/diophantine.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "util/hash_table.h"

namespace {

// Gives equal factors one record and equal products of factors one record, so that callers can
// compare pointers. A factor is found by its kind and the object it refers to, a term by its list
// of factor pointers, so its factors must exist first. Factors are numbered as they are made, and
// products are merged by those numbers, which gives a product one spelling whatever the order of
// its operands. DE_Init must run before any lookup; DE_Release_Tables drops the tables, while the
// records stay in DERIV_pool.
constexpr int smallest_table = 100;
constexpr int table_growth_percent = 200;
constexpr int64_t pointer_alignment = 8;

// The caller's array may be a temporary, so a lasting record gets its own copy of the pointers.
// The elements themselves are shared.
template <class T>
Span<T*> keep_elements(Span<T*> elements) {
  T** kept = pool_new_array<T*>(DERIV_pool, elements.size());
  std::copy(elements.begin(), elements.end(), kept);
  return {kept, size_t(elements.size())};
}

// Folds the low 32 bits of a record's address, whose lowest bits say little, onto themselves.
uint32_t fold(const void* pointer) {
  constexpr int BYTE_BITS = 8, HALF_BITS = 16;
  const uint32_t x = uint32_t(reinterpret_cast<uintptr_t>(pointer));
  const uint32_t y = x ^ (x >> BYTE_BITS);
  return y ^ (y >> HALF_BITS);
}

// Addition ignores order, so permutations of one list collide and the equality test has to tell
// them apart. The sum is unsigned because its overflow may wrap.
template <class T>
int sum_of_hashes(Span<T*> elements) {
  uint32_t hash = 0;
  for (T* element : elements) hash += fold(element);
  return int(hash);
}

// The seeds are made anew for every window and never looked up.
void require_interned_kind(const DE_FACTOR* factor) {
  require(factor->kind <= DE_UNMATCH, "Unrecognized factor type.");
  require(factor->kind < DE_BSS_STATIC_SEED || factor->kind > DE_RET_PTR_SEED, "Unexpected factor in hash table.");
}

// Null for a kind that has no single object. DE_TDEF_VEC would get null too, so callers handle it
// first.
const void* subject_of(const DE_FACTOR* factor) {
  switch (factor->kind) {
    case DE_TEMP: return factor->temp;
    case DE_RDECL: return factor->rdecl;
    case DE_PACK:
    case DE_PACK_SEED: return factor->pack;
    case DE_TDEF: return factor->tdef;
    default: return nullptr;
  }
}

struct FactorTraits {
  static int hash(const DE_FACTOR* factor) { return DE_Factor_Hash(factor); }
  static bool equal(const DE_FACTOR* a, const DE_FACTOR* b) { return DE_Factors_Equal(a, b); }
};

struct TermTraits {
  static int hash(Span<DE_FACTOR*> factors) { return TERM_Hash(factors); }
  static bool equal(Span<DE_FACTOR*> a, Span<DE_FACTOR*> b) { return TERM_Equal(a, b); }
};

struct Tables {
  hash_table<const DE_FACTOR*, DE_FACTOR*, FactorTraits> factors;
  hash_table<Span<DE_FACTOR*>, TERM*, TermTraits> terms;
  int factor_count = 0;
} tables;

DE_FACTOR blank_factor(DE_FACTOR_KIND kind) { return {kind, 0, {}, {}}; }

DE_FACTOR* new_factor(const DE_FACTOR& model) {
  DE_FACTOR* factor = pool_new<DE_FACTOR>(DERIV_pool, model);
  // The number is unique among all factors made since DE_Init, including those that are never
  // looked up; TERM_Multiply relies on that for its order.
  factor->number = tables.factor_count++;
  if (!model.tdefs.empty()) factor->tdefs = keep_elements(model.tdefs);
  return factor;
}

// `field` selects the member that holds the subject of this kind. The lookup uses a model on the
// stack, whose list still points at the caller's array; only a miss makes a lasting record, which
// then serves as its own key.
template <class Field>
DE_FACTOR* intern_factor(DE_FACTOR_KIND kind, Field DE_FACTOR::*field, Field subject) {
  DE_FACTOR model = blank_factor(kind);
  model.*field = subject;
  if (DE_FACTOR** known = HASH_Lookup(tables.factors, &model)) return *known;
  DE_FACTOR* factor = new_factor(model);
  HASH_Insert(tables.factors, factor, factor);
  return factor;
}

// An alignment word holds a signed offset in its high half and the modulus in its low half: an area that it describes
// starts at offset + modulus * n.
struct alignment_word {
  // 0xfff80010 gives offset -8 and modulus 16, hence starts at -8, 8, 24 and so on.
  int64_t offset, modulus;
  explicit alignment_word(int64_t word) : offset(int16_t(uint32_t(word) >> 16)), modulus(uint16_t(word)) {}
};

void make_seed_sum(DE_FACTOR_KIND seed, int64_t offset, int64_t modulus) {
  DE_seed_sums[seed] = DE_Make_Linear_Factor_Sum(DERIV_pool, offset, modulus, DE_New_Seed_Factor(seed));
}

}  // namespace

// The kind is left out, so DE_PACK and DE_PACK_SEED of one pack collide and DE_Factors_Equal
// separates them.
int DE_Factor_Hash(const DE_FACTOR* factor) {
  require_interned_kind(factor);
  if (factor->kind == DE_TDEF_VEC) return sum_of_hashes(factor->tdefs);
  const void* subject = subject_of(factor);
  return subject ? int(fold(subject)) : 0;
}

// An index or an unmatched quantity equals no other factor.
bool DE_Factors_Equal(const DE_FACTOR* a, const DE_FACTOR* b) {
  require_interned_kind(a);
  require_interned_kind(b);
  if (a->kind != b->kind || a->kind == DE_INDEX || a->kind == DE_UNMATCH) return false;
  if (a->kind == DE_TDEF_VEC) return std::equal(a->tdefs.begin(), a->tdefs.end(), b->tdefs.begin(), b->tdefs.end());
  return subject_of(a) == subject_of(b);
}

int TERM_Hash(Span<DE_FACTOR*> factors) { return sum_of_hashes(factors); }

// Compares factor addresses, in order. An index factor therefore matches itself here, although
// DE_Factors_Equal would deny it.
bool TERM_Equal(Span<DE_FACTOR*> a, Span<DE_FACTOR*> b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void DE_Init() {
  for (pool_record* pool : {&DE_table_pool_a, &DE_table_pool_b, &DE_entry_pool}) pool_rewind(*pool);
  const int size = std::max(STAT_Table_Live_Count(), smallest_table);
  HASH_Create(tables.factors, size, DE_table_pool_a, DE_entry_pool, table_growth_percent);
  HASH_Create(tables.terms, size, DE_table_pool_b, DE_entry_pool, table_growth_percent);
  tables.factor_count = 0;
  // The empty product. Multiplying by it gives back the other term's own record.
  unit_TERM = TERM_Intern({});

  const alignment_word bss(GLOB_bss_static_align), def(GLOB_def_static_align), frame(GLOB_auto_align);
  make_seed_sum(DE_BSS_STATIC_SEED, bss.offset, bss.modulus);
  make_seed_sum(DE_DEF_STATIC_SEED, def.offset, def.modulus);
  make_seed_sum(DE_AUTO_SIZE_SEED, 0, frame.modulus);
  make_seed_sum(DE_STACK_PTR_SEED, frame.offset, frame.modulus);
  make_seed_sum(DE_ARG_PTR_SEED, 0, pointer_alignment);
  make_seed_sum(DE_RET_PTR_SEED, 0, pointer_alignment);
}

void DE_Release_Tables() {
  for (pool_record* pool : {&DE_entry_pool, &DE_table_pool_b, &DE_table_pool_a}) pool_release(*pool);
  // The old tables point into the pools just released.
  tables = {};
}

DE_FACTOR* DE_Factor_Temp(VALUE* temp) { return intern_factor(DE_TEMP, &DE_FACTOR::temp, temp); }
DE_FACTOR* DE_Factor_Rdecl(RDECL* rdecl) { return intern_factor(DE_RDECL, &DE_FACTOR::rdecl, rdecl); }
DE_FACTOR* DE_Factor_Pack(PACK* pack) { return intern_factor(DE_PACK, &DE_FACTOR::pack, pack); }
DE_FACTOR* DE_Factor_Pack_Seed(PACK* pack) { return intern_factor(DE_PACK_SEED, &DE_FACTOR::pack, pack); }
DE_FACTOR* DE_Factor_Tdef(TDEF* def) { return intern_factor(DE_TDEF, &DE_FACTOR::tdef, def); }
DE_FACTOR* DE_Factor_Tdef_Vec(Span<TDEF*> defs) { return intern_factor(DE_TDEF_VEC, &DE_FACTOR::tdefs, defs); }

DE_FACTOR* DE_New_Seed_Factor(DE_FACTOR_KIND seed) { return new_factor(blank_factor(seed)); }
DE_FACTOR* DE_New_Index_Factor() { return new_factor(blank_factor(DE_INDEX)); }
DE_FACTOR* DE_New_Unmatch_Factor() { return new_factor(blank_factor(DE_UNMATCH)); }

TERM* TERM_Intern(Span<DE_FACTOR*> factors) {
  if (TERM** known = HASH_Lookup(tables.terms, factors)) return *known;
  TERM* term = pool_new<TERM>(DERIV_pool, tables.terms.entry_count, keep_elements(factors));
  // The key is the term's own copy of the list, since the argument may be a local array, as in
  // TERM_Multiply.
  HASH_Insert(tables.terms, term->factors, term);
  return term;
}

TERM* TERM_Of_Factor(DE_FACTOR* factor) { return TERM_Intern({&factor, 1}); }

// Null only under DE_LIMITED, when the product has too many factors. Both lists must already
// ascend by number: factors 2, 5 times 3, 5 give 2, 3, 5, 5, where the repeated factor stays as a
// power.
TERM* TERM_Multiply(DE_LIMIT limit, const TERM* a, const TERM* b) {
  const int count = a->factors.size() + b->factors.size();
  if (limit == DE_LIMITED && count > P2OPT_de_max_term_size) return nullptr;
  std::vector<DE_FACTOR*> product(count);
  std::merge(a->factors.begin(), a->factors.end(), b->factors.begin(), b->factors.end(), product.begin(),
             [](const DE_FACTOR* x, const DE_FACTOR* y) { return x->number < y->number; });
  return TERM_Intern(product);
}
