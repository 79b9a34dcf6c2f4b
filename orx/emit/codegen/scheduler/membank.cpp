// An access that may conflict with a recent one waits a cycle, or is set aside until nothing better can be done, as
// P3OPT_bank_stall_heuristic says.

#include "codegen/scheduler/membank.h"

#include <algorithm>

#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/release.h"
#include "const/const.h"
#include "const/ltconst.h"

namespace {

constexpr int PROTOTYPE_MACHINE = -1;

enum release_stage { NOTHING_RELEASED, OPERATIONS_RELEASED, STORES_RELEASED };

// Cycle c keeps its accesses in row c mod 4, which holds room for membank_width of them.
constexpr int MEMBANK_ROW_COUNT = 4;
static_assert(MEMBANK_ROW_COUNT >= membank_window && (MEMBANK_ROW_COUNT & (MEMBANK_ROW_COUNT - 1)) == 0);

struct membank_row {
  int cycle = 0;  // whose accesses it holds, while it holds any
  std::vector<MEMBANK_ACCESS> entries;
};

membank_row membank_rows[MEMBANK_ROW_COUNT];
int membank_accesses_this_cycle = 0;
int membank_counted_cycle = 0;  // the cycle of that count: the scheduler may also move on without asking
release_stage membank_state = NOTHING_RELEASED;
// The latest first, as they are released.
std::vector<VN*> membank_deferred_operations, membank_deferred_stores;
int membank_deferred_loads = 0;
int membank_next_memory_cycle = 0, membank_next_call_cycle = 0;
bool membank_stall = false;  // the last test has accepted a possible conflict
int membank_last_stall_cycle = 0, membank_cycles_since_stall = 0;
const VAR* membank_location = nullptr;  // the slot under test

membank_row& row_of(int cycle) { return membank_rows[cycle & (MEMBANK_ROW_COUNT - 1)]; }

// The accesses of the cycle, none for a cycle whose row has been given to another.
Span<const MEMBANK_ACCESS> accesses_in(int cycle) {
  const membank_row& row = row_of(cycle);
  return row.cycle == cycle ? Span<const MEMBANK_ACCESS>(row.entries.data(), row.entries.size())
                            : Span<const MEMBANK_ACCESS>();
}

void empty_rows() {
  for (membank_row& row : membank_rows) row.entries.clear();
}

// The cycles that leave the window on the way from `now` to `next`.
void clear_rows_for(int now, int next) {
  for (int cycle = now - membank_window + 1; cycle <= std::min(now, next - membank_window); cycle++)
    row_of(cycle).entries.clear();
  membank_accesses_this_cycle = 0;
}

void add_entry(int cycle, const MEMBANK_ACCESS& access) {
  membank_row& row = row_of(cycle);
  if (row.cycle != cycle) row.entries.clear();
  row.cycle = cycle;
  row.entries.push_back(access);
}

bool avoids_all_stalls() { return P3OPT_bank_stall_heuristic == CG_NO_STALLS; }
bool MEMBANK_Bus_Card_Disambiguation() { return GLOB_machine_type == PROTOTYPE_MACHINE; }

// Its address may be nonsense.
bool MEMBANK_Speculative_Access(const VN* vn, int cycle) {
  if (!vn->trace_stat) return false;
  return TSTAT_Is_Moved(vn->trace_stat) ||
         (VN_Is_Load(vn) && VN_Oper(vn)->has(MOD_dismissable) && VN_Oper(vn)->dismissable()) ||
         (vn->preceding_branch && VN_Result_Pending(vn->preceding_branch, cycle));
}

// ---- Conflicts

// The base and the displacement of a statement's address, the constant second when a temp stands in its place.
struct address_parts {
  VALUE* base;
  VALUE* displacement;
};

address_parts address_of(const STAT* stat) {
  address_parts parts = {stat->oper->value_in(SLOT_base), stat->oper->value_in(SLOT_machine_displacement)};
  if (VALUE_Is_Const(parts.base) && VALUE_Is_Temp(parts.displacement)) std::swap(parts.base, parts.displacement);
  return parts;
}

// The node among the operands of `vn` that gives the temp, followed back through plain copies.
const VN* definition_of(const VN* vn, const VALUE* temp) {
  for (VN* operand : vn->operands)
    if (operand->value == temp) return VN_Copy_Source(operand);
  return nullptr;
}

// A variable or a routine that the load-time constant stands a small constant distance from; null for another form.
const LTCONST* symbol_of(const LTCONST* ltconst) {
  while ((ltconst->lttype == LTCONST_plus || ltconst->lttype == LTCONST_minus) && VALUE_Is_Const(ltconst->right) &&
         DTYPE_Is_Integer(ltconst->right->dtype) && DTYPE_Width(ltconst->right->dtype) <= 32)
    ltconst = ltconst->left;
  return ltconst->lttype == LTCONST_var || ltconst->lttype == LTCONST_RDECL ? ltconst : nullptr;
}

bool same_symbol(const LTCONST* a, const LTCONST* b) {
  const LTCONST *x = symbol_of(a), *y = symbol_of(b);
  return x && y && x->lttype == y->lttype && x->var == y->var && x->rdecl == y->rdecl;
}

// A slot's access goes to the disambiguator with its store flag, which widens a store to a vector's reach.
DIS_ANSWER compare_addresses(DIS_RES_TYPE resolution, const MEMBANK_ACCESS& x, const MEMBANK_ACCESS& y) {
  if (x.slot && y.slot) return DIS_Address_Address(resolution, x.slot, x.is_store, y.slot, y.is_store);
  if (x.slot || y.slot) {
    const MEMBANK_ACCESS& slot = x.slot ? x : y;
    return DIS_Operand_Address(resolution, (x.slot ? y : x).stat->oper, false, slot.slot, slot.is_store);
  }
  return x.stat == y.stat ? DIS_DEFINITE_CONFLICT
                          : DIS_Operand_Operand(resolution, x.stat->oper, false, y.stat->oper, false);
}

// A speculative access may have any address: whether to trust its disambiguation within one cycle depends on the
// machine, and across cycles on whether stalls are avoided at all.
bool distrusts_speculation(DIS_RES_TYPE resolution) {
  return resolution == DIS_RES_BANK ? avoids_all_stalls() : !MEMBANK_Bus_Card_Disambiguation();
}

bool is_dead(const MEMBANK_ACCESS& entry) { return entry.node && entry.node->me == ME_NOP; }

// Of an operation that is about to issue, against an earlier entry.
DIS_ANSWER MEMBANK_Operation_Conflict(const MEMBANK_ACCESS& access, const MEMBANK_ACCESS& entry,
                                      DIS_RES_TYPE resolution) {
  if (!P3OPT_use_resource_disambiguation) return DIS_POSSIBLE_CONFLICT;
  if (entry.slot) return access.speculative ? DIS_POSSIBLE_CONFLICT : compare_addresses(resolution, access, entry);
  if (is_dead(entry)) return DIS_NO_CONFLICT;
  if (entry.stat == access.stat) return DIS_DEFINITE_CONFLICT;
  if ((access.speculative || entry.speculative) && distrusts_speculation(resolution) &&
      !MEMBANK_Same_Base(access.node, entry))
    return DIS_POSSIBLE_CONFLICT;
  return compare_addresses(resolution, access, entry);
}

// Of a spill slot that is about to be stored to or reloaded from, against an earlier entry.
DIS_ANSWER MEMBANK_Location_Conflict(const MEMBANK_ACCESS& access, const MEMBANK_ACCESS& entry,
                                     DIS_RES_TYPE resolution) {
  if (!P3OPT_use_resource_disambiguation) return DIS_POSSIBLE_CONFLICT;
  if (entry.slot) return access.checks_spill_entries ? compare_addresses(resolution, access, entry) : DIS_NO_CONFLICT;
  if (is_dead(entry)) return DIS_NO_CONFLICT;
  if (entry.speculative && distrusts_speculation(resolution)) return DIS_POSSIBLE_CONFLICT;
  return compare_addresses(resolution, access, entry);
}

DIS_ANSWER conflict(DIS_RES_TYPE resolution, const MEMBANK_ACCESS& access, const MEMBANK_ACCESS& entry) {
  return access.slot ? MEMBANK_Location_Conflict(access, entry, resolution)
                     : MEMBANK_Operation_Conflict(access, entry, resolution);
}

// The window from the current cycle back. An access that has stalled has let everything before it finish. The
// accesses of the current cycle count only for the choice of a spill slot, and only on the prototype machine.
DIS_ANSWER scan_window(const MEMBANK_ACCESS& access, int now, bool tests_current_cycle) {
  DIS_ANSWER worst = DIS_NO_CONFLICT;
  for (int cycle = now; cycle > now - membank_window && worst != DIS_DEFINITE_CONFLICT; cycle--) {
    bool has_stalled = false;
    for (const MEMBANK_ACCESS& entry : accesses_in(cycle)) {
      if (cycle < now)
        worst = std::max(worst, conflict(DIS_RES_BANK, access, entry));
      else if (tests_current_cycle && MEMBANK_Bus_Card_Disambiguation())
        worst = std::max(worst, conflict(DIS_RES_CARD, access, entry));
      has_stalled = has_stalled || entry.stalled;
      if (worst == DIS_DEFINITE_CONFLICT) break;
    }
    if (has_stalled) break;
  }
  return worst;
}

// ---- Decisions

bool cycle_is_full(int now) { return membank_counted_cycle == now && membank_accesses_this_cycle >= membank_width; }

bool accepts_stalls_now() {
  return MEMBANK_Stall_Pending() || (!avoids_all_stalls() && membank_cycles_since_stall >= P3OPT_bank_stall_threshold);
}

bool requeue(const sch_cycle_state& clock, VN* vn, int cycle) {
  SCH_Enqueue_Vn(clock, vn, cycle);
  return false;
}

bool defer_store(const sch_cycle_state& clock, VN* vn) {
  membank_deferred_stores.insert(membank_deferred_stores.begin(), vn);
  if (int(membank_deferred_stores.size()) > P3OPT_bank_stall_store_skip_limit) MEMBANK_Release_Deferred(clock);
  return false;
}

bool defer_operation(const sch_cycle_state& clock, VN* vn) {
  membank_deferred_operations.insert(membank_deferred_operations.begin(), vn);
  membank_deferred_loads += VN_Is_Load(vn);
  if (int(membank_deferred_operations.size()) > P3OPT_bank_stall_operation_skip_limit ||
      membank_deferred_loads > P3OPT_bank_stall_load_skip_limit)
    MEMBANK_Release_Deferred(clock);
  return false;
}

bool MEMBANK_Window_Test(const sch_cycle_state& clock, VN* vn, const MEMBANK_ACCESS& access) {
  const int now = clock.SCH_current_cycle;
  membank_stall = false;
  if (now < membank_next_memory_cycle) return requeue(clock, vn, membank_next_memory_cycle);
  if (cycle_is_full(now)) return requeue(clock, vn, now + 1);
  if (GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1 || P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS) return true;

  const DIS_ANSWER answer = scan_window(access, now, /*tests_current_cycle=*/false);
  if (answer == DIS_NO_CONFLICT) return true;
  if (answer == DIS_POSSIBLE_CONFLICT && accepts_stalls_now()) {
    const bool is_idle_store = vn->trace_stat && !VN_Is_Load(vn) && !vn->constrains_mem_ref;
    if (is_idle_store && membank_state != STORES_RELEASED && SCH_Enqueued_Load_Count() > 0)
      return defer_store(clock, vn);
    return membank_stall = true;
  }
  if (answer == DIS_POSSIBLE_CONFLICT && !avoids_all_stalls()) return defer_operation(clock, vn);
  return requeue(clock, vn, now + 1);
}

bool release(const sch_cycle_state& clock, std::vector<VN*>& deferred, release_stage stage) {
  if (deferred.empty()) return false;
  membank_state = stage;
  if (&deferred == &membank_deferred_operations) membank_deferred_loads = 0;
  bool any = false;
  for (VN* vn : std::exchange(deferred, {})) {
    if (vn->scheduled || vn->enqueued || vn->predecessors_left > 0) continue;
    SCH_Enqueue_Vn(clock, vn, clock.SCH_current_cycle);
    any = true;
  }
  return any;
}

MEMBANK_ACCESS slot_access(const VAR* slot, bool is_store) { return {nullptr, slot, nullptr, is_store}; }

MEMBANK_ACCESS current_access(VN* vn, int now) {
  MEMBANK_ACCESS access = MEMBANK_Access_Of(vn, now);
  if (access.stat) access.node = vn;
  access.stalled = membank_stall;
  return access;
}

}  // namespace

