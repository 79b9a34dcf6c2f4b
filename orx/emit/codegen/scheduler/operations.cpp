// Places the nodes that stand for statements: each books its unit and ports, and last of all takes a register.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/traces/driver.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"

namespace {

constexpr int NO_TRACE_LIMIT = -1;

struct timing {
  int result;      // cycles until it can be read
  int completion;  // cycles until the operation is over
};

bool book_read_ports(const sch_cycle_state& clock, VN* vn, int* failures) {
  for (int i = 0; i < std::min(vn->operands.size(), vn->me->ports.size()); i++) {
    const VN* operand = vn->operands[i];
    if (VN_Is_Argument(operand)) continue;
    const ME* holder = VN_Get_Holding_Me(operand);
    if (!SCH_Book_Or_Defer(clock, vn, ME_Find_Port_Resource(holder, vn->me->ports[i], VN_Value_Bits(operand)),
                           failures))
      return false;
    if (ME_Is_Constant_Generator(holder) &&
        !SCH_Book_Or_Defer_From(clock, vn, holder->resources, failures, clock.SCH_current_cycle))
      return false;
  }
  return true;
}

// An operation cannot write memory: with no bank to take it, its result goes to a register of the value's own bank.
ME* SCH_Result_Bank(const VN* vn) { return vn->dest_me ? vn->dest_me : VN_Value_Bank(vn); }

bool book_write_port(const sch_cycle_state& clock, VN* vn, ME* bank, timing& time) {
  const me_port* port = bank->ports[0];
  const resource_request* request = ME_Find_Port_Resource(vn->me, port, VN_Value_Bits(vn));
  if (!request) return true;
  // Another result would be written in the same cycle: perhaps that one can be loaded again later. Not while the
  // memory banks wait for a stall to pass, when the access would only be put off again.
  const bool may_split = !(MEMBANK_Stall_Pending() && VN_Has_Property(vn, OPER_PROP_MEMREF));
  const bool fits =
      RES_Book(request, clock.SCH_current_cycle) ||
      (may_split && SCH_Split_For_Write_Port(clock, vn, bank, request) && RES_Book(request, clock.SCH_current_cycle));
  if (!fits && !SCH_Book_Or_Defer(clock, vn, request, &SCH_Stats().op_fail_rw)) return false;
  vn->aux_cycle = clock.SCH_current_cycle;
  time.result += ME_Port_Delay(vn->me, port, VN_Value_Bits(vn));
  time.completion = std::max(time.completion, RES_Get_Length(request));
  return true;
}

// ---- Branches

// Holds a branch back while the comparison for the next one of its kind is not ready to go into its shadow.
bool SCH_Branch_May_Issue(const sch_cycle_state& clock, const VN* branch) {
  const bool is_exit = TSTAT_Is_Exit(branch->trace_stat);
  if (branch->branch_predecessors_left == 0 || SCH_Is_Due(branch)) return true;
  if (!(is_exit ? P3OPT_allow_motion_below_loop_exits : P3OPT_allow_motion_below_splits)) return true;

  auto is_like_branch = [&](const VN* vn) {
    return VN_Is_Conditional_Branch(vn) && TSTAT_Is_Exit(vn->trace_stat) == is_exit;
  };
  // An operand that itself waits for the branch cannot be ready before it, and must not hold it back.
  auto is_pending = [&](VN* operand) {
    return VN_Result_Pending(operand, clock.SCH_current_cycle) && !VN_Is_Reachable(branch, operand);
  };
  bool may_issue = true;
  for (VN_EDGE edge : branch->constrained) {
    const VN* vn = edge.vn();
    if (is_like_branch(vn) || !VN_Readers_Distinct(vn, 1) || !is_like_branch(VN_Get_First_Reader(vn))) continue;
    may_issue = std::none_of(vn->operands.begin(), vn->operands.end(), is_pending);
    if (may_issue) break;
  }
  return may_issue;
}

bool is_short_branch(const VN* vn) {
  if (!VN_Is_Conditional_Branch(vn)) return false;
  const bool leaves_loop =
      P3OPT_use_short_branches_for_loop_exits && TSCG_Trace().TSCG_loop_trace && TSTAT_Is_Exit(vn->trace_stat);
  return (P3OPT_use_short_branches || leaves_loop) &&
         (P3OPT_short_branch_trace_limit == NO_TRACE_LIMIT ||
          TSCG_Trace().TSCG_trace_number <= P3OPT_short_branch_trace_limit);
}

bool may_start(const sch_cycle_state& clock, VN* vn) {
  auto refuse = [](int& failures) { return failures++, false; };
  if (VN_Has_Property(vn, OPER_PROP_MEMREF) && !MEMBANK_Check_Operation(clock, vn))
    return refuse(SCH_Stats().op_fail_bd);
  if (!SCH_Memory_Order_Ready(clock, vn)) return refuse(SCH_Stats().op_fail_ns);
  if (!VN_Is_Conditional_Branch(vn) || SCH_Branch_May_Issue(clock, vn)) return true;
  SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle + 1);
  return refuse(SCH_Stats().op_fail_if);
}

