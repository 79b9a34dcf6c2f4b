// Products and sums of constants, folded at compile time, round as the run rounds them: a loop that is unrolled into
// stores of constants and a routine inlined with constant arguments give what the same code gives at run time.
#include <stdio.h>

#define N 24
float steps[N];
double wide[N];

static inline float scaled(float x, float y, float z) { return x * y - z; }
static inline double shifted(double x, double y, double z) { return z + x * y; }

__attribute__((noinline)) float scaled_at_run_time(float x, float y, float z) { return scaled(x, y, z); }
__attribute__((noinline)) double shifted_at_run_time(double x, double y, double z) { return shifted(x, y, z); }

int main(void) {
  for (int i = 0; i < N; i++) steps[i] = i * 0.7f - 5;
  for (int i = 0; i < N; i++) wide[i] = 3 - i * 0.1;
  for (int i = 0; i < N; i++) {
    printf("%a %a", steps[i], scaled_at_run_time(i, 0.7f, 5));
    printf(" %a %a\n", wide[i], shifted_at_run_time(-i, 0.1, 3));
  }
  printf("%a %a\n", scaled(6, 0.7f, 5), shifted(1.0 / 3, 3, -1));
  printf("%a %a\n", scaled_at_run_time(6, 0.7f, 5), shifted_at_run_time(1.0 / 3, 3, -1));
  return 0;
}
