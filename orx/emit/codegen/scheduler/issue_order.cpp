// Numbers the nodes depth first from the anchors. Issued in that order, values are read soon after they are made; the
// scheduler departs from it only to fill cycles that would be empty.

#include <algorithm>

#include "codegen/scheduler/queues.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/search.h"

namespace {

constexpr int FIRST_RD_NUMBER = 4;
// Larger than any rd number is likely to be.
constexpr int PRIORITY_STEP = 65536;

// The rd chain is linked through `rd_next_vn`, from `SCH_rd_head` to `SCH_rd_tail`; a call's arguments share its
// number and point to it, but only the call is on the chain.
VN* SCH_rd_head = nullptr;
VN* SCH_rd_tail = nullptr;
VN* SCH_rd_cursor = nullptr;
int SCH_rd_next_number = FIRST_RD_NUMBER;
// The exits met by the visit, the latest last.
std::vector<VN*> SCH_use1_list;
int SCH_bank_rd_base[ME_BANK_COUNT] = {};

int bank_index(const ME* bank) { return bank - ME_Register_Banks().begin(); }

void append_to_chain(VN* vn) {
  (SCH_rd_tail ? SCH_rd_tail->rd_next_vn : SCH_rd_head) = vn;
  SCH_rd_tail = vn;
}

void give_number(VN* vn) {
  if (vn->is(VN_USE) || VN_Is_Argument(vn)) return;
  if (vn->is(VN_USE1)) return SCH_use1_list.push_back(vn);

  for (VN* operand : vn->operands) {
    if (!VN_Is_Argument(operand)) continue;
    operand->rd_number = SCH_rd_next_number;
    operand->rd_next_vn = vn;
  }
  vn->rd_number = SCH_rd_next_number++;
  append_to_chain(vn);
}

// Depth first from the anchor, each node after its predecessors. The search mark lets each node in once, so that an
// exit met both as an anchor and as a predecessor is numbered, and chained, only once. The call before a node counts
// as a predecessor, because the copies that feed the node wait for it.
void SCH_Rd_Visit(VN* anchor) {
  static std::vector<std::pair<VN*, Span<VN*>>> path;  // empty between calls, kept for its capacity
  auto enter = [&](VN* vn) {
    if (!vn || vn->is(VN_DEF) || vn->rd_number != NO_RD_NUMBER ||
        std::exchange(vn->search_mark, VN_Store().VN_search_generation) == VN_Store().VN_search_generation)
      return false;
    path.emplace_back(vn, VN_Collect_Predecessors(vn));
    return true;
  };
  for (enter(anchor); !path.empty();) {
    const auto [vn, waiting] = path.back();
    if (!waiting.empty()) {
      path.back().second = waiting.drop_front();
      enter(waiting.front());
    } else if (!enter(vn->preceding_call)) {
      give_number(vn);
      path.pop_back();
    }
  }
}

// The type code of the bank whose register the spill vacates.
int spilled_bank_code(const VN* spill) {
  const LOC held = spill->operands.empty() ? LOC_NULL : spill->operands[0]->location;
  return LOC_Is_Register(held) ? ME_Get_Bank_Dtype(LOC_Bank(held)) : 0;
}

bool stores_late(const VN* vn) {
  return P3OPT_lower_store_priority_in_loop_traces && TSCG_Trace().TSCG_loop_trace && VN_Is_Store(vn) &&
         vn->height == 0;
}

// The exits come last: those that have no bank first, then each bank's in its block, and within these the last that
// the visit met first.
void number_exits() {
  for (auto exit = SCH_use1_list.rbegin(); exit != SCH_use1_list.rend(); ++exit)
    if (!ME_Is_Bank((*exit)->me)) (*exit)->rd_number = SCH_rd_next_number++, append_to_chain(*exit);
  for (const ME& bank : ME_Register_Banks()) {
    if (bank.register_count == 0) continue;
    SCH_bank_rd_base[bank_index(&bank)] = SCH_rd_next_number;
    SCH_rd_next_number += bank.register_count;
  }
  for (auto exit = SCH_use1_list.rbegin(); exit != SCH_use1_list.rend(); ++exit)
    if (ME_Is_Bank((*exit)->me)) (*exit)->rd_number = SCH_Bank_Rd_Number((*exit)->me, true), append_to_chain(*exit);
}

bool cursor_passes(const VN* vn) { return vn->scheduled || (vn->is(VN_DEF1) && vn->cycle == LAST_CYCLE); }

}  // namespace