timing unit_timing(const sch_cycle_state& clock, const VN* vn, const resource_request* request) {
  timing time = {vn->me->latency, RES_Get_Length(request)};
  // The way a conditional branch goes is known only once it has completed; what follows it waits until then.
  if (VN_Is_Conditional_Branch(vn)) {
    time.result = time.completion + 1;
  } else if (VN_Is_Store(vn) && GLOB_machine_type > GLOB_MACHINE_TYPE_CORVALE_1) {
    time.completion += (clock.SCH_current_cycle + time.completion) % 2 == 0;
    time.result = std::max(time.result, 1);
  }
  return time;
}

// ---- Calls

void issue_arguments(const sch_cycle_state& clock, VN* call, timing time) {
  for (VN* argument : call->operands) {
    if (!VN_Is_Argument(argument)) continue;
    argument->scheduled = true;
    argument->scheduled_cycle = clock.SCH_current_cycle;
    argument->register_cycle = clock.SCH_current_cycle + time.result;
    argument->final_cycle = clock.SCH_current_cycle + time.completion;
    VN_Retire_Operands(argument);
    VN_Decrement_Predecessors_Left(call);
    if (argument->following_branch) VN_Dec_Branch_Predecessors_Left(argument->following_branch);
    // A node that waits for the register that the argument leaves goes on once the call has read it.
    SCH_Release_Followers(clock, argument);
  }
}

// The call has left its register free.
void take_fixed_register(const sch_cycle_state& clock, VN* vn) {
  REG_Hold_For_Vn(vn, vn->location, clock.SCH_current_cycle);
  assign_vn_location(vn, vn->location);
}

}  // namespace

bool SCH_Clear_Of_Call(const sch_cycle_state& clock, VN* vn, int length, int& failures) {
  if (clock.SCH_last_call_cycle != clock.SCH_current_cycle || length <= 0) return true;
  failures++;
  SCH_Retry_Next_Cycle(clock, vn);
  return false;
}

void SCH_Schedule_Operation(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  if (vn->dead) return SCH_Stats().op_successes++, SCH_Retire_Dead_Vn(sch, vn);
  // The address of a thread-local variable is the answer of a call to the run-time library, which destroys what
  // calls destroy and leaves it in the result register: it is placed as a call.
  if (VN_Is_Tls_Address(vn)) return SCH_Schedule_Call(sch, vn);
  if (!may_start(clock, vn)) return;

  RES_Begin();
  const resource_request* request = is_short_branch(vn) ? ME_Short_Branch_Request() : vn->me->resources;
  timing time = unit_timing(clock, vn, request);
  if (!SCH_Book_Or_Defer(clock, vn, request, &SCH_Stats().op_fail_fu) ||
      !book_read_ports(clock, vn, &SCH_Stats().op_fail_cg))
    return;
  ME* bank = nullptr;
  if (vn->value) {
    const int code = SCH_Choose_Dest(clock, vn);
    if (code == SCH_REQUEUED) return SCH_Rollback();
    if (code == SCH_RETRY) return SCH_Retry_Next_Cycle(clock, vn);
    bank = SCH_Result_Bank(vn);
    if (!book_write_port(clock, vn, bank, time)) return;
  }
  if (!SCH_Clear_Of_Call(clock, vn, time.completion, SCH_Stats().op_fail_call)) return;
  if (vn->value && !SCH_Place_Result(sch, vn, bank, SCH_Stats().op_fail_reg)) return;

  SCH_Settle_Off_Live(clock, vn);
  if (VN_Has_Property(vn, OPER_PROP_MEMREF)) MEMBANK_Note_Access(clock, vn);
  SCH_Stats().op_successes++;
  SCH_Commit_Scheduled(clock, vn, time.result, time.completion);
  // There are no delay slots: what is written after a branch runs only if it is not taken.
  if (VN_Has_Property(vn, OPER_PROP_TRANSFER)) SCH_Issue_Alone(clock, vn);
}

