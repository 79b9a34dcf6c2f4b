// Addresses through the global offset table, relative to it, and relative to the code.
// FLAGS: -fPIC
#include <stdio.h>
#include <string.h>

// Reads exported, file-local, hidden, thread-local and weak data and calls routines directly and
// through pointers. The volatile pointers in main force real loads of the addresses.
#define NOINLINE __attribute__((noinline))

long exported[8] = {1, 2, 3, 4, 5, 6, 7, 8};
static long own[8] = {10, 20, 30, 40};
__attribute__((visibility("hidden"))) struct {
  int a, b;
} hidden = {7, 9};
_Thread_local int per_thread[4] = {1, 2, 3, 4};
extern int absent __attribute__((weak));

NOINLINE long exported_routine(long x) { return x + exported[5]; }
NOINLINE static long own_routine(long x) { return x * own[3] + hidden.b; }
// own[1] grows with each call: the first gives 2 + 6 + 20 = 28, the second 3 * 40 + 9 + 21 = 150.
NOINLINE static long apply(long (*routine)(long), long x) { return routine(x) + own[1]++; }

int main(void) {
  long *volatile inside = &exported[3], *volatile own_inside = &own[2];
  size_t (*volatile length)(const char *) = strlen;
  printf("%ld %ld %d %d\n", *inside, *own_inside, per_thread[2], &absent == 0);
  printf("%ld\n", apply(exported_routine, 2));
  printf("%ld\n", apply(own_routine, 3));
  printf("%ld %zu\n", own_routine(1), length("seven"));
}
