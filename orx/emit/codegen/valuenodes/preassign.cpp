// Gives each operation a functional unit and an estimated cycle before the trace is scheduled. It works greedily from
// the anchors upwards: the operands of a node are placed first, knowing on which units the node would like to read
// them, and the node then takes the unit from which its own result arrives first.

#include <algorithm>
#include <tuple>

#include "codegen/machine/resources.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/queries.h"
#include "util/fatal.h"
#include "util/scoped_value.h"

namespace {

// Set from a debugger: the trace at which to call dag_DebugTraceHook.
volatile int dag_debug_trace = -1;
// Whether `likely_mes` may be read.
bool PA_likely_mes_valid = false;

// ---- The class capacity table

// The table lives for the process, in a pool of its own, and grows as far as the longest estimate needs.
pool_record dag_table_pool;
pool_array<cap_cell> cap_cells;
int cap_limit = -1;  // the last cycle of the table

cap_cell& cap_at(int cycle, int class_index) { return cap_cells[cycle * ME_CLASS_COUNT + class_index]; }

void cap_set_up(int from, int limit) {
  const cap_cell* old = cap_cells.items;
  cap_cells.reserve((limit + 1) * ME_CLASS_COUNT, dag_table_pool);
  cap_cells.count = (limit + 1) * ME_CLASS_COUNT;
  if (cap_cells.items != old)
    for (cap_cell& cell : cap_cells)
      if (cell.parent) cell.parent = cap_cells.items + (cell.parent - old);
  for (int cycle = from; cycle <= limit; cycle++)
    for (int k = 0; k < ME_CLASS_COUNT; k++) cap_at(cycle, k) = {SCH_CLASS_TABLE[k].issue_capacity, nullptr, cycle, 1};
  cap_limit = limit;
}

cap_cell& cap_cell_of(int cycle, int class_index) {
  if (cycle > cap_limit) cap_set_up(cap_limit + 1, cycle + 200);
  return cap_at(cycle, class_index);
}

// ---- Sets of machine elements. One set at a time grows; each element enters it once.

// The set grows in room for every element, and is kept at its size once it is closed.
int meset_stamp = 0;
ME* meset_items[ME_COUNT];
size_t meset_count = 0;

ME_SET meset_close() {
  if (meset_count == 0) return {};
  ME** set = static_cast<ME**>(VN_Pool().allocate(meset_count * sizeof(ME*)));
  std::copy(meset_items, meset_items + meset_count, set);
  return {set, meset_count};
}


bool runs_on_unit(const VN* vn) { return vn->is(VN_OPERATION, VN_CALL, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM); }

int latency_of(const VN* vn) { return vn->me ? vn->me->latency : 0; }

int ready_cycle(const VN* vn) {
  if (vn->is(VN_DEF, VN_COPY, VN_CALL_ARG, VN_CALL_RV, VN_ASM_ARG, VN_ASM_RV)) return vn->bug_cycle;
  return runs_on_unit(vn) ? vn->bug_cycle + latency_of(vn) : 0;
}

// ---- Likely elements

ME_SET register_banks(const VN* vn) {
  MESET_New();
  for (LOC location : vn->locations)
    if (LOC_Is_Register(location)) MESET_Add(LOC_Bank(location));
  return meset_close();
}

ME_SET likely_elements(const VN* vn) {
  if (vn->is(VN_DEF, VN_USE)) return register_banks(vn);
  if (vn->is(VN_COPY, VN_PSEUDO_OP)) return {};
  // An assembly operand that is not a temp has no register.
  if (VN_Is_Argument(vn) || VN_Is_Call_Result(vn))
    return LOC_Is_Register(vn->location) ? MESET_Singleton(LOC_Bank(vn->location)) : ME_SET{};
  if (!runs_on_unit(vn)) return vn->likely_mes;
  MESET_New();
  for (ME* unit : OC_Units(vn->opcode))
    if (ME_Accepts(unit, vn)) MESET_Append(unit);
  require(meset_count > 0, "Unexpected IL-2");
  return meset_close();
}

void PA_Likely_Mes(const trace_dag& dag) {
  ++VN_Store().VN_search_generation;
  for (VN* vn : VN_Store().VN_table) vn->likely_mes = likely_elements(vn);
  // A value that may enter anywhere had best enter where it must leave.
  for (VN* def : dag.dag_roots) {
    if (!def->is(VN_DEF) || !def->likely_mes.empty()) continue;
    for (size_t i = def->reading.size(); i-- > 0;)
      if (def->reading[i]->is(VN_USE)) {
        def->likely_mes = def->reading[i]->likely_mes;
        break;
      }
  }
}

// ---- Delays. Each may be NO_PATH.

int plus(int delay, int cycles) { return delay == NO_PATH ? NO_PATH : delay + cycles; }

int PA_Operand_Delay(const VN* operand, const me_port* port) {
  auto from = [&](const ME* me) { return plus(ME_Port_Delay(me, port, VN_Value_Bits(operand)), me->latency); };
  if (operand->me) return from(operand->me);
  int least = operand->likely_mes.empty() ? 0 : NO_PATH;
  for (const ME* me : operand->likely_mes) least = std::min(least, from(me));
  return least;
}

int constant_delay(const VN* def, const me_port* port) {
  const int bits = VN_Value_Bits(def);
  for (const ME* generator : port->generators)
    if (ME_Accepts(generator, def) && ME_Port_Path_Open(generator, port, bits))
      return ME_Port_Delay(generator, port, bits);
  return NO_PATH;
}

// A value that enters in a register it was loaded into late reaches the port that much later.
int entry_ready_cycle(const VN* def, LOC location) {
  const dag_record* record = VN_Record(def);
  auto ready = record->entry_ready_cycles.begin();
  for (LOC entry : record->entry_locations) {
    if (ready == record->entry_ready_cycles.end()) break;
    if (LOC_Equal(entry, location)) return *ready;
    ++ready;
  }
  return 0;
}

int PA_Def_Delay(const VN* def, const me_port* port) {
  if (def->locations.empty() || def->likely_mes.empty()) return 0;
  int least = def->constant ? constant_delay(def, port) : NO_PATH;
  for (LOC location : def->locations) {
    if (!LOC_Is_Register(location)) return 0;
    least = std::min(least, plus(ME_Port_Delay(LOC_Bank(location), port, VN_Value_Bits(def)),
                                 entry_ready_cycle(def, location)));
  }
  return least;
}

// Where a value is wanted: at that port of any of these elements.
struct destination {
  ME_SET elements;
  int position = -1;
};

int PA_Dest_Delay(const ME* unit, ME_SET dest, int position, int bits) {
  int least = dest.empty() ? 0 : NO_PATH;
  for (const ME* reader : dest)
    least = std::min(least, position >= 0 && size_t(position) < reader->ports.size()
                                ? ME_Port_Delay(unit, reader->ports[position], bits)
                                : 0);
  return least;
}

// ---- Choosing

// The operands that a unit reads on its ports: as many as it has ports.
int paired_operands(const VN* vn, const ME* unit) { return std::min<int>(vn->operands.size(), unit->ports.size()); }

int operand_arrival(const VN* operand, int delay) {
  return (operand->bug_cycle == NO_CYCLE ? operand->depth : operand->bug_cycle) + delay;
}

int PA_Start_Cycle(const VN* vn, const ME* unit) {
  int start = vn->depth;
  const bool call = vn->is(VN_CALL, VN_ASM);
  for (int i = 0; i < paired_operands(vn, unit); i++) {
    const VN* operand = vn->operands[i];
    if (call && VN_Is_Argument(operand)) {
      // A unit without a default port takes its arguments as they come.
      const me_port* port = ME_Default_Port(unit);
      if (port && PA_Operand_Delay(operand, port) == NO_PATH) return NO_PATH;
      break;
    }
    const bool def = operand->is(VN_DEF);
    const int delay = def ? PA_Def_Delay(operand, unit->ports[i]) : PA_Operand_Delay(operand, unit->ports[i]);
    if (delay == NO_PATH) {
      if (!call && def && std::any_of(operand->locations.begin(), operand->locations.end(), LOC_Is_Memory))
        return CAP_First_Start(unit, start, unit->resources);
      return NO_PATH;
    }
    start = std::max(start, operand_arrival(operand, delay));
  }
  for (auto [by, kind] : vn->constraining) {
    if (by->bug_cycle == NO_CYCLE) continue;
    const int overhang =
        TSCG_Trace().dag_trace_joined ? std::max((by->is(VN_OPERATION) ? latency_of(by) : 0) - unit->latency, 0) : 0;
    start = std::max(start, by->bug_cycle + kind + overhang);
  }
  return CAP_First_Start(unit, start, unit->resources);
}

struct candidate {
  ME* unit = nullptr;
  int start = NO_PATH;
  int arrival = NO_PATH;  // of the result at its destination
  int operand_delay = 0;
  const VN* representative = nullptr;
};

int arrival_of(const VN* vn, const ME* unit, int start, destination dest) {
  return plus(PA_Dest_Delay(unit, dest.elements, dest.position, VN_Value_Bits(vn)), plus(start, unit->latency));
}

// The slowest of the operands that already have an element, from there to the unit's ports; and the operand most like
// the unit: the highest-numbered one on an element of the unit's class, else the highest-numbered on an element of
// its resource index.
void weigh_operands(const VN* vn, candidate& c) {
  const VN *same_class = nullptr, *same_index = nullptr;
  auto later = [](const VN* held, const VN* operand) { return !held || operand->number > held->number; };
  for (int i = 0; i < paired_operands(vn, c.unit); i++) {
    const VN* operand = vn->operands[i];
    if (!operand->me) continue;
    c.operand_delay = std::max(c.operand_delay, ME_Port_Delay(operand->me, c.unit->ports[i], VN_Value_Bits(operand)));
    if (ME_Get_Class_Index(operand->me) == ME_Get_Class_Index(c.unit) && later(same_class, operand))
      same_class = operand;
    if (ME_Get_Resource_Index(operand->me) == ME_Get_Resource_Index(c.unit) && later(same_index, operand))
      same_index = operand;
  }
  c.representative = same_class ? same_class : same_index;
}

bool has_class_of(const VN* representative, const ME* unit) {
  return ME_Get_Class_Index(representative->me) == ME_Get_Class_Index(unit);
}

// Whether `m` is to be preferred to `best`, their arrivals and operand delays being equal.
bool wins_tie(const candidate& m, const candidate& best) {
  const int mine = ME_Class_Entry_Value(m.unit), theirs = ME_Class_Entry_Value(best.unit);
  if (mine == 0 && theirs != 0) return true;
  if (mine != theirs) return false;
  if (m.representative && best.representative) {
    const bool m_has = has_class_of(m.representative, m.unit), best_has = has_class_of(best.representative, m.unit);
    if (m_has == best_has) return m.representative->number > best.representative->number;
    return m_has;
  }
  if (m.representative) return true;
  return !best.representative && ME_Get_Resource_Index(m.unit) < ME_Get_Resource_Index(best.unit);
}

// The units from which the node's result would arrive first.
ME_SET PA_Dest_Set(const VN* vn, ME_SET dest_set, int position) {
  const destination dest{dest_set, position};
  MESET_New();
  int least = NO_PATH;
  bool any = false;
  for (ME* unit : vn->likely_mes) {
    const int start = PA_Start_Cycle(vn, unit);
    if (start == NO_PATH) continue;
    const int arrival = arrival_of(vn, unit, start, dest);
    if (!any || arrival < least) {
      meset_count = 0;
      least = arrival;
      any = true;
    }
    if (arrival <= least) MESET_Append(unit);
  }
  return meset_close();
}

void PA_Commit(VN* vn, int cycle, ME* me) {
  if (me && !ME_Is_Bank(me)) CAP_Book(me->resources, cycle, me);
  vn->bug_cycle = cycle;
  vn->likely_mes = {};
  vn->me = me;
}

// When no unit can take the node by the rules above, because an operand has no way to any of them, it takes the one
// that is best if the missing ways are left out: the operand will be copied to it.
candidate without_paths(const VN* vn) {
  candidate best;
  for (ME* unit : vn->likely_mes) {
    int start = vn->depth;
    for (int i = 0; i < paired_operands(vn, unit) && !VN_Is_Argument(vn->operands[i]); i++) {
      const VN* operand = vn->operands[i];
      int delay = operand->is(VN_DEF) ? PA_Def_Delay(operand, unit->ports[i]) : PA_Operand_Delay(operand, unit->ports[i]);
      start = std::max(start, operand_arrival(operand, delay == NO_PATH ? latency_of(operand) : delay));
    }
    for (auto [by, kind] : vn->constraining)
      if (by->bug_cycle != NO_CYCLE) start = std::max(start, by->bug_cycle + kind);
    candidate c{unit, CAP_First_Start(unit, start, unit->resources)};
    weigh_operands(vn, c);
    if (!best.unit || c.operand_delay < best.operand_delay) best = c;
  }
  return best;
}

void PA_Choose(VN* vn, ME_SET dest_set, int position) {
  const destination dest{dest_set, position};
  if (vn->likely_mes.size() == 1) {
    ME* unit = vn->likely_mes.front();
    const int start = PA_Start_Cycle(vn, unit);
    return PA_Commit(vn, start == NO_PATH ? without_paths(vn).start : start, unit);
  }
  candidate best;
  for (ME* unit : vn->likely_mes) {
    candidate m{unit, PA_Start_Cycle(vn, unit)};
    if (m.start == NO_PATH) continue;
    m.arrival = arrival_of(vn, unit, m.start, dest);
    if (best.unit && m.arrival > best.arrival) continue;
    weigh_operands(vn, m);
    if (!best.unit || m.arrival < best.arrival || m.operand_delay < best.operand_delay ||
        (m.operand_delay == best.operand_delay && wins_tie(m, best)))
      best = m;
  }
  if (!best.unit) best = without_paths(vn);
  PA_Commit(vn, best.start, best.unit);
}

// ---- The walk

// The predecessors that a node places before itself, and where each is wanted.
bool places_all_predecessors(const VN* vn) { return runs_on_unit(vn) || vn->is(VN_COPY); }
bool places_its_operand(const VN* vn) { return vn->is(VN_USE) || VN_Is_Argument(vn) || VN_Is_Call_Result(vn); }

Span<VN*> predecessors_placed_by(VN* vn) {
  if (places_all_predecessors(vn)) return VN_Collect_Predecessors(vn);
  if (places_its_operand(vn) && !vn->operands.empty()) return {vn->operands.items, 1};
  return {};
}

destination destination_of(const VN* predecessor, const VN* vn, destination dest) {
  if (VN_Is_Call_Result(vn)) return {};
  if (vn->is(VN_USE) || VN_Is_Argument(vn)) return {vn->likely_mes, 0};
  if (!VN_Reads(vn, predecessor)) return {};
  if (vn->is(VN_COPY)) return dest;
  return {PA_Dest_Set(vn, dest.elements, dest.position), VN_Find_Operand(vn, predecessor)};
}

// Its predecessors have been placed.
void place(VN* vn, destination dest) {
  if (runs_on_unit(vn)) return PA_Choose(vn, dest.elements, dest.position);
  if (vn->is(VN_DEF)) vn->bug_cycle = 0;
  if (!places_its_operand(vn) && !vn->is(VN_COPY)) return;
  if (vn->operands.empty()) return;
  const VN* source = vn->operands[0];
  if (VN_Is_Argument(vn)) return PA_Commit(vn, ready_cycle(source), LOC_Bank(vn->location));
  if (VN_Is_Call_Result(vn)) {
    vn->me = LOC_Bank(vn->location);
    vn->bug_cycle = ready_cycle(source);
    return;
  }
  vn->bug_cycle = vn->is(VN_USE) ? source->bug_cycle : ready_cycle(source);
  if (vn->is(VN_COPY)) vn->likely_mes = source->likely_mes;
}

// The walk keeps its own stack: a chain of nodes may be longer than the machine's stack is deep.
void PA_Assign(VN* node, ME_SET dest, int position) {
  struct visit {
    VN* vn;
    destination dest;
    Span<VN*> waiting;
  };
  if (node->bug_cycle != NO_CYCLE) return;
  static std::vector<visit> path;  // empty between calls
  path.push_back({node, {dest, position}, predecessors_placed_by(node)});
  while (!path.empty()) {
    auto& [vn, dest, waiting] = path.back();
    if (waiting.empty()) {
      place(vn, dest);
      path.pop_back();
      continue;
    }
    VN* next = waiting.front();
    waiting = waiting.drop_front();
    if (next->bug_cycle == NO_CYCLE && !next->is(VN_DEF1, VN_USE1, VN_PSEUDO_OP, VN_WIND_DOWN_PS, VN_WIND_UP_PS))
      path.push_back({next, destination_of(next, vn, dest), predecessors_placed_by(next)});
  }
}

}  // namespace

