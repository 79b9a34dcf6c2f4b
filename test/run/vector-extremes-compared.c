// An extreme that the vector code takes out of a lane goes back into its variable in the variable's own form, so that
// a later compare with a value that came another way sees the two as equal. The compares are branches, as a compare
// that makes a value did not show the fault.
#include <stdio.h>

#define N 128
int c[N];
unsigned u[N];

__attribute__((noinline)) int is_maximum(int n, int expected) {
  int m = -100;
  for (int i = 0; i < n; i++) m = m < c[2 * i] ? c[2 * i] : m;
  if (m != expected) return 0;
  return 1;
}

__attribute__((noinline)) int is_minimum(int n, int expected) {
  int m = 100;
  for (int i = 0; i < n; i++) m = m > c[2 * i] ? c[2 * i] : m;
  if (m != expected) return 0;
  return 1;
}

__attribute__((noinline)) int is_unsigned_minimum(int n, unsigned expected) {
  unsigned m = -1u;
  for (int i = 0; i < n; i++) m = m > u[2 * i] ? u[2 * i] : m;
  if (m != expected) return 0;
  return 1;
}

int main(void) {
  for (int i = 0; i < N; i++) c[i] = -(i + 3), u[i] = 0x80000000u + N - i;
  c[0] = c[1] = -100;
  for (int n = 1; n <= N / 2; n += 21) {
    const int largest = n > 1 ? -5 : -100, smallest = 2 * n + 1 > 100 ? -(2 * n + 1) : -100;
    printf("%d: %d %d %d\n", n, is_maximum(n, largest), is_minimum(n, smallest),
           is_unsigned_minimum(n, 0x80000000u + N - 2 * (n - 1)));
  }
}
