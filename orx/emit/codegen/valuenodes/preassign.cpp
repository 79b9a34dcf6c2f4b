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

// How many more nodes can issue in each cycle. A full cycle points towards the next one that is not.
class issue_capacity {
 public:
  // Every cycle free again. The cells keep their storage from one trace to the next.
  void CAP_Reset() { cells_.clear(); }

  int CAP_Find(int cycle) {
    int free = cycle;
    while (at(free).next_free != free) free = at(free).next_free;
    while (cycle != free) cycle = std::exchange(at(cycle).next_free, free);
    return free;
  }

  void CAP_Book(int cycle) {
    if (--at(cycle).free_units == 0) at(cycle).next_free = cycle + 1;
  }

 private:
  static_assert(ME_CLASS_COUNT == 1);
  struct cell {
    int free_units, next_free;
  };

  cell& at(int cycle) {
    while (int(cells_.size()) <= cycle) cells_.push_back({ME_CLASS_CAPACITY, int(cells_.size())});
    return cells_[cycle];
  }

  std::vector<cell> cells_;
};

issue_capacity capacity;

int CAP_First_Start(const ME* unit, int cycle) {
  return RES_Find_Start_Cycle(unit->resources, capacity.CAP_Find(cycle));
}

// Where a value is wanted: at that port of any of these elements.
struct destination {
  ME_SET elements;
  int position = -1;
};

ME_SET MESET_New(const std::vector<ME*>& elements) {
  ME** set = static_cast<ME**>(VN_Pool().allocate(elements.size() * sizeof(ME*)));
  std::copy(elements.begin(), elements.end(), set);
  return {set, elements.size()};
}

bool runs_on_unit(const VN* vn) { return vn->is(VN_OPERATION, VN_CALL, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM); }

int latency_of(const VN* vn) { return vn->me ? vn->me->latency : 0; }

int ready_cycle(const VN* vn) { return vn->bug_cycle + (runs_on_unit(vn) ? latency_of(vn) : 0); }

// ---- Likely elements

// The scratch lists below run once per node of every trace; each keeps its capacity from one call to the next.
ME_SET likely_elements(const VN* vn) {
  static std::vector<ME*> elements;
  elements.clear();
  auto add_bank = [&](LOC location) {
    ME* bank = LOC_Bank(location);
    if (bank && std::find(elements.begin(), elements.end(), bank) == elements.end()) elements.push_back(bank);
  };
  if (runs_on_unit(vn)) {
    const ME_SET units = OC_Units(vn->opcode);
    for (ME* unit : units)
      if (ME_Accepts(unit, vn)) elements.push_back(unit);
    require(!elements.empty(), "Unexpected IL-2");
    // The machine description outlives the trace, so a node that may run on every unit of its opcode can share them.
    if (elements.size() == size_t(units.size())) return units;
  } else {
    add_bank(vn->location);
    for (LOC location : vn->locations) add_bank(location);
    if (elements.empty()) return {};
  }
  return MESET_New(elements);
}

