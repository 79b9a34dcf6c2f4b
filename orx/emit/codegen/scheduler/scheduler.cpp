// The loop of the list scheduler: in each cycle it tries the ready nodes, the most urgent first, and every node that
// issues brings its successors nearer to being ready.

#include "codegen/scheduler/scheduler.h"

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/spill_slots.h"
#include "p3mem/p3mem.h"
#include "util/fatal.h"
#include "util/priority_heap.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// For each node, between one that is due issuing and the next. The longest latency is far below it.
constexpr int64_t MAX_ATTEMPTS = 2000;

// From the start of one trace to the start of the next.
SCH_STATS stats;

struct loop_state {
  int first_open_cycle = 0;  // nothing is tried before it
  // Issued nodes that still keep their off-live values alive, until their register cycle: the earliest first.
  priority_heap<VN> SCH_reg_cycle_heap;
  VN* must_end = nullptr;  // held back until all else has issued
  bool is_ending = false;
  const VN* watched_cursor = nullptr;
  int64_t attempts = 0;  // since the cursor last moved
} loop;

// Set from a debugger.
volatile int watched_vn = -1, watched_cycle = NO_CYCLE;

constexpr int REG_CYCLE_HEAP_ENTRIES = 32;
constexpr int REG_CYCLE_HEAP_GROWTH_PERCENT = 200;

bool earlier_register_cycle(VN* a, VN* b) { return a->register_cycle < b->register_cycle; }

// ---- Readiness

// Arguments issue with their call, so one that is ready does not hold it up.
int VN_Pending_Predecessors(const VN* vn) {
  auto is_ready_argument = [](const VN* operand) { return VN_Is_Argument(operand) && operand->predecessors_left == 0; };
  return vn->predecessors_left - std::count_if(vn->operands.begin(), vn->operands.end(), is_ready_argument);
}

// An argument is read by its call, which may issue the call's own latency before the value can be read.
int operand_ready_cycle(const sch_cycle_state& clock, const VN* vn, const VN* reader) {
  const int early = VN_Is_Argument(reader) ? VN_Me_Cycle_Offset(VN_Get_First_Reader(reader)) : 0;
  return std::max(vn->register_cycle - early, clock.SCH_current_cycle);
}

// A ready cycle only grows.
void VN_Set_Cycle(VN* vn, int cycle) { vn->cycle = std::max(vn->cycle, cycle); }

bool is_restore_of_spill(const VN* vn) {
  const VN* spilled = VN_Is_Added_Copy(vn) && !vn->call_restore ? vn->operands[0] : nullptr;
  return spilled && spilled->spill && LOC_Is_Memory(spilled->location);
}

// A reload goes on the restore queue when a call or a node already in the order waits for it.
void SCH_Ready_Restore(const sch_cycle_state& clock, VN* vn) {
  const bool is_awaited = std::any_of(vn->reading.begin(), vn->reading.end(), [](const VN* reader) {
    return VN_Is_Argument(reader) || reader->rd_number != NO_RD_NUMBER;
  });
  is_awaited ? SCH_Enqueue_Restore(clock, vn) : SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
}

}  // namespace

void SCH_Make_Ready(const sch_cycle_state& clock, VN* vn, int cycle) {
  if (VN_Is_Argument(vn)) vn = VN_Get_First_Reader(vn);
  SCH_Remove_From_Queue(vn);
  VN_Set_Cycle(vn, cycle);
  if (VN_Pending_Predecessors(vn) > 0) return;
  is_restore_of_spill(vn) ? SCH_Ready_Restore(clock, vn) : SCH_Enqueue_Vn(clock, vn, cycle);
}

void SCH_Release_Successors(const sch_cycle_state& clock, VN* vn) {
  if (vn->following_branch) VN_Dec_Branch_Predecessors_Left(vn->following_branch);
  for (VN* reader : vn->reading.reversed()) {
    // A copy that the search for a register has put on a value yet to be made becomes the spill that vacates its
    // register once the value exists.
    if (reader->pseudo_vmad) {
      reader->pseudo_vmad = false;
      reader->spill = reader->vacate = true;
    }
    VN_Decrement_Predecessors_Left(reader);
    SCH_Make_Ready(clock, reader, operand_ready_cycle(clock, vn, reader));
  }
  SCH_Release_Followers(clock, vn);
}

