// A long jump out of a comparator that qsort calls, through the library's own frames: the jumping routine's caller
// keeps its registers and its unchanged locals, and the library can be used again afterwards.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

enum { COUNT = 200 };

static jmp_buf place;
static volatile int comparisons, limit;
static volatile int seed = 7;

__attribute__((noinline)) static void give_up(int code) { longjmp(place, code); }

static int by_value(const void* left, const void* right) {
  const int a = *(const int*)left, b = *(const int*)right;
  if (++comparisons == limit) give_up(comparisons);
  return (a > b) - (a < b);
}

static long sum(const int* values) {
  long total = 0;
  for (int i = 0; i < COUNT; i++) total += values[i];
  return total;
}

// The order of the elements after an abandoned sort is the library's business: only their sum is printed.
__attribute__((noinline)) static int sort_until(int* values, int stop) {
  const long before = sum(values);
  const int unchanged = stop * seed;
  volatile int attempts = 0;
  comparisons = 0;
  limit = stop;
  int code = setjmp(place);
  attempts++;
  if (code == 0) qsort(values, COUNT, sizeof *values, by_value);
  printf("stop %d: code %d, attempts %d, unchanged %d, sum kept %d\n", stop, code, attempts, unchanged,
         sum(values) == before);
  return code;
}

int main(void) {
  int values[COUNT];
  double scale = seed * 0.5;
  for (int i = 0; i < COUNT; i++) values[i] = (i * 7919 + seed) % 1009 - 500;
  int codes = 0;
  for (int stop = 1; stop < 400; stop = stop * 3 + 1) codes += sort_until(values, stop);
  codes += sort_until(values, -1);
  for (int i = 1; i < COUNT; i++)
    if (values[i - 1] > values[i]) printf("out of order at %d\n", i);
  printf("codes %d, scale %g, first %d, last %d\n", codes, scale * 2, values[0], values[COUNT - 1]);
  return 0;
}
