/* Complex mathematics. */
#pragma once

#include <bits/common.h>

/* Declares the complex functions through one macro, expanded for double, float and long double
   with no suffix, f and l, then undefined. The CMPLX macros cast both parts before joining them,
   and `complex` itself is defined only for C, leaving the name free in C++. */
__BEGIN_DECLS

#ifndef __cplusplus
#define complex _Complex
#endif
#define _Complex_I (__extension__ 1.0iF)
#define I _Complex_I
#define CMPLX(x, y) __builtin_complex((double)(x), (double)(y))
#define CMPLXF(x, y) __builtin_complex((float)(x), (float)(y))
#define CMPLXL(x, y) __builtin_complex((long double)(x), (long double)(y))

#define __DECLARE_COMPLEX(R, C, S) \
  R cabs##S(C), carg##S(C), cimag##S(C), creal##S(C); \
  C cacos##S(C), cacosh##S(C), casin##S(C), casinh##S(C), catan##S(C), catanh##S(C), ccos##S(C), ccosh##S(C); \
  C cexp##S(C), clog##S(C), conj##S(C), cproj##S(C), csin##S(C), csinh##S(C), csqrt##S(C), ctan##S(C), ctanh##S(C); \
  C cpow##S(C, C);

__DECLARE_COMPLEX(double, double _Complex, )
__DECLARE_COMPLEX(float, float _Complex, f)
__DECLARE_COMPLEX(long double, long double _Complex, l)
#undef __DECLARE_COMPLEX

__END_DECLS
