// Math library calls in loops, Monte Carlo estimates from a 64-bit generator, text round trips and complex arithmetic.

#include <complex.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { N = 203 };

static double xs[N], ys[N];
static float fs[N];
static long rounded[N];

static uint64_t lcg_state = 88172645463325252ull;

static uint64_t lcg(void) {
  lcg_state = lcg_state * 6364136223846793005ull + 1442695040888963407ull;
  return lcg_state;
}

// A float in [0, 1) from the top 24 bits, exactly representable.
static float uniform(void) { return (float)(lcg() >> 40) * (1.0f / 16777216.0f); }

int main(void) {
  for (int i = 0; i < N; i++) xs[i] = (i - 100) * 0.03125;

  double s_sin = 0, s_cos = 0, s_exp = 0, s_log = 0, s_pow = 0, s_sqrt = 0;
  for (int i = 0; i < N; i++) {
    s_sin += sin(xs[i]);
    s_cos += cos(xs[i]);
    s_exp += exp(xs[i] * 0.5);
    s_log += log(fabs(xs[i]) + 1.0);
    s_pow += pow(fabs(xs[i]), 1.5);
    s_sqrt += sqrt(fabs(xs[i]));
  }
  printf("sin %.6f cos %.6f exp %.6f\n", s_sin, s_cos, s_exp);
  printf("log %.6f pow %.6f sqrt %.6f\n", s_log, s_pow, s_sqrt);

  // floor, lround, fmin and fmax element by element, with a clamp into [-1, 1].
  long fl = 0, lr = 0;
  for (int i = 0; i < N; i++) {
    ys[i] = fmin(fmax(xs[i] * 0.7, -1.0), 1.0);
    fl += (long)floor(xs[i] * 3.0);
    rounded[i] = lround(xs[i] * 10.0);
    lr += rounded[i];
  }
  double clamped = 0;
  for (int i = 0; i < N; i++) clamped += ys[i];
  printf("floor %ld lround %ld clamp %.5f r0 %ld r202 %ld\n", fl, lr, clamped, rounded[0], rounded[N - 1]);
  // lround rounds halves away from zero.
  printf("halves %ld %ld %ld %ld\n", lround(2.5), lround(-2.5), lround(0.5), lround(-0.49999));

  // Float maths: a float accumulator in a loop with sqrtf and a conditional.
  float acc = 0.0f;
  int negatives = 0;
  for (int i = 0; i < N; i++) {
    fs[i] = sinf((float)i * 0.1f);
    if (fs[i] < 0.0f)
      negatives++;
    else
      acc += sqrtf(fs[i]);
  }
  printf("float acc %.3f negatives %d\n", acc, negatives);

  // Monte Carlo: pi from points in the quarter circle, the integral of x*x on [0, 1].
  long inside = 0;
  float integral = 0.0f;
  double mean = 0.0;
  for (int i = 0; i < 200000; i++) {
    float x = uniform(), y = uniform();
    if (x * x + y * y < 1.0f) inside++;
    if (i < 4096) integral += x * x;
    mean += (double)(lcg() >> 11) * 0x1p-53;
  }
  printf("pi %.2f integral %.2f mean %.2f inside %ld\n", 4.0 * inside / 200000, integral / 4096, mean / 200000, inside);

  // Text round trips keep every bit.
  const char* texts[] = {"0.1", "1e-300", "123456789.125", "-2.5e10", "4.9e-324", "1.7976931348623157e308",
                         "nan", "-inf"};
  for (unsigned i = 0; i < sizeof texts / sizeof texts[0]; i++) {
    char* end;
    double v = strtod(texts[i], &end);
    char buf[64];
    snprintf(buf, sizeof buf, "%.17g", v);
    double back = strtod(buf, NULL);
    int same = (isnan(v) && isnan(back)) || v == back;
    printf("strtod %s -> %s same %d rest '%s'\n", texts[i], buf, same, end);
  }
  float f = strtof("3.14159274", NULL);
  printf("strtof %.9g %a\n", f, f);

  // Complex arithmetic: roots of unity sum to zero, and a product of rotations.
  double complex z = 1.0, w = cexp(I * 2.0 * M_PI / 12.0), sum = 0;
  for (int k = 0; k < 12; k++) {
    sum += z;
    z *= w;
  }
  printf("roots sum %.6f %.6f back %.6f %.6f\n", fabs(creal(sum)) < 1e-12 ? 0.0 : creal(sum),
         fabs(cimag(sum)) < 1e-12 ? 0.0 : cimag(sum), creal(z), cimag(z));
  double complex q = (3.0 + 4.0 * I) / (1.0 - 2.0 * I);
  printf("quotient %.4f %.4f abs %.4f arg %.4f\n", creal(q), cimag(q), cabs(q), carg(q));
  float complex fz = 0.5f + 0.25f * I;
  for (int k = 0; k < 10; k++) fz = fz * fz + (0.1f - 0.2f * I);
  printf("iterate %.4f %.4f sqrt %.4f\n", crealf(fz), cimagf(fz), creal(csqrt(-4.0)) + cimag(csqrt(-4.0)));
  return 0;
}
