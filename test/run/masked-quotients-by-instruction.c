// With the division instruction a quotient under a mask is written straight into the variable's vector: the elements
// outside the mask, whose divisors are zero here, keep the value that the variable had before the condition.
// QX-FLAGS: -mvector-floating-divide-instruction
#include <stdio.h>

enum { N = 300 };
float fa[N], fb[N], fc[N];
double da[N], db[N], dc[N];

__attribute__((noinline)) static void divide(void) {
  for (int i = 0; i < N; i++) {
    float y = fc[i];
    if (fb[i] != 0) y = fc[i] / fb[i];
    fa[i] = y;
  }
  for (int i = 0; i < N; i++) {
    double y = dc[i];
    if (db[i] != 0) y = dc[i] / db[i];
    da[i] = y;
  }
  for (int i = 0; i < N; i++) {
    float y = fc[i];
    if (fb[i] != 0) y = 1.0f / fb[i];
    fc[i] = y;
  }
}

int main(void) {
  for (int i = 0; i < N; i++) {
    fb[i] = i % 4 ? (i * 5) % 11 - 5 : 0;
    db[i] = fb[i];
    fc[i] = dc[i] = i - 100;
  }
  divide();
  for (int i = 0; i < N; i += 7) printf("%d %a %a %a\n", i, fa[i], da[i], fc[i]);
  return 0;
}
