// The ordering edges of the DAG: everything but data flow that keeps one node behind another.
//
// The leaves are the statements that nothing follows yet. Every earlier statement precedes one of them, so a node that
// follows all leaves follows the whole trace so far.

#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/search.h"
#include "disamb/disamb.h"
#include "symtab/routine_state.h"
#include "util/streams.h"

namespace {

constexpr int VECTORS_MAY_MOVE_ABOVE_IF = 3;
constexpr uint32_t CONVERSION_PROPERTY = 1u << 16;  // of the first property word

struct ordering_state {
  VN* dag_leaf_list = nullptr;  // newest first
  VN* dag_last_sequence_vn = nullptr;
  VN* dag_last_vgt_vn = nullptr;
  VN* dag_sequenced_last = nullptr;
  VN* dag_barrier_last = nullptr;
  VN* dag_comp_last = nullptr;   // the statement before the new one
  VN* dag_comp_first = nullptr;  // the first statement of its block
} state;

// Kept from search to search.
struct search_queue {
  static constexpr int INITIAL_CAPACITY = 1024;
  std::vector<VN*> array;
  int capacity = 0, count = 0, head = 0, tail = 0;
} dag_search_queue;

void DAG_Leaf_Push(VN* vn) {
  vn->next_leaf = std::exchange(state.dag_leaf_list, vn);
  vn->previous_leaf = nullptr;
  if (vn->next_leaf) vn->next_leaf->previous_leaf = vn;
}

void DAG_Leaf_Remove(VN* vn) {
  if (!vn->previous_leaf && vn != state.dag_leaf_list) return;
  (vn->previous_leaf ? vn->previous_leaf->next_leaf : state.dag_leaf_list) = vn->next_leaf;
  if (vn->next_leaf) vn->next_leaf->previous_leaf = vn->previous_leaf;
  vn->previous_leaf = vn->next_leaf = nullptr;
}

auto leaves() { return LinkWalk<VN, &VN::next_leaf>(state.dag_leaf_list); }

void follow(VN* vn, VN* by, int kind) {
  if (by && by != vn) VN_Add_Constraint_Counted(vn, by, kind);
}

void follow_all_leaves(VN* vn, int kind) {
  for (VN* leaf : leaves()) follow(vn, leaf, kind);
}

// ---- Definitions

// A value has one home in memory, and one place at each exit, so its definitions may not overlap.
void DAG_Order_Definition(VN* vn, VALUE* value) {
  const dag_record* record = DAG_Record_Of_Value(value);
  if (VN* previous = record->current_def) {
    if (previous->is(VN_OPERATION, VN_COPY)) follow(vn, previous, STRICTLY_AFTER);
    if (VN_Is_Call_Result(previous)) follow(vn, previous->operands[0], STRICTLY_AFTER);
  }
  for (VN* reader : record->current_readers) follow(vn, reader, NOT_BEFORE);
  for (VN* branch : record->off_live_readers) follow(vn, branch, STRICTLY_AFTER);
}

// ---- Motion

// What stays within its block needs no compensation code. With the first setting every statement keeps its place;
// with the second each block's statements stay behind everything of the blocks before it.
void suppress_compensation(VN* vn) {
  if (P3OPT_suppress_compensation_code) {
    if (!vn->trace_stat) return;
    follow(vn, state.dag_comp_last, STRICTLY_AFTER);
    state.dag_comp_last = vn;
    return;
  }
  if (!P3OPT_suppress_compensation_code_2) return;
  if (!state.dag_comp_first) state.dag_comp_first = vn;
  if (state.dag_comp_last) follow(state.dag_comp_last, state.dag_comp_first, STRICTLY_AFTER);
  if (vn->trace_stat && state.dag_comp_first->trace_stat &&
      VN_Get_Stat(vn)->bblock != VN_Get_Stat(state.dag_comp_first)->bblock) {
    follow_all_leaves(state.dag_comp_last, STRICTLY_AFTER);
    follow(vn, state.dag_comp_last, STRICTLY_AFTER);
    state.dag_comp_first = vn;
  }
  state.dag_comp_last = vn;
}

// A conversion to F32 from something wider.
bool narrows_to_f32(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  return OPER_property_word(op->group(), 1) & CONVERSION_PROPERTY && op->result_type() == TC_F32 &&
         !vn->operands.empty() && VN_Value_Bits(vn->operands[0]) > 32;
}

// Each setting that keeps an operation from moving above the last branch gives it its own edge to the branch.
void keep_below_branch(const trace_dag& dag, VN* vn) {
  const OPER* op = VN_Oper(vn);
  if (!dag.dag_last_branch) return;
  const bool kept[] = {
      !P3OPT_move_div_above_if && op->is(OP_DIV, OP_FDIV),
      !P3OPT_move_mul_above_if,
      !P3OPT_move_sub_above_if && op->is(OP_SUB),
      !P3OPT_move_add_above_if && op->is(OP_ADD),
      !P3OPT_move_cnv_above_if && narrows_to_f32(vn),
      vn->trace_stat && op->has(SLOT_vector_length) && P3OPT_move_vector_above_if != VECTORS_MAY_MOVE_ABOVE_IF,
  };
  for (const bool each : kept)
    if (each) follow(vn, dag.dag_last_branch, NOT_BEFORE);
}

bool may_be_dismissed(const VN* load) {
  return P3OPT_allow_dismissable_loads && OC_Is_Dismissable_Load(load->opcode) && !OPER_Is_Volatile(VN_Oper(load));
}

// Holds the statements since the last branch, or for a loop exit since the last exit, above this branch.
void hold_statements_above(VN* branch) {
  const bool is_exit = TSTAT_Is_Exit(branch->trace_stat);
  if (is_exit ? P3OPT_allow_motion_below_loop_exits : P3OPT_allow_motion_below_splits) return;
  const bool holds_stores = is_exit ? P3OPT_stores_constrain_loop_exits : P3OPT_stores_constrain_splits;
  const Span<VN*> nodes = DAG_Node_Array();
  for (size_t at = nodes.size(); at-- > 0;) {
    VN* above = nodes[at];
    if (!above->trace_stat) continue;
    if (VN_Is_Conditional_Branch(above) && (!is_exit || TSTAT_Is_Exit(above->trace_stat))) break;
    if (!is_exit && TSTAT_Is_Exit(above->trace_stat)) continue;
    if (holds_stores || !VN_Is_Store(above)) follow(branch, above, NOT_BEFORE);
  }
}

// Whatever the settings allow: a call may change memory, and one that grows the stack changes its pointer.
bool may_pass_calls(const VN* vn) {
  return !VN_Is_Call_Like(vn) && !VN_Has_Property(vn, OPER_PROP_MEMREF) &&
         std::none_of(vn->operands.begin(), vn->operands.end(), VN_Is_Stack_Pointer_Temp);
}

// In a routine that can be entered again, a long jump or the unwinder may come back to the return of a call later,
// behind the flow graph's back. A value that has crossed the call then waits in a spill slot that the code in between
// has taken.
bool moves_above_calls() { return P3OPT_allow_move_above_call && !PHASE2_routine_no_optimize; }
bool moves_below_calls() { return P3OPT_allow_move_below_call && !PHASE2_routine_no_optimize; }

void order_against_calls(const trace_dag& dag, VN* vn) {
  const bool follows_call = dag.dag_last_call && (!moves_above_calls() || !may_pass_calls(vn));
  follows_call ? follow(vn, dag.dag_last_call, STRICTLY_AFTER) : follow(vn, dag.dag_entry_vn, NOT_BEFORE);
  if (!moves_below_calls() || !vn->is(VN_CALL, VN_ASM)) return;
  const Span<VN*> nodes = DAG_Node_Array();
  for (size_t at = nodes.size(); at-- > 0 && nodes[at] != dag.dag_last_call;)
    if (nodes[at]->trace_stat && !may_pass_calls(nodes[at])) follow(vn, nodes[at], NOT_BEFORE);
}

// These set or read state of the machine that is no operand.
bool is_barrier(const OPER* op) { return op->volatility() == SUPER_VOL || op->is(OP_LVL, OP_SVL, OP_LVIX, OP_SVOB); }

void DAG_Apply_Motion_Rules(const trace_dag& dag, VN* vn) {
  const OPER* op = VN_Oper(vn);
  suppress_compensation(vn);
  if (VN_Is_Tls_Address(vn)) follow_all_leaves(vn, NOT_BEFORE);

  if (VN_Is_Store(vn)) {
    follow(vn, dag.dag_last_branch, STRICTLY_AFTER);
  } else if (vn->is(VN_CALL, VN_ASM)) {
    if (!moves_below_calls()) follow_all_leaves(vn, NOT_BEFORE);
  } else if (vn->is(VN_RETURN)) {
    follow_all_leaves(vn, NOT_BEFORE);
  } else if (VN_Is_Conditional_Branch(vn)) {
    if (!P3OPT_allow_move_below_if) follow_all_leaves(vn, NOT_BEFORE);
    follow(vn, dag.dag_last_branch, NOT_BEFORE);
  }
  // Like a store, a call or an access to thread-local storage does what the way past the branch must not see done.
  if (VN_Is_Call_Like(vn) && P3OPT_allow_move_above_if) follow(vn, dag.dag_last_branch, STRICTLY_AFTER);
  keep_below_branch(dag, vn);

  if (VN_Is_Conditional_Branch(vn)) hold_statements_above(vn);
  if (VN_Is_Load(vn) && !may_be_dismissed(vn)) follow(vn, dag.dag_last_branch, STRICTLY_AFTER);
  if (!P3OPT_allow_move_above_if) follow(vn, dag.dag_last_branch, STRICTLY_AFTER);
  order_against_calls(dag, vn);

  follow(vn, state.dag_barrier_last, STRICTLY_AFTER);
  if (is_barrier(op)) {
    follow_all_leaves(vn, STRICTLY_AFTER);
    state.dag_barrier_last = vn;
  } else if (op->volatility() == MEM_VOL) {
    follow(vn, std::exchange(state.dag_sequenced_last, vn), STRICTLY_AFTER);
  }

  if (P3OPT_constraints_by_gather_scatter && op->is(OP_VST))
    for (VN* gather : DAG_Gather_Scatter_Nodes()) follow(vn, gather, STRICTLY_AFTER);
}

// ---- Memory

bool may_conflict(const VN* earlier, const VN* vn) {
  if (!VN_Has_Property(earlier, OPER_PROP_MEMREF) || (VN_Is_Load(earlier) && VN_Is_Load(vn))) return false;
  if (!P3OPT_use_location_disambiguation) return true;
  if (VN_Is_Load(vn) && !VN_Is_Store(earlier)) return false;
  return DIS_Oper_LocCon_Ref_Ref(VN_Oper(earlier), VN_Oper(vn)) != DIS_NO_CONFLICT;
}

void report_conflict(const VN* vn, const VN* earlier, bool is_first) {
  if (is_first) fprintf(info_output_file, "Possible location conflicts:\n%s\n", OPER_Text(VN_Oper(vn)).c_str());
  fprintf(info_output_file, "\t%s\n", OPER_Text(VN_Oper(earlier)).c_str());
}

// Searches backwards from the leaves, and comes to a node only when it has passed all that follow it. A path ends at
// the first node that `vn` has to follow, because whatever lies behind that is then ordered as well.
void DAG_Order_Memory_Reference(VN* vn) {
  const int followed = ++VN_Store().VN_memo_generation, generation = ++VN_Store().VN_search_generation;
  for (auto [by, kind] : vn->constraining)
    if (kind == STRICTLY_AFTER) by->memo_key = followed;

  DAG_Queue_Reset();
  for (VN* leaf : leaves()) DAG_Queue_Push(leaf);
  int conflicts = 0;
  while (!DAG_Queue_Is_Empty()) {
    VN* earlier = DAG_Queue_Pop();
    if (earlier->memo_key == followed) continue;
    if (may_conflict(earlier, vn)) {
      if (P3OPT_cg_debug && !P3OPT_use_location_disambiguation) report_conflict(vn, earlier, conflicts++ == 0);
      follow(vn, earlier, STRICTLY_AFTER);
      earlier->memo_key = followed;  // a leaf may be reached again through a transfer that waits for it
      continue;
    }
    // An operand that stands for no statement ends the path; a node that the earlier one follows is searched on.
    auto count_down = [&](VN* predecessor, bool searched) {
      if (std::exchange(predecessor->search_mark, generation) != generation)
        predecessor->successors_left = predecessor->successor_count;
      if (predecessor->successors_left > 0 && --predecessor->successors_left == 0 && searched)
        DAG_Queue_Push(predecessor);
    };
    for (VN* operand : earlier->operands) {
      VN* producer = VN_Is_Argument(operand) ? operand->operands[0] : operand;
      count_down(producer, producer->trace_stat);
    }
    for (VN_EDGE edge : earlier->constraining) count_down(edge.vn(), true);
  }
}

// ---- At the end of the trace

// The load may be early, since it cannot fault; what it feeds may not.
void DAG_Pin_Dismissable_Load_Users() {
  for (VN* load : VN_Store().VN_table) {
    if (!VN_Is_Load(load) || !may_be_dismissed(load) || !load->preceding_branch) continue;
    auto pin = [&](VN* user) {
      if (user->trace_stat) VN_Add_Constraint(user, load->preceding_branch, NOT_BEFORE);
    };
    for (VN* reader : load->reading) pin(reader);
    for (VN_EDGE edge : load->constrained) pin(edge.vn());
  }
}

// A gather or scatter waits for every store before it, so the stores go last where they can.
void DAG_Order_Stores_After_Gathers() {
  for (VN* gather : DAG_Gather_Scatter_Nodes())
    for (VN* store : DAG_Vector_Store_Nodes())
      if (!VN_Depends_On(gather, store, NOT_BEFORE) &&
          DIS_Oper_LocCon_Ref_Ref(VN_Oper(store), VN_Oper(gather)) == DIS_NO_CONFLICT &&
          !VN_Is_Reachable(store, gather))
        VN_Add_Constraint(store, gather, STRICTLY_AFTER);
}

}  // namespace

