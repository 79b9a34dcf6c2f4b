// Prints what the environment set: the team sizes, the runtime schedule, dynamic adjustment, the active levels, and
// whether a thread's stack holds a large array (under OMP_STACKSIZE).
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long deep(int megabytes) {
  char buffer[1 << 20];
  memset(buffer, megabytes, sizeof buffer);
  long sum = buffer[12345];
  return megabytes > 1 ? sum + deep(megabytes - 1) : sum;
}

int main(int argc, char** argv) {
  omp_sched_t kind;
  int chunk;
  omp_get_schedule(&kind, &chunk);
  printf("max threads %d (processors %s)\n", omp_get_max_threads(),
         omp_get_max_threads() == sysconf(_SC_NPROCESSORS_ONLN) ? "same" : "other");
  printf("schedule %d%s chunk %d\n", kind & ~omp_sched_monotonic, kind & omp_sched_monotonic ? " monotonic" : "", chunk);
  printf("dynamic %d\n", omp_get_dynamic());
  printf("max active levels %d\n", omp_get_max_active_levels());
  int inner = 0;
#pragma omp parallel num_threads(2)
#pragma omp single
#pragma omp parallel
#pragma omp single
  inner = omp_get_num_threads();
  printf("inner team %d\n", inner);
  if (argc > 1) {
    long sum = 0;
    int megabytes = atoi(argv[1]);
#pragma omp parallel num_threads(2) reduction(+:sum)
    if (omp_get_thread_num() == 1) sum = deep(megabytes);
    printf("deep stack %ld\n", sum);
  }
  return 0;
}
