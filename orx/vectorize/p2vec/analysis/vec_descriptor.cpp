// Tells elements of an array apart when its shape is only known at run time, from a descriptor.
//
// An address is then a sum of subscripts times multipliers, or times products of extents. A difference in which one
// dimension's multiplier stands alone is a difference in that subscript, which no other subscript can make up for.
#include <algorithm>
#include <map>

#include "const/const.h"
#include "p2vec/analysis/vec_disamb.h"
#include "symtab/var.h"

namespace {

constexpr int max_extents = 63;

// The member of a descriptor that a factor was loaded from.
struct Field {
  const VAR* var = nullptr;  // null for any other factor
  int64_t dimension = 0;
  bool is_multiplier = false;

  bool operator==(const Field& other) const { return var == other.var && dimension == other.dimension; }
};

Field field_of(const DE_FACTOR* factor) {
  if (factor->kind != DE_TDEF) return {};
  const OPER* op = factor->tdef->stat->oper;
  if (!op->is(OP_ALD) || !op->var()->is_descriptor_member || op->subscript_indexes().empty()) return {};
  const VALUE* subscript = op->subscript_indexes().back();
  const bool is_multiplier = has_suffix(op->var()->name, ".dim.mult");
  if (!CONST_Is_Int(subscript) || !(is_multiplier || has_suffix(op->var()->name, ".dim.extent"))) return {};
  return {op->var(), CONST_Int_Value(subscript), is_multiplier};
}

// What one term of a difference is made of.
struct Census {
  explicit Census(const TERM* term) {
    for (const DE_FACTOR* factor : term->factors) {
      all_definitions &= factor->kind == DE_TDEF;
      const Field field = field_of(factor);
      if (!first.var) first = field;
      ++(!field.var ? others : field.is_multiplier ? multipliers : extents);
    }
  }

  Field first;
  int multipliers = 0;
  int extents = 0;
  int others = 0;
  bool all_definitions = true;
};

std::optional<std::vector<Census>> terms_of(const SUM* sum) {
  std::vector<Census> terms;
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    terms.emplace_back(pair.term);
    if (!terms.back().all_definitions || terms.back().extents > max_extents) return std::nullopt;
  }
  return terms;
}

bool occurs_in_one_term(const SUM* sum, const Field& field) {
  return std::count_if(sum->pairs.begin(), sum->pairs.end(), [&](const SUM_PAIR& pair) {
           return std::any_of(pair.term->factors.begin(), pair.term->factors.end(),
                              [&](const DE_FACTOR* factor) { return field_of(factor) == field; });
         }) == 1;
}

// Whether a known number of steps along some dimension is all that the difference has in that dimension.
bool has_lone_step(const SUM* distance, const std::vector<Census>& terms) {
  std::map<int, int> with_extents;
  for (const Census& term : terms) {
    if (term.others == 0 && occurs_in_one_term(distance, term.first)) return true;
    if (term.others == 0 && term.multipliers == 0) ++with_extents[term.extents];
  }
  return std::any_of(with_extents.begin(), with_extents.end(), [](const auto& entry) { return entry.second == 1; });
}

}  // namespace

bool VDIS_Is_Descriptor_Factor(const DE_FACTOR* factor) { return field_of(factor).var; }

bool VDIS_Has_Multiplier(const SUM* sum) {
  return std::any_of(sum->pairs.begin(), sum->pairs.end(),
                     [](const SUM_PAIR& pair) { return Census(pair.term).multipliers > 0; });
}

descriptor_verdict VDIS_Descriptor_Test(const SUM* distance, const SUM* stride) {
  const Span<DE_FACTOR*> factors = stride->pairs.back().term->factors;
  const Field along = factors.size() == 1 ? field_of(factors[0]) : Field{};
  if (!stride->is_constant() && (stride->pairs.size() > 2 || stride->constant() != 0 || !along.var))
    return DESCRIPTOR_NO_ANSWER;
  const std::optional<std::vector<Census>> terms = terms_of(distance);
  if (!terms) return DESCRIPTOR_NO_ANSWER;

  // The terms that step along the array's other dimensions.
  std::vector<Census> across;
  bool same_multiplier = false, other_array = false, inconclusive = false;
  for (const Census& term : *terms) {
    inconclusive |= term.multipliers + term.extents > 1;
    if (!term.first.var) continue;
    if (along.var && term.first.var != along.var)
      other_array = true;
    else if (term.first == along)
      same_multiplier = true;
    else
      across.push_back(term);
  }
  if (has_lone_step(distance, across)) return DESCRIPTOR_NEVER_MEET;
  if (inconclusive || same_multiplier) return DESCRIPTOR_NO_ANSWER;

  const bool only_across = across.size() == terms->size();
  if (!along.var) return only_across && distance->constant() == 0 ? DESCRIPTOR_NOT_CARRIED : DESCRIPTOR_NO_ANSWER;
  if (only_across && distance->constant() != 0) return DESCRIPTOR_NEVER_MEET;
  return other_array || !across.empty() ? DESCRIPTOR_NOT_CARRIED : DESCRIPTOR_NO_ANSWER;
}

bool VDIS_Descriptor_Extent_Test(const SUM* distance) {
  const std::optional<std::vector<Census>> terms = terms_of(distance);
  return terms && has_lone_step(distance, *terms);
}
