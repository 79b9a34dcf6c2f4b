// Computations on the builtin vector types of the front end give what the same computations give element by element.
// The front end's path defines __ORX_VERSION__ and has the types; everywhere else the loops stand in for them.
#include <stdio.h>

enum { N = 256 };

static int a_in[N], b_in[N];
static unsigned u_in[N];
static double x_in[N];

static void fill(void) {
  for (int i = 0; i < N; ++i) {
    a_in[i] = (i * 37) % 101 - 50;
    b_in[i] = i % 7 + 1;
    u_in[i] = 0xF0000000u + (unsigned)i * 12345u;
    x_in[i] = (i % 13) * 0.5 - 3.0;
  }
}

struct results {
  int sum[N], rem[N], shifted[N], smaller[N], element[N];
  unsigned logical[N];
  double scaled[N];
};

#ifdef __ORX_VERSION__

static void compute(struct results* r) {
  vr256si a, b;
  vr256ui u;
  vr256df x;
  for (int i = 0; i < N; ++i) {
    a[i] = a_in[i];
    b[i] = b_in[i];
    u[i] = u_in[i];
    x[i] = x_in[i];
  }
  vr256si sum = a + b * 3;
  vr256si rem = a % b;
  vr256si shifted = (b << 3) + (a >> 1);
  vr256ui logical = u >> 3;
  // A comparison is a mask, which is 1 in the lanes where it holds and 0 elsewhere in arithmetic.
  vr256si less = a < b;
  vr256si smaller = b + (a - b) * less;
  vr256df scaled = x * 2.5 - 1.0;
  a[5] += 100;
  for (int i = 0; i < N; ++i) {
    r->sum[i] = sum[i];
    r->rem[i] = rem[i];
    r->shifted[i] = shifted[i];
    r->logical[i] = logical[i];
    r->smaller[i] = smaller[i];
    r->scaled[i] = scaled[i];
    r->element[i] = a[i];
  }
}

#else

static void compute(struct results* r) {
  for (int i = 0; i < N; ++i) {
    r->sum[i] = a_in[i] + b_in[i] * 3;
    r->rem[i] = a_in[i] % b_in[i];
    r->shifted[i] = (b_in[i] << 3) + (a_in[i] >> 1);
    r->logical[i] = u_in[i] >> 3;
    r->smaller[i] = a_in[i] < b_in[i] ? a_in[i] : b_in[i];
    r->scaled[i] = x_in[i] * 2.5 - 1.0;
    r->element[i] = a_in[i] + (i == 5 ? 100 : 0);
  }
}

#endif

static unsigned long digest(const int* values) {
  unsigned long hash = 0;
  for (int i = 0; i < N; ++i) hash = hash * 31 + (unsigned)values[i];
  return hash;
}

int main(void) {
  static struct results r;
  fill();
  compute(&r);
  printf("sum %lu\n", digest(r.sum));
  printf("rem %lu\n", digest(r.rem));
  printf("shifted %lu\n", digest(r.shifted));
  printf("logical %lu\n", digest((const int*)r.logical));
  printf("smaller %lu\n", digest(r.smaller));
  printf("element %lu\n", digest(r.element));
  double total = 0;
  for (int i = 0; i < N; ++i) total += r.scaled[i];
  printf("scaled %.3f\n", total);
  printf("at 5: %d %d %d %u %d %.2f\n", r.sum[5], r.rem[5], r.shifted[5], r.logical[5], r.element[5], r.scaled[5]);
  return 0;
}
