// Builds the DAG of a trace and prepares it for the scheduler. For each trace, in this order: DAG_Trace_Init,
// DAG_Create_Trace_Nodes, which fills in the DAG, then DAG_Trace_Begin and build_value_nodes on it.
//
// The operands of a node are those of its operation's uses(), in that order, with these exceptions:
//   an operation that updates its destination   the old destination comes last, and only if it has to be kept
//   a call                                      [callee, if a temp] [length, mask] one VN_CALL_ARG for each argument
//   an entry                                    the frame size; its value is the stack pointer
//   a return                                    the stack pointer and the frame size; results leave by VN_USEs
//   an assembly statement                       one VN_ASM_ARG for each input, input-output and output in memory;
//                                               its readers are a VN_ASM_RV for each output, then each input-output
// An absent mask is the constant 0 and an absent length the greatest one, so positions never shift. VN_Operand_In finds
// an operand by its slot.
#pragma once

#include <vector>

#include "codegen/traces/boundary.h"
#include "codegen/valuenodes/vn.h"

// The DAG of one trace. Its nodes are those of VN_Store().VN_table; these are the lists and facts over them that the
// builder, the preparation and the scheduler pass along.
struct resource_request;

struct trace_dag {
  // ---- What the construction leaves behind
  std::vector<VN*> dag_roots;   // nodes that follow nothing, highest number first
  std::vector<VN*> dag_leaves;  // nodes that nothing follows, likewise
  VN* dag_entry_vn = nullptr;
  VN* dag_first_call = nullptr;
  VN* dag_last_call = nullptr;
  VN* dag_last_branch = nullptr;
  int dag_float_op_count = 0;
  int dag_memref_op_count = 0;
  bool dag_mcomb_seen = false;

  // ---- What the preparation works out
  int dag_max_depth = 0;
  int dag_max_region_depth = 0;
  int dag_max_height = 0;
  int dag_max_latency = 0;  // of the nodes that the depths were computed for
  // The nodes from which the DAG is walked backwards, the most urgent first.
  VN** dag_anchor_nodes = nullptr;
  int dag_anchor_count = 0;
};

inline Span<VN*> DAG_Anchor_Nodes(const trace_dag& dag) { return {dag.dag_anchor_nodes, size_t(dag.dag_anchor_count)}; }

// All but the statements may be null. `entry` says where values come in and `exit` where they must leave; without
// `exit`, the temps of `live_after` leave wherever it suits. Whatever `dag` held before is replaced; a caller that
// passes the same one for each trace saves the growth of its lists.
void DAG_Create_Trace_Nodes(trace_dag& dag, const cycle_sequence* wind_down_cycles, const wind_list_state* wind,
                            const def_use_list* entry, tstat_list stats, const bit_set* live_after, bool joined,
                            const def_use_list* exit);

// ---- Preparation

// Works out the path lengths of every node, and the anchors.
void DAG_Trace_Begin(trace_dag& dag);
// Its steps: the path lengths of every node, the order of the anchors from which units are given, and the room for
// sorting the predecessors of a node that has very many.
void DAG_Trace_Step_1(trace_dag& dag);
void DAG_Trace_Step_2(trace_dag& dag);
void DAG_Trace_Step_3(trace_dag& dag);
// Gives back the room of the third step, once the trace's schedule has been recorded.
void DAG_Trace_End();

// Its operands and constraining nodes, the one with the longest path first. Kept until they change; most calls find
// them kept, and those need no call.
Span<VN*> VN_Build_Predecessors(VN* vn);
inline Span<VN*> VN_Collect_Predecessors(VN* vn) {
  return vn->predecessors_built ? VN_Get_Predecessors(vn) : VN_Build_Predecessors(vn);
}
// Where an operand sorts among the predecessors of its reader.
int VN_Predecessor_Key(const VN* operand);
// After one operand of `vn` has been moved from `from` to `to`: where both sort alike, the order that was built before
// the move (`was_built`) stays right with `to` in the place of `from`, and is kept.
void VN_Rename_Predecessor(VN* vn, const VN* from, VN* to, bool was_built);

// Gives each operation a unit and an estimated cycle, and ends with MakeDef1AndUse1Nodes.
void build_value_nodes(const trace_dag& dag, const wind_list_state* wind);
// Whether `likely_mes` may be read: only within build_value_nodes.
bool PA_Likely_Mes_Valid();

// How many units of each class are still free in a cycle, for the estimate. The cycles of a class whose units are all
// booked form sets, each ending in the cycle that still has a free unit: `next_free_cycle` of its representative.
struct cap_cell {
  int free_units;
  cap_cell* parent;  // null in a representative
  int next_free_cycle;
  int size;
};
// Sets up the room of the table, once for the code generator.
void DAG_Process_Init();
// Cycles 0 to 100, all free. A later cycle grows the table to 200 past it.
void CAP_Reset();
int CAP_Limit();
cap_cell* CAP_Find(int cycle, int class_index);
// The first cycle from `cycle` on in which the element's class has a free unit and the request fits.
int CAP_First_Start(const ME* me, int cycle, const resource_request* request);
void CAP_Book(const resource_request* request, int cycle, const ME* me);

// Sets of machine elements are built one at a time: MESET_New starts one, MESET_Add enters an element not yet in it,
// MESET_Append any element.
void MESET_New();
void MESET_Add(ME* me);
void MESET_Append(ME* me);
ME_SET MESET_Singleton(ME* me);

// Gives each VN_DEF and VN_USE a node for every place in which its value enters or leaves.
void MakeDef1AndUse1Nodes(const trace_dag& dag);
// Whether the scheduled code above has said where the values come in (the trace was given its entry list).
bool DAG_Trace_Has_Entry_List();
