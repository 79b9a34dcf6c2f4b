// Lays the blocks out depth first.
//
// A block with one predecessor may inherit that one's registers: directly when it follows in the text, or through a
// snapshot taken at the branch. Every other block finds all its live temps in their slots.

#include <algorithm>

#include "codegen/phase3.h"
#include "codegen/stat_queries.h"
#include "codegen/state.h"
#include "const/temp_set.h"
#include "fcg/fcg.h"
#include "fcg/generators.h"
#include "fcg/registers.h"
#include "il/dominators.h"
#include "optimize_phases.h"
#include "p3mem/p3mem.h"
#include "p3p4oc/opcode.h"
#include "symtab/data_output.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instructions.h"
#include "vom/linkage.h"

namespace {

// Where each temp live out of a block was when the block branched to a successor that does not follow in the text,
// by ascending temp number.
struct binding_snapshot_entry {
  TEMP* temp;
  binding_state state;
  machine_register reg;  // its number only while the state is in a register
  int width;
};
using block_bindings = std::vector<binding_snapshot_entry>;

struct walk_state {
  std::vector<bool> visited;                        // by block number
  std::vector<block_bindings> fcg_block_snapshots;  // by block number
  int blocks_left = 0;
  const BBLOCK* current = nullptr;   // the block being generated
  const BBLOCK* deferred = nullptr;  // an end of the routine, kept for the end of the text
  bit_set* live_before = nullptr;    // of the statement in hand, when a generator asks
  // Those of the entry being generated: a block entered by a branch finds them where they are.
  const TEMP* entry_stack_pointer = nullptr;
  const TEMP* entry_frame_pointer = nullptr;
} walk;

bool is_visited(const BBLOCK* block) { return walk.visited[block->number]; }
bool ends_in_branch(const BBLOCK* block) { return block->last_stat && OPER_Is_Branch(block->last_stat->oper); }
bool ends_in_return(const BBLOCK* block) { return block->last_stat && OPER_Is_Return(block->last_stat->oper); }

// The frame and stack pointers never leave their registers, nor %gfp and the temps of the registers outside the
// pools, which calls and addressing read in place.
bool stays_in_register(const TEMP* temp) { return temp->frame_ptr || temp->stack_ptr || FCG_Binding(temp).dedicated; }

// The current block's live-out temps that are in registers, by ascending number.
std::vector<TEMP*> live_out_in_registers() {
  std::vector<TEMP*> temps;
  for (TEMP* temp : TEMP_Set_Members(walk.current->live_temps_out))
    if (FCG_Binding(temp).in_register() && !stays_in_register(temp)) temps.push_back(temp);
  return temps;
}

// With `release`, the values are left in memory only: the text goes on with a block that finds them there.
void FCG_Store_Live_Out(bool release) {
  for (TEMP* temp : live_out_in_registers()) {
    const fcg_binding& binding = FCG_Binding(temp);
    FCG_Spill_Temp(binding.reg.number, binding.reg.bank, temp, release);
  }
}

// After a conditional branch, whose generator has stored what both successors need or taken snapshots for them.
void FCG_Forget_Live_Out() {
  for (TEMP* temp : live_out_in_registers()) FCG_Set_In_Memory(temp);
}

// A block that nothing outlives leaves no snapshot, and its successor finds whatever the walk leaves. %fp and %sp never
// leave their registers, so their entries say nothing.
void FCG_Save_Block_Bindings(const BBLOCK* succ) {
  const bit_set* live_out = walk.current->live_temps_out;
  if (TEMP_Set_Is_Empty(live_out)) return;
  block_bindings& snapshot = walk.fcg_block_snapshots[succ->number] = {};
  for (TEMP* temp : TEMP_Set_Members(live_out)) {
    const fcg_binding& binding = FCG_Binding(temp);
    snapshot.push_back({temp, binding.dedicated ? FCG_UNBOUND : binding.state, binding.reg, binding.width});
  }
}

// The entries are those of the live-out set of the block that took the snapshot, the block's only predecessor. What
// the block does not read is dropped.
void FCG_Restore_Block_Bindings(const BBLOCK* block) {
  for (const binding_snapshot_entry& entry : walk.fcg_block_snapshots[block->number]) {
    if (!TEMP_Set_Member(block->live_temps_in, entry.temp)) continue;
    if (entry.state != FCG_UNBOUND) FCG_Record_Width(entry.temp, entry.width);
    if (entry.state == FCG_BOUND_IN_REGISTER) FCG_Set_Binding(entry.temp, entry.reg.number);
    if (entry.state == FCG_BOUND_IN_MEMORY) FCG_Set_In_Memory(entry.temp);
  }
}

void FCG_Branch_To_Successor(const BBLOCK* block) {
  if (!block->succs.empty()) VOM_Emit_Branch_To_Label(block->succs.front()->number);
}

bool is_entry_pointer(const TEMP* temp) { return temp == walk.entry_stack_pointer || temp == walk.entry_frame_pointer; }

// Each temp live into the block is in its slot, which it has from here on.
void enter_live_in_temps(const BBLOCK* block) {
  for (TEMP* temp : TEMP_Set_Members(block->live_temps_in)) {
    if (is_entry_pointer(temp) || stays_in_register(temp)) continue;
    FCG_Set_In_Memory(temp);
    FCG_Spill_Slot(temp);
  }
}

// Every register is free, and each live temp is in its slot unless the branch here left a snapshot. Whatever the
// block generated before this one left in registers is forgotten, not only what this block reads: a register that a
// snapshot gives back may be one that a temp of that block was still bound to.
void FCG_Enter_Block(const BBLOCK* block) {
  FCG_Forget_Bindings();
  enter_live_in_temps(block);
  if (!walk.fcg_block_snapshots[block->number].empty()) FCG_Restore_Block_Bindings(block);
}

// What is live into an entry has no value yet; a slot is as good a place as any for it.
void FCG_Enter_Entry_Block(const BBLOCK* entry) { enter_live_in_temps(entry); }

void FCG_Note_Entry_Stat(const BBLOCK* entry) {
  require(entry->first_stat && entry->first_stat->oper->is(OP_LENTRY_AU), "Bad entry Stat");
  const OPER* op = entry->first_stat->oper;
  walk.entry_stack_pointer = VALUE_As_Temp(op->stack_pointer());
  walk.entry_frame_pointer = VALUE_As_Temp(op->frame_pointer());
}

// The successor that follows in the text, if one can: by choice one in the same loop, and then the likelier. Only a
// conditional branch has more than one successor.
const BBLOCK* FCG_Pick_Next_Block(const BBLOCK* block) {
  const bool prefer_later = ends_in_branch(block) && block->last_stat->oper->probability() < 0.5f;
  const BBLOCK* choice = nullptr;
  for (const BBLOCK* succ : block->succs) {
    if (is_visited(succ) || !BBLOCK_Only_Pred(succ)) continue;
    const bool stays = succ->qloop == block->qloop, choice_leaves = choice && choice->qloop != block->qloop;
    if (!choice || (prefer_later ? choice_leaves || stays : choice_leaves && stays)) choice = succ;
  }
  return choice;
}

void mark_live_out(const BBLOCK* block, bool live) {
  for (TEMP* temp : TEMP_Set_Members(block->live_temps_out)) FCG_Set_Live_After(temp, live);
}

// Liveness is found backward and needed forward. So the backward walk notes what it overwrites, and each statement
// puts that back: one step for each operand, however long the block.
void FCG_Generate_Stats(const BBLOCK* block) {
  std::vector<std::pair<const TEMP*, bool>> overwritten;
  std::vector<size_t> marks;
  auto set_live = [&](OperandRange operands, bool live) {
    for (const VALUE* operand : operands)
      if (const TEMP* temp = VALUE_As_Temp(operand)) overwritten.emplace_back(temp, FCG_Set_Live_After(temp, live));
  };
  for (const STAT* stat : block->reversed_stats()) {
    marks.push_back(overwritten.size());
    set_live(stat->oper->defs(), false);
    set_live(stat->oper->uses(), true);
  }

  VOM_Reset_Vector_Length();
  for (const STAT* stat : block->stats()) {
    for (; overwritten.size() > marks.back(); overwritten.pop_back())
      FCG_Set_Live_After(overwritten.back().first, overwritten.back().second);
    marks.pop_back();
    FCG_Set_Current_Stat(stat);
    FCG_Generate_Statement(stat);
  }
}

// Closes the block, and returns the block that takes over its registers and must come next, if any. The return block
// waits for the end of the text, where the epilogue knows every preserved register that the routine uses; a branch
// to it leaves a snapshot of the registers it inherits.
const BBLOCK* leave_block(const BBLOCK* block) {
  const BBLOCK* next = FCG_Pick_Next_Block(block);
  if (next && !walk.deferred && next->succs.empty() && ends_in_return(next)) {
    walk.deferred = std::exchange(next, nullptr);
    if (ends_in_branch(block)) {
      FCG_Save_Block_Bindings(walk.deferred);
    } else {
      FCG_Store_Live_Out(/*release=*/true);
      FCG_Branch_To_Successor(block);
    }
    FCG_Free_Registers_Not_Live(block->live_temps_out);
    return nullptr;
  }
  if (next) return next;

  // A block without statements may have inherited registers from the block before it, which its successor does not
  // look for there.
  if (ends_in_branch(block)) {
    FCG_Forget_Live_Out();
  } else if (!ends_in_return(block)) {
    FCG_Store_Live_Out(/*release=*/true);
    FCG_Branch_To_Successor(block);
  }
  FCG_Free_Registers_Not_Live(block->live_temps_out);
  return nullptr;
}

const BBLOCK* FCG_Generate_Block(const BBLOCK* block) {
  walk.visited[block->number] = true;
  walk.blocks_left--;
  walk.current = block;
  VOM_Local_Label(VOM_Block_Label(block->number).c_str());
  mark_live_out(block, true);
  // Also a block without statements forgets the vector length: one entered by a branch may still store vectors that a
  // snapshot gave back, and the length known here is that of the block before it in the text.
  FCG_Generate_Stats(block);
  const BBLOCK* next = leave_block(block);
  mark_live_out(block, false);
  return next;
}

// Depth first: a block's laid-out chain, then the other successors of the chain's blocks, the latest block's first.
void generate_from(const BBLOCK* entry) {
  std::vector<const BBLOCK*> pending = {entry};
  while (!pending.empty()) {
    const BBLOCK* block = pending.back();
    pending.pop_back();
    if (!walk.deferred && block != entry && block->succs.empty() && !is_visited(block)) walk.deferred = block;
    if (is_visited(block) || block == walk.deferred) continue;

    if (block != entry) FCG_Enter_Block(block);
    for (; block; block = FCG_Generate_Block(block)) {
      const auto succs = pending.insert(pending.end(), block->succs.begin(), block->succs.end());
      std::reverse(succs, pending.end());
    }
  }
}

void FCG_Generate_Routine() {
  walk = {std::vector<bool>(BBLOCK_Count()), std::vector<block_bindings>(BBLOCK_Count())};
  walk.live_before = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  for ([[maybe_unused]] const BBLOCK* block : dfo_bblocks()) walk.blocks_left++;

  for (const BBLOCK* entry : entry_bblocks) {
    VOM_Begin_Routine_Text(entry->first_stat->oper->routine());
    FCG_Note_Entry_Stat(entry);
    // The blocks of an earlier entry may have left temps bound; their registers are given back before the tables
    // start again.
    FCG_Forget_Bindings();
    FCG_Init_Entry_Registers();
    FCG_Enter_Entry_Block(entry);
    generate_from(entry);
  }
  if (walk.deferred) {
    FCG_Enter_Block(walk.deferred);
    FCG_Generate_Block(walk.deferred);
  }
  require(FCG_In_Last_Block(), "The walk and the depth-first order disagree.");
  VOM_End_Routine_Text();
  walk.live_before = nullptr;
  pool_release(P3MEM_Routine_Temp_Set_Pool);
}

}  // namespace

