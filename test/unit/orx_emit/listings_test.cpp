// What the code generator lists: its settings, every one once in its order and printed by its kind, and the figures
// of each loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../routine_fixture.h"
#include "codegen/listings/listings.h"
#include "codegen/listings/loop_nest_queries.h"
#include "codegen/machine/mop.h"
#include "p3mem/p3mem.h"
#include "source_info/position.h"

namespace {

class Listings : public RoutineTest {};

TEST_F(Listings, TheSettingsDumpListsEverySettingInItsOrderAndByItsKind) {
  const std::vector<std::string> names = {
      "GLOB_arg_floating_regs", "GLOB_arg_integer_regs", "GLOB_auto_align", "GLOB_auto_preserved",
      "GLOB_bss_static_align", "GLOB_code_section_align", "GLOB_compaction_allowed", "GLOB_current_routine_is_main",
      "GLOB_def_static_align", "GLOB_emit_debug_info", "GLOB_floating_regs_width", "GLOB_ftn_dummy_arg_restrict",
      "GLOB_ftn_common_align", "GLOB_generate_prof_interface", "GLOB_machine_clusters", "GLOB_machine_type",
      "GLOB_mask_division_by_zero", "GLOB_mask_floating_overflow", "GLOB_mask_floating_underflow",
      "GLOB_mask_inexact", "GLOB_mask_integer_overflow", "GLOB_mask_invalid_operation", "GLOB_max_known_ref_align",
      "GLOB_mem_banks", "GLOB_mem_cards", "GLOB_non_recursive", "GLOB_opt_level", "GLOB_preserved_integer_regs",
      "GLOB_return_address_spill_alloc", "GLOB_round_mode", "GLOB_source_language", "GLOB_spill_alloc",
      "GLOB_spill_size", "P3OPT_add_greed_control_edges", "P3OPT_additional_partial_schedule_join_length",
      "P3OPT_allow_dismissable_loads", "P3OPT_allow_motion_below_loop_exits", "P3OPT_allow_motion_below_splits",
      "P3OPT_assign_sr_continually", "P3OPT_bank_stall_heuristic", "P3OPT_bank_stall_load_skip_limit",
      "P3OPT_bank_stall_operation_skip_limit", "P3OPT_bank_stall_store_skip_limit", "P3OPT_bank_stall_threshold",
      "P3OPT_bug_cluster", "P3OPT_bug_cluster_cse_loads_equate_components", "P3OPT_bug_cluster_loads",
      "P3OPT_bug_debug_level", "P3OPT_bus_card_disambiguate_above_splits",
      "P3OPT_bus_card_disambiguate_above_splits_on_loop_trace",
      "P3OPT_bus_card_disambiguate_above_splits_trace_limit", "P3OPT_cg_collect_statistics", "P3OPT_cg_debug",
      "P3OPT_cg_print_components", "P3OPT_cg_scheduler_chase_level", "P3OPT_clustering_granularity",
      "P3OPT_co_fill_delay_slots", "P3OPT_compact", "P3OPT_constrain_in_sequence", "P3OPT_cputime_put",
      "P3OPT_cross_jump", "P3OPT_delay_for_free_register", "P3OPT_dump_mis_after_trace_scheduling",
      "P3OPT_dump_mis_before_trace_scheduling", "P3OPT_emit_asm_debug_info", "P3OPT_emit_debug_info",
      "P3OPT_emit_line_numbers", "P3OPT_emit_mi_mapping", "P3OPT_emit_trace_labels", "P3OPT_expect_heuristic",
      "P3OPT_fill_delay_slots", "P3OPT_force_caller_saves", "P3OPT_generate_multibeat_nops",
      "P3OPT_generate_partial_schedule_for_fall_through_split", "P3OPT_greed_control_loads",
      "P3OPT_inter_cluster_move_penalty", "P3OPT_invert_final_delayed_conditionals",
      "P3OPT_list_scheduler_cluster_loads", "P3OPT_lower_store_priority_in_loop_traces", "P3OPT_max_calls_per_trace",
      "P3OPT_max_copy_ratio", "P3OPT_max_schedule_length", "P3OPT_max_trace_length",
      "P3OPT_max_vlds_or_vsts_per_trace", "P3OPT_mcu_packing_mode", "P3OPT_move_add_above_if",
      "P3OPT_move_cnv_above_if", "P3OPT_move_div_above_if", "P3OPT_move_mul_above_if", "P3OPT_move_sub_above_if",
      "P3OPT_move_vector_above_if", "P3OPT_allow_move_above_if", "P3OPT_allow_move_below_if",
      "P3OPT_allow_move_above_call", "P3OPT_allow_move_below_call", "P3OPT_node_split_for_register_allocation",
      "P3OPT_node_split_for_register_transfers", "P3OPT_node_split_for_write_resources",
      "P3OPT_optimize_non_destructive_register", "P3OPT_pair_mode", "P3OPT_reduce_heap_size",
      "P3OPT_reduce_read_written", "P3OPT_reduce_stack_size", "P3OPT_reduce_vor", "P3OPT_rejoin_count_trace_fence",
      "P3OPT_short_branch_loop_aregion_exit_threshold", "P3OPT_short_branch_loop_aregion_instr_threshold",
      "P3OPT_short_branch_loop_exit_aregion_tail_limit", "P3OPT_short_branch_trace_limit",
      "P3OPT_show_pool_stats_trace_interval", "P3OPT_single_line_traces", "P3OPT_single_rejoin_dummy",
      "P3OPT_spill_max_readers_count", "P3OPT_stores_constrain_loop_exits", "P3OPT_stores_constrain_splits",
      "P3OPT_suppress_rejoin_comp_loops_with_branches", "P3OPT_suppress_rejoin_compensation",
      "P3OPT_vox_avoid_varreadbusy", "P3OPT_vox_compiler_performance", "P3OPT_trace_length_extension",
      "P3OPT_trace_length_more_extension", "P3OPT_trace_picker_heuristic", "P3OPT_trace_schedule", "P3OPT_ts_debug",
      "P3OPT_ts_pick_then_clause_for_trace", "P3OPT_ts_pick_trace_simulate_dag", "P3OPT_ts_split_join_statistics",
      "P3OPT_unspecified_if_prob", "P3OPT_use_location_disambiguation", "P3OPT_use_resource_disambiguation",
      "P3OPT_use_short_branches", "P3OPT_use_short_branches_for_loop_exits", "P3OPT_verify_edge_probs",
      "P3OPT_verify_pools", "P3OPT_wisely_preserve", "P3OPT_x_mode"};
  const std::vector<std::string> decimal = {
      "GLOB_arg_floating_regs", "GLOB_arg_integer_regs", "GLOB_floating_regs_width", "GLOB_ftn_dummy_arg_restrict",
      "GLOB_machine_clusters", "GLOB_machine_type", "GLOB_max_known_ref_align", "GLOB_mem_banks", "GLOB_mem_cards",
      "GLOB_opt_level", "GLOB_preserved_integer_regs", "GLOB_return_address_spill_alloc", "GLOB_round_mode",
      "GLOB_source_language", "GLOB_spill_alloc", "P3OPT_additional_partial_schedule_join_length",
      "P3OPT_bank_stall_heuristic", "P3OPT_bank_stall_load_skip_limit", "P3OPT_bank_stall_operation_skip_limit",
      "P3OPT_bank_stall_store_skip_limit", "P3OPT_bank_stall_threshold", "P3OPT_bug_debug_level",
      "P3OPT_bus_card_disambiguate_above_splits_trace_limit", "P3OPT_cg_scheduler_chase_level",
      "P3OPT_clustering_granularity", "P3OPT_expect_heuristic", "P3OPT_inter_cluster_move_penalty",
      "P3OPT_max_calls_per_trace", "P3OPT_max_copy_ratio", "P3OPT_max_schedule_length", "P3OPT_max_trace_length",
      "P3OPT_max_vlds_or_vsts_per_trace", "P3OPT_mcu_packing_mode", "P3OPT_move_vector_above_if",
      "P3OPT_rejoin_count_trace_fence", "P3OPT_short_branch_loop_aregion_exit_threshold",
      "P3OPT_short_branch_loop_aregion_instr_threshold", "P3OPT_short_branch_loop_exit_aregion_tail_limit",
      "P3OPT_short_branch_trace_limit", "P3OPT_show_pool_stats_trace_interval", "P3OPT_spill_max_readers_count",
      "P3OPT_vox_avoid_varreadbusy", "P3OPT_trace_picker_heuristic", "P3OPT_unspecified_if_prob"};
  ASSERT_EQ(names.size(), 136u);
  ASSERT_EQ(decimal.size(), 44u);
  std::istringstream dump(printed_by(dumpPhase3Options));
  std::string line;
  std::getline(dump, line);
  EXPECT_EQ(line, "--- Dump phase3 options start ---");
  for (const std::string& name : names) {
    ASSERT_TRUE(std::getline(dump, line));
    EXPECT_EQ(line.substr(0, 59), dumpSettingName(name)) << line;
    const std::string value = line.substr(59);
    const bool is_hex = std::count(hexDumpSettingNames.begin(), hexDumpSettingNames.end(), name);
    const bool is_decimal = std::count(decimal.begin(), decimal.end(), name) || name == "GLOB_spill_size";
    if (is_hex)
      EXPECT_EQ(value.rfind("0x", 0), 0u) << line;
    else if (is_decimal)
      EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos) << line;
    else
      EXPECT_TRUE(value == "true" || value == "false") << line;
  }
  std::getline(dump, line);
  EXPECT_EQ(line, "--- Dump phase3 options end   ---");
  EXPECT_TRUE(std::getline(dump, line) && line.empty());
  EXPECT_FALSE(std::getline(dump, line));
}

