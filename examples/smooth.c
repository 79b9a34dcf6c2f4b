// Smooths a noisy signal, clips it, and sums up what is left.
#include <stdio.h>

#define N 100000

double signal[N], smoothed[N];

int main(void) {
  for (long i = 0; i < N; i++) signal[i] = i * 37 % 101;

  for (long i = 1; i < N - 1; i++) smoothed[i] = 0.25 * signal[i - 1] + 0.5 * signal[i] + 0.25 * signal[i + 1];

  for (long i = 0; i < N; i++)
    if (smoothed[i] > 60) smoothed[i] = 60;

  double energy = 0;
  for (long i = 0; i < N; i++) energy += smoothed[i] * smoothed[i];

  printf("energy: %.4f\n", energy);
  return 0;
}
