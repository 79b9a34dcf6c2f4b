// The registry of phases, the analyses and the resets, row for row, and when the resets run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../routine_fixture.h"
#include "pipeline_phases.h"

namespace {

// An expected phase row held as plain text, so a change of name or order in the registry shows up
// as a string mismatch. A null reset is itself an expectation: the phase must then name no reset.
struct named_reset {
  const char* name;
  const char* reset;  // null: none
};

// An expected analysis row. The two function names are independent of each other: QLOOP_Compute
// has a destroy but no reset, TDU_Create_Tdefs_And_Tuses a reset but no destroy.
struct named_info {
  const char* name;
  const char* reset;
  const char* destroy;
};


// clang-format off
const named_reset phase_rows[] = {
    {"PHASE2_Mark_Routine_End", nullptr},
    {"PHASE3_Routine_End", nullptr},
    {"VAC_Commonalize_Vgt_Addresses", nullptr},
    {"VEC_Vectorize_Loops", "VEC_Reset"},
    {"TREN_Rename_Temps", "TREN_Reset"},
    {"SEL_Transform_Ifs_Into_Selects", "SEL_Reset"},
    {"RVD_Find_Register_Variables", "RVD_Reset"},
    {"QLOOPOP_Insert", nullptr},
    {"PEEPHOLE_Optimization20", nullptr},
    {"PEEPHOLE_Optimization19", nullptr},
    {"PEEPHOLE_Optimization17", nullptr},
    {"PEEPHOLE_Optimization16", nullptr},
    {"PEEPHOLE_Optimization15", nullptr},
    {"PEEPHOLE_Optimization14", nullptr},
    {"PEEPHOLE_Optimization13", nullptr},
    {"PEEPHOLE_Optimization11", nullptr},
    {"PEEPHOLE_Optimization10", nullptr},
    {"PEEPHOLE_Optimization9", nullptr},
    {"PEEPHOLE_Optimization8", nullptr},
    {"PEEPHOLE_Optimization7", nullptr},
    {"PEEPHOLE_Optimization6", nullptr},
    {"PEEPHOLE_Optimization5_2", nullptr},
    {"PEEPHOLE_Optimization5_1", nullptr},
    {"PEEPHOLE_Optimization4", nullptr},
    {"PEEPHOLE_Optimization3", nullptr},
    {"PEEPHOLE_Optimization2", nullptr},
    {"PEEPHOLE_Optimization1", nullptr},
    {"LUR_Protect_Loops", "LUR_Protect_Reset"},
    {"LIM_Move_Loop_Invariants", "LIM_Reset"},
    {"IVS_Simplify_Induction_Variables", "IVS_Reset"},
    {"IVR_Optimization3", nullptr},
    {"IVR_Optimization2", nullptr},
    {"IVR_Optimization1", nullptr},
    {"ILG_Optimize_LVS", "VEC_Reset"},
    {"IL3_Expand_IL2", "IL2_Reset"},
    {"IL2_Expand_Multiple_Return", nullptr},
    {"IL2_Expand_Vector_Arithmetic_Ops", "IL2_Reset"},
    {"IL2_Expand_Vector_Memory_Ops", "IL2_Reset"},
    {"IL2_Expand_Arithmetic_Ops", "IL2_Reset"},
    {"IL2_Expand_Intermediate_Memory_Ops", "IL2_Reset"},
    {"IL2_Expand_Polynomial_Vector_Arithmetic_Ops", "IL2_Reset"},
    {"IL2_Expand_Calls", "IL2_Reset"},
    {"IL2_Expand_Intrinsic_Functions", "IL2_Reset"},
    {"IL2_Expand_Memory_Ops", "IL2_Reset"},
    {"IL2_Expand_Entries_And_Returns", "IL2_Reset"},
    {"DERIVOP_Remove_Fences", nullptr},
    {"DERIVOP_Insert_Fences", nullptr},
    {"DERIV_Compute", nullptr},
    {"DCR_Remove_Derivations", nullptr},
    {"DCR_Remove_Dead_Code", nullptr},
    {"DCR_Remove_Assertions_Not_Derivations", nullptr},
    {"DCR_Remove_Assertions", nullptr},
    {"CSE_Eliminate_Common_Subexpressions", "CSE_Reset"},
    {"CPROP_Propagate_Copies", nullptr},
    {"COMP_Compound_Code", nullptr},
    {"CLE_Eliminate_Common_Ltconst", nullptr},
    {"ACE_Eliminate_Arithmetic_Conversion", nullptr},
    {"AAG_Generate_Assertions", nullptr},
};

// The position of a row is also the id the analysis must have, from 0 for DFO_Compute to 14 for
// TUSE_Compute_Reaching_Tuses. A row put in the middle therefore shifts the expected id of each
// row after it.
const named_info info_rows[] = {
    {"DFO_Compute", nullptr, nullptr},
    {"DOM_Compute", nullptr, nullptr},
    {"DOM_Compute_Immediates", nullptr, nullptr},
    {"DOM_Reverse_Dominate_Compute", nullptr, nullptr},
    {"DOM_Compute_Reverse_Dominate_Immediates", nullptr, nullptr},
    {"DOM_Reachable_Compute", nullptr, nullptr},
    {"DOM_All_Reachable_Compute", nullptr, nullptr},
    {"LT_Compute", nullptr, nullptr},
    {"QLOOP_Compute", nullptr, "QLOOP_Destroy"},
    {"RTC_Compute", nullptr, nullptr},
    {"TDU_Collect_Defining_Tdefs", nullptr, nullptr},
    {"TDU_Collect_Using_Tdefs", nullptr, nullptr},
    {"TDU_Create_Tdefs_And_Tuses", "TDU_Reset", nullptr},
    {"TDEF_Compute_Reaching_Tdefs", nullptr, nullptr},
    {"TUSE_Compute_Reaching_Tuses", nullptr, nullptr},
};
// clang-format on

TEST(PhaseTable, PhasesInTheirOrderWithTheirResets) {
  // The loop below uses one index for both arrays, so a difference in length has to end the test
  // here; otherwise the shorter array would be read past its end.
  ASSERT_EQ(std::size(phase_table), std::size(phase_rows));
  for (size_t i = 0; i < std::size(phase_rows); i++) {
    EXPECT_STREQ(phase_table[i]->name, phase_rows[i].name) << i;
    // EXPECT_STREQ takes two null pointers as equal and a null against any string as different, so
    // the rows without a reset are really checked and need no branch of their own.
    EXPECT_STREQ(phase_table[i]->reset.name, phase_rows[i].reset) << phase_rows[i].name;
    EXPECT_NE(phase_table[i]->run, nullptr) << phase_rows[i].name;
  }
}

TEST(PhaseTable, InfosInTheirOrderWithTheirResetsAndDestroys) {
  // Expanding the list with this INFO gives one address per analysis in the order of the list,
  // which is what makes the comparison by index below meaningful.
  const phase_info* infos[] = {
#define INFO(name, reset, destroy, layer) &INFO_##name,
#include "il/phases.def"
  };
  ASSERT_EQ(std::size(infos), std::size(info_rows));
  for (size_t i = 0; i < std::size(info_rows); i++) {
    EXPECT_STREQ(infos[i]->name, info_rows[i].name) << i;
    // Ties the enumeration to the list: the id must equal the position, so QLOOP_Compute, the
    // ninth row, must have id 8.
    EXPECT_EQ(int(infos[i]->id), int(i)) << info_rows[i].name;
    EXPECT_STREQ(infos[i]->reset.name, info_rows[i].reset) << info_rows[i].name;
    EXPECT_STREQ(infos[i]->destroy.name, info_rows[i].destroy) << info_rows[i].name;
  }
}

// Nine resets run again in every routine; the vectoriser's runs once in the process.
TEST(PhaseTable, ResetsPerRoutineAndOncePerProcess) {
  // The macro parameter below is called per_routine_flag because a parameter named per_routine
  // would also replace the vector's name inside the macro body.
  std::vector<std::string> per_routine, once;
// Both vectors have the same type, so the conditional yields the chosen vector itself and not a
// copy, and push_back fills the one declared above.
#define RESET(name, per_routine_flag, layer) (per_routine_flag ? per_routine : once).push_back(#name);
#include "il/phases.def"
  // Comparing whole vectors checks the order of the list and the absence of extra entries as well
  // as the names.
  EXPECT_EQ(per_routine, (std::vector<std::string>{"CSE_Reset", "IL2_Reset", "IVS_Reset", "LIM_Reset",
                                                   "LUR_Protect_Reset", "RVD_Reset", "SEL_Reset", "TDU_Reset",
                                                   "TREN_Reset"}));
  EXPECT_EQ(once, (std::vector<std::string>{"VEC_Reset"}));
}

class PhaseResets : public RoutineTest {};

// Another test in this process may have run the vectoriser's reset already.
TEST_F(PhaseResets, RunBeforeTheFirstPhaseOfTheirFamily) {
  // Static storage lets the lambdas below use the counters without a capture. The counts add up
  // over both routines and are not cleared between them.
  static int routine_resets, process_resets;
  // The phase bodies are empty and the resets only count, but the ids are real ones. Whether a
  // reset is due goes by state shared with the real phases, which is why the second record cannot
  // count on a fresh start.
  static constexpr phase_record per_routine{"p", [] {}, {reset_id::LIM_Reset, "LIM_Reset", [] { routine_resets++; }}};
  static constexpr phase_record per_process{"q", [] {}, {reset_id::VEC_Reset, "VEC_Reset", [] { process_resets++; }}};
  std::vector<int> routine_counts, process_counts;
  for (int routine = 0; routine < 2; routine++) {
    // Starts a new routine, which makes the per-routine reset due again; the once-per-process
    // reset must stay done.
    reset_phase_infos();
    // Each record runs twice in a row, so the second run shows that a reset already done is not
    // repeated within the routine.
    for (const phase_record* phase : {&per_routine, &per_routine, &per_process, &per_process}) run_phase(*phase);
    routine_counts.push_back(routine_resets);
    process_counts.push_back(process_resets);
  }
  // Running totals: one reset in the first routine and one more in the second give 1, then 2.
  EXPECT_EQ(routine_counts, (std::vector<int>{1, 2}));
  EXPECT_LE(process_counts[0], 1);
  // The second routine must add nothing, so the totals are 1 and 1, or 0 and 0 if the reset had
  // run before this test.
  EXPECT_EQ(process_counts[1], process_counts[0]);
}

}  // namespace
