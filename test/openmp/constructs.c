// The team's constructs: num_threads and if, sections, single with copyprivate, master and masked, named critical
// sections, barrier, atomic, flush, threadprivate with copyin, the locks, and the queries of nested regions.
#include <omp.h>
#include <stdio.h>

// A mismatch prints WRONG but stops nothing, and main returns 0 either way, so the printed output
// alone tells of a failure.
static void check(const char* what, long got, long want) { printf("%-24s %s %ld\n", what, got == want ? "ok" : "WRONG", got); }

static int counter = 7;
#pragma omp threadprivate(counter)

struct point { long x, y; };
#pragma omp declare reduction(add : struct point : omp_out.x += omp_in.x, omp_out.y += omp_in.y) \
    initializer(omp_priv = {0, 0})

int main(void) {
  int size = 0, inside = -1;
#pragma omp parallel num_threads(5)
#pragma omp single
  {
    size = omp_get_num_threads();
    inside = omp_in_parallel();
  }
  check("num_threads(5)", size, 5);
  check("omp_in_parallel", inside, 1);
  int n = 1;
#pragma omp parallel if (n > 1) num_threads(4)
  {
    // With n at 1 the if clause is false, so one thread runs the region despite num_threads(4).
    // The region still counts as a level, but not as an active one: 1 * 10 + 0 = 10.
    size = omp_get_num_threads();
    inside = omp_get_level() * 10 + omp_get_active_level();
  }
  check("if(false) size", size, 1);
  check("if(false) levels", inside, 10);
  check("outside", omp_get_num_threads() * 10 + omp_in_parallel(), 10);

  int ran[4] = {0};
  long sections = 0;
#pragma omp parallel sections num_threads(3) reduction(+:sections)
  {
#pragma omp section
    { ran[0]++; sections += 1; }
#pragma omp section
    { ran[1]++; sections += 10; }
#pragma omp section
    { ran[2]++; sections += 100; }
#pragma omp section
    { ran[3]++; sections += 1000; }
  }
  // Four sections on three threads run once each: 1111 * 10 + 4 = 11114.
  check("sections", sections * 10 + ran[0] + ran[1] + ran[2] + ran[3], 11114);

  long spread = 0, masters = 0, masked = 0;
#pragma omp parallel num_threads(4) reduction(+:spread, masters, masked)
  {
    int value = -1;
#pragma omp single copyprivate(value)
    // The one thread that runs this hands its value to the others' private copies before they go
    // on; without that they would add -1.
    value = 42 + omp_get_thread_num() * 0;
    spread += value;
#pragma omp master
    masters += 1 + omp_get_thread_num();
#pragma omp masked filter(2)
    masked += omp_get_thread_num();
  }
  check("copyprivate", spread, 4 * 42);
  check("master", masters, 1);
  check("masked filter(2)", masked, 2);

  long crit_a = 0, crit_b = 0, atomics = 0;
  double datomic = 0;
  struct point p = {0, 0};
#pragma omp parallel num_threads(4) reduction(add : p)
  {
    for (int i = 0; i < 1000; i++) {
#pragma omp critical(first)
      // The two names lock independently, which is enough as each guards its own variable. The
      // sums come to 1998000 and -1998000.
      crit_a += i;
#pragma omp critical(second)
      crit_b -= i;
#pragma omp atomic
      atomics += 2;
#pragma omp atomic update
      datomic += 0.5;
    }
    p.x += 1;
    p.y += omp_get_thread_num();
  }
  check("named critical", crit_a - crit_b, 4 * 2 * 499500);
  check("atomic", atomics, 8000);
  check("atomic double", (long)datomic, 2000);
  // x counts the 4 threads and y adds their numbers, 0 + 1 + 2 + 3 = 6, hence 406.
  check("declared reduction", p.x * 100 + p.y, 406);

  // Each thread writes its slot, then after the barrier reads its neighbour's.
  int slots[4] = {0}, seen = 0;
#pragma omp parallel num_threads(4) reduction(+:seen)
  {
    int me = omp_get_thread_num();
    slots[me] = me + 1;
#pragma omp flush
#pragma omp barrier
    seen += slots[(me + 1) % 4];
  }
  check("barrier", seen, 10);

  // threadprivate: copyin gives every thread the master's value; each thread's counter then lasts to the next region.
  counter = 20;
  long counters = 0;
#pragma omp parallel num_threads(4) copyin(counter) reduction(+:counters)
  {
    // The copies become 20, 21, 22 and 23, which sum to 86; the master adds 0, so its own stays at
    // 20 for the later check.
    counter += omp_get_thread_num();
    counters += counter;
  }
  check("copyin", counters, 80 + 6);
  counters = 0;
#pragma omp parallel num_threads(4) reduction(+:counters)
  // With no copyin, the threads find what they left in the region before; this relies on both
  // regions having the same team size.
  counters += counter;
  check("threadprivate kept", counters, 86);
  check("master's counter", counter, 20);

  omp_lock_t lock;
  omp_nest_lock_t nest;
  omp_init_lock(&lock);
  omp_init_nest_lock(&nest);
  long locked = 0, depth = 0;
  int tested = omp_test_lock(&lock);
  // Released here, or the threads below would wait for it forever.
  omp_unset_lock(&lock);
#pragma omp parallel num_threads(4) reduction(max:depth)
  // No worksharing directive divides this loop: each of the 4 threads runs all 500 iterations,
  // giving 2000.
  for (int i = 0; i < 500; i++) {
    omp_set_lock(&lock);
    locked++;
    omp_unset_lock(&lock);
    omp_set_nest_lock(&nest);
    // The owner may take the lock again and gets the new depth, 2, back; it then takes two unsets
    // to free it.
    int level = omp_test_nest_lock(&nest);
    if (level > depth) depth = level;
    omp_unset_nest_lock(&nest);
    omp_unset_nest_lock(&nest);
  }
  omp_destroy_lock(&lock);
  omp_destroy_nest_lock(&nest);
  check("lock", locked, 2000);
  check("test_lock", tested, 1);
  check("nest lock depth", depth, 2);

  // Nested regions run with one thread unless asked for; with two levels allowed, each inner team has its own.
  long inner = 0;
#pragma omp parallel num_threads(2) reduction(+:inner)
#pragma omp parallel num_threads(3) reduction(+:inner)
  inner += omp_get_num_threads() * 100 + omp_get_level();
  check("nested inactive", inner, 2 * 102);
  omp_set_max_active_levels(2);
  long ancestors = 0;
  inner = 0;
#pragma omp parallel num_threads(2) reduction(+:inner, ancestors)
#pragma omp parallel num_threads(3) reduction(+:inner, ancestors)
  {
    inner += omp_get_num_threads() * 100 + omp_get_active_level();
    // Over the 6 inner threads, the outer numbers give 10 * 3, the inner ones (0 + 1 + 2) * 2, and
    // the outer team size 2000 * 6: 12036 in all.
    ancestors += omp_get_ancestor_thread_num(1) * 10 + omp_get_ancestor_thread_num(2) + omp_get_team_size(1) * 1000;
  }
  check("nested active", inner, 6 * 302);
  check("ancestors", ancestors, 3 * 10 + 2 * 3 + 6 * 2000);
  // No region encloses this call, so levels 1 and 3 are both out of range and each query gives -1.
  check("ancestor out of range", omp_get_ancestor_thread_num(1) + omp_get_team_size(3), -2);

  // A task's settings are its own: what it sets is gone when it ends.
  int task_setting = 0;
  omp_set_num_threads(4);
#pragma omp task if (0) shared(task_setting)
  {
    // The undeferred task sees 6 in its own settings, and the enclosing one still has 4
    // afterwards: 6 * 10 + 4 = 64.
    omp_set_num_threads(6);
    task_setting = omp_get_max_threads();
  }
  check("task's own settings", task_setting * 10 + omp_get_max_threads(), 64);

  omp_set_num_threads(3);
#pragma omp parallel
#pragma omp single
  size = omp_get_num_threads();
  check("omp_set_num_threads", size, 3);
  double t0 = omp_get_wtime(), t1 = omp_get_wtime();
  check("wtime", t1 >= t0 && omp_get_wtick() > 0, 1);
  return 0;
}