MEMBANK_ACCESS MEMBANK_Access_Of(const VN* vn, int cycle) {
  if (VN_Is_Memory_Copy(vn)) return slot_access(VN_Location_Symbol(vn), /*is_store=*/true);
  if (vn->is(VN_COPY)) return slot_access(VN_Operand_Location_Symbol(vn), /*is_store=*/false);
  return {VN_Get_Stat(vn), nullptr, nullptr, VN_Is_Store(vn), MEMBANK_Speculative_Access(vn, cycle)};
}

bool MEMBANK_Same_Base(const VN* vn, const MEMBANK_ACCESS& entry) {
  const address_parts x = address_of(VN_Get_Stat(vn)), y = address_of(entry.stat);
  if (!VALUE_Is_Const(x.displacement) || !VALUE_Is_Const(y.displacement) || !x.base || !y.base ||
      x.base->VALUE_type != y.base->VALUE_type)
    return false;
  if (VALUE_Is_Const(x.base)) return true;
  if (VALUE_Is_Temp(x.base)) {
    if (x.base != y.base || !entry.node) return false;
    const VN *a = definition_of(vn, x.base), *b = definition_of(entry.node, y.base);
    return a && b && (a == b || (a->is(VN_DEF1) && b->is(VN_DEF1)));
  }
  return same_symbol(VALUE_As_Ltconst(x.base), VALUE_As_Ltconst(y.base));
}

