/*
 * Calls each routine of calls.h with fixed values and prints what comes back, one line per call.
 * Some results feed later calls: p, c, z, f and t are passed on, so an early error can spread.
 */
#include <stdio.h>
#include "calls.h"

int main(void) {
  struct pair p = make_pair(-3, 2.5);
  printf("pair %d %g\n", p.a, p.b);
  struct big b = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  struct big c = scale_big(b, -2);
  printf("big %ld %ld %ld\n", c.v[0], c.v[4], c.v[8]);
  union word w = {.u = 0x0f0f0f0fu};
  printf("word %x\n", flip(w).u);
  printf("mad %.20Lg\n", mad(1.0L / 3, 3.0L, 1e-30L));
  _Complex double z = rotate(1.0 + 2.0i, 3.0f - 1.0fi);
  printf("rotate %g %g\n", __real__ z, __imag__ z);
  _Complex float f = conj_f(4.0f + 5.0fi);
  printf("conj %g %g\n", __real__ f, __imag__ f);
  /* -5000000 + 2500000 - 30000 + 65000 + 1 + 7 + 4000000000 gives 3997535008. */
  printf("narrow %ld\n", narrow(-5, 250, -300, 65000, 1, BLUE, 4000000000u));
  struct tiny t = shrink((struct tiny){'a', 1000}, 3);
  printf("tiny %d %d\n", t.c, t.s);
  printf("sum_va %g\n", sum_va(6, 'i', -7, 'l', 1L << 40, 'd', 0.25, 'L', 1.5L, 'p', p, 'b', c));
  /* With z = 5+5i the terms are 2.5, 4 and 20, together 26.5. */
  printf("sum_vc %g\n", sum_va(3, 'c', 1.5 - 2.0i, 'i', 4, 'c', z));
  printf("sum_vf %g\n", sum_va(4, 'f', f, 'i', 4, 'q', 2.5L + 0.5Li, 'P', &z));
  printf("sum_vm %g\n", sum_va(5, 'c', z, 'f', 1.5f - 2.5fi, 'd', 1.0, 'q', 1.0L - 3.0Li, 'c', 2.0 + 1.0i));
  /* The sum is 1169.5, which the conversion to int cuts to 1169. */
  printf("many %d\n", many(1, 2.0, 3, 4.0f, 5.0L, p, 7, 8, 9.0, 10, 11, t, 13.0L));
  return 0;
}
