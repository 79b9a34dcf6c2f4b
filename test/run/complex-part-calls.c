// Loops that take complex values apart through creal, cimag and conj, called as the library's routines: plain, under a
// condition, in sums and beside arithmetic on the parts, for lengths around a vector's.
#include <complex.h>
#include <stdio.h>

// Runs loops over complex arrays at lengths 0 to 10, 27, 44 and 61, and prints one line of
// checksums for each. main fills the inputs fz and dz once; parts and conjugates write the output
// arrays, which are reset before each length, while norms and chosen only return sums.
#define N 70
#define APART __attribute__((noinline))

static float complex fz[N];
static double complex dz[N];
static float fout[N];
static double dout[N];
static float complex fconj[N];
static double complex dconj[N];

APART static float norms(const float complex *z, int n) {
  float sum = 0;
  for (int i = 0; i < n; i++) sum += crealf(z[i]) * crealf(z[i]) + cimagf(z[i]) * cimagf(z[i]);
  return sum;
}

APART static void parts(float *restrict out, double *restrict dout, const float complex *restrict z,
                        const double complex *restrict w, int n) {
  for (int i = 0; i < n; i++) {
    out[i] = crealf(z[i]) - 2 * cimagf(z[i]);
    dout[i] = cimag(w[i]) * 3 + creal(w[i]);
  }
}

APART static void conjugates(int n) {
  for (int i = 0; i < n; i++) fconj[i] = conjf(fz[i]);
  for (int i = 0; i < n; i++) dconj[i] = conj(dz[i]) * 2;
}

// The conjugate flips the sign, so each chosen element adds its negated imaginary part: 1.5 - 1i
// adds 1.
APART static double chosen(const double complex *w, int n) {
  double sum = 0;
  for (int i = 0; i < n; i++)
    if (creal(w[i]) > cimag(w[i])) sum += cimag(conj(w[i]));
  return sum;
}

int main(void) {
  for (int i = 0; i < N; i++) {
    fz[i] = (float)(i % 7 - 3) + (float)(i % 5) * 0.5f * I;
    dz[i] = (i % 4) * 1.5 - (double)(i % 9 - 4) * I;
  }
  for (int n = 0; n <= N; n += n < 10 ? 1 : 17) {
    // The sum below covers all N elements, so those past n must hold known values, and a store
    // beyond n would show. At n = 0 it is 70 * (-1 - 2) = -210.
    for (int i = 0; i < N; i++) fout[i] = dout[i] = -1, fconj[i] = dconj[i] = 0;
    parts(fout, dout, fz, dz, n);
    conjugates(n);
    double sum = 0;
    for (int i = 0; i < N; i++)
      sum += fout[i] + dout[i] * 2 + crealf(fconj[i]) * 3 + cimagf(fconj[i]) * 5 + creal(dconj[i]) * 7 -
             cimag(dconj[i]);
    printf("%d %.2f %.2f %.2f\n", n, norms(fz, n), sum, chosen(dz, n));
  }
  return 0;
}