void FCG_Prepare_Successors(const BBLOCK* block) {
  const auto has_one_pred = [](const BBLOCK* succ) { return BBLOCK_Only_Pred(succ) != nullptr; };
  if (!std::all_of(block->succs.begin(), block->succs.end(), has_one_pred))
    return FCG_Store_Live_Out(/*release=*/false);
  // The successor that follows in the text inherits the registers as they are.
  const BBLOCK* next = FCG_Pick_Next_Block(block);
  for (const BBLOCK* succ : block->succs)
    if (succ != next) FCG_Save_Block_Bindings(succ);
}

// Outside a walk there is no set of the routine's to fill, and each question gets a set of its own.
const bit_set* FCG_Live_Temps_Before() {
  bit_set* live = walk.live_before ? walk.live_before : TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  return STAT_Live_Temps_Before(live, FCG_Current_Stat());
}

bool FCG_In_Last_Block() { return walk.blocks_left == 0; }

void FCG_Process_Begin() { OC_Init_Bases(); }
// The walk keeps nothing beyond a routine.
void FCG_Process_End() {}
void FCG_Routine_Begin() {}

// The labels of a module's routines are numbered from the first routine on. The label number itself is the one that
// the routine life cycle counts for both generators.
void FCG_Module_Begin() { cg_routine_index = 0; }

void FCG_Module_End() { RDECL_Output_Level(); }

void FCG_Routine_End() {
  cg_routine_index++;
  // Finding the loops may add blocks, so it comes first.
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);
  PHASE2_Output_Routine_Symbols();
  FCG_Reset_Line_State();
  FCG_Init_Registers(/*full=*/true);
  FCG_Init_Bindings();
  FCG_Generate_Routine();
}