TEST_F(Listings, SettingLinesPadTheNameAndPrintTheValueByItsKind) {
  const std::string column(56 - std::string("GLOB_non_recursive").size(), ' ');
  EXPECT_EQ(dumpSettingBool("GLOB_non_recursive", 1), "GLOB_non_recursive" + column + " = true\n");
  EXPECT_EQ(dumpSettingInt("GLOB_code_section_align", 128).substr(59), "0x80\n");
  EXPECT_EQ(dumpSettingInt("GLOB_code_section_align", -1).substr(59), "0xffffffff\n");
  EXPECT_EQ(dumpSettingInt("GLOB_opt_level", -1).substr(59), "-1\n");
  EXPECT_EQ(dumpSettingUnsigned("GLOB_spill_size", ~uint64_t(0)).substr(59), "-1\n");
  EXPECT_EQ(dumpSettingUnsigned("GLOB_spill_size", 100).substr(59), "100\n");
  const std::string long_name(60, 'x');
  EXPECT_EQ(dumpSettingName(long_name), long_name + " = ");
  EXPECT_EQ(hexDumpSettingNames.size(), 5u);
}

// The figures of a loop: " : " ends in column 58, and the counts of the reasons line up with the total's last digit.
// What is 0 is left out.
TEST_F(Listings, LoopFiguresLineUpTheirColons) {
  std::vector<MOP> spills(10);
  for (size_t i = 0; i < spills.size(); i++) {
    spills[i].traffic_class = TRAFFIC_VECTOR_SPILL;
    spills[i].spill_reason = i < 7 ? SPILL_ACROSS_CALLS : SPILL_OVER_BLOCKS;
  }
  MOP transfer, plain;
  transfer.traffic_class = TRAFFIC_SCALAR_TRANSFER;
  plain.traffic_class = TRAFFIC_NONE;
  std::vector<const MOP*> operations = {&plain, &transfer};
  for (const MOP& spill : spills) operations.push_back(&spill);
  auto pad = [](int blanks) { return std::string(blanks, ' '); };
  EXPECT_EQ(LOOPLIST_Count_Block(0, operations, 12),
            "    *** Estimated execution cycle" + pad(22) + " : 12\n"
            "    *** The number of VECTOR REGISTER SPILL\n" +
                pad(10) + "Total" + pad(40) + " : 10\n" +
                pad(12) + "Across calls" + pad(31) + " :  7\n" +
                pad(12) + "Over basic blocks" + pad(26) + " :  3\n"
            "    *** The number of SCALAR REGISTER TRANSFER" + pad(9) + " : 1\n");
  EXPECT_EQ(LOOPLIST_Count_Block(2, {}, 0), "");
  const std::string deep(60, 'x');
  EXPECT_EQ(LOOPLIST_Value_Line(deep, "", 5), "  " + deep + " : 5\n");
  EXPECT_EQ(LOOPLIST_Label_Width(12), 43);
  EXPECT_EQ(LOOPLIST_Label_Width(55), 0);
  EXPECT_EQ(POSITION_Line_Or_Zero(nullptr), 0u);
}

