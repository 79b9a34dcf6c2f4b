// Counts the members of a chain by what they do, and tells from the counts what the chain can be.
//
// The counts are a first screen: they decide the family of idioms that a chain may belong to, and the recognition of
// each family then looks at the order of the steps and at who reads their values.
#include "const/const.h"
#include "p2vec/analysis/idiom.h"

bool IDIOM_Selects_One_Or_Zero(const OPER* select) {
  auto is_shared = [](const VALUE* value, int64_t n) {
    return CONST_Is_Int(value, n) && DTYPE_Width(value->dtype) == 32;
  };
  return is_shared(select->if_true(), 1) && is_shared(select->if_false(), 0);
}

int IDIOM_Reads_Of(const OPER* op, const VALUE* value) {
  int reads = 0;
  for (const VALUE* used : op->uses()) reads += used == value;
  return reads;
}

namespace {

bool has_inverted_operand(const OPER* op) {
  for (int i = 0; op->has(SLOT_inverted) && i < op->operands().size(); ++i)
    if (op->inverted()[i]) return true;
  return false;
}

// False for a group that no idiom has.
bool count_member(const VSTAT* member, IdiomCensus& census) {
  const OPER* op = member->oper();
  switch (op->group()) {
#define IDIOM_CENSUS(group, counter) \
  case OP_##group:                   \
    ++census.counter;                \
    return true;
#include "p2vec/analysis/idiom_census.def"
    case OP_SHIFT:
      if (IDIOM_Shift_Feeds_Load_Index(member))
        ++census.index_shifts;
      else if (IDIOM_Shift_Is_Multiply(op))
        ++census.imuls;
      else
        return false;
      return true;
    case OP_GBANDOR:
      if (has_inverted_operand(op)) return false;
      ++(op->logic() == LOGIC_AND ? census.bitops_a : census.bitops_b);
      return true;
    case OP_SLCT_REL: ++(IDIOM_Selects_One_Or_Zero(op) ? census.selects01 : census.selects); return true;
    // A change of signedness is a copy that the front end's types put in.
    case OP_CONV:
      if (!IDIOM_Keeps_Value(op)) return false;
      ++census.assigns;
      return true;
    default: return false;
  }
}

bool is_memory_operation(const OPER* op) {
  return op->is(OP_ALD, OP_ALD2, OP_AST, OP_AST2, OP_LD, OP_LD2, OP_ST, OP_ST2);
}

}  // namespace

std::optional<IdiomCensus> IDIOM_Take_Census(const IdiomCandidate& candidate) {
  IdiomCensus census;
  for (const VSTAT* member : candidate.members)
    if (!count_member(member, census)) return std::nullopt;
  return census;
}

idiom_family IDIOM_Census_Family(const IdiomCandidate& candidate, IdiomCensus census) {
  IdiomCensus& c = census;
  const bool has_compare = c.compares > 0;
  if (!has_compare) {
    // A sum that subtracts, or a product that divides, is counted apart from the plain ones.
    if (!c.fabs && !c.imuls && !c.selects && !c.index_shifts && (c.adds || c.fmuls)) {
      c.adds -= c.subtractions;
      c.fmuls -= c.divisions;
    }
    if (!c.selects01)
      for (const VSTAT* member : candidate.members)
        if (member != candidate.first() && member != candidate.head && is_memory_operation(member->oper()))
          return IDIOM_NONE;
  }
  if (c.divisions > 0 || (c.fmuls && c.imuls)) return IDIOM_NONE;
  if (!has_compare && !c.selects01 && (c.stores != c.loads || c.stores_a != c.loads_a)) return IDIOM_NONE;
  const int bitops = c.xors + c.bitops_a + c.bitops_b;
  const int others = c.negs + c.adds + c.subtractions + c.fmuls + c.imuls + c.index_shifts + c.selects01 + c.selects +
                     c.fabs + c.fmaxs + c.fmins + c.compares;
  if ((bitops && others) || c.negs > 1 || c.fabs > 1) return IDIOM_NONE;
  // A test guards an assignment; without one, there is none, and an absolute value needs one.
  if (candidate.if_vstat && (!candidate.assign_block || (c.negs == 1 && c.selects > 1))) return IDIOM_NONE;
  if (!candidate.if_vstat && (candidate.assign_block || c.fabs)) return IDIOM_NONE;

  if (c.compares + c.selects01 == 1) return IDIOM_SEARCH;
  if (c.compares + c.selects01 != 0 || c.fabs || (c.negs && !c.fmuls && !c.imuls)) return IDIOM_NONE;
  const bool adds = c.adds || c.subtractions, multiplies = c.fmuls || c.imuls;
  if (c.fmaxs) return c.fmins || adds || multiplies ? IDIOM_NONE : IDIOM_SELECT;
  if (c.fmins) return adds || multiplies ? IDIOM_NONE : IDIOM_SELECT;
  if (c.selects) return adds || multiplies || !candidate.start->has(DI_UNVEC_MAC) ? IDIOM_NONE : IDIOM_SELECT;
  if (!c.loads && !c.stores && candidate.start->has(DI_UNVEC_ITER)) return IDIOM_ITERATION;
  if (adds && multiplies) return IDIOM_ITERATION;
  if (adds) return IDIOM_SUM;
  if (!multiplies) return (c.xors != 0) + (c.bitops_a != 0) + (c.bitops_b != 0) == 1 ? IDIOM_BITOP : IDIOM_NONE;
  return IDIOM_PRODUCT;
}
