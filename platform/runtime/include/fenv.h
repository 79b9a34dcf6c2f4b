/* The floating-point environment: one rounding direction and no exception flags. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

typedef int fenv_t, fexcept_t;

#define FE_ALL_EXCEPT 0
#define FE_TONEAREST 0
#define FE_DFL_ENV ((const fenv_t*)-1)

int feclearexcept(int), feraiseexcept(int), fetestexcept(int);
int fegetexceptflag(fexcept_t*, int), fesetexceptflag(const fexcept_t*, int);
int fegetround(void), fesetround(int);
int fegetenv(fenv_t*), feholdexcept(fenv_t*), fesetenv(const fenv_t*), feupdateenv(const fenv_t*);

__END_DECLS
