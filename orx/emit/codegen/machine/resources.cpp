#include "codegen/machine/resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codegen/valuenodes/vn.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

constexpr int WORD_BITS = 32;
constexpr int EARLY_BEAT_UNITS = -1, LATE_BEAT_UNITS = -2;

// Each counter takes the next free bits, and none straddles two words.
constexpr auto classes = [] {
  std::array<RES_CLASS_REQ, RC_LATE_BEAT + 1> table = {{
#define RESOURCE(id, name, units) {name, units},
#include "codegen/machine/resource_classes.def"
      {"early beat", EARLY_BEAT_UNITS, 0, 0, UINT32_MAX, 1},
      {"late beat", LATE_BEAT_UNITS, 0, 0, UINT32_MAX, 1},
  }};
  int word = 0, bit = 0;
  for (int i = 0; i < RC_COUNT; i++) {
    const int width = WORD_BITS - __builtin_clz(table[i].units);
    if (bit + width > WORD_BITS) word++, bit = 0;
    table[i] = {table[i].name, table[i].units, word, bit, ((1u << width) - 1) << bit, 1u << bit};
    bit += width;
  }
  return table;
}();

constexpr int CYCLE_WORDS = 10;
static_assert(classes[RC_COUNT - 1].word < CYCLE_WORDS);

bool is_counter(const RES_CLASS_REQ* resource) { return resource->units > 0; }

// A beat counts nothing: it can be had only in a cycle of its parity.
bool beat_free(const RES_CLASS_REQ* resource, int cycle) {
  return (cycle % 2 == 0) == (resource->units == EARLY_BEAT_UNITS);
}

// The counters of one cycle. They neither borrow from nor carry into their neighbours, whatever is booked.
struct availability {
  uint32_t words[CYCLE_WORDS] = {};

  int free_units(const RES_CLASS_REQ* resource) const {
    return (words[resource->word] & resource->mask) >> resource->first_bit;
  }
  bool has(const RES_CLASS_REQ* resource, int cycle) const {
    return is_counter(resource) ? (words[resource->word] & resource->mask) != 0 : beat_free(resource, cycle);
  }
  void take(const RES_CLASS_REQ* resource) {
    if (is_counter(resource) && free_units(resource) > 0) words[resource->word] -= resource->unit_value;
  }
  void give_back(const RES_CLASS_REQ* resource) {
    if (is_counter(resource) && free_units(resource) < resource->units) words[resource->word] += resource->unit_value;
  }
  void give_back(resource_step step) {
    for (const RES_CLASS_REQ* resource : step) give_back(resource);
  }
  // The counting test: a class listed n times needs n free units.
  bool take_all(resource_step step, int cycle) {
    for (const RES_CLASS_REQ* resource : step) {
      if (!has(resource, cycle)) return false;
      take(resource);
    }
    return true;
  }
};

constexpr availability all_free = [] {
  availability initial;
  for (int i = 0; i < RC_COUNT; i++) initial.words[classes[i].word] += classes[i].units * classes[i].unit_value;
  return initial;
}();

constexpr int STATIC_CAPACITY = 40960;  // the highest cycle of the table before it first grows
constexpr int GROWTH = 4096;
constexpr int READ_AHEAD = 20;  // cycles made valid beyond the one asked for
constexpr int RESET_CYCLES = 100;
constexpr int NONE = -1;

availability static_cycles[STATIC_CAPACITY + 1];

struct booking {
  int cycle;
  const resource_request* request;
};

struct resource_state {
  availability* cycles = static_cycles;
  std::vector<availability> grown;  // the storage once the static cycles no longer suffice
  int capacity = STATIC_CAPACITY;
  int initialised = NONE;
  int highest_touched = 0;
  int last_booked = NONE;
  int saved_last_booked = NONE;
  availability scratch;
  std::vector<booking> pending;
  std::vector<std::vector<const RES_CLASS_REQ*>> rows;  // of the request that is being built
  int traced_trace = 0;
} state;