// Two sibling loops in an outer one, by hand: depths, ancestors, children, and the deepest of those that hold a block.
TEST_F(Listings, LoopNestQueriesFollowTheTree) {
  BBLOCK *head = new_bblock(), *shared = new_bblock(), *other = new_bblock();
  QLOOP outer, first, second;
  const auto holding = [](std::initializer_list<BBLOCK*> blocks) {
    bit_set* set = BBLOCK_Set_New_Empty(P3MEM_Work_Pool);
    for (BBLOCK* block : blocks) BITSET_Add(set, block->number);
    return set;
  };
  outer.header = head;
  outer.bblocks = holding({head, shared, other});
  first.bblocks = holding({shared});
  second.bblocks = holding({shared, other});
  outer.entrances = holding({head});
  first.parent = second.parent = &outer;
  outer.first_child = &first;
  first.next_sibling = &second;
  QLOOP_first = &outer;
  outer.next = &first;
  first.next = &second;

  EXPECT_EQ(QLOOP_Depth(&outer), 0);
  EXPECT_EQ(QLOOP_Depth(&second), 1);
  EXPECT_EQ(QLOOP_Depth(nullptr), -1);
  EXPECT_TRUE(QLOOP_Ancestors(&outer).empty());
  EXPECT_EQ(QLOOP_Ancestors(&second), std::vector<QLOOP*>{&outer});
  EXPECT_EQ(QLOOP_Children(&outer), (std::vector<QLOOP*>{&first, &second}));
  EXPECT_TRUE(QLOOP_Is_Outermost(&outer) && !QLOOP_Is_Outermost(&first));
  EXPECT_EQ(QLOOP_Loops_Containing(shared), (std::vector<QLOOP*>{&outer, &first, &second}));
  EXPECT_EQ(QLOOP_Deepest(QLOOP_Loops_Containing(shared)), &first);
  EXPECT_EQ(QLOOP_Deepest(QLOOP_Loops_Containing(other)), &second);
  EXPECT_EQ(QLOOP_Deepest({}), nullptr);
  EXPECT_EQ(QLOOP_Blocks_Of_Set(&outer, QLOOP_BBLOCKS), (std::vector<BBLOCK*>{head, shared, other}));
  EXPECT_EQ(QLOOP_Blocks_Of_Set(&outer, QLOOP_ENTRANCES), std::vector<BBLOCK*>{head});
  EXPECT_EQ(BBLOCK_Number(nullptr), -1);
  EXPECT_EQ(POSITION_File_Id_Or_Minus_One(UNKNOWN_POSITION), -1);
  QLOOP_first = nullptr;
}

}  // namespace

