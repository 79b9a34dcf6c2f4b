// Asking for value-safe arithmetic, a rounding mode or for exceptions to be kept asks for each operation to be rounded
// as written: no fused multiply-add, no regrouped sum, no reciprocal, whatever the level. A choice of the user's own
// still stands. As in clang, the last of -ffast-math, -fno-fast-math and -ffp-model= decides whether fast math is on,
// and -fno-fast-math leaves a strict model strict.

// RUN: for options in -frounding-math -ffp-exception-behavior=strict -ffp-exception-behavior=maytrap -ffp-model=strict \
// RUN:   -ffp-model=precise '-ffp-model=fast -ffp-model=precise' '-ffp-model=strict -fno-fast-math'; do \
// RUN:   qx-clang -### -fsimdgen -O2 -S %s $options 2>&1 | FileCheck %s --check-prefix=WRITTEN || exit 1; done
// WRITTEN-NOT: "-ffast-math"
// WRITTEN: simdgen" "-O2" "-fno-fast-math" "-fno-associative-math" "-fno-reciprocal-math" "-mno-vector-fma"
// WRITTEN-SAME: {{^}} "-mvector-floating-divide-instruction" "-mvector-sqrt-instruction" "-mno-vector-reduction" "-o"

// RUN: for options in -ffp-model=precise -ffp-model=strict; do \
// RUN:   qx-clang -### -fsimdgen -O2 -S %s -ffast-math $options 2>&1 | FileCheck %s --check-prefix=LATER || exit 1; done
// LATER-NOT: "-cc1" "-ffast-math"
// LATER: simdgen" "-O2" "-ffast-math" "-fno-fast-math" "-fno-associative-math" "-fno-reciprocal-math" "-mno-vector-fma"

// RUN: qx-clang -### -fsimdgen -O2 -S %s -frounding-math -mvector-fma -mno-vector-sqrt-instruction 2>&1 \
// RUN:   | FileCheck %s --check-prefix=CHOSEN
// CHOSEN: simdgen" "-O2" "-mvector-fma" "-mno-vector-sqrt-instruction" "-fno-fast-math" "-fno-associative-math"
// CHOSEN-SAME: {{^}} "-fno-reciprocal-math" "-mvector-floating-divide-instruction" "-mno-vector-reduction" "-o"

// RUN: for options in '-frounding-math -ffast-math' '-frounding-math -fno-rounding-math' -ffp-exception-behavior=ignore \
// RUN:   '-ffp-model=precise -ffast-math' '-ffp-model=strict -ffp-model=fast'; do \
// RUN:   qx-clang -### -fsimdgen -O2 -S %s $options 2>&1 | FileCheck %s --check-prefix=DEFAULTS || exit 1; done
// DEFAULTS: "-cc1" "-ffast-math"
// DEFAULTS-NOT: -fno-associative-math

// Without fast math the front end keeps products and sums apart, as simdgen computes them: LLVM would fold a contracted
// one of constants fused. A choice of the user's own still stands.
// RUN: qx-clang -### -fsimdgen -O2 -fno-fast-math -S %s 2>&1 | FileCheck %s --check-prefix=APART
// RUN: qx-clang -### -fsimdgen -O2 -fno-fast-math -ffp-contract=fast -S %s 2>&1 | FileCheck %s --check-prefix=FUSED
// APART: "-cc1" {{.*}} "-ffp-contract=off"
// FUSED: "-cc1" {{.*}} "-ffp-contract=fast"

// The host's results; the defaults give others for each line.
// RUN: for options in -frounding-math -ffp-model=precise '-ffast-math -ffp-model=precise'; do \
// RUN:   qx-clang -fsimdgen -O2 -w $options %s -o %t && qxsim %t | FileCheck %s --check-prefix=HOST --match-full-lines \
// RUN:   || exit 1; done
// HOST: 0 0
// HOST-NEXT: 2.6666666666666665 -676.87499999999852
#include <stdio.h>

#define N 4096
double a[N], b[N], c[N], y[N], x[N];

__attribute__((noinline)) void fuse(int n) {
  for (int i = 0; i < n; i++) y[i] = a[i] * b[i] + c[i];
}

__attribute__((noinline)) double sum(int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += x[i];
  return s;
}

__attribute__((noinline)) void divide(int n) {
  for (int i = 0; i < n; i++) y[i] = a[i] / b[i];
}

int main(int argc, char** argv) {
  (void)argv;
  const double e = 1.0 / (1 << 30);
  for (int i = 0; i < N; i++) {
    a[i] = 1 + e;
    b[i] = 1 - e;
    c[i] = -1;
    x[i] = 1;
  }
  // Each 1 is lost when added to 1e16 in order, but not when added to the other 1s first.
  x[0] = 1e16;
  x[N - 1] = -1e16;
  fuse(N * argc);
  printf("%g %.17g\n", y[5], sum(N * argc));

  for (int i = 0; i < N; i++) {
    a[i] = i + 1;
    b[i] = 3 + i % 7;
  }
  divide(N);
  double weighted = 0;
  for (int i = 0; i < N; i++) weighted += y[i] * (i % 3 - 1);
  printf("%.17g %.17g\n", y[7], weighted);
  return 0;
}
