// Vectorised divisions and square roots without fast math give IEEE's infinities, zeros and NaNs: a zero or infinite
// operand, a quotient that overflows and a divisor too small to have a finite reciprocal.
// FLAGS: -fno-math-errno
// QX-FLAGS: -fno-fast-math -mno-vector-floating-divide-instruction -mno-vector-sqrt-instruction
#include <math.h>
#include <stdio.h>

enum { N = 40 };
double da[N], db[N], dq[N], dr[N], ds;
float fa[N], fb[N], fq[N], fr[N], fs;

// Each pair is a dividend and a divisor; the rest of the arrays divides ordinary numbers.
static const double pairs[][2] = {
    {1.0, 0.0},       {-1.0, 0.0},   {1.0, -0.0},    {0.0, 0.0},         {1e300, 1e-300}, {-1e300, 1e-300},
    {1.0, INFINITY},  {-1.0, INFINITY}, {INFINITY, 2.0}, {INFINITY, INFINITY}, {3.0, 1e-310}, {1e-300, 1e-310},
    {5e-324, 1e300},  {1e-310, 3.0}, {0.0, -2.0},    {NAN, 1.0},         {1.0, NAN},      {1.7e308, 0.5},
    {1.7e308, 1.0},   {1e308, -0.1},
};
enum { PAIRS = sizeof pairs / sizeof *pairs };

static void show(double x) { isnan(x) ? printf(" nan") : printf(" %a", x); }

__attribute__((noinline)) static void divide(void) {
  for (int i = 0; i < N; i++) dq[i] = da[i] / db[i];
  for (int i = 0; i < N; i++) fq[i] = fa[i] / fb[i];
  for (int i = 0; i < N; i++) dr[i] = ds / db[i];
  for (int i = 0; i < N; i++) fr[i] = fa[i] / fs;
}

__attribute__((noinline)) static void roots(void) {
  for (int i = 0; i < N; i++) dq[i] = sqrt(da[i]);
  for (int i = 0; i < N; i++) fq[i] = sqrtf(fa[i]);
}

int main(void) {
  for (int i = 0; i < N; i++) {
    da[i] = i < PAIRS ? pairs[i][0] : i + 0.5;
    db[i] = i < PAIRS ? pairs[i][1] : 4.0;
    fa[i] = i < PAIRS ? (float)(pairs[i][0] / 1e270) : i + 0.5f;
    fb[i] = i < PAIRS ? (float)(pairs[i][1] * 1e-10) : 4.0f;
  }
  for (int k = 0; k < 2; k++) {
    ds = k ? 1e300 : 1.0;
    fs = k ? 0.0f : 1e-40f;
    divide();
    for (int i = 0; i < N; i++) {
      printf("%d:", i);
      show(dq[i]), show(fq[i]), show(dr[i]), show(fr[i]);
      printf("\n");
    }
  }
  da[3] = -0.0, da[4] = 1e-320, da[5] = -4.0, da[6] = 1.7e308, fa[0] = INFINITY, fa[1] = -0.0f;
  roots();
  for (int i = 0; i < N; i++) show(dq[i]), show(fq[i]);
  printf("\n");
  return 0;
}
