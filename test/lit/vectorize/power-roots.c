// A power whose exponent is, bit for bit, the constant nearest to one of thirteen fractions becomes the root routine
// of the fraction's denominator, squared for a numerator of 2 more than a multiple of it, times the base as often as
// the fraction has whole units. The float nearest 1/3 takes the cube root; its neighbours take the general routine.
// RUN: qx-clang -fsimdgen -O2 -fno-math-errno -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s

#include <math.h>

double a[1000], b[1000];
float x[1000], y[1000];

#define POWER(name, exponent) \
  void name(int n) {         \
    for (int i = 0; i < n; i++) a[i] = pow(b[i], exponent); \
  }
#define POWERF(name, exponent) \
  void name(int n) {          \
    for (int i = 0; i < n; i++) x[i] = powf(y[i], exponent); \
  }

// -1/2
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_rsqrt)
// CHECK-NOT: VGFMUL
POWER(d0, -0.5)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_rsqrtf)
// CHECK-NOT: VGFMUL
POWERF(f0, -0.5f)

// 1/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-NOT: VGFMUL
POWER(d1, 0.3333333333333333)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-NOT: VGFMUL
POWERF(f1, 0.33333334f)

// 1/2
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrt)
// CHECK-NOT: VGFMUL
POWER(d2, 0.5)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrtf)
// CHECK-NOT: VGFMUL
POWERF(f2, 0.5f)

// 2/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d3, 0.6666666666666666)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f3, 0.6666667f)

// 4/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d4, 1.3333333333333333)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f4, 1.3333334f)

// 3/2
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrt)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d5, 1.5)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrtf)
// CHECK-COUNT-1: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f5, 1.5f)

// 5/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d6, 1.6666666666666667)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f6, 1.6666666f)

// 7/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d7, 2.3333333333333335)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f7, 2.3333333f)

// 5/2
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrt)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d8, 2.5)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrtf)
// CHECK-COUNT-2: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f8, 2.5f)

// 8/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d9, 2.6666666666666665)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f9, 2.6666667f)

// 10/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d10, 3.3333333333333335)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f10, 3.3333333f)

// 7/2
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrt)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d11, 3.5)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_sqrtf)
// CHECK-COUNT-3: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f11, 3.5f)

// 11/3
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrt)
// CHECK-COUNT-4: VGFMUL
// CHECK-NOT: VGFMUL
POWER(d12, 3.6666666666666665)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_cbrtf)
// CHECK-COUNT-4: VGFMUL
// CHECK-NOT: VGFMUL
POWERF(f12, 3.6666667f)

// Beside the float nearest 1/3.
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_highreso_powsf)
// CHECK-NOT: VGFMUL
POWERF(below_third, 0.3333333f)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_highreso_powsf)
// CHECK-NOT: VGFMUL
POWERF(above_third, 0.33333337f)
// CHECK: Flow graph (post-vector)
// CHECK-NOT: VGFMUL
// CHECK: raddr(__vec_highreso_pows)
// CHECK-NOT: VGFMUL
POWER(above_double_third, 0.33333333333333337)
