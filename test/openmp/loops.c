// Worksharing loops of every schedule, with reductions, collapse, ordered and lastprivate: each team's answer must
// be the sequential one, whatever thread ran which iteration.
#include <omp.h>
#include <stdio.h>

#define N 1000

static long values[N];

static void check(const char* what, long got, long want) { printf("%-28s %s %ld\n", what, got == want ? "ok" : "WRONG", got); }

int main(void) {
  long want = 0, want_max = 0;
  for (int i = 0; i < N; i++) {
    values[i] = (i * 37) % 101 - 50;
    want += values[i] * i;
    if (values[i] > want_max) want_max = values[i];
  }
  long sum, top;
#define PRAGMA(text) _Pragma(#text)
#define LOOP(name, schedule_clause)                                                              \
  sum = 0, top = -1000;                                                                          \
  PRAGMA(omp parallel for num_threads(4) reduction(+:sum) reduction(max:top) schedule_clause) \
  for (int i = 0; i < N; i++) {                                                                  \
    sum += values[i] * i;                                                                        \
    if (values[i] > top) top = values[i];                                                        \
  }                                                                                              \
  check(name, sum, want);                                                                        \
  check(name " max", top, want_max);
  LOOP("static", schedule(static))
  LOOP("static,7", schedule(static, 7))
  LOOP("dynamic", schedule(dynamic))
  LOOP("dynamic,13", schedule(dynamic, 13))
  LOOP("guided", schedule(guided))
  LOOP("guided,5", schedule(guided, 5))
  LOOP("auto", schedule(auto))
  LOOP("monotonic:dynamic,3", schedule(monotonic: dynamic, 3))
  omp_set_schedule(omp_sched_dynamic, 11);
  LOOP("runtime dynamic,11", schedule(runtime))
  omp_set_schedule(omp_sched_guided, 0);
  LOOP("runtime guided", schedule(runtime))
  omp_set_schedule(omp_sched_static, 3);
  LOOP("runtime static,3", schedule(runtime))

  // Fewer iterations than threads, none, and a loop that counts down by three in 64 bits.
  sum = 0;
#pragma omp parallel for num_threads(8) reduction(+:sum) schedule(static)
  for (int i = 0; i < 3; i++) sum += i + 1;
  check("short static", sum, 6);
  sum = 0;
#pragma omp parallel for num_threads(4) reduction(+:sum) schedule(dynamic, 2)
  for (int i = 5; i < 5; i++) sum += 1;
  check("empty dynamic", sum, 0);
  sum = 0;
#pragma omp parallel for num_threads(3) reduction(+:sum) schedule(guided)
  for (long long i = 3000000000LL; i > 2999999000LL; i -= 3) sum += (long)(i - 2999999000LL);
  check("long long down by 3", sum, 167167);
  unsigned usum = 0;
#pragma omp parallel for num_threads(3) reduction(+:usum) schedule(static, 4)
  for (unsigned u = 10; u < 100; u++) usum += u;
  check("unsigned static,4", usum, 4905);

  // collapse(2) over a triangle's bounding square; lastprivate takes the sequentially last iteration's values.
  long grid = 0;
  int last_i = -1, last_j = -1;
#pragma omp parallel for collapse(2) num_threads(4) reduction(+:grid) lastprivate(last_i, last_j) schedule(dynamic, 5)
  for (int i = 0; i < 30; i++)
    for (int j = 0; j < 17; j++) {
      grid += i * 100 + j;
      last_i = i;
      last_j = j;
    }
  check("collapse", grid, 30L * 17 * 1450 + 30 * 136);
  check("lastprivate i", last_i, 29);
  check("lastprivate j", last_j, 16);

  // ordered: the ordered parts run in iteration order, under each schedule that allows it.
  static const char* names[] = {"ordered static", "ordered dynamic,3", "ordered guided"};
  for (int kind = 0; kind < 3; kind++) {
    long trace = 0;
    int next = 0, misplaced = 0;
    if (kind == 0) {
#pragma omp parallel for ordered num_threads(4) schedule(static)
      for (int i = 0; i < 200; i++) {
#pragma omp ordered
        { misplaced += i != next; next = i + 1; trace = trace * 3 % 1000003 + i; }
      }
    } else if (kind == 1) {
#pragma omp parallel for ordered num_threads(4) schedule(dynamic, 3)
      for (int i = 0; i < 200; i++) {
        if (i % 4 == 1) continue;  // no ordered region in this iteration
#pragma omp ordered
        { misplaced += i != next && i != next + 1; next = i + 1; trace = trace * 3 % 1000003 + i; }
      }
    } else {
#pragma omp parallel for ordered num_threads(4) schedule(guided)
      for (int i = 0; i < 200; i++) {
#pragma omp ordered
        { misplaced += i != next; next = i + 1; trace = trace * 3 % 1000003 + i; }
      }
    }
    check(names[kind], misplaced, 0);
    printf("%-28s trace %ld\n", names[kind], trace);
  }

  // Two nowait loops in a row, then a third after the barrier: their chunks do not mix.
  long a = 0, b = 0, c = 0;
#pragma omp parallel num_threads(4)
  {
#pragma omp for schedule(dynamic, 1) nowait reduction(+:a)
    for (int i = 0; i < 100; i++) a += i;
#pragma omp for schedule(dynamic, 7) nowait reduction(+:b)
    for (int i = 0; i < 50; i++) b += 2 * i;
#pragma omp barrier
#pragma omp for schedule(guided, 2) reduction(+:c)
    for (int i = 0; i < 70; i++) c += 3 * i;
  }
  check("nowait loops", a * 1000000 + b * 1000 + c, 4950L * 1000000 + 2450 * 1000 + 7245);
  // Many loops in one region reuse the team's loop records.
  long many = 0;
#pragma omp parallel num_threads(3) reduction(+:many)
  for (int round = 0; round < 40; round++) {
#pragma omp for schedule(dynamic, 2) nowait
    for (int i = 0; i < 10; i++) many += i + round;
  }
  check("40 nowait loops", many, 40 * 45 + 10 * 780);
  return 0;
}
