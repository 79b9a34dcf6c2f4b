// An installed tree works after it has been moved, with nothing of the build folder: the programs find the driver
// library, each other, the builtin headers and the sysroot from where they run.

// RUN: rm -rf %t && mkdir -p %t
// RUN: cmake --install %build --prefix %t/installed > /dev/null
// RUN: mv %t/installed %t/moved
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qx-clang -fsimdgen -O2 %s -o %t/program -### 2>&1 \
// RUN:   | FileCheck %s --check-prefix=JOBS --implicit-check-not=%build/bin --implicit-check-not=%build/lib \
// RUN:       --implicit-check-not=%build/sysroot
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qx-clang -fsimdgen -O2 %s -o %t/program 2> %t/diagnostics
// RUN: env PATH=/usr/bin:/bin %t/moved/bin/qxsim %t/program | FileCheck %s
// RUN: FileCheck %s --check-prefix=VEC < %t/diagnostics
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qxc -O2 %s -o %t/through-qxc.s 2> /dev/null
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qx-clang -fsimdgen %t/through-qxc.s -o %t/through-qxc
// RUN: env PATH=/usr/bin:/bin %t/moved/bin/qxsim %t/through-qxc | FileCheck %s

// JOBS: InstalledDir: [[TREE:.*]]/moved/bin
// JOBS: "[[TREE]]/moved/bin/qx-clang" "-cc1"
// JOBS-SAME: "-resource-dir" "[[TREE]]/moved/lib/clang/
// JOBS-SAME: "-isysroot" "[[TREE]]/moved/sysroot"
// JOBS: "[[TREE]]/moved/bin/simdgen"
// JOBS: "[[TREE]]/moved/bin/qxas"
// JOBS: "[[TREE]]/moved/bin/qxld" "--sysroot=[[TREE]]/moved/sysroot"

// VEC: line [[@LINE+9]]: Vectorized loop.
// CHECK: 2475 0.5

#include <math.h>
#include <stdio.h>

float a[100], b[100];

int main(void) {
  for (int i = 0; i < 100; i++) b[i] = (float)(i * i) / 4.0f;
  float sum = 0;
  for (int i = 0; i < 100; i++) {
    a[i] = sqrtf(b[i]);
    sum += a[i];
  }
  printf("%g %g\n", (double)sum, (double)a[1]);
  return 0;
}
