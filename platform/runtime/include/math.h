/* Real mathematics. */
#pragma once

#include <bits/common.h>

/* Declares the real functions for double, float and long double from a single macro list, so the
   three sets cannot drift apart. Classification and ordered comparison go to compiler builtins
   that accept any real type. Errors are reported through errno alone. */
__BEGIN_DECLS

typedef float float_t;
/* Each is its own type, which suits a machine that evaluates float and double without extra
   precision. */
typedef double double_t;

#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define HUGE_VALL __builtin_huge_vall()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")

#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
/* Both are the least int, so ilogb's result alone cannot tell zero from NaN. The subtraction keeps
   the type int, since 2147483648 does not fit one. */
#define FP_ILOGB0 (-2147483647 - 1)
#define FP_ILOGBNAN (-2147483647 - 1)

#define MATH_ERRNO 1
#define MATH_ERREXCEPT 2
/* A test of math_errhandling & MATH_ERREXCEPT gives 0, in keeping with <fenv.h>, which has no
   exception flags. */
#define math_errhandling MATH_ERRNO

#define M_E 2.7182818284590452354
#define M_LOG2E 1.4426950408889634074
#define M_LOG10E 0.43429448190325182765
#define M_LN2 0.69314718055994530942
#define M_LN10 2.30258509299404568402
#define M_PI 3.14159265358979323846
#define M_PI_2 1.57079632679489661923
#define M_PI_4 0.78539816339744830962
#define M_1_PI 0.31830988618379067154
#define M_2_PI 0.63661977236758134308
#define M_2_SQRTPI 1.12837916709551257390
#define M_SQRT2 1.41421356237309504880
#define M_SQRT1_2 0.70710678118654752440

/* The builtin takes its five answers in this fixed order, which is not the numeric order of the
   FP_ names; swapping two would mislabel values. */
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
#define isfinite(x) __builtin_isfinite(x)
/* Gives 1 for positive infinity, -1 for negative infinity and 0 otherwise. */
#define isinf(x) __builtin_isinf_sign(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
/* With a NaN operand these comparisons give 0, except isunordered, which gives 1. */
#define isgreater(x, y) __builtin_isgreater(x, y)
#define isgreaterequal(x, y) __builtin_isgreaterequal(x, y)
#define isless(x, y) __builtin_isless(x, y)
#define islessequal(x, y) __builtin_islessequal(x, y)
#define islessgreater(x, y) __builtin_islessgreater(x, y)
#define isunordered(x, y) __builtin_isunordered(x, y)

/* R is the type and S the suffix pasted to each name: float and f give float acosf(float), and
   lgamma##S##_r becomes lgammaf_r. */
#define __DECLARE_REAL(R, S) \
  R acos##S(R), acosh##S(R), asin##S(R), asinh##S(R), atan##S(R), atanh##S(R), cbrt##S(R), ceil##S(R), cos##S(R); \
  R cosh##S(R), erf##S(R), erfc##S(R), exp##S(R), exp10##S(R), exp2##S(R), expm1##S(R), fabs##S(R), floor##S(R); \
  R lgamma##S(R), log##S(R), log10##S(R), log1p##S(R), log2##S(R), logb##S(R), nearbyint##S(R), rint##S(R); \
  R round##S(R), sin##S(R), sinh##S(R), sqrt##S(R), tan##S(R), tanh##S(R), tgamma##S(R), trunc##S(R); \
  R atan2##S(R, R), copysign##S(R, R), fdim##S(R, R), fmax##S(R, R), fmin##S(R, R), fmod##S(R, R); \
  R hypot##S(R, R), nextafter##S(R, R), pow##S(R, R), remainder##S(R, R); \
  R fma##S(R, R, R), frexp##S(R, int*), lgamma##S##_r(R, int*), ldexp##S(R, int), modf##S(R, R*), nan##S(const char*); \
  R nexttoward##S(R, long double), remquo##S(R, R, int*), scalbln##S(R, long), scalbn##S(R, int); \
  int ilogb##S(R); \
  long lrint##S(R), lround##S(R); \
  long long llrint##S(R), llround##S(R); \
  void sincos##S(R, R*, R*);

/* An empty suffix leaves the names bare, as in double acos(double). */
__DECLARE_REAL(double, )
__DECLARE_REAL(float, f)
__DECLARE_REAL(long double, l)
#undef __DECLARE_REAL

__END_DECLS
