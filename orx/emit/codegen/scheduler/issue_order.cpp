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
constexpr int LONGEST_POSTPONEMENT = 16;
// In rd numbers: how far ahead of its turn a node is worth trying when registers are short.
constexpr int LOOKAHEAD = 32;

struct rd_order {
  std::vector<VN*> chain;  // without definitions and uses, which never wait for a register
  size_t cursor = 0;
  int next_number = FIRST_RD_NUMBER;
  std::vector<VN*> exits;
  int bank_rd_base[ME_BANK_COUNT] = {};
} order;

int bank_index(const ME* bank) { return bank - ME_Register_Banks().begin(); }

void give_number(VN* vn) {
  if (vn->is(VN_USE) || VN_Is_Argument(vn)) return;
  if (vn->is(VN_USE1)) return order.exits.push_back(vn);

  vn->rd_number = order.next_number++;
  for (VN* operand : vn->operands) {
    if (!VN_Is_Argument(operand)) continue;
    operand->rd_number = vn->rd_number;
    operand->rd_next_vn = vn;
  }
  if (vn->is(VN_DEF1)) return;
  if (!order.chain.empty()) order.chain.back()->rd_next_vn = vn;
  order.chain.push_back(vn);
}

// The call before a node counts as a predecessor, because the copies that feed the node wait for it.
void SCH_Rd_Visit(VN* anchor) {
  static std::vector<std::pair<VN*, Span<VN*>>> path;  // empty between calls, kept for its capacity
  auto enter = [&](VN* vn) {
    if (!vn || vn->is(VN_DEF) ||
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
  for (auto exit = order.exits.rbegin(); exit != order.exits.rend(); ++exit)
    if (!ME_Is_Bank((*exit)->me)) (*exit)->rd_number = order.next_number++;
  for (const ME& bank : ME_Register_Banks()) {
    order.bank_rd_base[bank_index(&bank)] = order.next_number;
    order.next_number += bank.register_count;
  }
  for (auto exit = order.exits.rbegin(); exit != order.exits.rend(); ++exit)
    if (ME_Is_Bank((*exit)->me)) (*exit)->rd_number = SCH_Bank_Rd_Number((*exit)->me, true);
}

}  // namespace

void SCH_Number_Rd_Order(const trace_dag& dag) {
  // The lists keep their capacity from one trace to the next.
  order.chain.clear();
  order.exits.clear();
  order.cursor = 0;
  order.next_number = FIRST_RD_NUMBER;
  ++VN_Store().VN_search_generation;
  for (VN* anchor : dag.dag_anchor_nodes) SCH_Rd_Visit(anchor);

  number_exits();
}

int SCH_Bank_Rd_Number(const ME* bank, bool advance) {
  int& base = order.bank_rd_base[bank_index(bank)];
  return advance ? base++ : base;
}

VN* SCH_Rd_Cursor() {
  while (order.cursor < order.chain.size() && order.chain[order.cursor]->scheduled) order.cursor++;
  return order.cursor < order.chain.size() ? order.chain[order.cursor] : nullptr;
}

void SCH_Rd_Pass_Over(const VN* vn) {
  order.chain.erase(std::remove(order.chain.begin() + order.cursor, order.chain.end(), vn), order.chain.end());
}

int VN_Min_Rd_Number(const VN* vn) {
  if (vn->rd_number != NO_RD_NUMBER && !vn->scheduled) return vn->rd_number;
  if (vn->is(VN_USE) || (vn->spill && !vn->vacate)) return 0;
  int least = INT32_MAX;
  for (const VN* reader : vn->reading)
    if (!reader->scheduled && !reader->dead) least = std::min(least, VN_Min_Rd_Number(reader));
  for (VN_EDGE edge : vn->constrained)
    if (!edge.vn->scheduled) least = std::min(least, VN_Min_Rd_Number(edge.vn));
  return least;
}

bool SCH_Restore_Can_Wait(const VN* vn) {
  const VN* cursor = SCH_Rd_Cursor();
  if (!cursor || cursor->is(VN_USE1) || (cursor->is(VN_DEF1) && cursor->cycle == LAST_CYCLE) || !vn->restore)
    return false;
  return std::none_of(vn->reading.begin(), vn->reading.end(),
                      [&](const VN* reader) { return VN_Min_Rd_Number(reader) <= cursor->rd_number; });
}

bool SCH_Is_Due(const VN* vn) {
  const VN* cursor = SCH_Rd_Cursor();
  return !cursor || VN_Min_Rd_Number(vn) <= cursor->rd_number;
}

VN* SCH_Far_Predecessor(const VN* vn) {
  const VN* cursor = SCH_Rd_Cursor();
  const int limit = VN_Min_Rd_Number(vn) - LOOKAHEAD;
  if (!cursor || limit < cursor->rd_number + LOOKAHEAD) return nullptr;
  auto at = std::partition_point(order.chain.begin() + order.cursor, order.chain.end(),
                                 [&](const VN* each) { return each->rd_number <= limit; });
  do --at;
  while ((*at)->scheduled);
  return VN_Must_End(*at) ? nullptr : *at;
}

void SCH_Postpone(const sch_cycle_state& clock, VN* vn) {
  const VN* cursor = SCH_Rd_Cursor();
  const int nodes_ahead = cursor ? VN_Min_Rd_Number(vn) - cursor->rd_number : 0;
  SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle + std::clamp(nodes_ahead / 2, 1, LONGEST_POSTPONEMENT));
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
