// Constructors and destructors whose routines return a value, which the lists name through a cast, run in the order
// of their priorities.
#include <cstdio>

static int order[4];
static int n;

__attribute__((constructor(101))) static int first() {
  order[n++] = 1;
  return 5;
}
__attribute__((constructor)) static void later() { order[n++] = 2; }
__attribute__((constructor(102))) static long second() {
  order[n++] = 3;
  return -1;
}
__attribute__((destructor)) static int bye() {
  std::printf("bye %d\n", n);
  return 0;
}

int main() {
  std::printf("%d %d %d %d\n", n, order[0], order[1], order[2]);
  return 0;
}
