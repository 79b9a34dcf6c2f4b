// The data-sharing clauses of OpenMP constructs and the implicit rules of parallel regions and tasks: what a
// construct makes private leaves the original as it was, what it shares or reduces keeps what the construct did.
// Every answer is the same whatever the number of threads.
// FLAGS: -fopenmp
#include <stdio.h>

static int checks;

static void expect(const char* what, long got, long want) {
  ++checks;
  if (got != want) printf("%s: %ld, not %ld\n", what, got, want);
}

// A parameter is the routine's own, so a task that changes it changes its copy.
static int task_on_parameter(int p) {
#pragma omp task
  p += 5;
#pragma omp taskwait
  return p;
}

int main(void) {
  int x = 42, y = 3, i = 7;
#pragma omp parallel for private(x) firstprivate(y)
  for (i = 0; i < 4; i++) {
    x = i;
    y += i;
  }
  expect("private", x, 42);
  expect("firstprivate", y, 3);
  expect("loop variable of a parallel loop", i, 7);

  int last = 0;
#pragma omp parallel for lastprivate(last)
  for (i = 0; i < 4; i++) last = 2 * i;
  expect("lastprivate", last, 6);

  int both = 10;
#pragma omp parallel for firstprivate(both) lastprivate(both)
  for (int j = 0; j < 4; j++) both = both / 10 * 10 + j;
  expect("firstprivate and lastprivate", both, 13);

  int array[3] = {1, 2, 3};
#pragma omp parallel for private(array)
  for (i = 0; i < 3; i++) {
    array[0] = i;
    array[2] = -i;
  }
  expect("private array", array[0] * 100 + array[1] * 10 + array[2], 123);

  long sum = 5;
#pragma omp parallel for reduction(+ : sum)
  for (i = 1; i <= 10; i++) sum += i;
  expect("reduction", sum, 60);

  int shared = 1, hidden = 2, seen = 0;
#pragma omp parallel default(shared) private(hidden)
  {
    hidden = 9;
#pragma omp single
    {
      shared += 4;
      seen = hidden;
    }
  }
  expect("shared", shared, 5);
  expect("private region", hidden, 2);
  expect("private seen inside", seen, 9);

  int outer = 1, inner = 0;
#pragma omp parallel
  {
#pragma omp single
    {
      int local = 1;
#pragma omp task
      {
        outer += 5;
        local += 5;
      }
#pragma omp taskwait
      inner = local;
    }
  }
  expect("task: shared by the team", outer, 6);
  expect("task: private to the region", inner, 1);

  int s = 1, t = 1;
#pragma omp task
  s += 5;
#pragma omp task shared(t)
  t += 5;
#pragma omp taskwait
  expect("task: firstprivate", s, 1);
  expect("task: shared clause", t, 6);
  expect("task: parameter", task_on_parameter(2), 2);

  int k = 9, row = 8, column = 7, count = 0, steps = 1, step = 0;
#pragma omp parallel
  {
#pragma omp for
    for (k = 0; k < 4; k++) count += 0;
  }
#pragma omp parallel for collapse(2)
  for (row = 0; row < 3; row++)
    for (column = 0; column < 3; column++) count += 0;
#pragma omp taskloop
  for (step = 0; step < 3; step++) steps += 1;
  expect("loop variable of a worksharing loop", k, 9);
  expect("loop variables of collapsed loops", row * 10 + column, 87);
  expect("taskloop", steps * 10 + step, 10);

  int m = 0, n = 0;
#pragma omp simd
  for (m = 0; m < 4; m++) n += m;
  expect("simd loop variable", m, 4);

  int a = 1, b = 2;
#pragma omp parallel sections private(a) firstprivate(b)
  {
#pragma omp section
    a = 7;
#pragma omp section
    b = 8;
  }
  expect("sections", a * 10 + b, 12);

  printf("%d checks\n", checks);
  return 0;
}
