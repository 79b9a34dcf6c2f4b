// The options that let more loops through, or pack them.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -S %s -o %t.s 2>&1 | FileCheck %s --check-prefixes=CHECK,PLAIN
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -mlist-vector -fargument-noalias -mvector-packed -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefixes=CHECK,MORE
// RUN: FileCheck %s --check-prefix=CODE < %t.s
double a[2000], b[2000];
float f[2000], g[2000];
int ix[2000];
#define L for (long i = 0; i < n; i++)

// The loads of ix and b still make a vector piece.
// PLAIN-DAG: vec( 102): {{.*}} line [[@LINE+4]]:
// PLAIN-DAG: vec( 122): {{.*}} line [[@LINE+3]]: Dependency unknown.
// MORE-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// MORE-DAG: vec( 126): {{.*}} line [[@LINE+1]]: {{.*}}List Vector
void list(long n) { L a[ix[i]] += b[i]; }

// PLAIN-DAG: vec( 103): {{.*}} line [[@LINE+4]]:
// PLAIN-DAG: vec( 122): {{.*}} line [[@LINE+3]]: {{.*}}: *(__dummyarg.0)
// MORE-DAG: vec( 101): {{.*}} line [[@LINE+2]]:
// MORE-DAG: vec( 140): {{.*}} line [[@LINE+1]]: Unpacked loop.{{.*}}non-target type
void parameters(double* p, double* r, long n) { L p[i] = r[i] + 1; }

// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+1]]:
void restricted(double* restrict p, double* restrict r, long n) { L p[i] = r[i] + 1; }

// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+4]]:
// MORE-DAG: vec( 139): {{.*}} line [[@LINE+3]]: Packed loop.
// CODE-LABEL: {{^}}packed:
// CODE: pvfadd
void packed(long n) { L f[i] += g[i]; }

// A search is not packed.
// CHECK-DAG: vec( 101): {{.*}} line [[@LINE+4]]:
// MORE-DAG: vec( 140): {{.*}} line [[@LINE+4]]: Unpacked loop.{{.*}}search loop
long search(float key, long n) {
  long i;
  for (i = 0; i < n; i++)
    if (f[i] > key) break;
  return i;
}
