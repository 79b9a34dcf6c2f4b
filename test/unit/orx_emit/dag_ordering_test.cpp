// The ordering edges that keep nodes apart where no value flows between them: barriers, and what a transfer waits for.

#include "dag_fixture.h"

namespace {

// The direct edges from a node to an earlier one: their number and the strongest kind (-1 without one).
struct direct_edges {
  int count = 0, kind = -1;
};

direct_edges edges_between(const trace_stat* later, const trace_stat* earlier) {
  direct_edges found;
  for (VN_EDGE edge : later->cg_ptr->constraining) {
    if (edge.vn() != earlier->cg_ptr) continue;
    found.count++;
    found.kind = std::max(found.kind, edge.kind());
  }
  return found;
}

// An operation that sets or reads state of the machine that is no operand, like the vector length, and one that is
// a barrier by its ordering field, wait for everything before them and hold back everything after them; a volatile
// access keeps its order with the other volatile ones alone, and a plain operation holds nothing.
TEST_F(Dag, MachineStateOperationsAreBarriers) {
  struct row {
    const char* what;
    std::function<OPER*()> make;
    bool is_barrier;
  };
  const row rows[] = {
      {"vector length set", [] { return OPER_New_Lvl(temp()); }, true},
      {"vector length read", [] { return OPER_New_Nullary(OP_SVL, temp()); }, true},
      {"vector overflow read", [] { return OPER_Create(OP_SVOB); }, true},
      {"barrier by its ordering field",
       [] {
         OPER* op = OPER_New_Binary({OP_ADD, TC_SI64}, temp(), temp(), temp());
         op->set_volatility(SUPER_VOL);
         return op;
       },
       true},
      {"plain",
       [] {
         return OPER_New_Binary({OP_ADD, TC_SI64}, temp(), temp(), temp());
       },
       false},
  };
  VAR* a = variable(DTYPE_SI64);
  for (const row& each : rows) {
    SCOPED_TRACE(each.what);
    tstats.clear();
    TEMP *x = temp(), *y = temp(), *z = temp();
    const trace_stat *summed = sum(x, base), *loaded = load(y, a);
    const trace_stat* barrier = add(each.make());
    VALUE* made = base;
    for (VALUE* value : barrier->stat->oper->defs()) made = value;
    const trace_stat* after = sum(z, made);
    build({x, y, z});
    for (const trace_stat* before : {summed, loaded})
      EXPECT_EQ(edges_between(barrier, before).kind, each.is_barrier ? STRICTLY_AFTER : -1);
    EXPECT_EQ(edges_between(after, barrier).kind, each.is_barrier ? STRICTLY_AFTER : -1);
    VN_Routine_Fini();
  }
}

TEST_F(Dag, VolatileAccessesKeepTheirOrderAmongThemselves) {
  VAR *a = variable(DTYPE_SI64), *b = variable(DTYPE_SI64);
  TEMP *x = temp(), *y = temp(), *z = temp();
  trace_stat *first = load(x, a), *plain = load(y, b), *second = load(z, b);
  for (trace_stat* access : {first, second}) access->stat->oper->set_volatility(MEM_VOL);
  build({x, y, z});
  EXPECT_EQ(edges_between(second, first).kind, STRICTLY_AFTER);
  EXPECT_EQ(edges_between(second, plain).kind, -1);
  EXPECT_EQ(edges_between(plain, first).kind, -1);
}

// The nodes that a branch waits for stay leaves: the next branch waits for them itself, and a load after both that
// conflicts with one, found as a leaf and again behind the branches, follows it by one edge. An operand of a branch
// is no leaf any more.
TEST_F(Dag, WhatATransferWaitsForStaysALeaf) {
  VAR* a = variable(DTYPE_SI64);
  TEMP *x = temp(), *y = temp();
  const trace_stat* stored = store(base, a);
  const trace_stat* tested = sum(x, base);
  const trace_stat* first = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, x, base, 0.5f));
  const trace_stat* second = add(OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, base, base, 0.5f));
  const trace_stat* loaded = load(y, a);
  build({x, y});
  EXPECT_EQ(edges_between(first, stored).kind, NOT_BEFORE);
  EXPECT_EQ(edges_between(second, stored).kind, NOT_BEFORE);
  EXPECT_EQ(edges_between(second, tested).count, 0);
  EXPECT_EQ(edges_between(loaded, stored).count, 1);
  EXPECT_EQ(edges_between(loaded, stored).kind, STRICTLY_AFTER);
}

}  // namespace
