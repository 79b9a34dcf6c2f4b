// The directives change what the vectoriser does with the loops that they govern.
// RUN: qxc -O2 -fdiag-vector=2 %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec("

double a[600], b[600];
float f[600], g[600];
int idx[600];
long s[600];

// Two pointers may point into one array, unless the programmer says that the loop does not depend on itself.
void shifted(double* p, const double* q, int n) {
  for (int i = 0; i < n; i++) p[i] = q[i] + 3;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Dependency unknown. Unvectorizable dependency is assumed.: double
#pragma _ORX ivdep
  for (int i = 0; i < n; i++) p[i] = q[i] + 3;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
}

void scaled(void) {
#pragma _ORX novector
  for (int i = 0; i < 600; i++) a[i] = b[i] * 2;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: "novector" is specified.
#pragma _ORX vector
  for (int i = 0; i < 600; i++) a[i] = b[i] * 2;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
}

// A loop known to be short runs as one strip.
void counted(double* p, int n) {
#pragma _ORX loop_count(7)
  for (int i = 0; i < n; i++) p[i] = p[i] + 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Iteration count is assumed. Iteration count.: 7
#pragma _ORX vector_threshold(1000)
  for (int i = 0; i < 600; i++) a[i] = a[i] + 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Iteration count is too small.
}

void packed(void) {
#pragma _ORX packed_vector
  for (int i = 0; i < 600; i++) f[i] = g[i] + 2;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Packed loop.
#pragma _ORX nopacked_vector
  for (int i = 0; i < 600; i++) f[i] = g[i] + 2;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: "nopacked_vector" is specified.
}

// The subscripts of a may repeat, unless the programmer says that they do not.
void listed(void) {
  for (int i = 0; i < 600; i++) a[idx[i]] += 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Partially vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Dependency unknown. Unvectorizable dependency is assumed.: a
#pragma _ORX list_vector
  for (int i = 0; i < 600; i++) a[idx[i]] += 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Idiom detected.: List Vector
}

void retained(void) {
#pragma _ORX retain(b)
  for (int i = 0; i < 600; i++) s[i] = (long)b[i] + i;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Array is retained.: b
  for (int i = 0; i < 600; i++) s[i] = (long)b[i] + i;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
}

void fused(void) {
  for (int i = 0; i < 600; i++) a[i] = a[i] * 3 - 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Fused multiply-add operation applied.
#pragma _ORX nofma
  for (int i = 0; i < 600; i++) a[i] = a[i] * 3 - 1;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
}
