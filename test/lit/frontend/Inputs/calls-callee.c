/*
 * Each routine takes its arguments by value, mostly structures, unions, complex numbers and narrow
 * integers, and returns a result computed from them, so that a value misplaced between separately
 * compiled caller and callee can show in the output.
 */
#include <stdarg.h>
#include <stdio.h>
#include "calls.h"

struct pair make_pair(int a, double b) { struct pair p = {a, b}; return p; }
/* The parameter is the callee's own copy, so scaling it in place leaves the caller's record
   unchanged. */
struct big scale_big(struct big b, int k) {
  for (int i = 0; i < 9; ++i) b.v[i] *= k;
  return b;
}
union word flip(union word w) { w.u = ~w.u; return w; }
long double mad(long double a, long double b, long double c) { return a * b + c; }
_Complex double rotate(_Complex double z, _Complex float w) { return z * w; }
/* On a complex operand ~ is the GNU conjugate: 4+5i gives 4-5i. */
_Complex float conj_f(_Complex float z) { return ~z; }
long narrow(signed char c, unsigned char uc, short s, unsigned short us, _Bool b, enum hue h, unsigned u) {
  return c * 1000000L + uc * 10000L + s * 100L + us + b + h + u;
}
struct tiny shrink(struct tiny t, char pad) { t.c += pad; t.s -= pad; return t; }
/* Here n counts pairs of an int tag and a value, not arguments; the tag alone decides the type
   read. */
double sum_va(int n, ...) {
  va_list ap;
  va_start(ap, n);
  double total = 0;
  for (int i = 0; i < n; ++i) {
    switch (va_arg(ap, int)) {
      case 'i': total += va_arg(ap, int); break;
      case 'l': total += va_arg(ap, long); break;
      case 'd': total += va_arg(ap, double); break;
      case 'L': total += (double)va_arg(ap, long double); break;
      case 'p': { struct pair p = va_arg(ap, struct pair); total += p.a + p.b; break; }
      case 'c': { _Complex double z = va_arg(ap, _Complex double); total += __real__ z * 3 + __imag__ z; break; }
      /* A complex float, unlike a float, is not promoted when variadic. Unequal weights
         distinguish swapped parts. */
      case 'f': { _Complex float z = va_arg(ap, _Complex float); total += __real__ z * 5 + __imag__ z; break; }
      case 'q': { _Complex long double z = va_arg(ap, _Complex long double); total += (double)(__real__ z * 7 + __imag__ z); break; }
      case 'P': { _Complex double* z = va_arg(ap, _Complex double*); total += __imag__ *z; break; }
      case 'b': { struct big b = va_arg(ap, struct big); total += b.v[0] + b.v[8]; break; }
    }
  }
  va_end(ap);
  return total;
}
int many(int a, double b, long c, float d, long double e, struct pair f, int g, char h, double i, short j, long k,
         struct tiny l, long double m) {
  return (int)(a + b + c + d + e + f.a + f.b + g + h + i + j + k + l.c + l.s + m);
}
