// What the code generator lists: its settings, every one once in its order and printed by its kind, and the figures
// of each loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../routine_fixture.h"
#include "codegen/listings/listings.h"
#include "codegen/listings/loop_nest_queries.h"
#include "codegen/machine/mop.h"
#include "codegen/source_files.h"
#include "codegen/state.h"
#include "il/directive_text.h"
#include "oper/construct.h"
#include "p3mem/p3mem.h"
#include "source_info/position.h"
#include "util/text.h"

namespace {

// Adds nothing to the base fixture but a suite name, and serves as the base of LoopDumps, which
// builds a loop nest on top of it.
class Listings : public RoutineTest {};

TEST_F(Listings, TheSettingsDumpListsEverySettingInItsOrderAndByItsKind) {
  // The order here is the expected order of the dump: the loop below reads one line for each name,
  // so a setting added to the dump, removed or moved must be changed here at the same place.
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
  // Settings whose value must be a decimal number. GLOB_spill_size is decimal too but is added in
  // the loop below, and the hexadecimal ones come from hexDumpSettingNames. A name in none of
  // these must print true or false, so a new numeric setting has to be entered here.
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
  // A fatal check, so that a slip in either list stops the test here and does not show up as a
  // long row of mismatched lines.
  ASSERT_EQ(names.size(), 136u);
  ASSERT_EQ(decimal.size(), 44u);
  std::istringstream dump(printed_by(dumpPhase3Options));
  std::string line;
  std::getline(dump, line);
  EXPECT_EQ(line, "--- Dump phase3 options start ---");
  for (const std::string& name : names) {
    ASSERT_TRUE(std::getline(dump, line));
    // The name column is 56 wide and " = " takes 3 more, so the value starts at offset 59.
    EXPECT_EQ(line.substr(0, 59), dumpSettingName(name)) << line;
    const std::string value = line.substr(59);
    const bool is_hex = std::count(hexDumpSettingNames.begin(), hexDumpSettingNames.end(), name);
    const bool is_decimal = std::count(decimal.begin(), decimal.end(), name) || name == "GLOB_spill_size";
    // Hexadecimal is tested first, so a name that stood in both lists would have to print with 0x.
    if (is_hex)
      EXPECT_EQ(value.rfind("0x", 0), 0u) << line;
    else if (is_decimal)
      EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos) << line;
    else
      EXPECT_TRUE(value == "true" || value == "false") << line;
  }
  std::getline(dump, line);
  EXPECT_EQ(line, "--- Dump phase3 options end   ---");
  // The closing line is followed by one empty line and then the end: getline gives an empty string
  // once and fails the next time.
  EXPECT_TRUE(std::getline(dump, line) && line.empty());
  EXPECT_FALSE(std::getline(dump, line));
}

TEST_F(Listings, SettingLinesPadTheNameAndPrintTheValueByItsKind) {
  // The name has 18 characters, which leaves 38 blanks before " = ".
  const std::string column(56 - std::string("GLOB_non_recursive").size(), ' ');
  EXPECT_EQ(dumpSettingBool("GLOB_non_recursive", 1), "GLOB_non_recursive" + column + " = true\n");
  EXPECT_EQ(dumpSettingInt("GLOB_code_section_align", 128).substr(59), "0x80\n");
  // The same function prints -1 in two ways, so the base follows from the setting's name and not
  // from the call. In hexadecimal the value appears as 32 bits, hence eight digits.
  EXPECT_EQ(dumpSettingInt("GLOB_code_section_align", -1).substr(59), "0xffffffff\n");
  EXPECT_EQ(dumpSettingInt("GLOB_opt_level", -1).substr(59), "-1\n");
  // The 64-bit value is printed as signed: all bits set gives -1, not 18446744073709551615.
  EXPECT_EQ(dumpSettingUnsigned("GLOB_spill_size", ~uint64_t(0)).substr(59), "-1\n");
  EXPECT_EQ(dumpSettingUnsigned("GLOB_spill_size", 100).substr(59), "100\n");
  const std::string long_name(60, 'x');
  // A name longer than the 56 columns is neither cut nor padded; the " = " follows it directly.
  EXPECT_EQ(dumpSettingName(long_name), long_name + " = ");
  EXPECT_EQ(hexDumpSettingNames.size(), 5u);
}