void DAG_Queue_Reset() {
  search_queue& queue = dag_search_queue;
  queue.array.resize(search_queue::INITIAL_CAPACITY);
  queue.capacity = search_queue::INITIAL_CAPACITY;
  queue.count = queue.head = queue.tail = 0;
}

bool DAG_Queue_Is_Empty() { return dag_search_queue.count == 0; }

// A full ring is full from the head round to the head again: what lay before the head moves up behind the old end.
void DAG_Queue_Push(VN* vn) {
  search_queue& queue = dag_search_queue;
  if (queue.count == queue.capacity) {
    queue.array.resize(2 * queue.capacity);
    std::copy(queue.array.begin(), queue.array.begin() + queue.head, queue.array.begin() + queue.capacity);
    queue.tail = queue.capacity + queue.head;
    queue.capacity *= 2;
  }
  queue.array[queue.tail] = vn;
  queue.tail = (queue.tail + 1) % queue.capacity;
  queue.count++;
}

VN* DAG_Queue_Pop() {
  search_queue& queue = dag_search_queue;
  VN* vn = queue.array[queue.head];
  queue.head = (queue.head + 1) % queue.capacity;
  queue.count--;
  return vn;
}

void DAG_Begin_Ordering() { state = {}; }

void dag_OrderNewVn(const trace_dag& dag, VN* vn) {
  const OPER* op = VN_Oper(vn);
  if (P3OPT_constrain_in_sequence && vn->trace_stat)
    return follow(vn, std::exchange(state.dag_last_sequence_vn, vn), STRICTLY_AFTER);

  if (P3OPT_sequence_vgt && vn->trace_stat) {
    follow(vn, state.dag_last_vgt_vn, STRICTLY_AFTER);
    if (op->is(OP_VGT)) state.dag_last_vgt_vn = vn;
  }
  for (VALUE* value : op->defs()) DAG_Order_Definition(vn, value);
  DAG_Apply_Motion_Rules(dag, vn);
  if (OPER_Is_Memref(op)) DAG_Order_Memory_Reference(vn);

  auto succeeded = [](VN* predecessor) {
    VN_Inc_Successor_Count(predecessor);
    DAG_Leaf_Remove(predecessor);
  };
  for (VN* operand : vn->operands) {
    succeeded(operand);
    if (VN_Is_Argument(operand)) succeeded(operand->operands[0]);
  }
  // What a transfer waits for stays a leaf: what comes after the transfer waits for it directly, not only through
  // the transfer.
  const bool transfers = VN_Has_Property(vn, OPER_PROP_TRANSFER);
  for (VN_EDGE edge : vn->constraining) {
    VN_Inc_Successor_Count(edge.vn());
    if (!transfers) DAG_Leaf_Remove(edge.vn());
  }
  DAG_Leaf_Push(vn);
}

void DAG_Finish_Ordering() {
  if (P3OPT_allow_dismissable_loads) DAG_Pin_Dismissable_Load_Users();
  if (P3OPT_constraints_by_gather_scatter && P3OPT_constraints_by_gather_scatter_2) DAG_Order_Stores_After_Gathers();
}