void SCH_Number_Rd_Order(const trace_dag& dag) {
  SCH_rd_next_number = FIRST_RD_NUMBER;
  SCH_rd_head = SCH_rd_tail = nullptr;
  SCH_use1_list.clear();  // keeps its capacity from one trace to the next
  ++VN_Store().VN_search_generation;
  for (VN* anchor : DAG_Anchor_Nodes(dag)) SCH_Rd_Visit(anchor);
  number_exits();
  if (SCH_rd_tail) SCH_rd_tail->rd_next_vn = nullptr;
  SCH_rd_cursor = SCH_rd_head;
  SCH_use1_list.clear();
}

int SCH_Bank_Rd_Number(const ME* bank, bool advance) {
  int& base = SCH_bank_rd_base[bank_index(bank)];
  return advance ? base++ : base;
}

void SCH_Rd_Vn_Scheduled(VN* vn) {
  if (vn->rd_next_vn && vn->rd_next_vn->scheduled) vn->rd_next_vn = vn->rd_next_vn->rd_next_vn;
  if (vn != SCH_rd_cursor) return;
  do SCH_rd_cursor = SCH_rd_cursor->rd_next_vn;
  while (SCH_rd_cursor && cursor_passes(SCH_rd_cursor));
}

VN* SCH_Rd_Cursor() {
  // Some nodes are scheduled with others, in their handlers; the cursor moves past them when it reaches them.
  while (SCH_rd_cursor && cursor_passes(SCH_rd_cursor)) SCH_rd_cursor = SCH_rd_cursor->rd_next_vn;
  // The exits close the chain, and nothing waits for them.
  return SCH_rd_cursor && !SCH_rd_cursor->is(VN_USE1) ? SCH_rd_cursor : nullptr;
}

void SCH_Rd_Pass_Over(VN* vn) {
  if (vn == SCH_Rd_Cursor()) return SCH_Rd_Vn_Scheduled(vn);
  for (VN* at = SCH_rd_cursor; at; at = at->rd_next_vn) {
    if (at->rd_next_vn != vn) continue;
    at->rd_next_vn = vn->rd_next_vn;
    if (SCH_rd_tail == vn) SCH_rd_tail = at;
    return;
  }
}

int VN_Min_Rd_Number(const VN* vn) {
  if (vn->rd_number != NO_RD_NUMBER && !vn->scheduled) return vn->rd_number;
  if (vn->is(VN_USE) || (vn->spill && !vn->vacate)) return 0;
  int least = INT32_MAX;
  for (const VN* reader : vn->reading)
    if (!reader->scheduled && !reader->dead) least = std::min(least, VN_Min_Rd_Number(reader));
  for (VN_EDGE edge : vn->constrained)
    if (!edge.vn()->scheduled) least = std::min(least, VN_Min_Rd_Number(edge.vn()));
  return least;
}

bool SCH_Restore_Can_Wait(const VN* vn) {
  SCH_Rd_Cursor();
  const VN* cursor = SCH_rd_cursor;
  if (!cursor || cursor->is(VN_USE1) || (cursor->is(VN_DEF1) && cursor->cycle == LAST_CYCLE) || !vn->restore)
    return false;
  return std::none_of(vn->reading.begin(), vn->reading.end(),
                      [&](const VN* reader) { return VN_Min_Rd_Number(reader) <= cursor->rd_number; });
}

bool SCH_Is_Due(const VN* vn) {
  const VN* cursor = SCH_Rd_Cursor();
  return !cursor || VN_Min_Rd_Number(vn) <= cursor->rd_number;
}

int SCH_Vn_Priority(const VN* vn) {
  if (vn->dead || vn->is(VN_CALL_RV, VN_ASM_RV)) return INT32_MIN;
  if (vn->is(VN_USE1, VN_CALL_ARG, VN_ASM_ARG)) return INT32_MAX;
  // Whatever frees a register goes first; a spill that only vacates a register for another value goes in its turn.
  if (vn->is(VN_OPERATION) && vn->spill) return VN_Min_Rd_Number(vn) - PRIORITY_STEP;
  if (vn->is(VN_OPERATION) && stores_late(vn)) return VN_Min_Rd_Number(vn) + PRIORITY_STEP;
  if (vn->is(VN_COPY) && vn->spill && !vn->vacate) return spilled_bank_code(vn) - PRIORITY_STEP;
  return VN_Min_Rd_Number(vn);
}
