// Arrays of awkward values, and kernels that compute one expression over them, in every lane and under a mask.

#include <stdio.h>
#include <string.h>

enum { N = 601 };

#define ARRAYS(T, a, b, r) T a[N], b[N], r[N];
ARRAYS(int, ia, ib, ir)
ARRAYS(unsigned, ua, ub, ur)
ARRAYS(long, la, lb, lr)
ARRAYS(unsigned long, ma, mb, mr)
ARRAYS(float, fa, fb, fr)
ARRAYS(double, da, db, dr)
int keep[N], count[N];

static unsigned long next_random(void) {
  static unsigned long state = 88172645463325252;
  state ^= state << 13;
  state ^= state >> 7;
  return state ^= state << 17;
}

// Signed values are small enough for sums and products; no `b` of an integer type is zero.
static void fill(void) {
  for (int i = 0; i < N; ++i) {
    const unsigned long x = next_random(), y = next_random();
    ia[i] = i % 7 ? (short)x : 0;
    ib[i] = i % 5 ? (short)y | 1 : ia[i] | 1;
    ua[i] = i % 7 ? x >> 32 >> i % 3 : 0;
    ub[i] = (unsigned)y >> i % 29 | 1;
    la[i] = i % 7 ? (int)x : 0;
    lb[i] = (int)y >> i % 29 | 1;
    ma[i] = i % 7 ? x >> i % 17 : 0;
    mb[i] = y >> i % 61 | 1;
    da[i] = fa[i] = i % 7 ? (short)x / 16.0f : i % 2 ? 0.0f : -0.0f;
    db[i] = fb[i] = i % 5 ? ((short)y | 1) / 64.0f : fa[i] + (fa[i] == 0);
    keep[i] = x >> 40 & 3;
    count[i] = y >> 40 & 31;
  }
}

static void show(const char* name, const void* data, size_t size) {
  unsigned long hash = 0;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    unsigned word;
    memcpy(&word, (const char*)data + i, 4);
    hash = (hash ^ word) * 1099511628211 + 1;
  }
  printf("%s %016lx\n", name, hash);
}

#define NOINLINE __attribute__((noinline))

// The scalars come as arguments, so that only the constants in the expression are known.
#define DEFINE(name, r, expression)                                                  \
  NOINLINE void name(long n, int k, unsigned u, long l, float f, double d) {         \
    for (long i = 0; i < n; ++i) r[i] = expression;                                  \
  }                                                                                  \
  NOINLINE void name##_if(long n, int k, unsigned u, long l, float f, double d) {    \
    for (long i = 0; i < n; ++i)                                                     \
      if (keep[i]) r[i] = expression;                                                \
  }

#define CALL(name, r, n)                       \
  memset(r, 0x11, sizeof r);                   \
  name(n, -77, 0x80000005, -123456, 0.0f, 2.5); \
  show(#name, r, sizeof r);

#define RUN(name, r, expression) CALL(name, r, N) CALL(name##_if, r, N - 1)
