// Tasks: a recursive sum, taskwait and taskgroup, dependences between siblings, taskloop's splits with lastprivate,
// undeferred and final tasks, and taskyield.
#include <omp.h>
#include <stdio.h>

static void check(const char* what, long got, long want) { printf("%-24s %s %ld\n", what, got == want ? "ok" : "WRONG", got); }

// The tasks write to a and b in the creating call's frame, so the taskwait must come before the
// return, which reads them and ends that frame.
static long fib(int n) {
  long a, b;
  if (n < 2) return n;
#pragma omp task shared(a) firstprivate(n)
  a = fib(n - 1);
#pragma omp task shared(b) firstprivate(n)
  b = fib(n - 2);
#pragma omp taskwait
  return a + b;
}

// The range is half open, lo to hi - 1, and is halved until it holds at most 8 elements; 5000 ends
// in leaves of 4 or 5. The taskgroup waits for both halves before they are added.
static long range_sum(const long* v, int lo, int hi) {
  if (hi - lo <= 8) {
    long s = 0;
    for (int i = lo; i < hi; i++) s += v[i];
    return s;
  }
  long left = 0, right = 0;
  int mid = (lo + hi) / 2;
#pragma omp taskgroup
  {
#pragma omp task shared(left)
    left = range_sum(v, lo, mid);
#pragma omp task shared(right)
    right = range_sum(v, mid, hi);
  }
  return left + right;
}

int main(void) {
  long f = 0;
#pragma omp parallel num_threads(4)
#pragma omp single
  f = fib(20);
  check("fib(20)", f, 6765);

  static long v[5000];
  long want = 0;
  for (int i = 0; i < 5000; i++) want += v[i] = (i * 7919) % 1009;
  long got = 0;
#pragma omp parallel num_threads(3)
#pragma omp master
  // Master has no barrier at its end, but range_sum returns only after its own tasks, and got is
  // read after the region.
  got = range_sum(v, 0, 5000);
  check("taskgroup sum", got, want);

  // A chain through one variable: out, then readers, then inout, in the order written.
  int x = 1, r1 = 0, r2 = 0, y = 0;
#pragma omp parallel num_threads(4)
#pragma omp single
  {
#pragma omp task depend(out: x) shared(x)
    x = 10;
#pragma omp task depend(in: x) shared(x, r1)
    r1 = x + 1;
#pragma omp task depend(in: x) shared(x, r2)
    r2 = x + 2;
#pragma omp task depend(inout: x) shared(x)
    // Waits for both readers as well as the writer, so r1 and r2 are computed from 10 before x
    // becomes 30.
    x *= 3;
#pragma omp task depend(in: x) depend(out: y) shared(x, y)
    y = x + 5;
#pragma omp task if (0) depend(in: y) shared(y)
    y *= 2;
  }
  check("depend readers", r1 * 100 + r2, 1112);
  check("depend chain", x * 1000 + y, 30070);

  // A pipeline of many tasks through an array of stages.
  long stage[8] = {0};
#pragma omp parallel num_threads(4)
#pragma omp single
  for (int step = 0; step < 50; step++)
    for (int k = 0; k < 8; k++) {
      if (k == 0) {
#pragma omp task depend(inout: stage[0]) firstprivate(step)
        stage[0] += step;
      } else {
#pragma omp task depend(in: stage[k - 1]) depend(inout: stage[k]) firstprivate(k)
        // Reading stage[k - 1] also holds back the next step's write to it, so each step sees the
        // same values as the sequential loop below.
        stage[k] = stage[k] + stage[k - 1];
      }
    }
  long seq[8] = {0};
  for (int step = 0; step < 50; step++)
    for (int k = 0; k < 8; k++) seq[k] = k == 0 ? seq[0] + step : seq[k] + seq[k - 1];
  check("pipeline sequential", stage[7], seq[7]);

  long tl = 0;
  int last = -1;
#pragma omp parallel num_threads(4)
#pragma omp single
  {
#pragma omp taskloop grainsize(7) reduction(+:tl) lastprivate(last)
    for (int i = 0; i < 100; i++) {
      tl += i;
      last = i;
    }
  }
  check("taskloop grainsize", tl, 4950);
  check("taskloop lastprivate", last, 99);
  long tn = 0;
#pragma omp parallel num_threads(2)
#pragma omp single
#pragma omp taskloop num_tasks(6) shared(tn)
  for (int i = 10; i > 0; i -= 2) {
#pragma omp atomic
    // Five iterations, 10 down to 2, are split over at most six tasks. tn is shared without a
    // reduction, so the additions must be atomic.
    tn += i;
  }
  check("taskloop num_tasks", tn, 30);
  long tu = 0;
#pragma omp taskloop if (0) shared(tu)
  for (int i = 0; i < 9; i++) tu += i;
  check("taskloop undeferred", tu, 36);

  int in_final = -1, child_final = -1;
#pragma omp parallel num_threads(2)
#pragma omp single
#pragma omp task final(1) shared(in_final, child_final)
  {
    in_final = omp_in_final();
#pragma omp task shared(child_final)
    // A task made inside a final task is final too and runs at once on the same thread, which is
    // why the check below needs no taskwait.
    child_final = omp_in_final();
    // An included task has run before the construct ends.
    check("included ran", child_final, 1);
  }
  check("final", in_final, 1);

  long yielded = 0;
#pragma omp parallel num_threads(4) reduction(+:yielded)
  {
#pragma omp single nowait
    for (int i = 0; i < 20; i++) {
#pragma omp task
      {
#pragma omp atomic
        f++;
      }
    }
#pragma omp taskyield
    yielded = 1;
  }
  // f still holds 6765 from the first test, and the 20 tasks are finished by the region's closing
  // barrier, so it reads 6785.
  check("taskyield", yielded * 100000 + f, 400000 + 6765 + 20);
  // An untied task may give itself back at its scheduling points and resume from there.
  long untied = 0;
#pragma omp parallel num_threads(3)
#pragma omp single
#pragma omp task untied shared(untied)
  {
#pragma omp task shared(untied)
    untied += 1;
#pragma omp taskwait
    // The child is done by now, so this plain addition cannot race with its own.
    untied += 10;
#pragma omp taskyield
    untied += 100;
  }
  check("untied", untied, 111);
  // Tasks outside every region run on the initial thread.
  int outside = 0;
#pragma omp task shared(outside)
  outside = 5;
#pragma omp taskwait
  check("outside a region", outside, 5);
  return 0;
}
