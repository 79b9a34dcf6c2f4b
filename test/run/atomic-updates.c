// Updates of _Atomic objects, whose values are those of the plain operators, and the generic atomic builtins.
#include <stdio.h>

// Applies compound assignments, increments and the generic atomic builtins to one thread's objects
// and prints what each leaves. bump works on struct members of different widths, and main goes on
// to array elements, a pointer and plain doubles.
struct counters {
  char tag;
  _Atomic unsigned char small;
  _Atomic long wide;
  _Atomic double precise;
};

static _Atomic short shorts[3] = {1, -2, 3};
static double values[4] = {0.5, 1.5, 2.5, 3.5};
static double* _Atomic cursor = values;

__attribute__((noinline)) static void bump(struct counters* c, int by) {
  // With by = 3, 250 + 303 = 553 is stored as 41.
  c->small += 300 + by;  // wraps to its type
  c->wide *= -by;
  c->wide <<= 2;
  c->precise /= by;
  --c->precise;
}

int main(void) {
  struct counters c = {'x', 250, 7, 9.0};
  bump(&c, 3);
  printf("%c %d %ld %g\n", c.tag, c.small, (long)c.wide, (double)c.precise);

  int post = shorts[1]++, pre = ++shorts[1];
  shorts[2] -= 5;
  // shorts[2] is now -2 and shorts[0]-- yields the old 1, so both is -19.
  int both = shorts[2] * 10 + shorts[0]--;
  printf("%d %d %d %d %d %d\n", post, pre, both, shorts[0], shorts[1], shorts[2]);

  double* seen = cursor++;
  // Two separate atomic steps, a load and a store, unlike cursor++, which is a single update.
  cursor = cursor + 2;
  double* before = cursor--;
  printf("%d %d %d %g\n", (int)(seen - values), (int)(before - values), (int)(cursor - values), *cursor);

  double kept = 0, given = 6.25, taken;
  __atomic_store(&values[0], &given, __ATOMIC_RELEASE);
  __atomic_load(&values[0], &kept, __ATOMIC_ACQUIRE);
  __atomic_exchange(&values[1], &kept, &taken, __ATOMIC_SEQ_CST);
  double hoped = 1.5, instead = -1;
  // values[1] holds 6.25, not the hoped 1.5, so nothing is stored, swapped is 0 and hoped receives
  // 6.25.
  int swapped = __atomic_compare_exchange(&values[1], &hoped, &instead, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  printf("%g %g %g %d %g\n", kept, taken, values[1], swapped, hoped);

  long* pointer = 0;
  long target[2];
  long* want = 0;
  swapped = __atomic_compare_exchange_n(&pointer, &want, &target[1], 1, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
  // &target[1] lies 8 bytes in where long has eight, so the offset printed is 10; counting in
  // elements would make it 24.
  long* moved = __atomic_add_fetch(&pointer, 2, __ATOMIC_SEQ_CST);  // in bytes
  printf("%d %d\n", swapped, (int)((char*)moved - (char*)target));
  return 0;
}
