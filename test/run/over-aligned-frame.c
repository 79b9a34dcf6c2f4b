// A realigned frame reaches its memory arguments, and the saved registers, through the old frame pointer.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define NOINLINE __attribute__((noinline))

NOINLINE int misalignment(void *volatile p, int alignment) { return (uintptr_t)p % alignment; }

NOINLINE long many(int depth, long b, long c, long d, long e, long f, long g, long h, long i, float j, long double k) {
  _Alignas(64) char buffer[64];
  memset(buffer, depth, sizeof buffer);
  long below = depth ? many(depth - 1, c, d, e, f, g, h, i, b, j + 1, k * 2) : 0;
  return below + 1000000 * misalignment(buffer, 64) + buffer[63] + b + 2 * h + 3 * i + j + k;
}

NOINLINE long variadic(int count, ...) {
  _Alignas(4096) long page[2] = {0, 1};
  char sized[count];
  memset(sized, 1, count);
  va_list arguments;
  va_start(arguments, count);
  for (int i = 0; i < count; i++) page[0] = page[0] * 3 + va_arg(arguments, int) + sized[i];
  va_end(arguments);
  return page[0] + page[1] + misalignment(page, 4096);
}

// Large enough for the stack to have to grow, which the first argument must survive.
NOINLINE long large(long first) {
  _Alignas(32) volatile char space[3 << 20];
  space[0] = space[sizeof space - 1] = 1;
  return first + space[0] + misalignment((void *)space, 32);
}

__attribute__((noinline, aligned(256), section(".text.apart"))) int apart(void) { return 3; }

int main(void) {
  printf("%ld\n", many(5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  printf("%ld %ld\n", variadic(11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), large(40));
  printf("%d %d\n", apart(), misalignment(apart, 256));
}
