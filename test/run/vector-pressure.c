// More live vectors and masks than registers, and both kinds alive across calls of vector routines.
// FLAGS: -fno-math-errno
#include <math.h>
#include <stdio.h>

#define NOINLINE __attribute__((noinline))
#define TIMES8(X, n) X(n##0) X(n##1) X(n##2) X(n##3) X(n##4) X(n##5) X(n##6) X(n##7)
#define TIMES24(X) TIMES8(X, 1) TIMES8(X, 2) TIMES8(X, 3)
#define TIMES72(X) TIMES24(X) TIMES8(X, 4) TIMES8(X, 5) TIMES8(X, 6) TIMES8(X, 7) TIMES8(X, 8) TIMES8(X, 9)

enum { N = 300 };
long in[100][N], levels[40][N], out[N];
double real[N], other[N], result[N];
volatile int count = N;

// Each value is needed again once all have been summed. The total has lanes beyond the last, short strip, which its
// spills must keep.
NOINLINE long many_vectors(int n) {
  long total = 0;
  for (int i = 0; i < n; i++) {
    long sum = 0, mixed = 0;
#define FIRST_USE(k) long v##k = in[k][i] * k; sum += v##k;
#define SECOND_USE(k) mixed += v##k ^ sum;
    TIMES72(FIRST_USE)
    TIMES72(SECOND_USE)
    total += out[i] = mixed;
  }
  return total;
}

// Every level's mask is needed again after the levels within it.
NOINLINE void many_masks(int n) {
  for (int i = 0; i < n; i++) {
#define OPEN(k) if (in[k][i] > 2) {
#define CLOSE(k) levels[k][i] += k; }
    TIMES24(OPEN)
    TIMES24(CLOSE)
  }
}

NOINLINE double across_calls(int n) {
  double total = 0;
  for (int i = 0; i < n; i++) {
    double before = real[i] * 3 + other[i];
    double root = (long)(exp(real[i] / 8) + 0.25) + (long)(sin(other[i]) * 8);
    if (before > 40) root += before;
    result[i] = root - before;
    total += root;
  }
  return total;
}

static long checksum(void) {
  unsigned long sum = 0;
  for (int i = 0; i < N; i++) sum = sum * 31 + out[i] + (long)result[i];
  for (int k = 0; k < 40; k++)
    for (int i = 0; i < N; i++) sum += levels[k][i];
  return sum >> 1;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    for (int k = 0; k < 100; k++) in[k][i] = (i * 7 + k * k) % 61;
    real[i] = i % 23;
    other[i] = i % 9 + 1;
  }
  for (int n = count; n > 0; n -= 140) {
    printf("%ld", many_vectors(n));
    many_masks(n);
    printf(" %.1f", across_calls(n));
    printf(" %ld\n", checksum());
  }
  return 0;
}