// The figures of a loop: " : " ends in column 58, and the counts of the reasons line up with the total's last digit.
// What is 0 is left out.
TEST_F(Listings, LoopFiguresLineUpTheirColons) {
  // Ten vector spills, seven across calls and three over blocks, give a total of two digits, so
  // that the single-digit counts below it must be padded to " :  7" and " :  3".
  std::vector<MOP> spills(10);
  for (size_t i = 0; i < spills.size(); i++) {
    spills[i].traffic_class = TRAFFIC_VECTOR_SPILL;
    spills[i].spill_reason = i < 7 ? SPILL_ACROSS_CALLS : SPILL_OVER_BLOCKS;
  }
  MOP transfer, plain;
  transfer.traffic_class = TRAFFIC_SCALAR_TRANSFER;
  plain.traffic_class = TRAFFIC_NONE;
  // The plain operation has no traffic class and must not show in any count. The transfer has a
  // class but no reason, and its count stands on the heading line itself, with no "Total" under
  // it.
  std::vector<const MOP*> operations = {&plain, &transfer};
  for (const MOP& spill : spills) operations.push_back(&spill);
  auto pad = [](int blanks) { return std::string(blanks, ' '); };
  // In each line the indentation, label and padding add up to 55 columns, and " : " fills the next
  // three. For "Across calls" that is 12 + 12 + 31.
  EXPECT_EQ(LOOPLIST_Count_Block(0, operations, 12),
            "    *** Estimated execution cycle" + pad(22) + " : 12\n"
            "    *** The number of VECTOR REGISTER SPILL\n" +
                pad(10) + "Total" + pad(40) + " : 10\n" +
                pad(12) + "Across calls" + pad(31) + " :  7\n" +
                pad(12) + "Over basic blocks" + pad(26) + " :  3\n"
            "    *** The number of SCALAR REGISTER TRANSFER" + pad(9) + " : 1\n");
  // No operations and a cycle of 0 leave nothing to print, not even a heading.
  EXPECT_EQ(LOOPLIST_Count_Block(2, {}, 0), "");
  const std::string deep(60, 'x');
  // Two blanks and 60 characters already pass column 55, so the padding is dropped and the label
  // is kept whole.
  EXPECT_EQ(LOOPLIST_Value_Line(deep, "", 5), "  " + deep + " : 5\n");
  // The label gets what the indentation leaves of 55 columns: 55 - 12 is 43, and an indentation of
  // 55 leaves 0.
  EXPECT_EQ(LOOPLIST_Label_Width(12), 43);
  EXPECT_EQ(LOOPLIST_Label_Width(55), 0);
  EXPECT_EQ(POSITION_Line_Or_Zero(nullptr), 0u);
}

// Two sibling loops in an outer one, by hand: depths, ancestors, children, and the deepest of those that hold a block.
TEST_F(Listings, LoopNestQueriesFollowTheTree) {
  BBLOCK *head = new_bblock(), *shared = new_bblock(), *other = new_bblock();
  QLOOP outer, first, second;
  const auto holding = [](std::initializer_list<BBLOCK*> blocks) {
    // Block sets hold block numbers, not pointers, so the queries have to turn the members back
    // into blocks.
    bit_set* set = BBLOCK_Set_New_Empty(P3MEM_Work_Pool);
    for (BBLOCK* block : blocks) BITSET_Add(set, block->number);
    return set;
  };
  outer.header = head;
  outer.bblocks = holding({head, shared, other});
  first.bblocks = holding({shared});
  second.bblocks = holding({shared, other});
  outer.entrances = holding({head});
  // The nest is linked twice: parent, first_child and next_sibling form the tree, while
  // QLOOP_first and next form a flat list of the loops. Both must describe the same loops, since
  // depth and children follow the tree and a search over all loops needs a place to start.
  first.parent = second.parent = &outer;
  outer.first_child = &first;
  first.next_sibling = &second;
  QLOOP_first = &outer;
  outer.next = &first;
  first.next = &second;

  EXPECT_EQ(QLOOP_Depth(&outer), 0);
  EXPECT_EQ(QLOOP_Depth(&second), 1);
  // No loop has depth -1, one less than an outermost loop's 0, so a block outside any loop
  // compares as shallower than one inside.
  EXPECT_EQ(QLOOP_Depth(nullptr), -1);
  EXPECT_TRUE(QLOOP_Ancestors(&outer).empty());
  EXPECT_EQ(QLOOP_Ancestors(&second), std::vector<QLOOP*>{&outer});
  EXPECT_EQ(QLOOP_Children(&outer), (std::vector<QLOOP*>{&first, &second}));
  EXPECT_TRUE(QLOOP_Is_Outermost(&outer) && !QLOOP_Is_Outermost(&first));
  EXPECT_EQ(QLOOP_Loops_Containing(shared), (std::vector<QLOOP*>{&outer, &first, &second}));
  // Both inner loops hold this block at depth 1; on such a tie the earlier one in the list is
  // taken. The other block lies only in the outer and the second loop, so there the second wins.
  EXPECT_EQ(QLOOP_Deepest(QLOOP_Loops_Containing(shared)), &first);
  EXPECT_EQ(QLOOP_Deepest(QLOOP_Loops_Containing(other)), &second);
  EXPECT_EQ(QLOOP_Deepest({}), nullptr);
  EXPECT_EQ(QLOOP_Blocks_Of_Set(&outer, QLOOP_BBLOCKS), (std::vector<BBLOCK*>{head, shared, other}));
  EXPECT_EQ(QLOOP_Blocks_Of_Set(&outer, QLOOP_ENTRANCES), std::vector<BBLOCK*>{head});
  EXPECT_EQ(BBLOCK_Number(nullptr), -1);
  EXPECT_EQ(POSITION_File_Id_Or_Minus_One(UNKNOWN_POSITION), -1);
  // The loops are local variables, so the global list must not point to them after the test
  // returns.
  QLOOP_first = nullptr;
}