void SCH_Release_Followers(const sch_cycle_state& clock, VN* vn) {
  for (auto [follower, kind] : vn->constrained) {
    VN_Decrement_Predecessors_Left(follower);
    SCH_Make_Ready(clock, follower, SCH_Constraint_Ready_Cycle(clock, vn, follower, kind));
  }
}

// A value that only a branch off the trace needed, once that branch has issued without it: it runs off the trace
// alone, and so do the operands that it alone read. A copy that dies hands the branches that take the value from it
// to its source, or to the source's own source where that copy too is a copy that has not issued and feeds only it.
// The operands wait on the stack first to last, and each is looked at only once those before it have died with theirs.
void VN_Kill(const sch_cycle_state& clock, VN* root) {
  for (std::vector<VN*> work = {root}; !work.empty();) {
    VN* vn = work.back();
    work.pop_back();
    // A volatile load stays, whoever reads it.
    if (vn->dead || !VN_Is_Dead_Definition(vn)) continue;
    vn->dead = true;
    VN_Requeue(clock, vn);
    if (VN_Is_Added_Copy(vn) && !vn->off_live_reading.empty()) {
      VN* source = vn->operands[0];
      if (VN_Is_Added_Copy(source) && !source->scheduled && source->readers_left == 1) source = source->operands[0];
      VN_Move_Off_Live_Readings(vn, source);
    }
    for (VN* operand : vn->operands.reversed())
      if (!operand->scheduled) work.push_back(operand);
  }
}

namespace {

void SCH_Release_Off_Live(const sch_cycle_state& clock, const VN* branch) {
  for (VN* live : branch->off_live)
    if (VN_Dec_Readers_Left(live) == 0) live->scheduled ? VN_Release_Location(live) : VN_Kill(clock, live);
}

// ---- Trying a node

void report_attempt(const sch_cycle_state& clock, const VN* vn) {
  if (P3OPT_cg_scheduler_chase_level > 0)
    fprintf(info_output_file, "<<< #VN%d(%s)...%d cycle\n", vn->number, vn->me ? vn->me->name : "--",
            clock.SCH_current_cycle);
  if (vn->number != watched_vn || (watched_cycle != NO_CYCLE && watched_cycle != clock.SCH_current_cycle)) return;
  const VN* occupant = LOC_Occupant(LOC_va0);
  if (!occupant) {
    fputs("   @@@ LOC_va0 occupant not found @@@\n", info_output_file);
    return;
  }
  const char* name = occupant->me == ME_NOP ? "nop-me" : occupant->me ? occupant->me->name : "--";
  fprintf(info_output_file, "    ### LOC_va0(#VN%d:%s) occupant ###\n", occupant->number, name);
}

}  // namespace

void VN_Mark_Scheduled(VN* vn) {
  SCH_Remove_From_Queue(vn);
  VN_Set_Scheduled(vn, true);
  SCH_Rd_Vn_Scheduled(vn);
}

void SCH_Schedule_Vn(sch_context& sch, VN* vn) {
  report_attempt(sch.clock, vn);
  switch (vn->type) {
    case VN_DEF1: return SCH_Schedule_Def1(sch, vn);
    case VN_OPERATION:
    case VN_RETURN: return SCH_Schedule_Operation(sch, vn);
    case VN_USE1: return schedule_use1(vn);
    case VN_COPY: return SCH_Schedule_Copy(sch, vn);
    case VN_CALL:
    case VN_ASM: return SCH_Schedule_Call(sch, vn);
    case VN_CALL_RV:
    case VN_ASM_RV: return SCH_Schedule_Call_Result(sch, vn);
    case VN_ENTRY: return SCH_Schedule_Entry(sch, vn);
    case VN_IGOTO: return SCH_Schedule_Igoto(sch, vn);
    case VN_PSEUDO_OP: return SCH_Mark_Scheduled(sch.clock, vn, 0, 0);
    // A use takes no cycle of its own: the value is where the code after the trace looks for it.
    case VN_USE: return VN_Mark_Scheduled(vn);
    // Definitions are placed at the start of the trace, and arguments with their call.
    default: return;
  }
}

