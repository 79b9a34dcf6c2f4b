// Accesses through a restrict pointer parameter cannot reach what other names reach, so the vectoriser need not
// assume a dependence between them; a copy of the pointer reaches the same memory and takes the promise away.
// RUN: qxc -O2 -fnamed-alias -fdiag-vector=2 %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not="vec("

void restricted(double* restrict p, const double* restrict q, int n) {
  for (int i = 0; i < n; i++) p[i] = q[i] + 3;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Vectorized loop.
}

void plain(double* p, const double* q, int n) {
  for (int i = 0; i < n; i++) p[i] = q[i] + 3;
  // CHECK: vec({{.*}}, line [[@LINE-1]]: Unvectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Dependency unknown. Unvectorizable dependency is assumed.: double
}

double* kept;

void copied(double* restrict p, int n) {
  kept = p;
  for (int i = 0; i < n; i++) p[i + 1] = kept[i] + 3;
  // The vectoriser sees that each element may depend on the one before.
  // CHECK: vec({{.*}}, line [[@LINE-2]]: Vectorized loop.
  // CHECK: vec({{.*}}, line [[@LINE-3]]: Idiom detected.: Iteration
}
