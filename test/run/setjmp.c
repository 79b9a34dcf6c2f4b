// What must survive a long jump: volatile locals, unchanged ones, and the caller's registers.
#include <setjmp.h>
#include <stdio.h>

// Each attempt jumps back here with codes 1, 2 and 3, then passes 0 so that descend returns
// normally.
static jmp_buf place;
static volatile int seed = 3;

__attribute__((noinline)) static int descend(int depth, int code) {
  int a = seed * depth, b = seed + depth;
  if (depth == 0 && code) longjmp(place, code);
  return depth ? descend(depth - 1, code) * a + b : 0;
}

__attribute__((noinline)) static int attempt(int argument) {
  const int unchanged = argument * seed;
  // Changed between setjmp and longjmp, so without volatile its value would be indeterminate after
  // the jump.
  volatile int tries = 0;
  int code = setjmp(place);
  printf("%d %d %d %d\n", code, tries, unchanged, argument);
  tries++;
  return descend(4, code < 3 ? code + 1 : 0) + unchanged;
}

int main(void) {
  int x = seed * 5, y = seed * 7;
  for (int i = 1; i < 3; i++) printf("%d %d %d\n", attempt(i), x + i, y * i);
  return 0;
}