namespace {

void check_progress() {
  if (std::exchange(loop.watched_cursor, SCH_Rd_Cursor()) != SCH_Rd_Cursor()) loop.attempts = 0;
  if (++loop.attempts < MAX_ATTEMPTS * VN_Table_Size()) return;
  if (P3OPT_cg_debug) VN_Dump_All_Json(nullptr);
  internal_error("The scheduler makes no progress.");
}

void try_best_node(sch_context& sch) {
  VN* vn = SCH_Dequeue_Best(sch.clock);
  check_progress();
  if (VN_Pending_Predecessors(vn) > 0) return;
  if (!VN_Must_End(vn) || loop.is_ending) return SCH_Schedule_Vn(sch, vn);
  loop.must_end = vn;
  SCH_Rd_Pass_Over(vn);
}

// The queues and the memory ordering move on to the cycle.
bool advance_clock(sch_cycle_state& clock, int cycle) {
  if (cycle <= clock.SCH_current_cycle) return false;
  clock.SCH_current_cycle = cycle;
  SCH_Advance_Cycle(clock);
  SCH_Memory_Order_Cycle(clock.SCH_current_cycle);
  return true;
}

// And so do the registers whose off-live readers are done.
void make_current(sch_cycle_state& clock, int cycle) {
  if (!advance_clock(clock, cycle)) return;
  auto& heap = loop.SCH_reg_cycle_heap;
  while (!heap.empty() && BHEAP_First(heap)->register_cycle <= clock.SCH_current_cycle)
    SCH_Release_Off_Live(clock, BHEAP_Pop(heap));
}

// A memory access waits for the next cycle in which its bank is free.
void advance_to(sch_cycle_state& clock, int cycle) { make_current(clock, MEMBANK_Next_Cycle(clock, cycle)); }

bool queues_are_empty(const sch_cycle_state& clock) {
  return SCH_Enqueued_Count() == 0 && MEMBANK_Release_Deferred(clock) == LAST_CYCLE;
}

void empty_the_queues(sch_context& sch) {
  const sch_cycle_state& clock = sch.clock;
  while (!queues_are_empty(clock)) {
    const int next = clock.SCH_current_cycle < loop.first_open_cycle ? loop.first_open_cycle : SCH_Next_Cycle(clock);
    if (next != clock.SCH_current_cycle && next != LAST_CYCLE)
      advance_to(sch.clock, next);
    else if (next == clock.SCH_current_cycle || MEMBANK_Release_Deferred(clock) == LAST_CYCLE)
      try_best_node(sch);
  }
}

// The must-end node issues once all that has issued before it has completed, and so does each node after it: those
// that it readies and those that it sends to a later cycle.
void schedule_must_end(sch_context& sch) {
  sch_cycle_state& clock = sch.clock;
  VN* vn = loop.must_end;
  SCH_Remove_From_Queue(vn);
  loop.is_ending = true;
  for (;;) {
    const int start = std::max({clock.SCH_current_cycle, vn->cycle, clock.SCH_trace_end_cycle, loop.first_open_cycle});
    advance_clock(clock, start);
    check_progress();
    if (VN_Pending_Predecessors(vn) == 0) SCH_Schedule_Vn(sch, vn);
    if (queues_are_empty(clock)) return;
    const int next = SCH_Next_Cycle(clock);
    if (next != LAST_CYCLE) advance_clock(clock, next);
    vn = SCH_Dequeue_Best(clock);
  }
}

// The clock of a trace starts where the code above has left off.
sch_cycle_state take_over_from_above(const wind_list_state* wind) {
  const resource_request* running = wind ? wind->resources : nullptr;
  sch_cycle_state clock;
  if (running) clock.SCH_trace_end_cycle = clock.SCH_igoto_ready_cycle = RES_Get_Length(running);
  MEMBANK_Trace_Begin(wind ? wind->bank_disamb : nullptr);
  RES_Reset_And_Book(running);
  if (!wind) return clock;
  for (const loc_list_entry& busy : wind->free_registers)
    if (LOC_Is_Register(busy.location)) REG_Busy_Until_Max(busy.location, busy.cycle);
  return clock;
}

}  // namespace

SCH_STATS& SCH_Stats() { return stats; }

