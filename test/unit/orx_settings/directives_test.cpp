/*
 * Checks how command-line options become the default loop directive record, how loops get their
 * own copy of it, and how the optimiser's setters and getters change and read it. The order of
 * calls matters: run_with takes the options, create_default_directive_set builds the defaults from
 * them, and new_statement_directive_set then gives a loop a record equal to those defaults. A loop
 * without a record is answered from the defaults. The defaults and opp_level_gate outlive a single
 * test, so a test that closes the gate opens it again.
 */
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "directive/statement_directives.h"
#include "option/opp.h"
#include "settings_fixture.h"

using kit::statement_base;
using namespace kit;

namespace {

TEST(Directives, DefaultsFollowTheOptions) {
  run_with("-O3 -fivdep -floop-count=9 -fmove-loop-invariants-unsafe -mparallel -finline-functions");
  const loop_directive_set* set = create_default_directive_set();
  // Nothing in the options names vectorisation, so vector is on here through -O3, while ivdep has
  // its own option.
  EXPECT_TRUE(set->vector.on() && set->ivdep.on() && set->assume.on());
  EXPECT_FALSE(set->verror_check.on() || set->nofma.on() || set->packed_vector.on());
  EXPECT_EQ(set->move, MOVE_UNSAFE_BY_OPTION);
  EXPECT_EQ(set->loop_count, 9);
  EXPECT_EQ(set->outerunroll, UNROLL_ANY_FACTOR);
  EXPECT_EQ(set->concurrent_threshold, 500000);
  EXPECT_EQ(set->region_flags, REGION_INLINE);

  run_with("-O0 -mparallel");
  set = create_default_directive_set();
  // The level wins over the explicit option: concurrent stays off at -O0 although -mparallel is
  // given.
  EXPECT_FALSE(set->vector.on() || set->concurrent.on());
  EXPECT_EQ(set->move, NOMOVE_BY_OPTION);
}

// Splits at commas only and keeps blanks, so the field lists below must contain none. An empty
// list gives no items, and "fuse,sync,vwork" gives three.
std::vector<std::string> comma_separated(const std::string& list) {
  std::vector<std::string> items;
  std::istringstream stream(list);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

// Every switch of the default record, once with the options that turn each one on and once with those that turn it
// off: a switch that no option sets holds the same state both times.
TEST(Directives, EachFieldOfTheDefaultFollowsItsOption) {
  // The raw bits expected in a switch that an option has turned off or on. A plain 0 in the table
  // below means that neither bit is set, as for a switch no option touches.
  constexpr uint8_t OFF = 0x10, ON = 0x01;
  // Maps the name of each switch to its pointer to member, so that a row can reach the field in
  // any record by its text.
  std::map<std::string, directive_switch loop_directive_set::*> switches;
#define LOOP_SWITCH(field, label) switches[#field] = &loop_directive_set::field;
#include "directive/loop_switches.def"
#undef LOOP_SWITCH
  // Fields that share the same pair of expected states are listed together. Adjacent string
  // literals are joined, so each line of a list except its last must end with a comma, or two
  // names would run into one.
  const struct {
    const char* fields;
    uint8_t with_options_on;
    uint8_t with_options_off;
  } groups[] = {
      {"assoc,assume,collapse,concurrent,delinearize,dependency_test,interchange,ivdep,loop_count_test,list_vector,"
       "lstval,move_invariants_outer,shortloop_reduction,sparse,split,vector,packed_vector,advance_gather",
       ON, OFF},
      {"cncall,nodiagnostic,force_vector,gather_reorder,inner,parallel_for,select_concurrent,select_vector,shortloop,"
       "notransform,unroll_completely,vob,vovertake,packed_stencil,forced_collapse,for_loop,replace_loop_equation,"
       "outerloop_unroll_stencil",
       0, 0},
      {"fuse,sync,vwork", ON, ON},
      {"verror_check", OFF, ON},  // not checked where the options vectorise at -O3 or above
      {"nofma", OFF, OFF},
  };
  struct row {
    std::string field;
    uint8_t with_options_on;
    uint8_t with_options_off;
  };
  std::vector<row> rows;
  for (const auto& group : groups)
    for (const std::string& field : comma_separated(group.fields))
      rows.push_back({field, group.with_options_on, group.with_options_off});
  // A switch added to the list of switches without a row here makes the counts differ and stops
  // the test before the states are compared.
  ASSERT_EQ(rows.size(), switches.size()) << "a switch of the record has no row, or one has two";

  run_with(
      "-O3 -mvector -fassociative-math -floop-collapse -mparallel -mvector-dependency-test -floop-interchange -fivdep "
      "-mvector-loop-count-test -mlist-vector -floop-last-value -fmove-nested-loop-invariants-outer "
      "-mvector-shortloop-reduction -floop-sparse -floop-split -mvector-packed -mvector-advance-gather "
      "-fouterloop-unroll -floop-unroll -floop-count=12 -finline-functions -mparallel-threshold=30");
  // Copied by value, so that building the defaults for the second set of options cannot change the
  // first result.
  const loop_directive_set on = *create_default_directive_set();
  // This list has nothing to counter -mparallel or -floop-count=12, yet concurrent is expected off
  // and the count 0 below, so no option of the earlier run may carry over.
  run_with(
      "-O1 -mno-vector -fno-associative-math -fno-loop-collapse -mno-vector-dependency-test -fno-loop-interchange "
      "-fno-ivdep -mno-vector-loop-count-test -mno-list-vector -fno-loop-last-value "
      "-fno-move-nested-loop-invariants-outer -mno-vector-shortloop-reduction -fno-loop-sparse -fno-loop-split "
      "-mno-vector-packed -mno-vector-advance-gather -fno-outerloop-unroll -fno-loop-unroll -fno-inline-functions");
  const loop_directive_set off = *create_default_directive_set();
  for (const row& r : rows) {
    // Has to come before the lookups: operator[] would insert a null pointer to member for an
    // unknown name, and using that on a record is undefined.
    ASSERT_TRUE(switches.count(r.field)) << r.field;
    // The parentheses are needed because .* binds more loosely than the dot; without them .bits
    // would be applied to the pointer to member.
    EXPECT_EQ((on.*switches[r.field]).bits, r.with_options_on) << r.field;
    EXPECT_EQ((off.*switches[r.field]).bits, r.with_options_off) << r.field;
  }

  EXPECT_EQ(on.loop_count, 12);
  EXPECT_EQ(on.outerunroll, UNROLL_ANY_FACTOR);
  EXPECT_EQ(on.unroll, UNROLL_ANY_FACTOR);
  // The option's value is scaled before it is stored, so the record holds 30 times the multiplier
  // and not 30.
  EXPECT_EQ(on.concurrent_threshold, 30 * P1OPT_parallel_threshold_multiplier);
  EXPECT_EQ(on.region_flags, REGION_INLINE);
  EXPECT_EQ(off.loop_count, 0);
  EXPECT_EQ(off.outerunroll, 0);
  EXPECT_EQ(off.unroll, 0);
  EXPECT_EQ(off.concurrent_threshold, 0);
  EXPECT_EQ(off.region_flags, 0);
  // No option in either list sets these fields, so they must be zero or null in both records.
  for (const loop_directive_set* set : {&on, &off}) {
    EXPECT_EQ(set->vector_threshold, 0);
    EXPECT_EQ(set->vwork_max_size, 0);
    EXPECT_EQ(set->gather_combine.cells, nullptr);
    EXPECT_EQ(set->retain.cells, nullptr);
    EXPECT_EQ(set->for_clauses, nullptr);
    EXPECT_EQ(set->parallel_clauses, nullptr);
    EXPECT_EQ(set->vector_length, nullptr);
    EXPECT_EQ(set->vector_mask, nullptr);
    EXPECT_EQ(set->lopt_, 0);
  }

  // Vectorising at -O2 assumes, but checks for vector errors.
  run_with("-O2 -mvector");
  const loop_directive_set* at_two = create_default_directive_set();
  EXPECT_EQ(at_two->assume, ON_BY_OPTION);
  EXPECT_EQ(at_two->verror_check, ON_BY_OPTION);
}

// Each setter of the optimiser's interface, against the state it leaves.
TEST(Directives, EachSetterLeavesItsState) {
  run_with("-O2");
  create_default_directive_set();
  // One setter with the condition its record must meet afterwards. The lambdas made by ROW capture
  // nothing and so convert to the plain function pointer.
  struct row {
    const char* name;
    loop_directive_set* (*set)(statement_base*);
    bool (*holds)(const loop_directive_set&);
  };
#define ROW(setter, condition)                                             \
  {                                                                        \
#setter, setter, [](const loop_directive_set& s) { return condition; } \
  }
  // The conditions tell adding from replacing. At -O2 ivdep starts as OFF_BY_OPTION; opp_add_ivdep
  // keeps that bit and adds ON_BY_OPP, so both are set, whereas opp_set_ivdep leaves
  // ON_BY_COMPILER alone.
  const row rows[] = {
      ROW(opp_set_assume, s.assume == ON_BY_OPP),
      ROW(opp_set_noassume, s.assume == OFF_BY_OPP),
      ROW(opp_add_ivdep, s.ivdep.bits == (OFF_BY_OPTION.bits | ON_BY_OPP.bits)),
      ROW(opp_set_nounroll, s.unroll == 0),
      ROW(opp_add_packed_stencil, s.packed_stencil == ON_BY_OPP),
      ROW(opp_set_shortloop, s.shortloop == ON_BY_OPP),
      ROW(opp_set_noconcurrent, s.concurrent == OFF_BY_COMPILER),
      ROW(opp_set_nodiagnostic, s.nodiagnostic == ON_BY_COMPILER),
      ROW(opp_set_ivdep, s.ivdep == ON_BY_COMPILER),
      ROW(opp_set_novector, s.vector == OFF_BY_COMPILER),
      ROW(opp_set_vob, s.vob == ON_BY_COMPILER),
      ROW(opp_set_vovertake, s.vovertake == ON_BY_COMPILER),
      ROW(opp_set_collapsed, s.lopt_ == LOPT_COLLAPSED),
      ROW(opp_set_copied, s.lopt_ == LOPT_COPIED),
      ROW(opp_set_fused, s.lopt_ == LOPT_FUSED),
      ROW(opp_set_interchanged, s.lopt_ == LOPT_INTERCHANGED),
      ROW(opp_set_parallelized, s.lopt_ == LOPT_PARALLELIZED),
      ROW(opp_set_runtime_copied, s.lopt_ == LOPT_RUNTIME_COPIED),
      ROW(opp_set_runtime_scalar, s.lopt_ == LOPT_RUNTIME_SCALAR),
      ROW(opp_set_runtime_vector, s.lopt_ == LOPT_RUNTIME_VECTOR),
      ROW(opp_set_runtime_shortloop, s.lopt_ == LOPT_RUNTIME_SHORTLOOP),
      ROW(opp_set_splited, s.lopt_ == LOPT_SPLITED),
      ROW(opp_set_stripmined, s.lopt_ == LOPT_STRIPMINED),
      ROW(opp_set_strip_loop, s.lopt_ == LOPT_STRIP_LOOP),
  };
#undef ROW
  for (const row& r : rows) {
    // Both statements are made anew for each row, so every setter starts from the defaults and no
    // row sees what an earlier one left, such as the ivdep bits or the value of lopt_.
    statement_base loop{stmk_while, nullptr, new_statement_directive_set()}, expression{stmk_expr};
    EXPECT_EQ(r.set(&loop), loop.directives) << r.name;
    EXPECT_TRUE(r.holds(*loop.directives)) << r.name;
    // An expression is not a loop and has no record to change, so the setter must return null.
    EXPECT_EQ(r.set(&expression), nullptr) << r.name;
  }
}

TEST(Directives, EachLoopHasItsOwnCopy) {
  run_with("-O2");
  const loop_directive_set* defaults = create_default_directive_set();
  statement_base loop{stmk_for, nullptr, new_statement_directive_set()};
  // The loop above has its own record, bare is a loop without one, and the last is no loop at all;
  // the getters must treat the three differently.
  statement_base bare{stmk_while}, expression{stmk_expr};
  EXPECT_EQ(*loop.directives, *defaults);

  opp_set_novector(&loop);
  EXPECT_NE(*loop.directives, *defaults);
  EXPECT_FALSE(opp_get_vector(&loop));
  // Still true after opp_set_novector on the other loop: the change went to that loop's copy, and
  // bare is answered from the untouched defaults.
  EXPECT_TRUE(opp_get_vector(&bare));
  EXPECT_FALSE(opp_get_vector(&expression));
  EXPECT_EQ(opp_set_ivdep(&expression), nullptr);
  // The expression resolves to the defaults, where vector is on, yet opp_get_vector answered false
  // for it above. The getter therefore depends on the kind of statement and not just on the
  // record.
  EXPECT_EQ(get_directive_of_statement(&expression), defaults);
}

TEST(Directives, TheOptimiserIsNotToldOfMostAtLevelOne) {
  run_with("-O1 -fno-loop-last-value");
  create_default_directive_set();
  statement_base loop{stmk_for};
  EXPECT_TRUE(opp_get_vector(&loop));
  EXPECT_FALSE(opp_get_lstval(&loop));
  opp_level_gate = true;
  EXPECT_FALSE(opp_get_vector(&loop));
  // A closed gate does not mean false everywhere: opp_get_lstval turns from false to true. That is
  // why it has no place in the table of the next test, where a gated getter must answer 0.
  EXPECT_TRUE(opp_get_lstval(&loop) && opp_get_fusion_disallowed(&loop) && opp_get_vwork(&loop));
  opp_level_gate = false;
}

// Wraps a getter so that its result converts to int64_t. Each instantiation has the same
// signature, which lets getters with different return types share one table.
template <auto getter>
int64_t answer(const statement_base* statement) {
  return getter(statement);
}

// Every plain getter against its gate: while the optimiser runs at -O1, a gated getter answers 0 whatever the loop
// says, an ungated one reads the record.
TEST(Directives, EachGetterHasItsGate) {
  run_with("-O1");
  create_default_directive_set();
  statement_base loop{stmk_for, nullptr, new_statement_directive_set()};
  loop_directive_set& set = *loop.directives;
// Turns every switch on, so that a getter answering 0 cannot be explained by the record.
#define LOOP_SWITCH(field, label) set.field = ON_BY_DIRECTIVE;
#include "directive/loop_switches.def"
#undef LOOP_SWITCH
  // Cleared again after the expansion above, so the getters are read without this switch in force.
  set.notransform = {};
  // Any non-zero number would do; it lets the numeric getters be tested against 0 in the same way
  // as the switches.
  set.loop_count = set.outerunroll = set.unroll = set.vector_threshold = set.vwork_max_size = 7;
  struct getter {
    const char* name;
    int64_t (*read)(const statement_base*);
    bool gated;
  };
  const getter getters[] = {
      {"opp_get_advance_gather", answer<opp_get_advance_gather>, false},
      {"opp_get_dependency_test", answer<opp_get_dependency_test>, true},
      {"opp_get_loop_count_test", answer<opp_get_loop_count_test>, true},
      {"opp_get_shortloop_reduction", answer<opp_get_shortloop_reduction>, true},
      {"opp_get_assoc", answer<opp_get_assoc>, true},
      {"opp_get_assume", answer<opp_get_assume>, false},
      {"opp_get_cncall", answer<opp_get_cncall>, true},
      {"opp_get_collapse", answer<opp_get_collapse>, false},
      {"opp_get_delinearize", answer<opp_get_delinearize>, true},
      {"opp_get_forced_collapse", answer<opp_get_forced_collapse>, true},
      {"opp_get_inner", answer<opp_get_inner>, true},
      {"opp_get_interchange", answer<opp_get_interchange>, true},
      {"get_statement_ivdep_directive", answer<get_statement_ivdep_directive>, true},
      {"opp_get_loop_count", answer<opp_get_loop_count>, false},
      {"opp_get_outerloop_unroll", answer<opp_get_outerloop_unroll>, true},
      {"opp_get_outerloop_unroll_stencil", answer<opp_get_outerloop_unroll_stencil>, true},
      {"opp_get_packed_stencil", answer<opp_get_packed_stencil>, true},
      {"opp_get_packed_vector", answer<opp_get_packed_vector>, true},
      {"opp_get_select_vector", answer<opp_get_select_vector>, true},
      {"opp_get_shortloop", answer<opp_get_shortloop>, true},
      {"opp_get_sparse", answer<opp_get_sparse>, true},
      {"opp_get_split", answer<opp_get_split>, true},
      {"opp_get_sync", answer<opp_get_sync>, true},
      {"opp_get_unroll", answer<opp_get_unroll>, true},
      {"opp_get_vector", answer<opp_get_vector>, true},
      {"opp_get_vector_threshold", answer<opp_get_vector_threshold>, false},
      {"opp_get_nodiagnostic", answer<opp_get_nodiagnostic>, false},
      {"opp_get_force_vector", answer<opp_get_force_vector>, false},
      {"opp_get_replace_loop_equation", answer<opp_get_replace_loop_equation>, false},
      {"opp_get_list_vector", answer<opp_get_list_vector>, false},
      {"opp_get_move_invariants_outer", answer<opp_get_move_invariants_outer>, false},
      {"opp_get_verror_check", answer<opp_get_verror_check>, false},
      {"opp_get_vob", answer<opp_get_vob>, false},
      {"opp_get_vovertake", answer<opp_get_vovertake>, false},
      {"opp_get_vwork", answer<opp_get_vwork>, false},
      {"opp_get_vwork_max_size", answer<opp_get_vwork_max_size>, false},
  };
  // This pass shows that each getter can answer non-zero for this loop, so a 0 in the next pass
  // comes from the gate.
  for (const getter& g : getters) EXPECT_NE(g.read(&loop), 0) << g.name << " with the gate open";
  opp_level_gate = true;
  // Checks both directions at once: a gated getter must answer 0, and an ungated one must still
  // answer non-zero.
  for (const getter& g : getters) EXPECT_EQ(g.read(&loop) == 0, g.gated) << g.name << " with the gate closed";
  // The gate is global and would stay closed for later tests. The checks above are EXPECT and not
  // ASSERT, so a failure does not skip this line.
  opp_level_gate = false;
}

TEST(Directives, TheNearestInliningDirectiveCounts) {
  // The second member links a statement to the one around it, giving the chain call, inner, outer.
  statement_base outer{stmk_block}, inner{stmk_block, &outer}, call{stmk_expr, &inner};
  outer.inline_ = true;
  // Neither the call nor inner says anything yet, so the answer comes from outer, two steps up.
  EXPECT_TRUE(opp_get_inline(&call));
  // Now inner is nearer to the call than outer, and its noinline hides the inline_ that is still
  // set further out.
  inner.noinline = true;
  EXPECT_FALSE(opp_get_inline(&call));
  EXPECT_TRUE(opp_get_noinline(&call));
}

}  // namespace
