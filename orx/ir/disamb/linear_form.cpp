#include "disamb/linear_form.h"

#include <algorithm>
#include <optional>

#include "option/settings.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

constexpr int narrow_access_cards = 4;

// The distances in bytes after which addresses meet the same resource again.
struct Granules {
  int64_t bank, card, narrow_card;
} granules;

// A form seen as constant + gcd * v, with what the facts say about the integer v.
class Progression {
 public:
  Progression(const linear_form& form, bool use_facts, const ASSRT_INFO* a, const ASSRT_INFO* b)
      : constant(form.constant) {
    for (const auto& pair : form.pairs) gcd = gcd_long(gcd, pair.coefficient);
    if (gcd < 0) gcd = 1;  // the most negative coefficient has no absolute value
    if (!use_facts || gcd == 0) return;
    for (const auto& pair : form.pairs) unit_.add(pair.coefficient / gcd, pair.unknown);
    collect(a);
    collect(b);
  }

  bool allows(wide_int v) const {
    return std::all_of(facts_.begin(), facts_.end(), [&](const Fact& fact) { return fact.holds(v); });
  }

  std::optional<wide_int> forced_value() const {
    for (const Fact& fact : facts_)
      if (fact.type == ASSRT_EQ) return -fact.sign * wide_int(fact.record->expr->constant());
    return {};
  }

  // A congruence admits one class of values modulo its period.
  int64_t period() const {
    for (const Fact& fact : facts_)
      if (fact.type == ASSRT_EQ_MOD) return fact.record->base;
    return 1;
  }

  bool allows_class(wide_int v) const {
    for (const Fact& fact : facts_)
      if (fact.type == ASSRT_EQ_MOD) return fact.holds(v);
    return true;
  }

  int64_t constant;
  int64_t gcd = 0;  // 0 for a constant form

 private:
  // A fact about sign * v.
  struct Fact {
    ASSRT_TYPE type;
    const ASSRT* record;
    int sign;

    bool holds(wide_int v) const {
      const int64_t c = record->expr->constant();
      switch (type) {
        case ASSRT_EQ: return sign * v + c == 0;
        case ASSRT_NE: return sign * v + c != 0;
        case ASSRT_GT: return sign * v + c > 0;
        default: return ((record->non_const_gcd * sign * v + c) % record->base == 0) == (type == ASSRT_EQ_MOD);
      }
    }
  };

  void collect(const ASSRT_INFO* info) {
    if (!info) return;
    for (ASSRT_TYPE type : assertion_types)
      for (const ASSRT* fact = info->facts[type]; fact; fact = fact->next_assrt)
        for (int sign : {1, -1})
          if (is_about(fact->expr, sign)) facts_.push_back({type, fact, sign});
  }

  bool is_about(const SUM* expr, int sign) const {
    if (size_t(expr->variable_pairs().size()) != unit_.pairs.size()) return false;
    linear_form rest = expr;
    rest.add(-sign, unit_);
    return rest.pairs.empty();
  }

  linear_form unit_;  // v
  SmallVector<Fact, 4> facts_;
};

int64_t granule_for(DIS_RES_TYPE resolution, const memory_access& a, const memory_access& b) {
  if (resolution == DIS_RES_BANK) return granules.bank;
  require(resolution == DIS_RES_CARD, "Unknown DIS_RES_TYPE.");
  const bool all_cards = a.is_vector != b.is_vector || (a.size == 8 && b.size == 8);
  return all_cards ? granules.card : granules.narrow_card;
}

// Narrows `constant + gcd * v` by what is known of v.
void apply_equations(const Progression& distance, int64_t* constant, int64_t* gcd) {
  constexpr int64_t longest_period_searched = 4096;
  if (auto v = distance.forced_value()) {
    *constant = int64_t(*constant + *gcd * *v);
    *gcd = 0;
    return;
  }
  if (distance.period() > longest_period_searched) return;
  for (int64_t v = 0; v < distance.period(); ++v) {
    if (!distance.allows_class(v)) continue;
    *constant = wrapping_sum(*constant, wrapping_product(*gcd, v));
    *gcd = wrapping_product(*gcd, distance.period());
    return;
  }
}

}  // namespace

linear_form::linear_form(const SUM* sum) : constant(sum->constant()) {
  for (const SUM_PAIR& pair : sum->variable_pairs()) pairs.push_back({pair.coefficient, pair.term});
}

void linear_form::add(int64_t coefficient, const void* unknown) {
  auto same = std::find_if(pairs.begin(), pairs.end(), [&](const pair& p) { return p.unknown == unknown; });
  if (same == pairs.end()) same = pairs.insert(same, {0, unknown});
  same->coefficient = wrapping_sum(same->coefficient, coefficient);
  if (same->coefficient == 0) pairs.erase(same);
}

void linear_form::add(int64_t factor, const linear_form& other) {
  constant = wrapping_sum(constant, wrapping_product(factor, other.constant));
  for (const pair& p : other.pairs) add(wrapping_product(factor, p.coefficient), p.unknown);
}

linear_form operator-(linear_form a, const linear_form& b) {
  a.add(-1, b);
  return a;
}

DIS_ANSWER DIS_Linear_Ref_Ref(bool use_facts, const known_form& a, const known_form& b, int64_t low, int64_t high,
                              int64_t step) {
  const Progression distance(a.form - b.form, use_facts, a.facts, b.facts);
  // Derivations are exact only modulo 2^32.
  if (distance.constant != int32_t(distance.constant)) return DIS_POSSIBLE_CONFLICT;
  for (int64_t x = low; x <= high; x += step) {
    const wide_int rest = wide_int(distance.constant) + x;
    const bool solvable =
        distance.gcd == 0 ? rest == 0 : rest % distance.gcd == 0 && distance.allows(-rest / distance.gcd);
    if (!solvable) continue;
    const bool forced = distance.gcd == 0 || distance.forced_value();
    return low == high && forced ? DIS_DEFINITE_CONFLICT : DIS_POSSIBLE_CONFLICT;
  }
  return DIS_NO_CONFLICT;
}

void DIS_Set_Granules() {
  granules.bank = DIS_WORD_BYTES * GLOB_mem_banks;
  granules.card = DIS_WORD_BYTES * GLOB_mem_cards;
  granules.narrow_card = DIS_WORD_BYTES * std::min(GLOB_mem_cards, narrow_access_cards);
}

DIS_ANSWER DIS_Address_Conflict(DIS_RES_TYPE resolution, bool use_facts, const memory_access& a,
                                const memory_access& b) {
  const int64_t granule = granule_for(resolution, a, b);
  if (granule <= 0) return DIS_POSSIBLE_CONFLICT;

  const Progression distance(a.address.form - b.address.form, use_facts, a.address.facts, b.address.facts);
  int64_t constant = distance.constant, gcd = distance.gcd;
  apply_equations(distance, &constant, &gcd);
  const int64_t modulus = alignment_of_offset(gcd, granule);

  const int64_t widest = std::max({a.size, b.size, DIS_WORD_BYTES});
  const int64_t low = a.size - widest, high = widest - b.size;
  for (int64_t x = low; x <= high; x += std::min(a.size, b.size))
    if (wrapping_sum(constant, x) % modulus == 0)
      return modulus == granule && low == high ? DIS_DEFINITE_CONFLICT : DIS_POSSIBLE_CONFLICT;
  return DIS_NO_CONFLICT;
}