// A transfer or an asm statement orders by its own register cycle. Where other code enters the trace, a node that has
// no statement waits until the node before it has completed, and one that has waits the part of that node's completion
// that its own resources do not cover.
int SCH_Constraint_Ready_Cycle(const sch_cycle_state& clock, const VN* vn, const VN* follower, int kind) {
  const int now = clock.SCH_current_cycle;
  const bool transfers = vn->trace_stat && (VN_Has_Property(vn, OPER_PROP_TRANSFER) || VN_Is_Tls_Address(vn));
  if ((kind > 0 && transfers) || vn->is(VN_ASM)) return vn->register_cycle + kind;
  const bool is_joined = TSCG_Trace().dag_trace_joined;
  if (!follower->trace_stat) {
    if (vn->pseudo_vmad && vn->spill) return std::max(vn->final_cycle, now);
    return is_joined ? vn->final_cycle : now;
  }
  if (!is_joined) return now + kind;
  const int covered = follower->me ? RES_Get_Length(follower->me->resources) : 0;
  return now + kind + std::max(0, vn->final_cycle - vn->scheduled_cycle - covered);
}

void SCH_Vn_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset) {
  const int now = clock.SCH_current_cycle;
  if (P3OPT_cg_scheduler_chase_level > 0)
    fprintf(info_output_file, "### #VN%d(%d cycle) scheduled. ###\n", vn->number, now);
  SCH_Remove_From_Queue(vn);
  VN_Set_Scheduled(vn, true);
  // A pseudo copy stands for its operand's own issue.
  const VN* made = vn->pseudo_vmad && !vn->dead ? vn->operands[0] : nullptr;
  vn->scheduled_cycle = made && vn->spill ? made->scheduled_cycle : now;
  vn->register_cycle = made ? made->register_cycle : now + register_offset;
  vn->final_cycle = made ? made->final_cycle : now + final_offset;

  SCH_Note_Vl_User(vn);
  SCH_Release_Successors(clock, vn);
  SCH_Rd_Vn_Scheduled(vn);
  SCH_Note_Issue(vn);
  SCH_Memory_Order_Note_Scheduled(vn);
  if (!vn->is(VN_DEF, VN_DEF1, VN_USE, VN_USE1)) {
    clock.SCH_last_issue_cycle = std::max(clock.SCH_last_issue_cycle, now);
    clock.SCH_trace_end_cycle = std::max(clock.SCH_trace_end_cycle, vn->final_cycle);
    VN_Retire_Operands(vn);
  }
  if (vn->readers_left == 0) VN_Release_Location(vn);
  // What lies in the value's home is out of date now.
  if (vn->value && !vn->dead && !VN_Is_Reissued(vn) && vn->trace_stat) VN_Release_Memory_Location_Occupant(vn, now);
  if (!vn->off_live.empty()) BHEAP_Push(loop.SCH_reg_cycle_heap, vn);
}

void SCH_Mark_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset) {
  SCH_Vn_Scheduled(clock, vn, register_offset, final_offset);
}

void SCH_Commit_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset) {
  SCH_Vn_Scheduled(clock, vn, register_offset, final_offset);
  RES_Commit();
}

void SCH_Issue_Alone(const sch_cycle_state& clock, const VN* vn) {
  loop.first_open_cycle = std::max(vn->register_cycle, clock.SCH_current_cycle + 1);
}

void SCH_Retry_At(const sch_cycle_state& clock, VN* vn, int cycle) {
  RES_Cancel();
  SCH_Enqueue_Vn(clock, vn, cycle);
}

bool SCH_Book_Or_Defer_From(const sch_cycle_state& clock, VN* vn, const resource_request* request, int* failures,
                            int search_from) {
  if (RES_Book(request, clock.SCH_current_cycle)) return true;
  if (failures) ++*failures;
  const int next = clock.SCH_current_cycle + 1;
  SCH_Retry_At(clock, vn, P3OPT_vox_compiler_performance ? RES_Find_Start_Cycle(request, search_from) : next);
  return false;
}

bool SCH_Book_Or_Defer(const sch_cycle_state& clock, VN* vn, const resource_request* request, int* failures) {
  return SCH_Book_Or_Defer_From(clock, vn, request, failures, clock.SCH_current_cycle + 1);
}

void SCH_Wait_For(VN* vn, VN* by, int kind) {
  if (!vn || !by || vn->scheduled || by->scheduled) return;
  SCH_Remove_From_Queue(vn);
  VN_Add_Constraint(vn, by, kind);
}

