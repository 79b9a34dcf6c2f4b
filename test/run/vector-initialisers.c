// Vector variables that their declaration sets from an expression, and a routine that returns a vector.
#include <stdio.h>

enum { N = 256 };

static int in[N];

#ifdef __ORX_VERSION__

static vr256si shared;

static vr256si doubled_shared(void) { return shared + shared; }

static void compute(int* sum, int* rest, int* negated, int* doubled) {
  vr256si a;
  for (int i = 0; i < N; ++i) a[i] = in[i];
  vr256si b = a * 3 + 1;
  // z reads the c declared just before it, so (b - a) - b leaves -a: an input of -50 gives b =
  // -149, c = -99 and z = 50.
  vr256si c = b - a, z = c - b;
  // The store must come before the call, since doubled_shared takes no argument and sees b only
  // through this variable.
  shared = b;
  vr256si d = doubled_shared();
  for (int i = 0; i < N; ++i) sum[i] = b[i], rest[i] = c[i], negated[i] = z[i], doubled[i] = d[i];
}

#else

static void compute(int* sum, int* rest, int* negated, int* doubled) {
  for (int i = 0; i < N; ++i) {
    sum[i] = in[i] * 3 + 1;
    rest[i] = sum[i] - in[i];
    negated[i] = -in[i];
    doubled[i] = 2 * sum[i];
  }
}

#endif

int main(void) {
  static int sum[N], rest[N], negated[N], doubled[N];
  // The remainder lies in 0 to 100, so inputs stay within -50 to 50; element 5 is 185 % 101 - 50 =
  // 34, which makes sum[5] 103.
  for (int i = 0; i < N; ++i) in[i] = (i * 37) % 101 - 50;
  compute(sum, rest, negated, doubled);
  long total[4] = {0};
  for (int i = 0; i < N; ++i) {
    total[0] = total[0] * 7 + sum[i];
    total[1] = total[1] * 7 + rest[i];
    total[2] += negated[i];
    total[3] = total[3] * 7 + doubled[i];
  }
  printf("%ld %ld %ld %ld\n", total[0], total[1], total[2], total[3]);
  printf("%d %d %d %d\n", sum[5], rest[1], rest[3], doubled[255]);
  return 0;
}
