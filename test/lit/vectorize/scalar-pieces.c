// Which statements of a loop stay scalar, and which pieces a divided loop keeps.
// The checks name the statements by their lines, so each keeps a line of its own.
// clang-format off
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_debug=SPL_msg \
// RUN:   -msimdgen-options -qP2OPT_vec_divloop_always=true -S %s -o %t.s 2>&1 | FileCheck %s --check-prefix=CUT
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_divloop_never=true -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=NEVER

double a[1000], b[1000], c[1000], d[1000], e[1000];

// The branch into the arm holds a recurrence, so the branch stays scalar although its test could be vectorised; the
// statement after the join is vectorised again.
void in_arm(long n) {
  for (long i = 1; i < n; i++) {
    b[i] = c[i] * e[i] + d[i] * e[i];
    if (c[i] > 1.0)
      a[i] = c[i] / a[i - 1];
    d[i] = c[i] * e[i] + b[i] * b[i];
  }
  // CUT: Vector lines:[[#@LINE-5]]{{$}}
  // CUT-NEXT: Scalar lines:[[#@LINE-5]]-[[#@LINE-4]]{{$}}
  // CUT-NEXT: Vector lines:[[#@LINE-4]]{{$}}
  // CUT-NEXT: vec( 102): {{.*}} line [[#@LINE-9]]: Partially vectorized loop.
  // NEVER: vec( 103): {{.*}} line [[#@LINE-10]]: Unvectorized loop.
  // NEVER: vec( 113): {{.*}} line [[#@LINE-11]]: Overhead of loop division is too large.
}

// The sum between the load of a[i - 1] and the store of a[i] goes scalar with them; its product does not.
void between(long n) {
  for (long i = 1; i < n; i++) {
    b[i] = a[i - 1] / e[i];
    d[i] = c[i] * e[i] + b[i];
    a[i] = d[i] / c[i];
    e[i] = c[i] * 3.0;
  }
  // CUT: Vector lines:[[#@LINE-5]]-[[#@LINE-4]],[[#@LINE-2]]{{$}}
  // CUT-NEXT: Scalar lines:[[#@LINE-6]]-[[#@LINE-4]]{{$}}
  // CUT: vec( 102): {{.*}} line [[#@LINE-8]]: Partially vectorized loop.
  // NEVER: vec( 103): {{.*}} line [[#@LINE-9]]: Unvectorized loop.
}

// A loop that may leave early cannot be divided: one statement that stays scalar keeps the whole loop scalar.
long search(long n) {
  long i;
  for (i = 1; i < n; i++) {
    if (b[i] > 100.0) break;
    a[i] = c[i] / a[i - 1];
  }
  // CUT-NOT: Vector lines
  // CUT: vec( 103): {{.*}} line [[#@LINE-5]]: Unvectorized loop.
  return i;
}
