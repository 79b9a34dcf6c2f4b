// Threads and teams: who is who, the pool of workers, the start and end of a parallel region, the barrier, and the
// settings read from the environment once.

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "runtime.h"

namespace omprt {

Globals globals;

namespace {

pthread_once_t once = PTHREAD_ONCE_INIT;
pthread_key_t self_key;
pthread_mutex_t registry_lock = PTHREAD_MUTEX_INITIALIZER;
Thread** registry;
int registered, registry_capacity;
Thread* idle_workers;  // under registry_lock

bool equal_ignoring_case(const char* a, const char* b) {
  while (*a && tolower((unsigned char)*a) == tolower((unsigned char)*b)) a++, b++;
  return *a == 0 && *b == 0;
}

// The longest keyword of a setting's value ("nonmonotonic") fits with room to spare; a longer keyword matches none.
constexpr size_t kKeywordRoom = 16;

const char* skip_blanks(const char* text) {
  while (isspace((unsigned char)*text)) text++;
  return text;
}

// A whole positive number of the environment, or -1.
long positive_number(const char* text, const char** end) {
  text = skip_blanks(text);
  if (!isdigit((unsigned char)*text)) return -1;
  char* after;
  long value = strtol(text, &after, 10);
  *end = skip_blanks(after);
  return value > 0 && value < INT_MAX ? value : -1;
}

bool read_bool(const char* name, bool* value) {
  const char* text = getenv(name);
  if (!text) return false;
  char keyword[kKeywordRoom];
  size_t length = 0;
  text = skip_blanks(text);
  while (*text && !isspace((unsigned char)*text) && length + 1 < sizeof keyword) keyword[length++] = *text++;
  keyword[length] = 0;
  if (equal_ignoring_case(keyword, "true")) *value = true;
  else if (equal_ignoring_case(keyword, "false")) *value = false;
  else return false;
  return true;
}

// OMP_NUM_THREADS: a list of team sizes, one per level of nesting.
void read_num_threads() {
  const char* text = getenv("OMP_NUM_THREADS");
  if (!text) return;
  int count = 0;
  int sizes[kMaxNestingLevels];
  for (;;) {
    const char* end;
    long value = positive_number(text, &end);
    if (value < 0) return;
    if (count < kMaxNestingLevels) sizes[count++] = (int)value;
    if (*end == 0) break;
    if (*end != ',') return;
    text = end + 1;
  }
  memcpy(globals.nthreads_levels, sizes, sizeof sizes);
  globals.nthreads_count = count;
}

// OMP_SCHEDULE: [modifier:]kind[,chunk].
void read_schedule() {
  const char* text = getenv("OMP_SCHEDULE");
  if (!text) return;
  int modifier = 0;
  text = skip_blanks(text);
  if (const char* colon = strchr(text, ':')) {
    char keyword[kKeywordRoom] = {0};
    size_t length = (size_t)(colon - text);
    if (length >= sizeof keyword) return;
    memcpy(keyword, text, length);
    if (equal_ignoring_case(keyword, "monotonic")) modifier = kApiMonotonic;
    else if (!equal_ignoring_case(keyword, "nonmonotonic")) return;
    text = skip_blanks(colon + 1);
  }
  char keyword[kKeywordRoom] = {0};
  size_t length = 0;
  while (isalpha((unsigned char)*text) && length + 1 < sizeof keyword) keyword[length++] = *text++;
  static const struct { const char* name; int kind; } kinds[] = {
      {"static", kApiStatic}, {"dynamic", kApiDynamic}, {"guided", kApiGuided}, {"auto", kApiAuto}};
  int kind = 0;
  for (const auto& entry : kinds)
    if (equal_ignoring_case(keyword, entry.name)) kind = entry.kind;
  if (!kind) return;
  int chunk = 0;
  text = skip_blanks(text);
  if (*text == ',') {
    const char* end;
    long value = positive_number(text + 1, &end);
    if (value < 0 || *end) return;
    chunk = (int)value;
  } else if (*text) {
    return;
  }
  globals.initial.run_sched = kind | modifier;
  globals.initial.run_chunk = chunk;
}

// OMP_STACKSIZE: a size in kilobytes, or with a unit of B, K, M or G.
void read_stacksize() {
  const char* text = getenv("OMP_STACKSIZE");
  if (!text) return;
  const char* end;
  long value = positive_number(text, &end);
  if (value < 0) return;
  size_t unit = 1024;
  switch (toupper((unsigned char)*end)) {
    case 0: break;
    case 'B': unit = 1; break;
    case 'K': unit = 1024; break;
    case 'M': unit = 1024 * 1024; break;
    case 'G': unit = 1024 * 1024 * 1024; break;
    default: return;
  }
  if (*end && *skip_blanks(end + 1)) return;
  globals.stacksize = (size_t)value * unit;
}

void initialize_once() {
  pthread_key_create(&self_key, nullptr);
  long nprocs = sysconf(_SC_NPROCESSORS_ONLN);
  globals.nprocs = nprocs > 0 ? (int)nprocs : 1;
  globals.initial = Controls{globals.nprocs, false, kApiStatic, 0};
  read_num_threads();
  if (globals.nthreads_count) globals.initial.nthreads = globals.nthreads_levels[0];
  read_schedule();
  read_bool("OMP_DYNAMIC", &globals.initial.dynamic);
  read_stacksize();
  // Nested regions are inactive unless asked for, by a list of team sizes, OMP_NESTED or OMP_MAX_ACTIVE_LEVELS.
  globals.max_active_levels = globals.nthreads_count > 1 ? globals.nthreads_count : 1;
  bool nested;
  if (read_bool("OMP_NESTED", &nested)) globals.max_active_levels = nested ? kMaxActiveLevelsLimit : 1;
  if (const char* text = getenv("OMP_MAX_ACTIVE_LEVELS")) {
    const char* end;
    long value = strcmp(skip_blanks(text), "0") == 0 ? 0 : positive_number(text, &end);
    if (value >= 0) globals.max_active_levels = value < kMaxActiveLevelsLimit ? (int)value : kMaxActiveLevelsLimit;
  }
}

Team* new_team(int size) {
  Team* team = (Team*)calloc(1, sizeof(Team));
  team->size = size;
  pthread_mutex_init(&team->lock, nullptr);
  pthread_cond_init(&team->changed, nullptr);
  for (int i = 0; i < kDispatchSlots; i++) {
    team->dispatch[i].seq = i - kDispatchSlots;
    team->dispatch[i].finished = size;
  }
  team->implicit = (Task*)calloc((size_t)size, sizeof(Task));
  return team;
}

void delete_team(Team* team) {
  pthread_mutex_destroy(&team->lock);
  pthread_cond_destroy(&team->changed);
  team->queue.clear();
  free(team->implicit);
  free(team);
}

// Makes TH member TID of TEAM; its old place is the caller's to keep.
void join(Thread* th, Team* team, int tid, const Controls& controls) {
  Task* parent = th->at.task;
  th->at = Place();
  th->at.team = team;
  th->at.tid = tid;
  th->at.task = &team->implicit[tid];
  init_implicit_task(th->at.task, team, tid == 0 ? parent : nullptr);
  th->at.task->controls = controls;
}

// The team that a thread is in outside every region.
void join_initial_team(Thread* th) {
  Team* team = new_team(1);
  th->at.task = nullptr;
  join(th, team, 0, globals.initial);
}

Thread* register_thread() {
  Thread* th = (Thread*)calloc(1, sizeof(Thread));
  pthread_mutex_init(&th->lock, nullptr);
  pthread_cond_init(&th->wake, nullptr);
  pthread_mutex_lock(&registry_lock);
  if (registered == registry_capacity) {
    registry_capacity = registry_capacity ? 2 * registry_capacity : 16;
    registry = (Thread**)realloc(registry, (size_t)registry_capacity * sizeof(Thread*));
  }
  th->gtid = registered;
  registry[registered++] = th;
  pthread_mutex_unlock(&registry_lock);
  return th;
}

void run_member(Thread* th, Team* team, int tid) {
  kmp_int32 gtid = th->gtid, btid = tid;
  // The microtask takes its captured values after the two numbers; they are all of a pointer's width.
  switch (team->argc) {
#define ARG(i) team->argv[i]
    case 0: team->microtask(&gtid, &btid); break;
    default: {
      typedef void (*Wide)(kmp_int32*, kmp_int32*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                           void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                           void*, void*, void*, void*, void*, void*, void*, void*, void*, void*);
      // Arguments past those the microtask reads are never looked at, so one call of the widest shape serves.
      ((Wide)team->microtask)(&gtid, &btid, ARG(0), ARG(1), ARG(2), ARG(3), ARG(4), ARG(5), ARG(6), ARG(7), ARG(8),
                              ARG(9), ARG(10), ARG(11), ARG(12), ARG(13), ARG(14), ARG(15), ARG(16), ARG(17), ARG(18),
                              ARG(19), ARG(20), ARG(21), ARG(22), ARG(23), ARG(24), ARG(25), ARG(26), ARG(27), ARG(28),
                              ARG(29), ARG(30), ARG(31));
    }
#undef ARG
  }
  barrier(th);
  finish_implicit_task(th->at.task);
}

void* worker_main(void* argument) {
  Thread* th = (Thread*)argument;
  pthread_setspecific(self_key, th);
  for (;;) {
    pthread_mutex_lock(&th->lock);
    while (!th->job) pthread_cond_wait(&th->wake, &th->lock);
    Team* team = th->job;
    int tid = th->job_tid;
    th->job = nullptr;
    pthread_mutex_unlock(&th->lock);
    join(th, team, tid, team->controls);
    run_member(th, team, tid);
    th->at = Place();
    // Back in the pool first, so that the master's next region finds this worker; then gone from the team, which
    // the master may free at once.
    pthread_mutex_lock(&registry_lock);
    th->next_idle = idle_workers;
    idle_workers = th;
    pthread_mutex_unlock(&registry_lock);
    pthread_mutex_lock(&team->lock);
    team->left++;
    pthread_cond_broadcast(&team->changed);
    pthread_mutex_unlock(&team->lock);
  }
  return nullptr;
}

void start_worker(Team* team, int tid) {
  pthread_mutex_lock(&registry_lock);
  Thread* th = idle_workers;
  if (th) idle_workers = th->next_idle;
  pthread_mutex_unlock(&registry_lock);
  if (!th) {
    th = register_thread();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (globals.stacksize) pthread_attr_setstacksize(&attributes, globals.stacksize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    th->job = team;
    th->job_tid = tid;
    if (pthread_create(&th->handle, &attributes, worker_main, th) != 0) abort();
    pthread_attr_destroy(&attributes);
    return;
  }
  pthread_mutex_lock(&th->lock);
  th->job = team;
  th->job_tid = tid;
  pthread_cond_signal(&th->wake);
  pthread_mutex_unlock(&th->lock);
}

}  // namespace

void PtrList::push(void* item) {
  if (count == capacity) {
    capacity = capacity ? 2 * capacity : 4;
    items = (void**)realloc(items, (size_t)capacity * sizeof(void*));
  }
  items[count++] = item;
}

void** copy_slot(void*** copies, int* capacity, int gtid) {
  if (gtid >= *capacity) {
    int grown = *capacity ? *capacity : 8;
    while (grown <= gtid) grown *= 2;
    *copies = (void**)realloc(*copies, (size_t)grown * sizeof(void*));
    memset(*copies + *capacity, 0, (size_t)(grown - *capacity) * sizeof(void*));
    *capacity = grown;
  }
  return &(*copies)[gtid];
}

void PtrList::clear() {
  free(items);
  items = nullptr;
  count = capacity = 0;
}

void initialize() { pthread_once(&once, initialize_once); }

Thread* self_or_null() {
  initialize();
  return (Thread*)pthread_getspecific(self_key);
}

// A thread that meets OpenMP for the first time, the program's own or one it started, is registered then.
Thread* self() {
  Thread* th = self_or_null();
  if (th) return th;
  th = register_thread();
  pthread_setspecific(self_key, th);
  join_initial_team(th);
  return th;
}

int thread_count() {
  pthread_mutex_lock(&registry_lock);
  int count = registered;
  pthread_mutex_unlock(&registry_lock);
  return count;
}

Thread* thread_by_gtid(int gtid) {
  pthread_mutex_lock(&registry_lock);
  Thread* th = gtid >= 0 && gtid < registered ? registry[gtid] : nullptr;
  pthread_mutex_unlock(&registry_lock);
  return th;
}

// The team size that the regions inside a new region start from: the list's value for their level, else the same.
int next_level_nthreads(const Thread* th) {
  int level = th->at.team->level + 1;
  return level < globals.nthreads_count ? globals.nthreads_levels[level] : th->at.task->controls.nthreads;
}

void fork_team(Thread* master, int nthreads, kmpc_micro microtask, int argc, void** argv) {
  if (argc > 32) abort();
  Team* parent = master->at.team;
  if (parent->active_level >= globals.max_active_levels) nthreads = 1;
  if (master->at.task->controls.dynamic && nthreads > globals.nprocs) nthreads = globals.nprocs;
  if (nthreads < 1) nthreads = 1;
  Team* team = new_team(nthreads);
  team->parent = parent;
  team->parent_tid = master->at.tid;
  team->level = parent->level + 1;
  team->active_level = parent->active_level + (nthreads > 1);
  team->microtask = microtask;
  team->argc = argc;
  team->argv = argv;
  team->saved = master->at;
  // The members start from the master's settings, with the team size of the level below.
  team->controls = master->at.task->controls;
  team->controls.nthreads = next_level_nthreads(master);
  Controls inner = team->controls;
  for (int tid = 1; tid < nthreads; tid++) start_worker(team, tid);
  Place before = master->at;
  join(master, team, 0, inner);
  run_member(master, team, 0);
  pthread_mutex_lock(&team->lock);
  while (team->left < nthreads - 1) pthread_cond_wait(&team->changed, &team->lock);
  pthread_mutex_unlock(&team->lock);
  master->at = before;
  delete_team(team);
}

void enter_serialized(Thread* th) {
  Team* parent = th->at.team;
  Team* team = new_team(1);
  team->parent = parent;
  team->parent_tid = th->at.tid;
  team->level = parent->level + 1;
  team->active_level = parent->active_level;
  team->saved = th->at;
  Controls inner = th->at.task->controls;
  inner.nthreads = next_level_nthreads(th);
  join(th, team, 0, inner);
}

void leave_serialized(Thread* th) {
  Team* team = th->at.team;
  barrier(th);
  finish_implicit_task(th->at.task);
  th->at = team->saved;
  delete_team(team);
}

// Every member waits here for the others and for the team's tasks, running tasks while it waits.
void barrier(Thread* th) {
  Team* team = th->at.team;
  pthread_mutex_lock(&team->lock);
  unsigned generation = team->generation;
  team->arrived++;
  while (team->generation == generation) {
    if (run_one_task_locked(th, team)) continue;
    if (team->arrived == team->size && team->unfinished == 0) {
      team->arrived = 0;
      team->generation++;
      pthread_cond_broadcast(&team->changed);
      break;
    }
    pthread_cond_wait(&team->changed, &team->lock);
  }
  pthread_mutex_unlock(&team->lock);
}

}  // namespace omprt