// Runs of members as ranges, a run of two too; the count right-aligned in three columns.
TEST_F(Listings, RegisterSetsAndTheFrameAreListedInTheirColumns) {
  // Each pair is a register mask and its text. Bits 0, 1, 2 and 7 make 0b10000111 read "s0-s2 s7"
  // with a count of 4. The empty set prints its count without brackets, and the run from 61 to 63
  // checks that a range is closed at the top bit of the word.
  const std::pair<uint64_t, const char*> sets[] = {
      {0b10000111, "  4 [s0-s2 s7]"},
      {0, "  0"},
      {uint64_t(7) << 61, "  3 [s61-s63]"},
      {0b11 | uint64_t(1) << 5, "  3 [s0-s1 s5]"},
  };
  for (const auto& [set, text] : sets) EXPECT_EQ(REGLIST_Format_Set(set, "s"), text);
  // The prefix may have more than one letter, and it is repeated at both ends of a range. Bits 1
  // to 15 are set and bit 0 is not, which makes 15 members.
  EXPECT_EQ(REGLIST_Format_Set(0xfffe, "vm"), " 15 [vm1-vm15]");

  // A vector register that a VREG directive names shows in that line only.
  CG_Routine().CG_assigned_registers[ME_Bank(REG_BANK_VECTOR)->bank_number] = 0b111;
  CG_Routine().CG_vreg_registers = 0b100;
  const std::string registers = REGLIST_Hardware_Registers();
  EXPECT_NE(registers.find("      Vector registers         :  2 [v0-v1]\n"), registers.npos) << registers;
  EXPECT_NE(registers.find("      VREG directive           :  1 [v2]\n"), registers.npos) << registers;

  // The first size is the total and the others are its parts: 16 + 64 + 0 + 8 + 8 is 96. The total
  // has two digits, so the smaller numbers are padded to two columns; with all sizes 0 below, one
  // column is enough.
  CG_Routine().frame_sizes = {96, 16, 64, 0, 8, 8};
  EXPECT_EQ(REGLIST_Routine_Stack(),
            "  Routine stack\n"
            "    Total size                 : 96 bytes\n"
            "      Register spill area      : 16 bytes\n"
            "      Parameter area           : 64 bytes\n"
            "      Register save area       :  0 bytes\n"
            "      User data area           :  8 bytes\n"
            "      Others                   :  8 bytes\n");
  CG_Routine().frame_sizes = {};
  EXPECT_NE(REGLIST_Routine_Stack().find("      Others                   : 0 bytes\n"), std::string::npos);
  // The masks were set in the routine's state by hand, so they are cleared again, as the frame
  // sizes were above.
  CG_Routine().CG_assigned_registers[ME_Bank(REG_BANK_VECTOR)->bank_number].reset();
  CG_Routine().CG_vreg_registers.reset();
}

