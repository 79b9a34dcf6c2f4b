// A function that calls itself with a record passed by value, and reads its own record after the call: the call
// must not become a jump back that overwrites the record before it is read.
#include <stdio.h>

struct step {
  double x;
  int y;
};
struct wide {
  long v[4];
};

__attribute__((noinline)) struct step next_step(double x) {
  struct step s = {x * 2, (int)x};
  return s;
}

static int accumulate(int n, double acc, struct step s) {
  return n == 0 ? (int)(acc + s.x) : accumulate(n - 1, acc * 0.5 + n, next_step(s.x + 1)) + s.y;
}

static long product(int n, struct wide w) {
  if (n == 0) return w.v[0];
  struct wide shifted = {{w.v[1], w.v[2], w.v[3], w.v[0] + n}};
  return product(n - 1, shifted) * 3 % 1000003 + w.v[0] - w.v[3];
}

static double nested(int n, struct step s) {
  if (n <= 0) return s.x;
  struct step t = {s.x + s.y, s.y - 1};
  double inner = nested(n - 1, t);
  return inner + s.x * 0.5 - (s.y & 1);
}

int main(void) {
  struct step start = {0.25, 8};
  for (int n = 0; n <= 20; n += 4) printf("accumulate %d: %d\n", n, accumulate(n, 1, start));
  struct wide w = {{1, 2, 3, 4}};
  for (int n = 0; n <= 12; n += 3) printf("product %d: %ld\n", n, product(n, w));
  printf("nested %.3f\n", nested(10, start));
  return 0;
}
