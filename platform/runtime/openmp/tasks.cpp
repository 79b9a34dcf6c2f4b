// Explicit tasks: their allocation before the compiler's own part, their queue in the team, the children and groups
// that taskwait and taskgroup wait for, the dependences among siblings, and the splitting of taskloops. Everything
// that links tasks to one another changes under the team's lock.

#include <sched.h>
#include <stdlib.h>
#include <string.h>

#include "runtime.h"

using namespace omprt;

namespace {

// The run time's header stands before the compiler's task, at a distance that keeps the task's alignment.
constexpr size_t kTaskAlignment = 64;
constexpr size_t kHeaderSize = (sizeof(Task) + kTaskAlignment - 1) / kTaskAlignment * kTaskAlignment;

size_t round_up(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

Task* task_of(void* kmp) { return (Task*)((char*)kmp - kHeaderSize); }

Task* allocate_task(Thread* th, kmp_int32 flags, size_t task_size, size_t shareds_size, kmp_routine_entry_t entry) {
  void* memory = nullptr;
  size_t total = kHeaderSize + round_up(task_size, sizeof(void*)) + shareds_size;
  if (posix_memalign(&memory, kTaskAlignment, total) != 0) abort();
  memset(memory, 0, total);
  Task* task = (Task*)memory;
  task->team = th->at.team;
  task->parent = th->at.task;
  task->flags = flags;
  task->controls = task->parent->controls;
  task->final_task = (flags & kTaskFinal) || task->parent->final_task;
  task->task_size = task_size;
  task->shareds_size = shareds_size;
  task->refs = 1;
  kmp_task_t* kmp = task->kmp();
  kmp->shareds = shareds_size ? (char*)kmp + round_up(task_size, sizeof(void*)) : nullptr;
  kmp->routine = entry;
  return task;
}

void release(Task* task) {
  if (!task->implicit && --task->refs == 0) {
    task->successors.clear();
    free(task);
  }
}

void depend_on(Task* task, Task* before) {
  if (!before || before == task || before->done) return;
  before->successors.push(task);
  task->predecessors++;
}

Task::DepEntry* dep_entry(Task* parent, intptr_t addr) {
  for (int i = 0; i < parent->ndeps; i++)
    if (parent->deps[i].addr == addr) return &parent->deps[i];
  if (parent->ndeps == parent->deps_capacity) {
    parent->deps_capacity = parent->deps_capacity ? 2 * parent->deps_capacity : 8;
    parent->deps = (Task::DepEntry*)realloc(parent->deps, (size_t)parent->deps_capacity * sizeof(Task::DepEntry));
  }
  Task::DepEntry* entry = &parent->deps[parent->ndeps++];
  *entry = Task::DepEntry{addr, nullptr, PtrList()};
  return entry;
}

void clear_readers(Task::DepEntry* entry) {
  for (int i = 0; i < entry->readers.count; i++) release((Task*)entry->readers.items[i]);
  entry->readers.count = 0;
}

// An input waits for the last task that wrote the address; an output also for the readers since, and becomes the
// last writer. Anything but a plain input is taken as an output.
void link_dependences(Task* task, Task* parent, kmp_int32 ndeps, kmp_depend_info* deps) {
  for (kmp_int32 i = 0; i < ndeps; i++) {
    Task::DepEntry* entry = dep_entry(parent, deps[i].base_addr);
    depend_on(task, entry->last_out);
    if (deps[i].flags == kDependIn) {
      task->refs++;
      entry->readers.push(task);
      continue;
    }
    for (int r = 0; r < entry->readers.count; r++) depend_on(task, (Task*)entry->readers.items[r]);
    clear_readers(entry);
    if (entry->last_out) release(entry->last_out);
    task->refs++;
    entry->last_out = task;
  }
}

void clear_dependences(Task* task) {
  for (int i = 0; i < task->ndeps; i++) {
    clear_readers(&task->deps[i]);
    task->deps[i].readers.clear();
    if (task->deps[i].last_out) release(task->deps[i].last_out);
  }
  free(task->deps);
  task->deps = nullptr;
  task->ndeps = task->deps_capacity = 0;
}

// Makes TASK a child of its parent and of the open group; it is queued once it depends on nothing unfinished,
// unless RUN_NOW, when the caller runs it. Called with the team's lock held.
void submit_locked(Task* task, kmp_int32 ndeps, kmp_depend_info* deps, bool run_now) {
  Task* parent = task->parent;
  Team* team = task->team;
  parent->children++;
  if (!parent->implicit) parent->refs++;
  task->group = parent->current_group;
  if (task->group) task->group->count++;
  task->current_group = task->group;
  team->unfinished++;
  if (ndeps) link_dependences(task, parent, ndeps, deps);
  if (!run_now) {
    if (task->predecessors == 0) team->queue.push(task);
    pthread_cond_broadcast(&team->changed);
  }
}

void complete_locked(Task* task) {
  Team* team = task->team;
  task->done = true;
  for (int i = 0; i < task->successors.count; i++) {
    Task* next = (Task*)task->successors.items[i];
    if (--next->predecessors == 0) team->queue.push(next);
  }
  task->successors.count = 0;
  clear_dependences(task);
  task->parent->children--;
  if (task->group) task->group->count--;
  team->unfinished--;
  release(task->parent);
  release(task);
  pthread_cond_broadcast(&team->changed);
}

void execute(Thread* th, Task* task) {
  Task* before = th->at.task;
  th->at.task = task;
  kmp_task_t* kmp = task->kmp();
  task->running = true;
  kmp->routine(th->gtid, kmp);
  th->at.task = before;
  Team* team = task->team;  // the task is gone once complete
  pthread_mutex_lock(&team->lock);
  task->running = false;
  if (task->resubmitted) {
    // An untied task gave itself back at a scheduling point: it resumes from its part number later.
    task->resubmitted = false;
    team->queue.push(task);
    pthread_cond_broadcast(&team->changed);
    pthread_mutex_unlock(&team->lock);
    return;
  }
  pthread_mutex_unlock(&team->lock);
  if (task->flags & kTaskDestructors) kmp->data1.destructors(th->gtid, kmp);
  pthread_mutex_lock(&team->lock);
  complete_locked(task);
  pthread_mutex_unlock(&team->lock);
}

// Runs tasks until DONE holds, under the team's lock.
template <typename Done>
void wait_running_tasks(Thread* th, Done done) {
  Team* team = th->at.team;
  pthread_mutex_lock(&team->lock);
  while (!done()) {
    if (run_one_task_locked(th, team)) continue;
    pthread_cond_wait(&team->changed, &team->lock);
  }
  pthread_mutex_unlock(&team->lock);
}

// Waits for what an undeferred task's dependences name, without making it a writer or reader for later tasks:
// it ends before its next sibling is made.
void wait_dependences(Thread* th, kmp_int32 ndeps, kmp_depend_info* deps) {
  if (ndeps == 0) return;
  Team* team = th->at.team;
  Task* parent = th->at.task;
  PtrList waited;
  pthread_mutex_lock(&team->lock);
  for (kmp_int32 i = 0; i < ndeps; i++) {
    Task::DepEntry* entry = dep_entry(parent, deps[i].base_addr);
    if (entry->last_out) waited.push(entry->last_out);
    if (deps[i].flags != kDependIn)
      for (int r = 0; r < entry->readers.count; r++) waited.push(entry->readers.items[r]);
  }
  for (int i = 0; i < waited.count; i++) ((Task*)waited.items[i])->refs++;
  pthread_mutex_unlock(&team->lock);
  wait_running_tasks(th, [&] {
    for (int i = 0; i < waited.count; i++)
      if (!((Task*)waited.items[i])->done) return false;
    return true;
  });
  pthread_mutex_lock(&team->lock);
  for (int i = 0; i < waited.count; i++) release((Task*)waited.items[i]);
  pthread_mutex_unlock(&team->lock);
  waited.clear();
}

kmp_int32 start_task(kmp_task_t* kmp, kmp_int32 ndeps, kmp_depend_info* deps) {
  Thread* th = self();
  Task* task = task_of(kmp);
  Team* team = task->team;  // once queued, the task may run and be gone at any time
  // The descendants of a final task are included: they run at once, in the thread that makes them.
  bool included = task->parent->final_task;
  pthread_mutex_lock(&team->lock);
  if (task->running) {
    task->resubmitted = true;
    pthread_mutex_unlock(&team->lock);
    return 0;
  }
  submit_locked(task, ndeps, deps, included);
  bool ready = included && task->predecessors == 0;
  if (included && !ready) {
    // It is queued when its dependences are done; it must have run when this returns.
    task->refs++;
    pthread_mutex_unlock(&team->lock);
    wait_running_tasks(th, [&] { return task->done; });
    pthread_mutex_lock(&team->lock);
    release(task);
  }
  pthread_mutex_unlock(&team->lock);
  if (ready) execute(th, task);
  return 0;
}

}  // namespace

// One item of a task reduction, as the compiler describes it, with the copies of the threads that have touched it.
struct kmp_taskred_input_t {
  void* reduce_shar;
  void* reduce_orig;
  size_t reduce_size;
  void (*reduce_init)(void* priv, void* orig);
  void (*reduce_fini)(void* priv);
  void (*reduce_comb)(void* shared, void* priv);
  uint32_t flags;
};

namespace omprt {
struct TaskReduction {
  kmp_taskred_input_t item;
  pthread_mutex_t lock;
  void** copies;  // by thread number
  int capacity;
};
}  // namespace omprt

namespace {

// Each thread's copies are combined into the shared variable when the group ends.
void finish_task_reductions(Taskgroup* group) {
  for (int i = 0; i < group->nreductions; i++) {
    TaskReduction* reduction = &group->reductions[i];
    for (int t = 0; t < reduction->capacity; t++) {
      void* copy = reduction->copies[t];
      if (!copy) continue;
      reduction->item.reduce_comb(reduction->item.reduce_shar, copy);
      if (reduction->item.reduce_fini) reduction->item.reduce_fini(copy);
      free(copy);
    }
    free(reduction->copies);
    pthread_mutex_destroy(&reduction->lock);
  }
  free(group->reductions);
}

}  // namespace

namespace omprt {

kmp_task_t* Task::kmp() { return (kmp_task_t*)((char*)this + kHeaderSize); }

void init_implicit_task(Task* task, Team* team, Task* parent) {
  memset((void*)task, 0, sizeof(Task));
  task->team = team;
  task->parent = parent;
  task->implicit = true;
}

void finish_implicit_task(Task* task) {
  pthread_mutex_lock(&task->team->lock);
  clear_dependences(task);
  pthread_mutex_unlock(&task->team->lock);
}

bool run_one_task_locked(Thread* th, Team* team) {
  if (team->queue.count == 0) return false;
  Task* task = (Task*)team->queue.items[--team->queue.count];
  pthread_mutex_unlock(&team->lock);
  execute(th, task);
  pthread_mutex_lock(&team->lock);
  return true;
}

void task_wait(Thread* th) {
  Task* current = th->at.task;
  wait_running_tasks(th, [&] { return current->children == 0; });
}

}  // namespace omprt

extern "C" {

kmp_task_t* __kmpc_omp_task_alloc(ident_t*, kmp_int32, kmp_int32 flags, size_t task_size, size_t shareds_size,
                                  kmp_routine_entry_t entry) {
  return allocate_task(self(), flags, task_size, shareds_size, entry)->kmp();
}

kmp_int32 __kmpc_omp_task(ident_t*, kmp_int32, kmp_task_t* task) { return start_task(task, 0, nullptr); }

kmp_int32 __kmpc_omp_task_with_deps(ident_t*, kmp_int32, kmp_task_t* task, kmp_int32 ndeps,
                                    kmp_depend_info* deps, kmp_int32 ndeps_noalias, kmp_depend_info* noalias) {
  // The two lists are one list to the run time.
  kmp_int32 count = ndeps + ndeps_noalias;
  kmp_depend_info* all = deps;
  if (ndeps_noalias) {
    all = (kmp_depend_info*)malloc((size_t)count * sizeof(kmp_depend_info));
    memcpy(all, deps, (size_t)ndeps * sizeof(kmp_depend_info));
    memcpy(all + ndeps, noalias, (size_t)ndeps_noalias * sizeof(kmp_depend_info));
  }
  kmp_int32 result = start_task(task, count, all);
  if (all != deps) free(all);
  return result;
}

void __kmpc_omp_wait_deps(ident_t*, kmp_int32, kmp_int32 ndeps, kmp_depend_info* deps, kmp_int32 ndeps_noalias,
                          kmp_depend_info* noalias) {
  Thread* th = self();
  wait_dependences(th, ndeps, deps);
  wait_dependences(th, ndeps_noalias, noalias);
}

// An undeferred task: the compiler calls its routine between these two.
void __kmpc_omp_task_begin_if0(ident_t*, kmp_int32, kmp_task_t* kmp) {
  Thread* th = self();
  Task* task = task_of(kmp);
  pthread_mutex_lock(&task->team->lock);
  submit_locked(task, 0, nullptr, true);
  pthread_mutex_unlock(&task->team->lock);
  th->at.task = task;
}

void __kmpc_omp_task_complete_if0(ident_t*, kmp_int32, kmp_task_t* kmp) {
  Thread* th = self();
  Task* task = task_of(kmp);
  th->at.task = task->parent;
  Team* team = task->team;
  pthread_mutex_lock(&team->lock);
  complete_locked(task);
  pthread_mutex_unlock(&team->lock);
}

kmp_int32 __kmpc_omp_taskwait(ident_t*, kmp_int32) {
  task_wait(self());
  return 0;
}

kmp_int32 __kmpc_omp_taskyield(ident_t*, kmp_int32, int) {
  Thread* th = self();
  Team* team = th->at.team;
  pthread_mutex_lock(&team->lock);
  bool ran = run_one_task_locked(th, team);
  pthread_mutex_unlock(&team->lock);
  if (!ran) sched_yield();
  return 0;
}

void __kmpc_taskgroup(ident_t*, kmp_int32) {
  Task* current = self()->at.task;
  Taskgroup* group = (Taskgroup*)calloc(1, sizeof(Taskgroup));
  group->parent = current->current_group;
  current->current_group = group;
}

void __kmpc_end_taskgroup(ident_t*, kmp_int32) {
  Thread* th = self();
  Task* current = th->at.task;
  Taskgroup* group = current->current_group;
  if (!group) return;
  wait_running_tasks(th, [&] { return group->count == 0; });
  finish_task_reductions(group);
  current->current_group = group->parent;
  free(group);
}

// The task is a pattern: each part of the iterations gets a copy with its own bounds, and the pattern itself is
// never run. SCHEDULE 1 gives a grain size, 2 a number of tasks, 0 leaves the split to the run time.
void __kmpc_taskloop(ident_t* loc, kmp_int32 gtid, kmp_task_t* pattern, int if_val, uint64_t* lb, uint64_t* ub,
                     int64_t st, int nogroup, int schedule, uint64_t grainsize, void* task_dup) {
  Thread* th = self();
  Task* original = task_of(pattern);
  size_t lb_offset = (size_t)((char*)lb - (char*)pattern), ub_offset = (size_t)((char*)ub - (char*)pattern);
  int64_t lower = (int64_t)*lb, upper = (int64_t)*ub;
  uint64_t trip = 0;
  if (st > 0 && upper >= lower) trip = (uint64_t)(upper - lower) / (uint64_t)st + 1;
  if (st < 0 && lower >= upper) trip = (uint64_t)(lower - upper) / (uint64_t)(-st) + 1;
  if (!nogroup) __kmpc_taskgroup(loc, gtid);
  if (trip > 0) {
    uint64_t ntasks;
    if (schedule == 1) ntasks = grainsize ? trip / grainsize : trip;
    else if (schedule == 2) ntasks = grainsize < trip ? grainsize : trip;
    else ntasks = trip < (uint64_t)th->at.team->size * 10 ? trip : (uint64_t)th->at.team->size * 10;
    if (ntasks == 0) ntasks = 1;
    uint64_t base = trip / ntasks, extra = trip % ntasks;
    int64_t first = lower;
    typedef void (*Dup)(kmp_task_t*, kmp_task_t*, kmp_int32);
    for (uint64_t i = 0; i < ntasks; i++) {
      uint64_t count = base + (i < extra);
      Task* part = allocate_task(th, original->flags, original->task_size, original->shareds_size, pattern->routine);
      kmp_task_t* kmp = part->kmp();
      void* shareds = kmp->shareds;
      memcpy(kmp, pattern, original->task_size);
      kmp->shareds = shareds;
      if (shareds) memcpy(shareds, pattern->shareds, original->shareds_size);
      *(uint64_t*)((char*)kmp + lb_offset) = (uint64_t)first;
      *(uint64_t*)((char*)kmp + ub_offset) = (uint64_t)(first + (int64_t)(count - 1) * st);
      first += (int64_t)count * st;
      if (task_dup) ((Dup)task_dup)(kmp, pattern, i + 1 == ntasks);
      if (if_val) {
        start_task(kmp, 0, nullptr);
      } else {
        __kmpc_omp_task_begin_if0(loc, gtid, kmp);
        kmp->routine(th->gtid, kmp);
        if (part->flags & kTaskDestructors) kmp->data1.destructors(th->gtid, kmp);
        __kmpc_omp_task_complete_if0(loc, gtid, kmp);
      }
    }
  }
  if (!nogroup) __kmpc_end_taskgroup(loc, gtid);
  free(original);
}

void* __kmpc_taskred_init(kmp_int32, kmp_int32 count, void* data) {
  Taskgroup* group = self()->at.task->current_group;
  if (!group) return nullptr;
  kmp_taskred_input_t* items = (kmp_taskred_input_t*)data;
  group->reductions = (TaskReduction*)calloc((size_t)count, sizeof(TaskReduction));
  group->nreductions = count;
  for (int i = 0; i < count; i++) {
    group->reductions[i].item = items[i];
    pthread_mutex_init(&group->reductions[i].lock, nullptr);
  }
  return group;
}

// The calling thread's copy of the reduction item at DATA, made and initialised when first asked for.
void* __kmpc_task_reduction_get_th_data(kmp_int32 gtid, void* taskgroup, void* data) {
  Taskgroup* group = taskgroup ? (Taskgroup*)taskgroup : self()->at.task->current_group;
  for (; group; group = group->parent)
    for (int i = 0; i < group->nreductions; i++) {
      TaskReduction* reduction = &group->reductions[i];
      if (reduction->item.reduce_shar != data && reduction->item.reduce_orig != data) continue;
      pthread_mutex_lock(&reduction->lock);
      void** slot = copy_slot(&reduction->copies, &reduction->capacity, gtid);
      void* copy = *slot;
      if (!copy) {
        copy = calloc(1, reduction->item.reduce_size ? reduction->item.reduce_size : 1);
        void* orig = reduction->item.reduce_orig ? reduction->item.reduce_orig : reduction->item.reduce_shar;
        if (reduction->item.reduce_init) reduction->item.reduce_init(copy, orig);
        *slot = copy;
      }
      pthread_mutex_unlock(&reduction->lock);
      return copy;
    }
  return data;
}

int omp_in_final(void) { return self()->at.task->final_task; }

}  // extern "C"
