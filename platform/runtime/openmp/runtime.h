// The state that the OpenMP run time keeps: the threads that run OpenMP code, their teams, the worksharing loops and
// the tasks of a team. The entry points that the compiler calls take the interface's own names (entries.cpp and the
// files beside it); everything here is internal. The run time stands on POSIX threads and the compiler's atomic
// builtins alone, and on no C++ library, so that a C program links it without one.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

extern "C" {
// Where a construct stands in the source; the compiler passes one to every entry.
struct ident_t {
  int32_t reserved_1;
  int32_t flags;
  int32_t reserved_2;
  int32_t reserved_3;
  const char* psource;
};
typedef int32_t kmp_int32;
typedef int32_t kmp_critical_name[8];
typedef void (*kmpc_micro)(kmp_int32* global_tid, kmp_int32* bound_tid, ...);
typedef kmp_int32 (*kmp_routine_entry_t)(kmp_int32 global_tid, void* task);

// The part of a task that the compiler writes: its privates follow it, its shared pointers are elsewhere.
union kmp_cmplrdata_t {
  kmp_int32 priority;
  kmp_routine_entry_t destructors;
};
struct kmp_task_t {
  void* shareds;
  kmp_routine_entry_t routine;
  kmp_int32 part_id;
  kmp_cmplrdata_t data1;
  kmp_cmplrdata_t data2;
};
struct kmp_depend_info {
  intptr_t base_addr;
  size_t len;
  uint8_t flags;
};
}

