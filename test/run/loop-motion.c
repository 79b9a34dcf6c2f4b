// What may leave a loop, and what only seems invariant.
#include <stdio.h>
#include <stdlib.h>

#define NOINLINE __attribute__((noinline))

long global, table[16];
struct { char low, high; int count; } record;

// When p is &global, as in main's call, each store changes the next load: the trips add 0, 1, 2, 3
// and 4, which gives 10 and leaves global at 5.
NOINLINE long through_pointer(long* p, int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) sum += global, *p += 1;
  return sum;
}

NOINLINE long through_variable(long* p, int n) {
  long sum = 0;
  // With p at table[2], the store at i = 2 makes *p 1, so only the last three trips add to the
  // sum, which ends at 3.
  for (int i = 0; i < n; i++) sum += *p, table[i] = sum + 1;
  return sum;
}

// The unsigned test holds for an index below 5 as well, so it does not set table[i] apart from table[3].
NOINLINE long outside_a_range(int n) {
  long sum = 0;
  for (long i = 0; i < n; i++) {
    sum += table[3];
    // Below 5 the subtraction wraps to a huge unsigned value, so only 5 to 8 are skipped. In
    // main's call table[3] turns from 2 into 103 at i = 3: 4 * 2 + 8 * 103 = 832.
    if ((unsigned long)(i - 5) >= 4) table[i] = 100 + i;
  }
  return sum;
}

NOINLINE long apart_by_test(long k, int n) {
  long sum = 0;
  for (long i = 0; i < n; i++) {
    sum += table[k];
    if (i != k) table[i] += 1;
    // Unlike the test above, this one holds at i == k. In main's call table[4] goes from 104 to
    // 106 after five reads: 5 * 104 + 4 * 106 = 944.
    if (i >= k) table[i] += 2;
  }
  return sum;
}

NOINLINE int neighbours(int n) {
  int sum = 0;
  // Only count is left unwritten by the loop; low has to be read afresh before each step of 2.
  for (int i = 0; i < n; i++) sum += record.count + record.low, record.high++, record.low += 2;
  return sum;
}

NOINLINE long behind_assembly(int n) {
  long sum = 0;
  for (int i = 0; i < n; i++) {
    sum += global;
#ifdef __x86_64__
    // The operands only pass the address in; the memory clobber is what says that global changes,
    // so it is reloaded each trip.
    __asm__ volatile("movq %0, (%1)" ::"r"(sum), "r"(&global) : "memory");
#elif defined __aarch64__
    __asm__ volatile("str %0, [%1]" ::"r"(sum), "r"(&global) : "memory");
#else
    __asm__ volatile("st %0, 0(,%1)" ::"r"(sum), "r"(&global) : "memory");
#endif
  }
  return sum;
}

NOINLINE int recursive(int depth) {
  static int calls;
  int sum = 0;
  calls++;
  // Every activation shares the static counter, so the nested call changes it between trips.
  for (int i = 0; i < depth; i++) sum += calls + recursive(depth - 1);
  return sum;
}

// The load is invariant but may run only under the test of p: a null p must add i instead, 0 + 1 +
// 2 + 3 = 6.
#define GUARDED_LOAD(name, type)                       \
  NOINLINE double name(const type* p, int n) {         \
    double sum = 0;                                    \
    for (int i = 0; i < n; i++) sum += p ? *p * 2 : i; \
    return sum;                                        \
  }
GUARDED_LOAD(guarded_short, short)
GUARDED_LOAD(guarded_unsigned, unsigned)
GUARDED_LOAD(guarded_long, long)
GUARDED_LOAD(guarded_float, float)
GUARDED_LOAD(guarded_quad, long double)

NOINLINE __attribute__((const)) long must_be_positive(long n) {
  if (n <= 0) abort();
  return n;
}

NOINLINE long guarded_call(long k, int n) {
  long sum = 0;
  // The call may leave the loop only together with its guard, since with k = 0 it would abort.
  for (int i = 0; i < n; i++) sum += k > 0 ? must_be_positive(k) : 1;
  return sum;
}

// `last` has its old value in the first iteration, and after a loop that never assigns it.
NOINLINE long carried(long a, long b, int from, int n) {
  long last = 7, sum = 0;
  for (int i = 0; i < n; i++) {
    sum += last;
    // For carried(2, 3, 2, 4) the trips add 7, 7, 7 + 7 and 6 + 7, so the result is 41006.
    if (i >= from) last = a * b, sum += last + 1;
  }
  return sum * 1000 + last;
}

NOINLINE void leave_if_null(const short* p) {
  if (!p) exit(0);
}

NOINLINE int after_a_call(const short* p, int n) {
  static int sum;
  // With a null p the call exits before the load, so the load must stay behind it.
  for (int i = 0; i < n; i++) leave_if_null(p), sum += *p;
  return sum;
}

int main(void) {
  // The order of these calls matters, as global and table carry over from one to the next.
  printf("%ld\n", through_pointer(&global, 5));
  printf("%ld\n", through_variable(&table[2], 6));
  printf("%ld\n", outside_a_range(12));
  printf("%ld\n", apart_by_test(4, 9));
  printf("%d\n", neighbours(7));
  printf("%ld\n", behind_assembly(6));
  printf("%d\n", recursive(4));
  printf("%g %g %g %g %g\n", guarded_short(0, 4), guarded_unsigned(0, 4), guarded_long(0, 4), guarded_float(0, 4),
         guarded_quad(0, 4));
  printf("%g %g %g %g %g\n", guarded_short(&(short){-3}, 4), guarded_unsigned(&(unsigned){1u << 30}, 4),
         guarded_long(&(long){-5}, 4), guarded_float(&(float){1.5}, 4), guarded_quad(&(long double){2.25}, 4));
  printf("%ld %ld\n", guarded_call(0, 3), guarded_call(2, 3));
  printf("%ld %ld %ld\n", carried(2, 3, 0, 4), carried(2, 3, 2, 4), carried(2, 3, 9, 4));
  // The null pointer ends the program inside this call, with status 0.
  return after_a_call(0, 3);
}