void PA_Likely_Mes(const trace_dag& dag) {
  for (VN* vn : VN_Store().VN_table) vn->likely_mes = likely_elements(vn);
  // A value that may enter anywhere had best enter where it must leave.
  for (VN* def : dag.dag_roots) {
    if (!def->is(VN_DEF) || !def->likely_mes.empty()) continue;
    for (const VN* reader : def->reading)
      if (reader->is(VN_USE)) def->likely_mes = reader->likely_mes;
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

int PA_Def_Delay(const VN* def, const me_port* port) {
  if (def->locations.empty() || def->likely_mes.empty()) return 0;
  int least = def->constant ? constant_delay(def, port) : NO_PATH;
  auto ready = VN_Record(def)->entry_ready_cycles.begin();
  for (LOC location : def->locations) {
    if (!LOC_Is_Register(location)) return 0;
    least = std::min(least, plus(ME_Port_Delay(LOC_Bank(location), port, VN_Value_Bits(def)), std::max(*ready, 0)));
    ++ready;
  }
  return least;
}

int PA_Dest_Delay(const ME* unit, destination dest, int bits) {
  int least = dest.elements.empty() ? 0 : NO_PATH;
  for (const ME* reader : dest.elements)
    least = std::min(
        least, dest.position < reader->ports.size() ? ME_Port_Delay(unit, reader->ports[dest.position], bits) : 0);
  return least;
}

// ---- Choosing

// An operand without a path to its port will be copied, which the estimate leaves out.
int PA_Start_Cycle(const VN* vn, const ME* unit, bool& all_paths_exist) {
  int start = vn->depth;
  for (int i = 0; i < std::min(vn->operands.size(), unit->ports.size()) && !VN_Is_Argument(vn->operands[i]); i++) {
    const VN* operand = vn->operands[i];
    int delay = operand->is(VN_DEF) ? PA_Def_Delay(operand, unit->ports[i]) : PA_Operand_Delay(operand, unit->ports[i]);
    if (delay == NO_PATH) {
      all_paths_exist = false;
      delay = latency_of(operand);
    }
    start = std::max(start, (operand->bug_cycle == NO_CYCLE ? operand->depth : operand->bug_cycle) + delay);
  }
  for (auto [by, kind] : vn->constraining) {
    if (by->bug_cycle == NO_CYCLE) continue;
    const int overhang =
        TSCG_Trace().dag_trace_joined && by->is(VN_OPERATION) ? std::max(latency_of(by) - unit->latency, 0) : 0;
    start = std::max(start, by->bug_cycle + kind + overhang);
  }
  return CAP_First_Start(unit, start);
}

struct candidate {
  ME* unit;
  int start;
  int arrival;  // of the result at its destination; NO_PATH if it, or an operand, has no path
  int operand_delay;
};

candidate weigh(const VN* vn, ME* unit, destination dest) {
  bool all_paths_exist = true;
  candidate result = {unit, PA_Start_Cycle(vn, unit, all_paths_exist), NO_PATH, 0};
  if (all_paths_exist)
    result.arrival = plus(PA_Dest_Delay(unit, dest, VN_Value_Bits(vn)), result.start + unit->latency);
  for (int i = 0; i < std::min(vn->operands.size(), unit->ports.size()); i++)
    if (const VN* operand = vn->operands[i]; operand->me)
      result.operand_delay =
          std::max(result.operand_delay, ME_Port_Delay(operand->me, unit->ports[i], VN_Value_Bits(operand)));
  return result;
}

// The units from which the node's result would arrive first.
ME_SET PA_Dest_Set(const VN* vn, destination dest) {
  if (vn->likely_mes.size() == 1) return vn->likely_mes;
  static std::vector<ME*> best;
  best.clear();
  int least = NO_PATH;
  for (ME* unit : vn->likely_mes) {
    const int arrival = weigh(vn, unit, dest).arrival;
    if (arrival < least) best.clear(), least = arrival;
    if (arrival == least) best.push_back(unit);
  }
  return MESET_New(best);
}

void PA_Commit(VN* vn, int cycle, ME* me) {
  if (me && !ME_Is_Bank(me)) {
    capacity.CAP_Book(cycle);
    RES_Book_Now(me->resources, cycle);
  }
  vn->bug_cycle = cycle;
  vn->likely_mes = {};
  vn->me = me;
}

void PA_Choose(VN* vn, destination dest) {
  candidate best = weigh(vn, vn->likely_mes.front(), dest);
  for (ME* unit : vn->likely_mes.drop_front()) {
    const candidate other = weigh(vn, unit, dest);
    if (std::tie(other.arrival, other.operand_delay) < std::tie(best.arrival, best.operand_delay)) best = other;
  }
  PA_Commit(vn, best.start, best.unit);
}

// ---- The walk

destination destination_of(const VN* predecessor, const VN* vn, destination dest) {
  if (!VN_Reads(vn, predecessor) || VN_Is_Call_Result(vn)) return {};
  if (vn->is(VN_COPY)) return dest;
  if (runs_on_unit(vn)) return {PA_Dest_Set(vn, dest), VN_Find_Operand(vn, predecessor)};
  return {vn->likely_mes, 0};
}

// Its predecessors have been placed.
void place(VN* vn, destination dest) {
  if (runs_on_unit(vn)) return PA_Choose(vn, dest);
  if (vn->is(VN_DEF)) vn->bug_cycle = 0;
  if (vn->operands.empty()) return;

  const VN* source = vn->operands[0];
  if (VN_Is_Argument(vn) || VN_Is_Call_Result(vn)) return PA_Commit(vn, ready_cycle(source), LOC_Bank(vn->location));
  vn->bug_cycle = vn->is(VN_USE) ? source->bug_cycle : ready_cycle(source);
  if (vn->is(VN_COPY)) vn->likely_mes = source->likely_mes;
}

void PA_Assign(VN* anchor) {
  struct visit {
    VN* vn;
    destination dest;
    Span<VN*> waiting;
  };
  if (anchor->bug_cycle != NO_CYCLE) return;
  static std::vector<visit> path;  // empty between calls
  path.push_back({anchor, {}, VN_Collect_Predecessors(anchor)});
  while (!path.empty()) {
    auto& [vn, dest, waiting] = path.back();
    if (waiting.empty()) {
      place(vn, dest);
      path.pop_back();
      continue;
    }
    VN* next = waiting.front();
    waiting = waiting.drop_front();
    if (next->bug_cycle == NO_CYCLE)
      path.push_back({next, destination_of(next, vn, dest), VN_Collect_Predecessors(next)});
  }
}

}  // namespace

bool PA_Likely_Mes_Valid() { return PA_likely_mes_valid; }

void build_value_nodes(const trace_dag& dag, const wind_list_state* wind) {
  if (TSCG_Trace().TSCG_trace_number == dag_debug_trace) dag_DebugTraceHook();
  RES_Reset_And_Book(wind ? wind->resources : nullptr);
  capacity.CAP_Reset();

  scoped_value valid(PA_likely_mes_valid, true);
  PA_Likely_Mes(dag);
  for (VN* anchor : dag.dag_anchor_nodes) PA_Assign(anchor);
  MakeDef1AndUse1Nodes(dag);
}
