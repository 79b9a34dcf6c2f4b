// Which of the machine's resources are free in each cycle of the trace.
//
// Every class of resource is a small counter of free units within the words of a cycle, so a test is one AND and a
// booking one subtraction. Wherever a request is taken, null stands for one that needs nothing.
#pragma once

#include <cstdint>
#include <string>

#include "util/span.h"

struct VN;

enum RES_CLASS {
#define RESOURCE(id, name, units) RC_##id,
#include "codegen/machine/resource_classes.def"
  RC_COUNT,
  // These two count nothing: they can be had only in an even, and only in an odd cycle. No request of the machine
  // uses them; only the tests that give others' units back and the traced test know them, and the other tests read
  // them as counters.
  RC_EARLY_BEAT = RC_COUNT,
  RC_LATE_BEAT,
};

struct RES_CLASS_REQ {
  const char* name = nullptr;
  int units = 0;  // negative for a beat
  int word = 0;
  int first_bit = 0;
  uint32_t mask = 0;
  uint32_t unit_value = 0;
};

const RES_CLASS_REQ* RES_Class(RES_CLASS id);

enum RES_REQUEST_KIND {
  RES_ONE_CYCLE = 0,  // the entries are classes, each listed once for each unit it takes
  RES_SEQUENCE = 1,   // the entries are one-cycle requests for consecutive cycles, the first for the start cycle
};

struct resource_request;

// The kind of the request says which of the two it holds.
union resource_entries {
  constexpr resource_entries() : classes(nullptr) {}
  constexpr resource_entries(const RES_CLASS_REQ* const* list) : classes(list) {}
  constexpr resource_entries(const resource_request* const* list) : steps(list) {}

  const RES_CLASS_REQ* const* classes;
  const resource_request* const* steps;
};

// A one-cycle request without entries is an empty step: it needs nothing. Sequences are one level deep. The machine's
// own requests are shared and never freed; a request built from a sequence also records how much it allocated.
struct resource_request {
  int kind = RES_ONE_CYCLE;
  int last_step = 0;  // cycles the request spans, less one
  resource_entries entries;
  int count = 0;
  int capacity = 0;  // 0 in the machine's own requests
};

constexpr resource_request RES_One_Cycle(const RES_CLASS_REQ* const* classes, int count) {
  return {RES_ONE_CYCLE, 0, classes, count, 0};
}
constexpr resource_request RES_Sequence(const resource_request* const* steps, int count) {
  return {RES_SEQUENCE, count - 1, steps, count, 0};
}

// The classes of a one-cycle request.
inline Span<const RES_CLASS_REQ* const> RES_Step_Classes(const resource_request* step) {
  if (!step->entries.classes || step->count <= 0) return {};
  return {step->entries.classes, size_t(step->count)};
}
inline bool RES_Is_Empty_Step(const resource_request* step) { return RES_Step_Classes(step).empty(); }
// The request of each cycle: a one-cycle request is its own only step.
inline int RES_Step_Count(const resource_request* request) {
  return request->kind == RES_SEQUENCE ? request->count : 1;
}
inline const resource_request* RES_Step(const resource_request* request, int i) {
  return request->kind == RES_SEQUENCE ? request->entries.steps[i] : request;
}

// Also what entering and leaving a trace need, and the cycle before an indirect jump.
inline constexpr resource_request RES_nothing{};
// What must be free in the cycle before an indirect goto issues. A QX indirect goto asks nothing of that cycle.
inline const resource_request* RES_Igoto_Request() { return &RES_nothing; }

// The last step: how many cycles after its start the operation has completed.
inline int RES_Get_Length(const resource_request* request) { return request ? request->last_step : 0; }

// Once for the process, and at the start and end of every trace.
void RES_Process_Init();
void RES_Trace_Init();
void RES_Trace_Fini();

void RES_Reset();
// Frees everything, then books what the code above has left running, if anything.
void RES_Reset_And_Book(const resource_request* carried);

// The ten words of a cycle, made valid on first access; the table grows as needed.
uint32_t* RES_Cycle_Words(int cycle);
// Makes cycles up to n valid.
void RES_Grow_Table(int n);
// The highest cycle that the table holds without growing.
int RES_Table_Capacity();

// Tests of one cycle's needs. The quick test asks for only one unit of a class that is listed twice.
bool RES_Fits(const resource_request* step, int cycle);
bool RES_Fits_Quick(const resource_request* step, int cycle);
// The first cycle from `cycle` on in which every class of the step has a free unit.
int RES_Next_Free_Cycle(const resource_request* step, int cycle);

// A sequence is tested step by step up to the last booked cycle.
bool RES_Fits_Request(const resource_request* request, int cycle);
bool RES_Fits_Request_Quick(const resource_request* request, int cycle);
// Whether it would fit if the others, booked at their own cycles, were given back.
bool RES_Fits_Without(int cycle, const resource_request* request, int other_cycle, const resource_request* other);
bool RES_Fits_Without_Two(int cycle, const resource_request* request, int first_cycle, const resource_request* first,
                          int second_cycle, const resource_request* second);
// The first cycle from `start` on in which the request fits.
int RES_Find_Start_Cycle(const resource_request* request, int start);
int RES_Count_Class_Uses(const resource_request* request, const RES_CLASS_REQ* resource);

// Without a test. A beat takes nothing and is given back as nothing.
void RES_Book_Now(const resource_request* request, int cycle);
void RES_Release(int cycle, const resource_request* request);

// ---- Tentative bookings. They take nothing until they are committed, so they must not compete with each other.
// Cancelling also takes back how far bookings reach.

void RES_Begin();
bool RES_Book(const resource_request* request, int cycle);
void RES_Commit();
void RES_Cancel();

// ---- Requests that carry running operations into another trace. They live as long as the routine.

void RES_Seq_Begin(int rows);
// Steps that fall outside the rows are dropped.
void RES_Seq_Add(const resource_request* request, int row);
// Null when there are no rows.
resource_request* RES_Seq_End();
void RES_Request_Free(resource_request* request);

std::string RES_Request_Dump(const resource_request* request);

// ---- For a debugger; both write to the information file.

bool RES_Book_Traced(int cycle, const resource_request* request, const VN* vn, const char* path, int line);
// The counting test of one step, with a mark for each class that it looks at.
bool RES_Fits_Traced(int cycle, const resource_request* step);
void RES_Dump_Table();
