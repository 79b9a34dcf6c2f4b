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
  // These two count nothing: they can be had only in an even, and only in an odd cycle.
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

// What is needed in one cycle: a class is listed once for each unit.
using resource_step = Span<const RES_CLASS_REQ* const>;

// One step for each cycle from the start on; never none. The steps after the last that takes anything are often many
// and empty: tests and bookings stop before them.
struct resource_request {
  constexpr resource_request() = default;
  constexpr resource_request(Span<const resource_step> all) : steps(all), busy_steps(all.size()) {
    while (busy_steps > 0 && steps[busy_steps - 1].empty()) busy_steps--;
  }

  Span<const resource_step> steps;
  int busy_steps = 0;  // up to the last step that takes anything
};

inline constexpr resource_step RES_empty_step{};
// Also what entering and leaving a trace need, and the cycle before an indirect jump.
inline constexpr resource_request RES_nothing{{&RES_empty_step, 1}};
// What must be free in the cycle before an indirect goto issues. A QX indirect goto asks nothing of that cycle.
inline const resource_request* RES_Igoto_Request() { return &RES_nothing; }

// The last step: how many cycles after its start the operation has completed.
inline int RES_Get_Length(const resource_request* request) { return request ? request->steps.size() - 1 : 0; }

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
bool RES_Fits(resource_step step, int cycle);
bool RES_Fits_Quick(resource_step step, int cycle);
// The first cycle from `cycle` on in which every class of the step has a free unit.
int RES_Next_Free_Cycle(resource_step step, int cycle);

// A request of one step is tested by counting, a longer one by steps up to the last booked cycle.
bool RES_Fits_Request(const resource_request* request, int cycle);
bool RES_Fits_Request_Quick(const resource_request* request, int cycle);
// Whether it would fit if the others, booked at their own cycles, were given back.
bool RES_Fits_Without(int cycle, const resource_request* request, int other_cycle, const resource_request* other);
bool RES_Fits_Without_Two(int cycle, const resource_request* request, int first_cycle, const resource_request* first,
                          int second_cycle, const resource_request* second);
// The first cycle from `start` on in which the request fits.
int RES_Find_Start_Cycle(const resource_request* request, int start);
int RES_Count_Class_Uses(const resource_request* request, const RES_CLASS_REQ* resource);

// Without a test.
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
void RES_Dump_Table();