DIS_ANSWER MEMBANK_Entry_Conflict(const MEMBANK_ACCESS& x, const MEMBANK_ACCESS& y) {
  if (!P3OPT_use_resource_disambiguation || ((x.speculative || y.speculative) && avoids_all_stalls()))
    return DIS_POSSIBLE_CONFLICT;
  return compare_addresses(DIS_RES_BANK, x, y);
}

bool MEMBANK_Check_Slot(const VAR* slot, bool checks_spill_entries, bool is_store, int* wait, int now) {
  membank_stall = false;
  *wait = 1;
  if (cycle_is_full(now)) return false;
  if (now < membank_next_memory_cycle) {
    *wait = membank_next_memory_cycle - now;
    return false;
  }
  if (P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS) return true;
  MEMBANK_ACCESS access = slot_access(slot, is_store);
  access.checks_spill_entries = checks_spill_entries;
  const DIS_ANSWER answer = scan_window(access, now, /*tests_current_cycle=*/true);
  membank_stall = answer == DIS_POSSIBLE_CONFLICT && accepts_stalls_now();
  return answer == DIS_NO_CONFLICT || membank_stall;
}

std::vector<MEMBANK_SLOT_ACCESS> MEMBANK_Recent_Spill_Accesses() {
  std::vector<const membank_row*> rows;
  for (const membank_row& row : membank_rows)
    if (!row.entries.empty()) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const membank_row* a, const membank_row* b) { return a->cycle > b->cycle; });
  std::vector<MEMBANK_SLOT_ACCESS> slots;
  for (const membank_row* row : rows)
    for (auto at = row->entries.rbegin(); at != row->entries.rend(); ++at)
      slots.push_back({at->slot, row->cycle, at->stalled});
  return slots;
}

