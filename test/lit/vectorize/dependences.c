// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP1OPT_report_diag_vector=4 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=PLAIN
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -fivdep -mvector-iteration-unsafe -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=TRUSTING
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_vec_debug=DDP_exch_all -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --check-prefix=DUMP

double a[1000], b[1000], c[1000];
unsigned x[1000];

// The store changes places with the load.
void exchanged(long n) {
  for (long i = 0; i < n; i++) c[i] = a[i] + 1, a[i + 3] = b[i];
  // DUMP: >>>>>>  Vstat Exchange Starts.  <<<<<<
  // DUMP: BEFORE      AFTER       STAT      VECTORIZABLE      VS_TYPE
  // DUMP: {{^ +}}[[#LOAD:]] {{[0-9]+ +[0-9]+}} No d VS_NORMAL
  // DUMP: {{^ +}}[[#STORE:]] {{[0-9]+ +[0-9]+}} No d VS_NORMAL
  // DUMP: Reset Vstat Unvec_Dep Flag
  // DUMP: DI_UNVEC_MOVE
  // DUMP: RESULT OF VSTAT EXCHANGE
  // DUMP: {{^ +}}[[#STORE]] {{[0-9]+ +[0-9]+}} Yes VS_NORMAL
  // DUMP: {{^ +}}[[#LOAD]] {{[0-9]+ +[0-9]+}} Yes VS_NORMAL
  // DUMP: >>>>>>   Vstat Exchange Ends.   <<<<<<
}

// `ivdep` cancels what is only assumed, not what is known.
void assumed(long n, long k) {
  for (long i = 0; i < n; i++) a[i + k] = a[i] + 1;
  // PLAIN-DAG: vec( 122): {{.*}} line [[@LINE-1]]: Dependency unknown. Unvectorizable dependency is assumed.: a
  // PLAIN-DAG: dbg( 501): {{.*}} line [[@LINE-2]]: Decide Unvectorizable: p2vec/vec_dep_anal:820 (STAT #{{[0-9]+}}->#
  // TRUSTING-DAG: vec( 101): {{.*}} line [[@LINE-3]]:
}

void known(long n) {
  for (long i = 0; i < n; i++) a[i + 2] = a[i] + 1;
  // PLAIN-DAG: vec( 120): {{.*}} line [[@LINE-1]]: Unvectorizable dependency.: a
  // PLAIN-DAG: dbg( 502): {{.*}} line [[@LINE-2]]: Disable Vovertake: p2vec/vec_dep_anal:609
  // TRUSTING-DAG: vec( 120): {{.*}} line [[@LINE-3]]:
}

// In floating point the product would not wrap.
unsigned hash(long n) {
  unsigned h = 1;
  for (long i = 0; i < n; i++) h = h * 31 + x[i];
  // PLAIN-DAG: vec( 121): {{.*}} line [[@LINE-1]]:
  // TRUSTING-DAG: vec( 126): {{.*}} line [[@LINE-2]]: Idiom detected.: Iteration
  return h;
}
