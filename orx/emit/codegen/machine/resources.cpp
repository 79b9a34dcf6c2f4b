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

// The counters of one cycle. They neither borrow from nor carry into their neighbours, whatever is booked.
struct availability {
  uint32_t words[classes[RC_COUNT - 1].word + 1] = {};

  int free_units(const RES_CLASS_REQ* resource) const {
    return (words[resource->word] & resource->mask) >> resource->first_bit;
  }
  bool has(const RES_CLASS_REQ* resource, int cycle) const {
    if (resource->units < 0) return (cycle % 2 == 0) == (resource->units == EARLY_BEAT_UNITS);
    return words[resource->word] & resource->mask;
  }
  void take(const RES_CLASS_REQ* resource) {
    if (resource->units > 0 && free_units(resource) > 0) words[resource->word] -= resource->unit_value;
  }
  void give_back(resource_step step) {
    for (const RES_CLASS_REQ* resource : step)
      if (free_units(resource) < resource->units && resource->units > 0) words[resource->word] += resource->unit_value;
  }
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

struct booking {
  int cycle;
  const resource_request* request;
};

struct resource_state {
  std::vector<availability> cycles;  // up to the last that was booked
  std::vector<booking> pending;
  std::vector<std::vector<const RES_CLASS_REQ*>> rows;  // of the request that is being built
  int traced_trace = 0;
} state;

availability free_in(int cycle) { return size_t(cycle) < state.cycles.size() ? state.cycles[cycle] : all_free; }

Span<const resource_step> steps_of(const resource_request* request) { return (request ? *request : RES_nothing).steps; }

// The steps up to the last that takes anything.
Span<const resource_step> busy_steps_of(const resource_request* request) {
  const resource_request& each = request ? *request : RES_nothing;
  return {each.steps.data(), size_t(each.busy_steps)};
}

// What a booking holds in a cycle.
resource_step step_in(int cycle, booking booked) {
  const Span<const resource_step> steps = steps_of(booked.request);
  const int index = cycle - booked.cycle;
  return index >= 0 && index < steps.size() ? steps[index] : resource_step();
}

bool fits_without(int cycle, const resource_request* request, Span<const booking> others) {
  for (resource_step step : busy_steps_of(request)) {
    if (!step.empty()) {
      availability scratch = free_in(cycle);
      for (booking other : others) scratch.give_back(step_in(cycle, other));
      if (!scratch.take_all(step, cycle)) return false;
    }
    cycle++;
  }
  return true;
}

std::string step_text(resource_step step) {
  std::string text = "[";
  for (const RES_CLASS_REQ* resource : step) text.append(text.size() > 1 ? ", " : " ").append(resource->name);
  return text + (step.empty() ? "]" : " ]");
}

char trace_mark(const RES_CLASS_REQ* resource) {
  constexpr std::string_view BY_FIRST_BIT = "IWwS";
  return resource->units > 0 && resource->word == 0 && resource->first_bit < 4 ? BY_FIRST_BIT[resource->first_bit]
                                                                               : '?';
}

bool RES_Fits_Traced(int cycle, resource_step step) {
  if (step.empty()) fputc('X', info_output_file);
  availability scratch = free_in(cycle);
  return std::all_of(step.begin(), step.end(), [&](const RES_CLASS_REQ* resource) {
    fputc(trace_mark(resource), info_output_file);
    return scratch.take_all({resource}, cycle);
  });
}

}  // namespace

const RES_CLASS_REQ* RES_Class(RES_CLASS id) { return &classes[id]; }

void RES_Reset() {
  state.cycles.clear();
  state.pending.clear();
}

void RES_Reset_And_Book(const resource_request* carried) {
  RES_Reset();
  RES_Book_Now(carried, 0);
}

bool RES_Fits_Request(const resource_request* request, int cycle) { return fits_without(cycle, request, {}); }

bool RES_Fits_Request_Quick(const resource_request* request, int cycle) {
  for (resource_step step : busy_steps_of(request)) {
    if (!step.empty()) {
      const availability free = free_in(cycle);
      for (const RES_CLASS_REQ* resource : step)
        if (!free.has(resource, cycle)) return false;
    }
    cycle++;
  }
  return true;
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
  while (!RES_Fits_Request_Quick(request, start)) start++;
  return start;
}

int RES_Count_Class_Uses(const resource_request* request, const RES_CLASS_REQ* resource) {
  int uses = 0;
  for (resource_step step : steps_of(request)) uses += std::count(step.begin(), step.end(), resource);
  return uses;
}

// The table grows once, to the last step that takes anything.
void RES_Book_Now(const resource_request* request, int cycle) {
  const Span<const resource_step> steps = busy_steps_of(request);
  const int last = steps.size() - 1;
  if (last < 0 || cycle + last < 0) return;
  const int cycles_needed = cycle + last + 1;
  if (size_t(cycles_needed) > state.cycles.size()) state.cycles.resize(cycles_needed, all_free);
  for (int i = std::max(-cycle, 0); i <= last; i++)
    for (const RES_CLASS_REQ* resource : steps[i]) state.cycles[cycle + i].take(resource);
}

void RES_Release(int cycle, const resource_request* request) {
  for (resource_step step : busy_steps_of(request)) {
    if (size_t(cycle) < state.cycles.size()) state.cycles[cycle].give_back(step);
    cycle++;
  }
}

void RES_Begin() { state.pending.clear(); }
void RES_Cancel() { state.pending.clear(); }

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
  for (size_t cycle = 0; cycle < state.cycles.size(); cycle++) {
    std::string text;
    for (const RES_CLASS_REQ& resource : Span(classes.data(), RC_COUNT)) {
      const int free = state.cycles[cycle].free_units(&resource);
      text.append(resource.units - free, '*').append(free, '.');
    }
    fprintf(info_output_file, "%zu\t%s\n", cycle, text.c_str());
  }
  fflush(info_output_file);
}
