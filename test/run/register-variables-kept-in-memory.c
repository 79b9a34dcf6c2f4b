// Variables that a loop may not keep in a temp, because something besides their own loads and stores reaches them.
#include <stdio.h>

#define NOINLINE __attribute__((noinline))

static long file_static;
NOINLINE void bump_file_static(void) { file_static += 10; }

// The address is taken before the loop, and the loop writes through it.
NOINLINE long written_through_pointer(int n, int which) {
  long x = 1, y = 100;
  long* p = which ? &x : &y;
  for (int i = 0; i < n; i++) x += 1, *p += 2;
  return x * 1000 + y;
}

// Another routine of the file writes the static, which no pointer reaches.
NOINLINE long written_by_callee(int n) {
  for (int i = 0; i < n; i++) file_static += 1, bump_file_static();
  return file_static;
}

// The routine's own static, which the recursive call changes.
NOINLINE long recursive_static(int depth) {
  static long count;
  for (int i = 0; i < 2; i++) {
    count += 1;
    if (depth > 0) recursive_static(depth - 1);
  }
  return count;
}

int main(void) {
  long a = written_through_pointer(5, 1), b = written_through_pointer(5, 0);
  printf("%ld %ld\n", a, b);
  long c = written_by_callee(4);
  printf("%ld %ld\n", c, file_static);
  printf("%ld\n", recursive_static(3));
  return 0;
}