// Cycles beyond those made valid are made so on first access.
availability& table_at(int cycle) {
  state.highest_touched = std::max(state.highest_touched, cycle);
  if (cycle > state.initialised) RES_Grow_Table(cycle + READ_AHEAD);
  return state.cycles[cycle];
}

// Before the first cycle nothing is ever booked: a request carried in may begin there.
const availability& words_of(int cycle) { return cycle < 0 ? all_free : table_at(cycle); }

Span<const resource_step> steps_of(const resource_request* request) { return (request ? *request : RES_nothing).steps; }

// One step is a request of one cycle; more make a sequence.
bool is_sequence(const resource_request* request) { return steps_of(request).size() != 1; }

// Cycles after the last booked one hold no taken unit, so the steps that fall there fit without a test.
int steps_to_test(int count, int start) {
  return start < state.last_booked && state.last_booked < start + count ? state.last_booked - start + 1 : count;
}

template <bool (*fits)(resource_step, int)>
bool request_fits(const resource_request* request, int cycle) {
  const Span<const resource_step> steps = steps_of(request);
  if (!is_sequence(request)) return fits(steps[0], cycle);
  const int count = steps_to_test(steps.size(), cycle);
  for (int i = 0; i < count; i++)
    if (!fits(steps[i], cycle + i)) return false;
  return true;
}

// The one-cycle test with the others' units of that cycle given back first.
bool step_fits_without(resource_step step, int cycle, Span<const booking> others) {
  if (step.empty()) return true;
  availability scratch = words_of(cycle);
  for (booking other : others) {
    const Span<const resource_step> steps = steps_of(other.request);
    const int index = cycle - other.cycle;
    if (index >= 0 && index < int(steps.size())) scratch.give_back(steps[index]);
  }
  return scratch.take_all(step, cycle);
}

bool fits_without(int cycle, const resource_request* request, Span<const booking> others) {
  for (resource_step step : steps_of(request))
    if (!step_fits_without(step, cycle++, others)) return false;
  return true;
}

std::string step_text(resource_step step) {
  std::string text = "[";
  for (const RES_CLASS_REQ* resource : step) text.append(text.size() > 1 ? ", " : " ").append(resource->name);
  return text + (step.empty() ? "]" : " ]");
}

// A counter by the amount that one unit weighs in its word.
char trace_mark(const RES_CLASS_REQ* resource) {
  if (!is_counter(resource)) return '?';
  switch (resource->unit_value) {
    case 1: return 'I';
    case 2: return 'W';
    case 4: return 'w';
    case 8: return 'S';
    default: return '?';
  }
}

bool RES_Fits_Traced(int cycle, resource_step step) {
  if (step.empty()) {
    fputc('X', info_output_file);
    return true;
  }
  state.scratch = words_of(cycle);
  return std::all_of(step.begin(), step.end(), [&](const RES_CLASS_REQ* resource) {
    fputc(trace_mark(resource), info_output_file);
    return state.scratch.take_all({resource}, cycle);
  });
}

}  // namespace

const RES_CLASS_REQ* RES_Class(RES_CLASS id) { return &classes[id]; }

void RES_Process_Init() {
  state.cycles = static_cycles;
  state.grown.clear();
  state.capacity = STATIC_CAPACITY;
  RES_Reset();
}

void RES_Trace_Init() {}
void RES_Trace_Fini() {}

void RES_Reset() {
  std::fill(state.cycles, state.cycles + RESET_CYCLES + 1, all_free);
  state.initialised = RESET_CYCLES;
  state.highest_touched = 0;
  state.last_booked = NONE;
  state.pending.clear();
}

void RES_Reset_And_Book(const resource_request* carried) {
  RES_Reset();
  if (carried) RES_Book_Now(carried, 0);
}

int RES_Table_Capacity() { return state.capacity; }

