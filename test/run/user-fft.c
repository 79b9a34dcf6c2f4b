// An in-place radix-2 transform on complex numbers: bit reversal, butterflies, and the inverse that undoes it.
#include <complex.h>
#include <math.h>
#include <stdio.h>

// Transforms 64 complex samples with fft and with fft_split and checks that the two agree. Both
// reorder the input by reverse_bits and then combine blocks of doubling length. The spectrum left
// in a feeds the energy comparison and then the inverse, so these steps must keep their order. A
// generated tone finally replaces the data.
#define LOG_N 6
#define N (1 << LOG_N)

// Moves the lowest bit of v to the top of the result; with 6 bits, 7 (000111) becomes 56 (111000).
static unsigned reverse_bits(unsigned v, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; i++, v >>= 1) r = (r << 1) | (v & 1);
  return r;
}

static void fft(double complex* a, int n, int bits, int inverse) {
  for (unsigned i = 0; i < (unsigned)n; i++) {
    unsigned j = reverse_bits(i, bits);
    // Swaps each pair once; without the test the second visit would undo the first.
    if (j > i) {
      double complex t = a[i];
      a[i] = a[j];
      a[j] = t;
    }
  }
  for (int len = 2; len <= n; len <<= 1) {
    double angle = (inverse ? 2 : -2) * M_PI / len;
    double complex w_len = cos(angle) + I * sin(angle);
    for (int start = 0; start < n; start += len) {
      double complex w = 1;
      for (int k = 0; k < len / 2; k++) {
        // Both inputs are read before either is overwritten, since each output needs both.
        double complex u = a[start + k], v = a[start + k + len / 2] * w;
        a[start + k] = u + v;
        a[start + k + len / 2] = u - v;
        w *= w_len;
      }
    }
  }
  // A forward and an inverse pass together scale the data by n, which this division removes.
  if (inverse)
    for (int i = 0; i < n; i++) a[i] /= n;
}

// The same transform over separate real and imaginary arrays, as numerical codes often keep them.
static void fft_split(double* re, double* im, int n, int bits) {
  for (int i = 0; i < n; i++) {
    int j = (int)reverse_bits((unsigned)i, bits);
    if (j > i) {
      double t = re[i];
      re[i] = re[j];
      re[j] = t;
      t = im[i];
      im[i] = im[j];
      im[j] = t;
    }
  }
  for (int len = 2; len <= n; len <<= 1)
    for (int k = 0; k < len / 2; k++) {
      // The factor depends on k and len but not on the block, so one computation serves the whole
      // inner loop.
      double wr = cos(-2 * M_PI * k / len), wi = sin(-2 * M_PI * k / len);
      for (int start = 0; start < n; start += len) {
        int p = start + k, q = p + len / 2;
        double vr = re[q] * wr - im[q] * wi, vi = re[q] * wi + im[q] * wr;
        // The q elements are written first because they need the old p values, which the next line
        // changes.
        re[q] = re[p] - vr, im[q] = im[p] - vi;
        re[p] += vr, im[p] += vi;
      }
    }
}

// Turns rounding residue and negative zero into plain zero, so that neither shows in the printed
// sign.
static double show(double v) { return fabs(v) < 5e-9 ? 0.0 : v; }

int main(void) {
  double complex a[N], orig[N];
  double re[N], im[N];
  for (int i = 0; i < N; i++) {
    orig[i] = a[i] = (i % 5) - 2 + I * ((i * 3) % 4);
    re[i] = creal(a[i]), im[i] = cimag(a[i]);
  }
  fft(a, N, LOG_N, 0);
  fft_split(re, im, N, LOG_N);
  double worst = 0;
  for (int i = 0; i < N; i++) {
    double d = cabs(a[i] - (re[i] + I * im[i]));
    if (d > worst) worst = d;
  }
  printf("forms agree %d\n", worst < 1e-9);
  for (int i = 0; i < N; i += 9) printf("X[%d] = %.4f %+.4fi\n", i, show(creal(a[i])), show(cimag(a[i])));
  double energy_time = 0, energy_freq = 0;
  for (int i = 0; i < N; i++) energy_time += creal(orig[i] * conj(orig[i])), energy_freq += creal(a[i] * conj(a[i]));
  // The unscaled forward transform multiplies the energy by N, hence the division.
  printf("energy %.3f %.3f\n", energy_time, energy_freq / N);
  fft(a, N, LOG_N, 1);
  worst = 0;
  for (int i = 0; i < N; i++)
    if (cabs(a[i] - orig[i]) > worst) worst = cabs(a[i] - orig[i]);
  printf("round trip exact to 1e-9: %d\n", worst < 1e-9);
  // A pure tone lands in one bin.
  for (int i = 0; i < N; i++) a[i] = cexp(I * 2 * M_PI * 5 * i / N);
  // Five turns over the 64 samples put the peak at bin 5, with height 64.
  fft(a, N, LOG_N, 0);
  int peak = 0;
  for (int i = 1; i < N; i++)
    if (cabs(a[i]) > cabs(a[peak])) peak = i;
  printf("tone peak %d height %.3f\n", peak, cabs(a[peak]));
  for (unsigned i = 0; i < 8; i++) printf("%u ", reverse_bits(i * 7, LOG_N));
  printf("\n");
  return 0;
}