bool PA_Likely_Mes_Valid() { return PA_likely_mes_valid; }

void build_value_nodes(const trace_dag& dag, const wind_list_state* wind) {
  if (TSCG_Trace().TSCG_trace_number == dag_debug_trace) dag_DebugTraceHook();
  RES_Reset_And_Book(wind ? wind->resources : nullptr);
  CAP_Reset();

  scoped_value valid(PA_likely_mes_valid, true);
  PA_Likely_Mes(dag);
  for (VN* anchor : DAG_Anchor_Nodes(dag)) PA_Assign(anchor, {}, -1);
  MakeDef1AndUse1Nodes(dag);
}

void DAG_Process_Init() {
  cap_cells = {};
  cap_limit = -1;
  pool_release(dag_table_pool);
  pool_init(dag_table_pool);
}

void CAP_Reset() { cap_set_up(0, 100); }

int CAP_Limit() { return cap_limit; }

cap_cell* CAP_Find(int cycle, int class_index) {
  cap_cell* root = &cap_cell_of(cycle, class_index);
  while (root->parent) root = root->parent;
  for (cap_cell* cell = &cap_at(cycle, class_index); cell != root;) cell = std::exchange(cell->parent, root);
  return root;
}

int CAP_First_Start(const ME* me, int cycle, const resource_request* request) {
  if (me) cycle = CAP_Find(cycle, ME_Get_Class_Index(me))->next_free_cycle;
  return RES_Find_Start_Cycle(request, cycle);
}

void CAP_Book(const resource_request* request, int cycle, const ME* me) {
  if (me) {
    const int k = ME_Get_Class_Index(me);
    if (--cap_cell_of(cycle, k).free_units <= 0) {
      cap_cell *q = CAP_Find(cycle + 1, k), *r = CAP_Find(cycle, k);
      if (q != r) {
        r->next_free_cycle = q->next_free_cycle;
        if (r->size > q->size) std::swap(q, r);
        r->parent = q;
        q->size += r->size;
      }
    }
  }
  RES_Book_Now(request, cycle);
}

void MESET_New() {
  ++meset_stamp;
  meset_count = 0;
}

void MESET_Add(ME* me) {
  if (ME_Get_Visit_Stamp(me) == meset_stamp) return;
  ME_Set_Visit_Stamp(me, meset_stamp);
  MESET_Append(me);
}

void MESET_Append(ME* me) {
  require(meset_count < ME_COUNT, "A set of machine elements overflows.");
  meset_items[meset_count++] = me;
}

ME_SET MESET_Singleton(ME* me) {
  MESET_New();
  MESET_Append(me);
  return meset_close();
}
