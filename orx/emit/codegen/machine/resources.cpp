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

// The counter classes in their order, for the table dump; a null entry ends the list.
constexpr auto class_list = [] {
  std::array<const RES_CLASS_REQ*, RC_COUNT + 1> list = {};
  for (int i = 0; i < RC_COUNT; i++) list[i] = &classes[i];
  return list;
}();

bool is_counter(const RES_CLASS_REQ* resource) { return resource->units > 0; }

// A beat counts nothing: it can be had only in a cycle of its parity.
bool beat_free(const RES_CLASS_REQ* resource, int cycle) {
  return (cycle % 2 == 0) == (resource->units == EARLY_BEAT_UNITS);
}

// The counters of one cycle. Bookings neither borrow from nor carry into a counter's neighbours.
struct availability {
  uint32_t words[CYCLE_WORDS] = {};

  int free_units(const RES_CLASS_REQ* resource) const {
    return (words[resource->word] & resource->mask) >> resource->first_bit;
  }
  // Every entry read as a counter, as the tests and searches that know nothing of beats read it. A beat's bits are
  // the whole first word, so it is free wherever any class of that word is.
  bool has_unit(const RES_CLASS_REQ* resource) const { return (words[resource->word] & resource->mask) != 0; }
  // The tests that know the beats.
  bool has(const RES_CLASS_REQ* resource, int cycle) const {
    return is_counter(resource) ? has_unit(resource) : beat_free(resource, cycle);
  }
  // A beat takes nothing, and a counter that is already empty is left so: taking it below zero would take a unit of
  // the class above it.
  void take(const RES_CLASS_REQ* resource) {
    if (is_counter(resource) && free_units(resource) > 0) words[resource->word] -= resource->unit_value;
  }
  void give_back(const RES_CLASS_REQ* resource) {
    if (is_counter(resource) && free_units(resource) < resource->units) words[resource->word] += resource->unit_value;
  }
  void give_back(const resource_request* step) {
    for (const RES_CLASS_REQ* resource : RES_Step_Classes(step)) give_back(resource);
  }
  // The counting test: a class listed n times needs n free units. Run on a copy of the cycle.
  bool take_all(Span<const RES_CLASS_REQ* const> classes) {
    for (const RES_CLASS_REQ* resource : classes) {
      if (!has_unit(resource)) return false;
      words[resource->word] -= resource->unit_value;
    }
    return true;
  }
  // The same with the beats tested by the cycle's parity.
  bool take_all_by_parity(Span<const RES_CLASS_REQ* const> classes, int cycle) {
    for (const RES_CLASS_REQ* resource : classes) {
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
constexpr int ROW_CAPACITY = 32;  // entries of each row of a sequence that is being built, at first
constexpr int PENDING_CAPACITY = 500;  // more bookings than one node and its copies ever log before a commit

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
  availability* scratch = nullptr;  // for the counting tests, from the process pool
  booking pending[PENDING_CAPACITY];
  int pending_count = 0;
  // The rows of the sequence that is being built; all have the same capacity.
  int rows = 0;
  const RES_CLASS_REQ*** row_entries = nullptr;
  int* row_counts = nullptr;
  int row_capacity = ROW_CAPACITY;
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

const resource_request* or_nothing(const resource_request* request) { return request ? request : &RES_nothing; }

// Cycles after the last booked one hold no taken unit, so the steps that fall there fit without a test.
int steps_to_test(int count, int start) {
  return start < state.last_booked && state.last_booked < start + count ? state.last_booked - start + 1 : count;
}

template <bool (*fits)(const resource_request*, int)>
bool request_fits(const resource_request* request, int cycle) {
  request = or_nothing(request);
  if (request->kind == RES_ONE_CYCLE) return fits(request, cycle);
  const int count = steps_to_test(request->count, cycle);
  for (int i = 0; i < count; i++)
    if (!fits(RES_Step(request, i), cycle + i)) return false;
  return true;
}

// The one-cycle test with the others' units of that cycle given back first.
bool step_fits_without(const resource_request* step, int cycle, Span<const booking> others) {
  if (!step->entries.classes) return true;
  availability scratch = words_of(cycle);
  for (booking other : others) {
    const resource_request* request = or_nothing(other.request);
    const int index = cycle - other.cycle;
    if (index >= 0 && index < RES_Step_Count(request)) scratch.give_back(RES_Step(request, index));
  }
  return scratch.take_all_by_parity(RES_Step_Classes(step), cycle);
}

bool fits_without(int cycle, const resource_request* request, Span<const booking> others) {
  request = or_nothing(request);
  for (int i = 0; i < RES_Step_Count(request); i++)
    if (!step_fits_without(RES_Step(request, i), cycle + i, others)) return false;
  return true;
}

std::string step_text(const resource_request* step) {
  std::string text = "[";
  for (const RES_CLASS_REQ* resource : RES_Step_Classes(step))
    text.append(text.size() > 1 ? ", " : " ").append(resource->name);
  return text + (RES_Is_Empty_Step(step) ? "]" : " ]");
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

}  // namespace

bool RES_Fits_Traced(int cycle, const resource_request* step) {
  if (!step->entries.classes) {
    fputc('X', info_output_file);
    return true;
  }
  *state.scratch = words_of(cycle);
  const Span<const RES_CLASS_REQ* const> classes = RES_Step_Classes(step);
  return std::all_of(classes.begin(), classes.end(), [&](const RES_CLASS_REQ* resource) {
    fputc(trace_mark(resource), info_output_file);
    return state.scratch->take_all_by_parity({resource}, cycle);
  });
}

const RES_CLASS_REQ* RES_Class(RES_CLASS id) { return &classes[id]; }

void RES_Process_Init() {
  state.cycles = static_cycles;
  state.grown.clear();
  state.capacity = STATIC_CAPACITY;
  // Whatever the static cycles hold is made valid again on first access.
  state.initialised = NONE;
  state.scratch = pool_new<availability>(P3MEM_Code_Pool_A);
}

void RES_Trace_Init() {}
void RES_Trace_Fini() {}

void RES_Reset() {
  std::fill(state.cycles, state.cycles + RESET_CYCLES + 1, all_free);
  state.initialised = RESET_CYCLES;
  state.highest_touched = 0;
  state.last_booked = NONE;
  state.pending_count = 0;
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

bool RES_Fits(const resource_request* step, int cycle) {
  if (RES_Is_Empty_Step(step)) return true;
  *state.scratch = words_of(cycle);
  return state.scratch->take_all(RES_Step_Classes(step));
}

// An empty step fits without a look at the cycle.
bool RES_Fits_Quick(const resource_request* step, int cycle) {
  const Span<const RES_CLASS_REQ* const> classes = RES_Step_Classes(step);
  if (classes.empty()) return true;
  const availability& free = words_of(cycle);
  return std::all_of(classes.begin(), classes.end(), [&](const RES_CLASS_REQ* resource) { return free.has_unit(resource); });
}

bool RES_Fits_Request(const resource_request* request, int cycle) { return request_fits<RES_Fits>(request, cycle); }

bool RES_Fits_Request_Quick(const resource_request* request, int cycle) {
  return request_fits<RES_Fits_Quick>(request, cycle);
}

int RES_Next_Free_Cycle(const resource_request* step, int cycle) {
  const Span<const RES_CLASS_REQ* const> classes = RES_Step_Classes(step);
  for (int i = 0; i < int(classes.size());) {
    if (words_of(cycle).has_unit(classes[i])) {
      i++;
      continue;
    }
    do cycle++;
    while (!words_of(cycle).has_unit(classes[i]));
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
  request = or_nothing(request);
  if (request->kind == RES_ONE_CYCLE) {
    while (!RES_Fits(request, start)) start++;
    return start;
  }
  int n = steps_to_test(request->count, start);
  int skipped = 0;
  while (n > 0 && !RES_Step(request, skipped)->entries.classes) skipped++, n--, start++;
  for (int i = 0, cur = start; i < n;) {
    const resource_request* step = RES_Step(request, skipped + i);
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
  request = or_nothing(request);
  int uses = 0;
  for (int i = 0; i < RES_Step_Count(request); i++) {
    const Span<const RES_CLASS_REQ* const> classes = RES_Step_Classes(RES_Step(request, i));
    uses += std::count(classes.begin(), classes.end(), resource);
  }
  return uses;
}

// A counter is never taken below zero: it would borrow from the class above it.
void RES_Book_Now(const resource_request* request, int cycle) {
  request = or_nothing(request);
  const int steps = RES_Step_Count(request);
  for (int i = 0; i < steps; i++) {
    const resource_request* step = RES_Step(request, i);
    if (cycle + i < 0 || RES_Is_Empty_Step(step)) continue;
    availability& words = table_at(cycle + i);
    for (const RES_CLASS_REQ* resource : RES_Step_Classes(step)) words.take(resource);
  }
  state.last_booked = std::max(state.last_booked, cycle + steps - 1);
}

// Nor given back above its units: it would carry into the class above it.
void RES_Release(int cycle, const resource_request* request) {
  request = or_nothing(request);
  for (int i = 0; i < RES_Step_Count(request); i++, cycle++) {
    const resource_request* step = RES_Step(request, i);
    if (cycle >= 0 && !RES_Is_Empty_Step(step)) table_at(cycle).give_back(step);
  }
}

void RES_Begin() {
  state.pending_count = 0;
  state.saved_last_booked = state.last_booked;
}

void RES_Cancel() {
  state.pending_count = 0;
  state.last_booked = state.saved_last_booked;
}

bool RES_Book(const resource_request* request, int cycle) {
  if (!RES_Fits_Request_Quick(request, cycle)) return false;
  // Past the log's end a booking would overwrite the state that follows it.
  require(state.pending_count < PENDING_CAPACITY, "Too many resource bookings pending.");
  state.pending[state.pending_count++] = {cycle, request};
  return true;
}

void RES_Commit() {
  for (int i = 0; i < state.pending_count; i++) RES_Book_Now(state.pending[i].request, state.pending[i].cycle);
  state.pending_count = 0;
}

void RES_Seq_Begin(int rows) {
  state.row_capacity = ROW_CAPACITY;
  state.rows = std::max(rows, 0);
  state.row_entries = nullptr;
  state.row_counts = nullptr;
  if (state.rows == 0) return;
  state.row_entries = pool_new_array<const RES_CLASS_REQ**>(P3MEM_Work_Pool, state.rows);
  for (int row = 0; row < state.rows; row++)
    state.row_entries[row] = pool_new_array<const RES_CLASS_REQ*>(P3MEM_Work_Pool, state.row_capacity);
  state.row_counts = pool_new_array<int>(P3MEM_Scheduler_Pool, state.rows);
}

void RES_Seq_Add(const resource_request* request, int row) {
  request = or_nothing(request);
  if (request->kind == RES_SEQUENCE) {
    for (int i = 0; i < request->count; i++) RES_Seq_Add(RES_Step(request, i), row + i);
    return;
  }
  if (!request->entries.classes || row < 0 || row >= state.rows) return;
  int& count = state.row_counts[row];
  if (count + request->count >= state.row_capacity) {
    const int capacity = request->count + state.row_capacity + ROW_CAPACITY;
    for (int i = 0; i < state.rows; i++)
      state.row_entries[i] = pool_grow_array(P3MEM_Work_Pool, state.row_entries[i], state.row_capacity, capacity);
    state.row_capacity = capacity;
  }
  for (const RES_CLASS_REQ* resource : RES_Step_Classes(request)) state.row_entries[row][count++] = resource;
}

resource_request* RES_Seq_End() {
  if (state.rows == 0) return nullptr;
  auto** steps = pool_new_array<const resource_request*>(P3MEM_Work_Pool, state.rows);
  for (int row = 0; row < state.rows; row++) {
    resource_request* step = pool_new<resource_request>(P3MEM_Work_Pool,
                                                        RES_One_Cycle(state.row_entries[row], state.row_counts[row]));
    step->capacity = state.row_capacity;
    steps[row] = step;
  }
  resource_request* sequence = pool_new<resource_request>(P3MEM_Work_Pool, RES_Sequence(steps, state.rows));
  sequence->capacity = state.rows;
  pool_delete(P3MEM_Work_Pool, state.row_entries, state.rows);
  pool_delete(P3MEM_Scheduler_Pool, state.row_counts, state.rows);
  state.rows = 0;
  return sequence;
}

void RES_Request_Free(resource_request* request) {
  if (!request) return;
  for (int i = 0; i < request->count; i++) {
    const resource_request* step = RES_Step(request, i);
    pool_delete(P3MEM_Work_Pool, const_cast<const RES_CLASS_REQ**>(step->entries.classes), step->capacity);
    pool_delete(P3MEM_Work_Pool, const_cast<resource_request*>(step));
  }
  pool_delete(P3MEM_Work_Pool, const_cast<const resource_request**>(request->entries.steps), request->capacity);
  pool_delete(P3MEM_Work_Pool, request);
}

std::string RES_Request_Dump(const resource_request* request) {
  if (!request) return "resource_request(nil)\n";
  if (request->kind == RES_ONE_CYCLE) return step_text(request) + "\n";
  std::string text = "[";
  for (int i = 0; i < request->count; i++) text.append(i > 0 ? ",\n  " : " ").append(step_text(RES_Step(request, i)));
  return text + (request->count > 0 ? " " : "") + "]\n\n";
}

bool RES_Book_Traced(int cycle, const resource_request* request, const VN* vn, const char* path, int line) {
  if (cycle == 0 && std::exchange(state.traced_trace, TSCG_Trace().TSCG_trace_number) != TSCG_Trace().TSCG_trace_number)
    fprintf(info_output_file,
            "\n\nTrace Number(%d) Resource Request Information:\n"
            "0         10        20        30        40        50        60        70        80\n"
            "+---------+---------+---------+---------+---------+---------+---------+---------+\n",
            TSCG_Trace().TSCG_trace_number);
  fprintf(info_output_file, "%*s", cycle, "");

  request = or_nothing(request);
  bool fits = true;
  for (int i = 0; fits && i < RES_Step_Count(request); i++) fits = RES_Fits_Traced(cycle + i, RES_Step(request, i));
  if (fits)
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
    for (const RES_CLASS_REQ* const* resource = class_list.data(); *resource; resource++) {
      const int free = words.free_units(*resource);
      text.append((*resource)->units - free, '*').append(free, '.');
    }
    fprintf(info_output_file, "%d\t%s\n", cycle, text.c_str());
  }
  fflush(info_output_file);
}