void RES_Grow_Table(int n) {
  if (state.capacity < n) {
    const int capacity = n + GROWTH;
    if (state.cycles == static_cycles) {
      state.grown.assign(static_cycles, static_cycles + STATIC_CAPACITY + 1);
    }
    state.grown.resize(capacity + 1);
    state.cycles = state.grown.data();
    state.capacity = capacity;
  }
  if (state.initialised < n) std::fill(state.cycles + state.initialised + 1, state.cycles + n + 1, all_free);
  state.initialised = std::max(state.initialised, n);
}

uint32_t* RES_Cycle_Words(int cycle) { return table_at(cycle).words; }

bool RES_Fits(resource_step step, int cycle) {
  if (step.empty()) return true;
  state.scratch = words_of(cycle);
  return state.scratch.take_all(step, cycle);
}

bool RES_Fits_Quick(resource_step step, int cycle) {
  const availability& free = words_of(cycle);
  return std::all_of(step.begin(), step.end(), [&](const RES_CLASS_REQ* resource) { return free.has(resource, cycle); });
}

bool RES_Fits_Request(const resource_request* request, int cycle) { return request_fits<RES_Fits>(request, cycle); }

bool RES_Fits_Request_Quick(const resource_request* request, int cycle) {
  return request_fits<RES_Fits_Quick>(request, cycle);
}

int RES_Next_Free_Cycle(resource_step step, int cycle) {
  for (size_t i = 0; i < step.size();) {
    if (words_of(cycle).has(step[i], cycle)) {
      i++;
      continue;
    }
    do cycle++;
    while (!words_of(cycle).has(step[i], cycle));
    i = 0;
  }
  return cycle;
}

bool RES_Fits_Without(int cycle, const resource_request* request, int other_cycle, const resource_request* other) {
  return fits_without(cycle, request, {{other_cycle, other}});
}

bool RES_Fits_Without_Two(int cycle, const resource_request* request, int first_cycle, const resource_request* first,
                          int second_cycle, const resource_request* second) {
  return fits_without(cycle, request, {{first_cycle, first}, {second_cycle, second}});
}

// Ends, as each request of the machine fits where nothing is booked.
int RES_Find_Start_Cycle(const resource_request* request, int start) {
  const Span<const resource_step> steps = steps_of(request);
  if (!is_sequence(request)) {
    while (!RES_Fits(steps[0], start)) start++;
    return start;
  }
  int n = steps_to_test(steps.size(), start);
  int skipped = 0;
  while (n > 0 && steps[skipped].empty()) skipped++, n--, start++;
  for (int i = 0, cur = start; i < n;) {
    const resource_step step = steps[skipped + i];
    if (RES_Fits_Quick(step, cur)) {
      i++, cur++;
      continue;
    }
    start = RES_Next_Free_Cycle(step, cur + 1) - i;
    n = steps_to_test(n, start);
    cur = start, i = 0;
  }
  return start - skipped;
}

int RES_Count_Class_Uses(const resource_request* request, const RES_CLASS_REQ* resource) {
  int uses = 0;
  for (resource_step step : steps_of(request)) uses += std::count(step.begin(), step.end(), resource);
  return uses;
}

// A counter is never taken below zero: it would borrow from the class above it.
void RES_Book_Now(const resource_request* request, int cycle) {
  const Span<const resource_step> steps = steps_of(request);
  for (size_t i = 0; i < steps.size(); i++) {
    if (cycle + int(i) < 0 || steps[i].empty()) continue;
    availability& words = table_at(cycle + i);
    for (const RES_CLASS_REQ* resource : steps[i]) words.take(resource);
  }
  state.last_booked = std::max(state.last_booked, cycle + int(steps.size()) - 1);
}

// Nor given back above its units: it would carry into the class above it.
void RES_Release(int cycle, const resource_request* request) {
  for (resource_step step : steps_of(request)) {
    if (cycle >= 0 && !step.empty()) table_at(cycle).give_back(step);
    cycle++;
  }
}

void RES_Begin() {
  state.pending.clear();
  state.saved_last_booked = state.last_booked;
}