// A nest by hand: loop 0 holds loops 1 and 2, which share block 1; loop 3 stands alone; block 4 lies in no loop. None
// of them knows a source position.
class LoopDumps : public Listings {
 protected:
  void SetUp() override {
    Listings::SetUp();
    // The tests print blocks by number and expect exactly 0 to 4, so these five must be the first
    // blocks of the routine, made in this order.
    for (BBLOCK*& block : blocks) block = new_bblock();
    // The edges are 0 to 1, 0 to 2, 1 back to 0, and 2 to 3; block 4 gets none. The order in which
    // they are added shows in the graph dump.
    add_flow_edge(blocks[0], blocks[1]);
    add_flow_edge(blocks[0], blocks[2]);
    add_flow_edge(blocks[1], blocks[0]);
    add_flow_edge(blocks[2], blocks[3]);
    const auto holding = [](std::initializer_list<BBLOCK*> members) {
      bit_set* set = BBLOCK_Set_New_Empty(P3MEM_Work_Pool);
      for (BBLOCK* block : members) BITSET_Add(set, block->number);
      return set;
    };
    outer.bblocks = holding({blocks[0], blocks[1], blocks[2]});
    first.bblocks = holding({blocks[1]});
    second.bblocks = holding({blocks[1], blocks[2]});
    lone.bblocks = holding({blocks[3]});
    // The set names the block from which the back edge leaves: block 1, which jumps to the header,
    // block 0.
    outer.back_edges = holding({blocks[1]});
    // Loop i gets block i as its header, and the dumps name a loop by its header's number.
    // Therefore outer, first, second and lone appear as 0, 1, 2 and 3.
    QLOOP* const order[] = {&outer, &first, &second, &lone};
    for (int i = 0; i < 4; i++) {
      order[i]->header = blocks[i];
      if (i) order[i - 1]->next = order[i], order[i]->prev = order[i - 1];
    }
    first.parent = second.parent = &outer;
    outer.first_child = &first;
    first.next_sibling = &second;
    // Outermost loops are siblings of each other, so the walk over the top level reaches the lone
    // loop through this link.
    outer.next_sibling = &lone;
    QLOOP_first = &outer;
    // The routine keeps pointers to the fixture's own operations, in the order in which the
    // listings go through them.
    for (MOP& mop : mops) CG_Routine().CG_emitted_mops.push_back(&mop);
  }
  // The loops and operations are members of the fixture and end with it, so the global list and
  // the routine must let go of them, before the base class takes its own state down.
  void TearDown() override {
    QLOOP_first = nullptr;
    CG_Routine().CG_emitted_mops.clear();
    Listings::TearDown();
  }
  // Written in block 0, in block 1, and with no statement in force.
  void place_operations() {
    mops[0].emit_stat = append(blocks[0], OPER_New_Return(OP_LRET_AU, {}));
    mops[1].emit_stat = append(blocks[1], OPER_New_Return(OP_LRET_AU, {}));
  }

  BBLOCK* blocks[5];
  QLOOP outer, first, second, lone;
  MOP mops[3];
};

TEST_F(LoopDumps, TheGraphsNameBlocksAndLoopsByNumber) {
  // The successor added last comes first; a block without one stands alone.
  EXPECT_EQ(BBLOCK_Dump_Graph_Dot(), "  0->2\n  0->1\n  1->0\n  2->3\n  3\n  4\n");
  // An outermost loop with children shows only through its edges.
  EXPECT_EQ(QLOOP_Dump_Tree_Dot(), "digraph g{\n  0 -> 1\n  0 -> 2\n  3\n}");

  place_operations();
  std::string nodes;
  for (int n = 0; n < 5; n++) nodes += format_text("  %d [shape=record,label=%d]\n", n, n);
  // Builds the expected text of one loop's cluster. The clusters of the children are passed in as
  // inner, already indented two columns deeper, and are placed before the closing brace.
  const auto cluster = [](const std::string& indent, int header, const std::string& members, const std::string& inner) {
    return indent + "subgraph cluster_" + std::to_string(header) + " {\n " + indent + members + "\n  " + indent +
           "node [style=filled];\n  " + indent + "label=\"QLOOP(" + std::to_string(header) + ")\"\n" + inner + indent +
           "};\n";
  };
  // The dump opens with one line for each emitted operation, giving its block and that block's
  // deepest loop; the third has no statement and gets -1 twice. Then come the nodes, the nested
  // clusters and the edges. Block 1 is a member of both inner clusters, yet its operation is
  // assigned to loop 1, the earlier of two equally deep loops.
  EXPECT_EQ(QLOOP_Dump_Clusters_Dot(),
            "BBLOCK 0 QLOOP 0\nBBLOCK 1 QLOOP 1\nBBLOCK -1 QLOOP -1\ndigraph g{\n" + nodes +
                cluster("  ", 0, " 0; 1; 2;", cluster("    ", 1, " 1;", "") + cluster("    ", 2, " 1; 2;", "")) +
                cluster("  ", 3, " 3;", "") + BBLOCK_Dump_Graph_Dot() + "}\n");
}

