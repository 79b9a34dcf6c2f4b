// clang steps the counter in both arms, because one of them needs i + 1.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s 2>&1 | FileCheck %s
float a[2000], b[2000], c[2000];

void arms(void) {
  // CHECK: vec( 101): {{.*}} line [[@LINE+1]]:
  for (int i = 0; i < 1000; i++)
    if (b[i] < 0)
      c[i + 1] = b[i] * 2;
    else
      a[i] = b[i] + 1;
}