void SCH_Reconsider(const sch_cycle_state& clock, VN* vn) {
  if (vn->scheduled) return;
  int cycle = clock.SCH_current_cycle;
  vn->predecessors_left = 0;
  for (const VN* operand : vn->operands) {
    vn->predecessors_left += !operand->scheduled;
    if (operand->scheduled) cycle = std::max(cycle, operand_ready_cycle(clock, operand, vn));
  }
  for (VN_EDGE edge : vn->constraining) vn->predecessors_left += !edge.vn()->scheduled;
  SCH_Make_Ready(clock, vn, cycle);
}

void SCH_Process_Init() {
  MEMBANK_Process_Init();
  RES_Process_Init();
  SCH_Class_Queues_Init();
  REG_Process_Init();
}

void SCH_Routine_Init() { REG_Routine_Init(); }

void SCH_Routine_Fini() { REG_Routine_Fini(); }

void SCH_Trace_Init() {
  loop = {};
  RES_Trace_Init();
  SCH_Queues_Reset();
  BHEAP_Init(loop.SCH_reg_cycle_heap, earlier_register_cycle, P3MEM_Scheduler_Pool, REG_CYCLE_HEAP_ENTRIES,
             REG_CYCLE_HEAP_GROWTH_PERCENT);
  SCH_Vl_Trace_Init();
  SCH_Stats_Reset();
  REG_Trace_Reset();
}

sch_cycle_state schedule_trace(const trace_dag& dag, const wind_list_state* wind) {
  sch_context sch = {dag, take_over_from_above(wind)};
  const sch_clock_scope in_hand(sch.clock);
  VN_Routing_Trace_Begin(&sch);
  SCH_Number_Rd_Order(dag);
  REG_Schedule_Begin(dag.dag_first_call);
  SCH_Memory_Order_Trace_Begin();
  SCH_Va0_Trace_Scan();

  for (VN* root : dag.dag_roots) {
    if (root->is(VN_DEF))
      SCH_Schedule_Live_In_Def(sch, root);
    else if (root != dag.dag_first_call)
      SCH_Enqueue_Vn(sch.clock, root, FIRST_CYCLE);
  }
  // Last, since the live-in values that the trace reads have made it wait for them.
  VN* call = dag.dag_first_call;
  if (call && !call->scheduled && call->predecessors_left == 0 && !call->enqueued) SCH_Enqueue_Vn(sch.clock, call, 0);
  empty_the_queues(sch);

  if (loop.must_end) schedule_must_end(sch);

  SCH_Memory_Order_Trace_End();
  SCH_Vl_Pass();
  for (const VN* vn : VN_Store().VN_table) {
    require(vn->scheduled, "A value node has not been scheduled.");
    if (P3OPT_vreg_debug && VN_Is_Vreg_Value(vn)) VN_Print_Json(vn);
  }
  VN_Routing_Trace_Begin(nullptr);
  return sch.clock;
}

void SCH_Stats_Reset() {
  if (P3OPT_cg_collect_statistics) stats = {};
}

// In one write, so that the report of a trace stays whole.
void SCH_Print_Stats(const sch_cycle_state& clock) {
  if (!P3OPT_cg_collect_statistics) return;
  const SCH_STATS& s = stats;
  std::string report = format_text("Trace(%d): length=%d cycle=%d\n", TSCG_Trace().TSCG_trace_number,
                                   TSCG_Trace().TSCG_trace_length, clock.SCH_trace_end_cycle);
  append_format(report, "Sch op successes %dfailures: bd %d fu %d cg %d call %d rw %d reg %d ns %d if %d pair %d\n",
                s.op_successes, s.op_fail_bd, s.op_fail_fu, s.op_fail_cg, s.op_fail_call, s.op_fail_rw, s.op_fail_reg,
                s.op_fail_ns, s.op_fail_if, s.op_fail_pair);
  append_format(report, "Sch sp copy successes %d failures:  fu %d cg %d call %d reg %d\n", s.sp_copy_successes,
                s.sp_fail_fu, s.sp_fail_cg, s.sp_fail_call, s.sp_fail_reg);
  append_format(report, "Sch res copy successes %d failures: fu %d cg %d call %d rw %d reg %d\n", s.res_copy_successes,
                s.res_fail_fu, s.res_fail_cg, s.res_fail_call, s.res_fail_rw, s.res_fail_reg);
  append_format(report, "Sch reg copy successes %d failures: copy %d cg %d call %d reg %d\n", s.reg_copy_successes,
                s.reg_fail_copy, s.reg_fail_cg, s.reg_fail_call, s.reg_fail_reg);
  fputs(report.c_str(), info_output_file);
}
