// Loads that stay in their loop because a store or a call of the loop may change what they read, beside loads that
// may leave it.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

long global, other;
long* saved;
struct pair {
  int a, b;
} pairs[8];
short halves[8];

NOINLINE void bump_global(void) { global += 3; }
NOINLINE void bump_saved(void) { *saved += 5; }
NOINLINE __attribute__((const)) long twice(long v) { return 2 * v; }

// A pointer may lead to the variable that the loop stores to.
NOINLINE long pointer_reads_stored_global(const long* p, int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += *p, global = sum;
  return sum;
}

// The loop's store through a pointer reaches a local whose address has been taken.
NOINLINE long local_behind_pointer(int n, int which) {
  long x = 1, y = 2;
  long* q = which ? &x : &y;
  long sum = 0;
  for (int i = 0; i < n; i++) sum += x, *q += 1;
  return sum + y;
}

NOINLINE long global_and_call(int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += global, bump_global();
  return sum;
}

// A call free of side effects leaves the global alone, so its load may leave the loop.
NOINLINE long global_and_pure_call(int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += global + twice(i);
  return sum;
}

NOINLINE long local_reached_by_call(int n) {
  long x = 10;
  saved = &x;
  long sum = 0;
  for (int i = 0; i < n; i++) sum += x, bump_saved();
  return sum;
}

NOINLINE long parameter_reached_by_call(long* p, int n) {
  saved = p;
  long sum = 0;
  for (int i = 0; i < n; i++) sum += *p, bump_saved();
  return sum;
}

// Each element's field lies in the range of the whole array, the other field of the same element does not matter.
NOINLINE long field_of_stored_elements(int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += pairs[2].a + pairs[3].b, pairs[i].a = i * 7 + (int)sum;
  return sum;
}

// A store of two bytes shares its word with the neighbouring half.
NOINLINE long neighbouring_halves(int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += halves[1], halves[i & 1] = (short)(i + sum);
  return sum;
}

// The store is to another variable, and nothing leads to it through a pointer.
NOINLINE long unrelated_store(const long* p, int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += *p + global, other = sum;
  return sum;
}

int main(void) {
  global = 1;
  printf("%ld\n", pointer_reads_stored_global(&global, 6));
  printf("%ld %ld\n", local_behind_pointer(5, 1), local_behind_pointer(5, 0));
  global = 1;
  printf("%ld\n", global_and_call(5));
  printf("%ld\n", global_and_pure_call(5));
  printf("%ld\n", local_reached_by_call(4));
  long v = 3, sum = parameter_reached_by_call(&v, 4);
  printf("%ld %ld\n", sum, v);
  sum = field_of_stored_elements(8);
  printf("%ld %d\n", sum, pairs[2].a);
  sum = neighbouring_halves(6);
  printf("%ld %d %d\n", sum, halves[0], halves[1]);
  global = 4;
  sum = unrelated_store(&global, 5);
  printf("%ld %ld\n", sum, other);
  return 0;
}