void SCH_Schedule_Call(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  if (!MEMBANK_Check_Call(clock, vn) || !SCH_Memory_Order_Ready(clock, vn)) return;
  RES_Begin();
  // A call issues only after the cycle in which every operation issued before it has completed: that last cycle may
  // still be merged into the code that follows, which would then issue the call a second time.
  if (clock.SCH_current_cycle <= clock.SCH_trace_end_cycle)
    return SCH_Retry_At(clock, vn, clock.SCH_trace_end_cycle + 1);
  if (!SCH_Book_Or_Defer(clock, vn, vn->me->resources) || !book_read_ports(clock, vn, nullptr)) return;
  if (!SCH_Save_Across_Call(sch, vn)) return SCH_Rollback();

  const timing time = {std::max(vn->me->latency, 1), RES_Get_Length(vn->me->resources)};
  CG_Note_Cycle_And_Subtract_Set(vn, clock.SCH_current_cycle + time.result);
  issue_arguments(clock, vn, time);
  MEMBANK_After_Call(clock);
  REG_Set_Call_Point(vn);
  if (VN_Is_Tls_Address(vn)) take_fixed_register(clock, vn);
  SCH_Commit_Scheduled(clock, vn, time.result, time.completion);
  clock.SCH_last_call_cycle = clock.SCH_current_cycle;
}

// The result sits in the register that the call wrote; it is placed once it can be read there.
void SCH_Schedule_Call_Result(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  // A preassigned register is the value's whatever the state of the bank: it is taken as it stands, and its
  // readers are routed from it.
  if (VN_Is_Vreg_Value(vn)) {
    take_fixed_register(clock, vn);
  } else if (vn->readers_left > 0) {
    const int code = SCH_Assign_Result_Location(sch, vn, LOC_Bank(vn->location));
    if (code == SCH_REQUEUED) return SCH_Rollback();
    if (code == SCH_RETRY) return SCH_Retry_Next_Cycle(clock, vn);
  }
  SCH_Mark_Scheduled(clock, vn, 0, 0);
  VN_Release_Memory_Location_Occupant(vn, clock.SCH_current_cycle);
}

// The routine's first cycle is the entry's whatever else it holds: it sets the stack pointer, which all the rest reads.
void SCH_Schedule_Entry(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  constexpr int FIRST_CYCLE = 0;
  RES_Book_Now(vn->me->resources, FIRST_CYCLE);
  timing time = {vn->me->latency, RES_Get_Length(vn->me->resources)};
  if (!vn->operands.empty() && !vn->me->ports.empty()) {
    const VN* frame_size = vn->operands[0];
    const ME* holder = VN_Get_Holding_Me(frame_size);
    RES_Book_Now(holder->resources, FIRST_CYCLE);
    RES_Book_Now(ME_Find_Port_Resource(holder, vn->me->ports[0], VN_Value_Bits(frame_size)), FIRST_CYCLE);
  }
  const me_port* sp_port = LOC_Bank(LOC_sp)->ports[0];
  const resource_request* write = ME_Find_Port_Resource(vn->me, sp_port, VN_Value_Bits(vn));
  RES_Book_Now(write, FIRST_CYCLE);
  time.completion = std::max(time.completion, RES_Get_Length(write));
  time.result += ME_Port_Delay(vn->me, sp_port, VN_Value_Bits(vn));
  REG_Hold_For_Vn(vn, LOC_sp, clock.SCH_current_cycle);
  assign_vn_location(vn, LOC_sp);
  SCH_Mark_Scheduled(clock, vn, time.result, time.completion);
}

void SCH_Schedule_Igoto(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  if (!SCH_Memory_Order_Ready(clock, vn)) return void(SCH_Stats().op_fail_ns++);
  if (clock.SCH_igoto_ready_cycle >= clock.SCH_current_cycle)
    return SCH_Enqueue_Vn(clock, vn, clock.SCH_igoto_ready_cycle + 1);
  // A branch that leaves the trace before it must have completed.
  for (VN_EDGE edge : vn->constraining)
    if (edge.vn()->trace_stat && edge.vn()->final_cycle >= clock.SCH_current_cycle)
      return SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle + 1);

  RES_Begin();
  if (!RES_Fits_Request(RES_Igoto_Request(), clock.SCH_current_cycle - 1)) return SCH_Retry_Next_Cycle(clock, vn);
  if (!book_read_ports(clock, vn, nullptr) || !SCH_Book_Or_Defer(clock, vn, vn->me->resources)) return;
  SCH_Settle_Off_Live(clock, vn);
  const int length = RES_Get_Length(vn->me->resources);
  SCH_Commit_Scheduled(clock, vn, length + 1, length);
  SCH_Issue_Alone(clock, vn);
}

void SCH_Retire_Dead_Vn(sch_context& sch, VN* vn) {
  sch_cycle_state& clock = sch.clock;
  for (const VN* operand : vn->operands)
    if (operand->final_cycle > clock.SCH_current_cycle) return SCH_Enqueue_Vn(clock, vn, operand->final_cycle);
  vn->me = ME_NOP;
  SCH_Mark_Scheduled(clock, vn, 0, 0);
}