TEST_F(LoopDumps, TheJsonDumpsPadTheirKeysAndLeaveOutMissingLinks) {
  const std::string records = QLOOP_Dump_Json();
  // Keys are padded to the 14 columns that "next_sibling" takes with its quotes, so the colons
  // line up. The outer loop has neither prev nor parent, and those keys are left out of its
  // record.
  EXPECT_EQ(records.rfind("{\n  \"qloops\": [\n    {\n      \"header\"      :0,\n", 0), 0u);
  // Loop 1 has each of the four links, so its record shows them all. A loop without a pre-header
  // still prints that key, with -1, and empty sets print as []. With no known position the line is
  // 0 and the file an empty string.
  EXPECT_NE(records.find("    {\n"
                         "      \"header\"      :1,\n"
                         "      \"pre-header\"  :-1,\n"
                         "      \"entrances\"   :[],\n"
                         "      \"back_edges\"  :[],\n"
                         "      \"exits\"       :[],\n"
                         "      \"bblocks\"     :[1],\n"
                         "      \"prev\"        :0,\n"
                         "      \"next\"        :2,\n"
                         "      \"parent\"      :0,\n"
                         "      \"next_sibling\":2,\n"
                         "      \"ancestors\"   :[0],\n"
                         "      \"children\"    :[],\n"
                         "      \"line\"        :0,\n"
                         "      \"file\"        :\"\"\n"
                         "    },\n"),
            records.npos)
      << records;
  EXPECT_NE(records.find("      \"back_edges\"  :[1],\n"), records.npos);
  EXPECT_NE(records.find("      \"children\"    :[1,2],\n"), records.npos);
  // The tail has 11 characters: no comma follows the last record, and no line break follows the
  // last brace. The block dump below does end with a line break.
  EXPECT_EQ(records.substr(records.size() - 11), "    }\n  ]\n}");

  const std::string blocks_json = BBLOCK_Dump_Loops_Json();
  // Block 1 lies in all three loops of the nest; loops 1 and 2 are equally deep, and loop 1 comes
  // first.
  EXPECT_NE(blocks_json.find("    {\n      \"number\"      :1,\n      \"qloops\"      :[0,1,2],\n"
                             "      \"deepest\"     :1\n    },\n"),
            blocks_json.npos);
  // A block in no loop has its number alone, without qloops or deepest.
  EXPECT_NE(blocks_json.find("    {\n      \"number\"      :4\n    }\n  ]\n}\n"), blocks_json.npos);

  QLOOP_first = nullptr;
  // With no loops the list is not written as []: its brackets stay on their own lines with an
  // empty line between them.
  EXPECT_EQ(QLOOP_Dump_Json(), "{\n  \"qloops\": [\n\n  ]\n}");
}