void MEMBANK_Process_Init() {
  for (membank_row& row : membank_rows) {
    row.entries.clear();
    row.entries.reserve(membank_width);
  }
}

void MEMBANK_Trace_Begin(const MEMBANK_TABLE* carried) {
  membank_state = NOTHING_RELEASED;
  membank_accesses_this_cycle = membank_counted_cycle = 0;
  membank_deferred_operations.clear();
  membank_deferred_stores.clear();
  membank_deferred_loads = 0;
  membank_next_memory_cycle = membank_next_call_cycle = 0;
  membank_cycles_since_stall = membank_last_stall_cycle = 0;
  membank_stall = false;
  empty_rows();
  if (!carried) return;
  // Row j of the carried table holds the accesses of cycle j - membank_window of this trace.
  for (int row = 1; row < membank_window && row < int(carried->rows.size()); row++) {
    for (MEMBANK_ACCESS access : carried->rows[row]) {
      access.node = nullptr;
      access.stalled = false;
      add_entry(row - membank_window, access);
    }
  }
}

bool MEMBANK_Check_Operation(const sch_cycle_state& clock, VN* vn) {
  return MEMBANK_Window_Test(clock, vn, current_access(vn, clock.SCH_current_cycle));
}
bool MEMBANK_Check_Restore(const sch_cycle_state& clock, VN* vn, const VAR* slot) {
  membank_location = slot;
  return MEMBANK_Window_Test(clock, vn, slot_access(slot, false));
}
bool MEMBANK_Check_Store_Location(const sch_cycle_state& clock, VN* vn, const VAR* slot) {
  membank_location = slot;
  return MEMBANK_Window_Test(clock, vn, slot_access(slot, true));
}
bool MEMBANK_Check_Call(const sch_cycle_state& clock, VN* vn) {
  return P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS || clock.SCH_current_cycle >= membank_next_call_cycle ||
         requeue(clock, vn, membank_next_call_cycle);
}

