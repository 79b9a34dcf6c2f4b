// Arithmetic that only the subscripts of memory statements read describes their addresses and needs no code. Kept as
// vector work, it would have made a loop whose loads and stores all stay scalar a partly vectorised one: a strip loop
// with no vector instruction in it, told as a success.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=3 -S %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec( 1"
// RUN: FileCheck %s --check-prefix=ASM < %t.s
float fa[1000];

void transposed_sum(long n, long m, long s, float g[][s]) {
  for (int i = 0; i < n; i++)
    // CHECK: vec( 103): {{.*}}subscript-arithmetic.c, line [[@LINE+2]]: Unvectorized loop.
    // CHECK: vec( 122): {{.*}}line [[@LINE+1]]: Dependency unknown. Unvectorizable dependency is assumed.: *(__dummyarg.3)
    for (int j = 0; j < m; j++) g[i][j] = g[j][i] + fa[i];
}
// ASM-NOT: smvl