// Each operation counts in its innermost loop only; a loop with nothing in it still has its two lines.
TEST_F(LoopDumps, TheLoopListingNestsTheLoopsWithTheirOwnFigures) {
  place_operations();
  // The outer loop shows 9 and the first inner loop 5, each from its own operation. Block 1 also
  // belongs to the second inner loop, but the operation is counted once, in the first, so the
  // second has only its begin and end lines.
  mops[0].last_cycle = 9;
  mops[1].last_cycle = 5;
  mops[1].traffic_class = TRAFFIC_SCALAR_SPILL;
  mops[1].spill_reason = SPILL_ACROSS_CALLS;
  auto pad = [](int blanks) { return std::string(blanks, ' '); };
  EXPECT_EQ(LOOPLIST_Build(),
            "\n  LOOP BEGIN: (:0)\n"
            "    *** Estimated execution cycle" +
                pad(22) +
                " : 9\n"
                "\n    LOOP BEGIN: (:0)\n"
                "      *** Estimated execution cycle" +
                pad(20) +
                " : 5\n"
                "      *** The number of SCALAR REGISTER SPILL\n" +
                pad(12) + "Total" + pad(38) + " : 1\n" + pad(14) + "Across calls" + pad(29) + " : 1\n" +
                "    LOOP END\n"
                "\n    LOOP BEGIN: (:0)\n"
                "    LOOP END\n"
                "  LOOP END\n"
                "\n  LOOP BEGIN: (:0)\n"
                "  LOOP END\n");
  // Without any emitted operation the listing ends with the frame's note.
  CG_Routine().CG_emitted_mops.clear();
  const std::string listing = TSCG_Code_Generation_Listing();
  EXPECT_EQ(listing.substr(listing.size() - REGLIST_Stack_Note().size()), REGLIST_Stack_Note());
}

// A begin statement at line 0 does not count; the search goes through the loop's blocks, then the pre-header and two
// edges on either side of it, and where nothing has a line the begin statement's position stands, naming no file.
TEST_F(LoopDumps, ALoopIsPlacedByTheNearestStatementWithALine) {
  // No loop gives no position, so a caller may pass the result of a failed search.
  EXPECT_EQ(QLOOP_Source_Position(nullptr), nullptr);
  STAT* begin = append(blocks[3], OPER_New_Loop_Begin(get_default_loop_directives()));
  begin->oper->position = POSITION_Create(1, 0, "dir/sub/a.c");
  EXPECT_EQ(QLOOP_Source_Position(&lone), begin->oper->position);
  // Block 2 joins the search as pre-header, and with it the blocks up to two edges away, but no
  // statement there has a line yet. The position is still that of the begin statement, and its
  // file name is not printed.
  lone.pre_header = blocks[2];
  EXPECT_EQ(QLOOP_Source_Position(&lone), begin->oper->position);
  EXPECT_EQ(LOOPLIST_Begin_Line(&lone), "\n  LOOP BEGIN: (:0)\n");

  STAT* before = append(blocks[0], OPER_New_Return(OP_LRET_AU, {}));
  before->oper->position = POSITION_Create(1, 7, "dir/sub/b.c");
  EXPECT_EQ(QLOOP_Source_Position(&lone), before->oper->position);
  EXPECT_EQ(LOOPLIST_Begin_Line(&lone), "\n  LOOP BEGIN: (b.c:7)\n");

  STAT* inside = append(blocks[3], OPER_New_Return(OP_LRET_AU, {}));
  inside->oper->position = POSITION_Create(1, 3, "dir/");
  EXPECT_EQ(QLOOP_Source_Position(&lone), inside->oper->position);
  EXPECT_EQ(LOOPLIST_Begin_Line(&lone), "\n  LOOP BEGIN: (:3)\n");
}

// The traceback's file list is taken as the files stand: none at first, and a file registered later only in the
// next list.
TEST(SourceFileSnapshot, HoldsTheFilesRegisteredWhenItWasTaken) {
  // The file table is global and this test has no fixture to reset it, so it is emptied here and
  // again at the end.
  POSITION_Clear_All();
  EXPECT_EQ(copy_source_file_table().filled, 0);
  EXPECT_TRUE(current_source_files.entries.empty());

  POSITION_Register_File("a.c");
  POSITION_Register_File("dir/b.h");
  // Taken by value, so that the next call, which has to include c.c, cannot change what is
  // compared below.
  const source_file_snapshot first = copy_source_file_table();
  POSITION_Register_File("c.c");
  ASSERT_EQ(first.filled, 2);
  ASSERT_EQ(first.entries.size(), 2u);
  // File ids start at 1, so the entry at index 1 has id 2. The name keeps its directory, and its
  // length of 7 counts "dir/b.h" without a terminating zero.
  EXPECT_EQ(first.entries[1].id, 2);
  EXPECT_EQ(first.entries[1].name_length, 7);
  EXPECT_EQ(first.entries[1].name, "dir/b.h");

  const source_file_snapshot& next = copy_source_file_table();
  EXPECT_EQ(next.filled, 3);
  EXPECT_EQ(next.entries[2].name, "c.c");
  POSITION_Clear_All();
}

}  // namespace