namespace omprt {

// The identifier's flag that says the compiler wrote the atomic form of a reduction.
constexpr int32_t kIdentAtomicReduce = 0x10;

// The schedule numbers that the compiler passes, without their modifiers.
enum Schedule : int32_t {
  kStaticChunked = 33,
  kStatic = 34,
  kDynamicChunked = 35,
  kGuidedChunked = 36,
  kRuntime = 37,
  kAuto = 38,
  kOrderedOffset = 32,  // ordered forms: 65 to 70
  kOrderedStaticChunked = 65,
  kOrderedAuto = 70,
  kDistributeStaticChunked = 91,
  kDistributeStatic = 92,
};
constexpr int32_t kScheduleModifiers = (1 << 29) | (1 << 30) | (int32_t)(1u << 31);

// The task flags that the compiler sets at allocation.
constexpr int32_t kTaskTied = 0x1;
constexpr int32_t kTaskFinal = 0x2;
constexpr int32_t kTaskDestructors = 0x8;

// The dependence kinds of kmp_depend_info's flags.
constexpr uint8_t kDependIn = 0x1;
constexpr uint8_t kDependOut = 0x2;

// The API's schedule kinds (omp_sched_t) and its monotonic modifier.
enum ApiSchedule { kApiStatic = 1, kApiDynamic = 2, kApiGuided = 3, kApiAuto = 4 };
constexpr int kApiMonotonic = (int)0x80000000;

constexpr int kMaxActiveLevelsLimit = 255;
constexpr int kMaxNestingLevels = 16;

struct Team;
struct Task;
struct Taskgroup;

// A growable array over malloc, for pointers.
struct PtrList {
  void** items = nullptr;
  int count = 0;
  int capacity = 0;
  void push(void* item);
  void clear();
};

// The slot of thread number GTID in a table of per-thread copies, which grows with nulls to hold it.
void** copy_slot(void*** copies, int* capacity, int gtid);

// The internal control variables that a thread carries into the regions it starts.
struct Controls {
  int nthreads;
  bool dynamic;
  int run_sched;  // ApiSchedule, with kApiMonotonic when given
  int run_chunk;
};

// A worksharing loop of dispatched chunks, shared by the team; several stand at once when loops have nowait.
struct Dispatch {
  int64_t seq;      // the team's loop number it holds
  int finished;     // threads that have taken their last chunk
  int32_t kind;     // a Schedule, resolved and without ordered
  bool ordered;
  uint64_t trip;    // iterations, numbered 0 to trip - 1
  uint64_t next;    // first iteration not yet handed out
  uint64_t chunk;
  uint64_t ordered_next;  // the iteration whose ordered region may run
  int64_t lb, st;   // the loop's first value and step, as the loop's type's bits
};
constexpr int kDispatchSlots = 8;

// What a thread does in the team it belongs to now; saved and restored around a nested region.
struct Place {
  Team* team;
  int tid;
  Task* task;
  unsigned singles;  // single constructs met in this team
  int64_t loops;     // dispatched loops met in this team
  Dispatch* dispatch;
  uint64_t static_next;    // chunk counter of a dispatched static loop
  uint64_t ordered_cur;    // the ordered iteration the thread runs
  uint64_t ordered_last;   // the last iteration of its chunk
  bool ordered_done;       // its ordered region has run for ordered_cur
  int reduce_method;
};

struct Thread {
  int gtid;
  Place at;
  int pushed_nthreads;  // num_threads of the next region, 0 when none
  // A pooled worker waits on its own condition for a region to join.
  pthread_t handle;
  pthread_mutex_t lock;
  pthread_cond_t wake;
  Team* job;
  int job_tid;
  Thread* next_idle;
};

struct Task {
  Team* team;
  Task* parent;
  Taskgroup* group;          // the group it belongs to
  Taskgroup* current_group;  // the innermost group open in its code
  int children;              // unfinished child tasks
  int predecessors;          // unfinished tasks it depends on
  int refs;
  int32_t flags;
  Controls controls;  // the settings of its data environment
  bool implicit;
  bool final_task;
  bool done;
  bool running;      // its routine runs now
  bool resubmitted;  // an untied task that asked to be resumed later
  size_t task_size, shareds_size;
  PtrList successors;
  // The dependences among its children: addresses with their last writer and the readers since.
  struct DepEntry {
    intptr_t addr;
    Task* last_out;
    PtrList readers;
  };
  DepEntry* deps;
  int ndeps, deps_capacity;
  kmp_task_t* kmp();
};

struct TaskReduction;
struct Taskgroup {
  int count;
  Taskgroup* parent;
  TaskReduction* reductions;  // of a taskgroup or taskloop with task_reduction or reduction
  int nreductions;
};

struct Team {
  int size;
  int level;
  int active_level;
  Team* parent;
  int parent_tid;  // the master's number in the parent team
  Place saved;     // what the master was before
  Controls controls;  // what the members start with
  kmpc_micro microtask;
  int argc;
  void** argv;
  // One lock and one condition serve the barrier, the loops, ordered regions, the task queue and the end.
  pthread_mutex_t lock;
  pthread_cond_t changed;
  int arrived;
  unsigned generation;
  int left;  // workers gone after the region's end
  unsigned single_seq;
  void* copyprivate_data;
  Dispatch dispatch[kDispatchSlots];
  PtrList queue;   // ready tasks, taken last first
  int unfinished;  // explicit tasks not yet complete
  Task* implicit;  // one implicit task per member
};

// State of the whole run time.
struct Globals {
  int nprocs;
  int max_active_levels;
  size_t stacksize;
  int nthreads_levels[kMaxNestingLevels];
  int nthreads_count;
  Controls initial;
};
extern Globals globals;

void initialize();
Thread* self();
Thread* self_or_null();
int thread_count();
Thread* thread_by_gtid(int gtid);

void fork_team(Thread* master, int nthreads, kmpc_micro microtask, int argc, void** argv);
void enter_serialized(Thread* th);
void leave_serialized(Thread* th);
void barrier(Thread* th);
int next_level_nthreads(const Thread* th);

// Tasks (tasks.cpp).
void init_implicit_task(Task* task, Team* team, Task* parent);
void finish_implicit_task(Task* task);
bool run_one_task_locked(Thread* th, Team* team);  // called with the team's lock held; may drop and retake it
void task_wait(Thread* th);

}  // namespace omprt