void RES_Cancel() {
  state.pending.clear();
  state.last_booked = state.saved_last_booked;
}

bool RES_Book(const resource_request* request, int cycle) {
  if (!RES_Fits_Request_Quick(request, cycle)) return false;
  state.pending.push_back({cycle, request});
  return true;
}

void RES_Commit() {
  for (booking booked : state.pending) RES_Book_Now(booked.request, booked.cycle);
  state.pending.clear();
}

void RES_Seq_Begin(int rows) { state.rows.assign(std::max(rows, 0), {}); }

void RES_Seq_Add(const resource_request* request, int row) {
  for (resource_step step : steps_of(request)) {
    if (size_t(row) < state.rows.size()) state.rows[row].insert(state.rows[row].end(), step.begin(), step.end());
    row++;
  }
}

resource_request* RES_Seq_End() {
  if (state.rows.empty()) return nullptr;
  resource_step* steps = pool_new_array<resource_step>(P3MEM_Work_Pool, state.rows.size());
  for (size_t i = 0; i < state.rows.size(); i++) {
    const auto& row = state.rows[i];
    if (row.empty()) continue;
    auto* entries = pool_new_array<const RES_CLASS_REQ*>(P3MEM_Work_Pool, row.size());
    std::copy(row.begin(), row.end(), entries);
    steps[i] = {entries, row.size()};
  }
  return pool_new<resource_request>(P3MEM_Work_Pool, Span<const resource_step>(steps, state.rows.size()));
}

void RES_Request_Free(resource_request* request) {
  if (!request) return;
  for (resource_step step : request->steps)
    if (!step.empty()) pool_delete(P3MEM_Work_Pool, const_cast<const RES_CLASS_REQ**>(step.data()), step.size());
  pool_delete(P3MEM_Work_Pool, const_cast<resource_step*>(request->steps.data()), request->steps.size());
  pool_delete(P3MEM_Work_Pool, request);
}

std::string RES_Request_Dump(const resource_request* request) {
  if (!request) return "resource_request(nil)\n";
  if (request->steps.size() == 1) return step_text(request->steps[0]) + "\n";
  std::string text = "[";
  for (resource_step step : request->steps) text.append(text.size() > 1 ? ",\n  " : " ").append(step_text(step));
  return text + " ]\n\n";
}

bool RES_Book_Traced(int cycle, const resource_request* request, const VN* vn, const char* path, int line) {
  if (cycle == 0 && std::exchange(state.traced_trace, TSCG_Trace().TSCG_trace_number) != TSCG_Trace().TSCG_trace_number)
    fprintf(info_output_file,
            "\n\nTrace Number(%d) Resource Request Information:\n"
            "0         10        20        30        40        50        60        70        80\n"
            "+---------+---------+---------+---------+---------+---------+---------+---------+\n",
            TSCG_Trace().TSCG_trace_number);
  fprintf(info_output_file, "%*s", cycle, "");

  int at = cycle;
  const Span<const resource_step> steps = steps_of(request);
  if (std::all_of(steps.begin(), steps.end(), [&](resource_step step) { return RES_Fits_Traced(at++, step); }))
    fprintf(info_output_file, "#VN%d: ok, Start Cycle = %d", vn->number, cycle);
  else
    fprintf(info_output_file, "F#VN%d: Resource Class Exhausted", vn->number);
  const char* slash = std::strrchr(path, '/');
  fprintf(info_output_file, "(%s:%d)\n", slash ? slash + 1 : path, line);
  return RES_Book(request, cycle);
}

void RES_Dump_Table() {
  for (int cycle = 0; cycle <= state.highest_touched; cycle++) {
    const availability& words = words_of(cycle);
    std::string text;
    for (const RES_CLASS_REQ& resource : Span(classes.data(), RC_COUNT)) {
      const int free = words.free_units(&resource);
      text.append(resource.units - free, '*').append(free, '.');
    }
    fprintf(info_output_file, "%d\t%s\n", cycle, text.c_str());
  }
  fflush(info_output_file);
}