void MEMBANK_Note_Access(const sch_cycle_state& clock, VN* vn) {
  const int now = clock.SCH_current_cycle;
  if (membank_counted_cycle != now) membank_counted_cycle = now, membank_accesses_this_cycle = 0;
  membank_accesses_this_cycle++;
  add_entry(now, current_access(vn, now));
  if (membank_stall) membank_last_stall_cycle = now, membank_cycles_since_stall = 0;
  if (avoids_all_stalls()) membank_next_call_cycle = (now + membank_window - 1) & ~1;
}

// The place in the cycle's count goes back even for a spill or restore, whose entry stays.
void MEMBANK_Unnote_Access(const sch_cycle_state& clock, const VN* vn, int cycle) {
  if (cycle != clock.SCH_current_cycle) return;
  if (membank_counted_cycle == cycle) membank_accesses_this_cycle--;
  membank_row& row = row_of(cycle);
  if (row.cycle != cycle) return;
  const STAT* stat = VN_Get_Stat(vn);
  const auto at = std::find_if(row.entries.begin(), row.entries.end(),
                               [&](const MEMBANK_ACCESS& access) { return access.stat && access.stat == stat; });
  if (at == row.entries.end()) return;
  *at = row.entries.back();
  row.entries.pop_back();
}

void MEMBANK_After_Call(const sch_cycle_state& clock) {
  empty_rows();
  if (avoids_all_stalls()) membank_next_memory_cycle = clock.SCH_current_cycle + membank_window + 1;
}

int MEMBANK_Next_Cycle(const sch_cycle_state& clock, int next) {
  const int now = clock.SCH_current_cycle;
  if (membank_state == STORES_RELEASED) {
    membank_state = NOTHING_RELEASED;
  } else if (membank_state == NOTHING_RELEASED && P3OPT_bank_stall_heuristic != CG_FILL_GAPS) {
    clear_rows_for(now, next);
    return next;
  } else {
    next = std::min(next, MEMBANK_Release_Deferred(clock));
    if (next <= now) return next;
  }
  clear_rows_for(now, next);
  membank_cycles_since_stall = next - membank_last_stall_cycle;
  return next;
}

// The operations go first, then the stores; a request after both finds nothing and starts over.
int MEMBANK_Release_Deferred(const sch_cycle_state& clock) {
  auto answer = [&](bool any) { return any ? clock.SCH_current_cycle : LAST_CYCLE; };
  switch (membank_state) {
    case NOTHING_RELEASED:
      if (!membank_deferred_operations.empty())
        return answer(release(clock, membank_deferred_operations, OPERATIONS_RELEASED));
      return answer(release(clock, membank_deferred_stores, STORES_RELEASED));
    case OPERATIONS_RELEASED:
      if (!membank_deferred_stores.empty()) return answer(release(clock, membank_deferred_stores, STORES_RELEASED));
      break;
    case STORES_RELEASED:
      break;
  }
  membank_state = NOTHING_RELEASED;
  return LAST_CYCLE;
}

bool MEMBANK_Stall_Pending() { return membank_state != NOTHING_RELEASED; }
