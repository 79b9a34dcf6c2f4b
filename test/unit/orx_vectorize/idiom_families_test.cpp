// What the counts of a chain's members allow it to be, one case a row.
#include <gtest/gtest.h>

#include "p2vec/analysis/idiom.h"

namespace {

// Checks how the counters in an IdiomCensus, together with the state of an IdiomCandidate, select
// an idiom_family through IDIOM_Census_Family. Censuses are filled in by hand, so no chain is ever
// walked; the chain text in a row is just a label printed on failure. The first two tests reuse
// one candidate and alter its flags or pointers between checks, so their statements depend on
// order. The last test covers the step before that, comparing the table in idiom_census.def, which
// pairs a group with its counter, against a written-out copy.
struct FamilyCase {
  const char* chain;
  IdiomCensus census;
  idiom_family family;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture; counters that fill
// leaves alone keep what default construction gave them.
IdiomCensus with(void (*fill)(IdiomCensus&)) {
  IdiomCensus census;
  fill(census);
  return census;
}

TEST(IdiomFamilies, TheCountsDecide) {
  // A subtraction is entered under adds as well as subtractions, and a division under fmuls as
  // well as divisions. The extra count changes nothing for a sum, but turns a product into
  // IDIOM_NONE.
  const FamilyCase cases[] = {
      {"s = s + a", with([](IdiomCensus& c) { c.adds = 1; }), IDIOM_SUM},
      {"s = s - a", with([](IdiomCensus& c) { c.adds = 1, c.subtractions = 1; }), IDIOM_SUM},
      {"p = p * a", with([](IdiomCensus& c) { c.fmuls = 1; }), IDIOM_PRODUCT},
      {"p = p / a", with([](IdiomCensus& c) { c.fmuls = 1, c.divisions = 1; }), IDIOM_NONE},
      {"x = a * x + b", with([](IdiomCensus& c) { c.fmuls = 1, c.adds = 1; }), IDIOM_ITERATION},
      {"float and integer products", with([](IdiomCensus& c) { c.fmuls = 1, c.imuls = 1; }), IDIOM_NONE},
      {"s = s ^ a", with([](IdiomCensus& c) { c.xors = 1; }), IDIOM_BITOP},
      {"s = (s ^ a) & b", with([](IdiomCensus& c) { c.xors = 1, c.bitops_a = 1; }), IDIOM_NONE},
      {"s = (s | a) + b", with([](IdiomCensus& c) { c.bitops_b = 1, c.adds = 1; }), IDIOM_NONE},
      {"m = fmax(m, a)", with([](IdiomCensus& c) { c.fmaxs = 1; }), IDIOM_SELECT},
      {"m = fmax(m, a) + b", with([](IdiomCensus& c) { c.fmaxs = 1, c.adds = 1; }), IDIOM_NONE},
      {"m = fmin(fmax(m, a), b)", with([](IdiomCensus& c) { c.fmaxs = 1, c.fmins = 1; }), IDIOM_NONE},
      {"m = a > m ? a : m", with([](IdiomCensus& c) { c.selects = 1; }), IDIOM_SELECT},
      {"k = a > m ? 1 : 0", with([](IdiomCensus& c) { c.selects01 = 1; }), IDIOM_SEARCH},
      {"s = -s + a", with([](IdiomCensus& c) { c.negs = 1, c.adds = 1; }), IDIOM_NONE},
      {"p = -(p * a)", with([](IdiomCensus& c) { c.negs = 1, c.fmuls = 1; }), IDIOM_PRODUCT},
      {"s = fabs(s) + a", with([](IdiomCensus& c) { c.fabs = 1, c.adds = 1; }), IDIOM_NONE},
      {"a sum in memory", with([](IdiomCensus& c) { c.loads = 1, c.stores = 1, c.adds = 1; }), IDIOM_SUM},
      {"a stored sum read twice", with([](IdiomCensus& c) { c.loads = 2, c.stores = 1, c.adds = 1; }), IDIOM_NONE},
      {"an array sum", with([](IdiomCensus& c) { c.loads_a = 1, c.stores_a = 1, c.adds = 1; }), IDIOM_SUM},
  };
  VSTAT first;
  DEP_INFO start;
  start.target = &first;
  start.Dep_Flags.add(DI_UNVEC_DEP | DI_UNVEC_MAC);
  // The candidate keeps the address of start, so the later change to its Dep_Flags reaches the
  // same candidate without rebuilding it.
  const IdiomCandidate candidate{nullptr, &first, &start, {}};
  for (const FamilyCase& row : cases) EXPECT_EQ(IDIOM_Census_Family(candidate, row.census), row.family) << row.chain;

  // A recurrence of temps alone is an iteration, even when it only adds.
  start.Dep_Flags = DI_UNVEC_DEP | DI_UNVEC_ITER;
  // The same census, adds = 1, gave IDIOM_SUM in the first row; only the flags differ now, the
  // assignment having dropped DI_UNVEC_MAC.
  EXPECT_EQ(IDIOM_Census_Family(candidate, with([](IdiomCensus& c) { c.adds = 1; })), IDIOM_ITERATION);
}

// A test guards the block that it leads into; an absolute value is only taken of what a test compares.
TEST(IdiomFamilies, ATestNeedsTheBlockThatItGuards) {
  VSTAT first, test;
  BBLOCK guarded;
  DEP_INFO start;
  start.target = &first;
  start.Dep_Flags.add(DI_UNVEC_DEP | DI_UNVEC_MAC);
  IdiomCandidate candidate{nullptr, &first, &start, {}};
  const IdiomCensus magnitude_by_select = with([](IdiomCensus& c) { c.selects01 = 1, c.fabs = 1; });
  const IdiomCensus negated_twice_selected = with([](IdiomCensus& c) { c.compares = 1, c.negs = 1, c.selects = 2; });
  // With neither if_vstat nor assign_block set, selects01 = 1 no longer gives IDIOM_SEARCH once
  // fabs = 1 joins it.
  EXPECT_EQ(IDIOM_Census_Family(candidate, magnitude_by_select), IDIOM_NONE);
  candidate.if_vstat = &test;
  // A test without its guarded block is still refused.
  EXPECT_EQ(IDIOM_Census_Family(candidate, magnitude_by_select), IDIOM_NONE);
  candidate.assign_block = &guarded;
  EXPECT_EQ(IDIOM_Census_Family(candidate, magnitude_by_select), IDIOM_SEARCH);
  EXPECT_EQ(IDIOM_Census_Family(candidate, negated_twice_selected), IDIOM_NONE);
  candidate.if_vstat = nullptr;
  // The block is still set here but the test is gone, and even a plain sum is refused: the two
  // pointers have to be set or null together.
  EXPECT_EQ(IDIOM_Census_Family(candidate, with([](IdiomCensus& c) { c.adds = 1; })), IDIOM_NONE);
}

}  // namespace

// The groups counted by their group alone, row for row: every group that a chain may hold, and the counter it adds to.
TEST(IdiomFamilies, EachGroupHasItsCounter) {
  using Counter = int IdiomCensus::*;
  // The counter is a pointer to member, so equality means the same field of the census, not the
  // same count.
  struct Row {
    operation_group group;
    Counter counter;
    bool operator==(const Row& other) const { return group == other.group && counter == other.counter; }
  };
  const std::vector<Row> expected = {
      {OP_ALD, &IdiomCensus::loads_a},   {OP_ALD2, &IdiomCensus::loads_a},  {OP_AST, &IdiomCensus::stores_a},
      {OP_AST2, &IdiomCensus::stores_a}, {OP_LD, &IdiomCensus::loads},      {OP_LD2, &IdiomCensus::loads},
      {OP_ST, &IdiomCensus::stores},     {OP_ST2, &IdiomCensus::stores},    {OP_IF_REL, &IdiomCensus::compares},
      {OP_ASSIGN, &IdiomCensus::assigns}, {OP_NEG, &IdiomCensus::negs},     {OP_GADD, &IdiomCensus::adds},
      {OP_GFMUL, &IdiomCensus::fmuls},   {OP_GIMUL, &IdiomCensus::imuls},   {OP_GBXOROP, &IdiomCensus::xors},
      {OP_FABS, &IdiomCensus::fabs},     {OP_FMAX, &IdiomCensus::fmaxs},    {OP_FMIN, &IdiomCensus::fmins},
  };
  // Each entry of the .def expands to one row, for example ALD with loads_a to {OP_ALD,
  // &IdiomCensus::loads_a}, in file order.
  const std::vector<Row> table = {
#define IDIOM_CENSUS(group, counter) {OP_##group, &IdiomCensus::counter},
#include "p2vec/analysis/idiom_census.def"
  };
  // Must stop the test on a mismatch, since the loop indexes expected by the size of table.
  ASSERT_EQ(table.size(), expected.size());
  // Rows are compared by position, so reordering the .def fails here even when the pairs are
  // unchanged.
  for (size_t i = 0; i < table.size(); ++i) EXPECT_TRUE(table[i] == expected[i]) << "row " << i;
}
