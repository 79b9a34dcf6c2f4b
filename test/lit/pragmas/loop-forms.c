// A loop directive reaches its loop whether the loop declares its counter or not, and a while loop as well; a
// directive that reaches no loop has no effect, silently.
// RUN: qxc -O2 -fdiag-vector=3 %s -o %t.s 2> %t.err
// RUN: FileCheck %s --check-prefix=VEC --input-file=%t.err
// RUN: not grep "#3163" %t.err
// RUN: qxc -O2 -w -qP1OPT_show_edg_il_post_opp=true %s -o %t.s 2>&1 | FileCheck %s --check-prefix=IL

float f[64], g[64];
double a[64], b[64];
double grid[8][8];
int n;

// The first loop of the unit, so that the first for statement of the dump is its own.
void forced(void) {
#pragma _ORX force_vector
  for (long i = 0; i < 8; i++) a[i] = b[i] * 2;
  // IL:      kind: stmk_for
  // IL-NEXT: next:
  // IL-NEXT: position.seq: [[@LINE-3]]
  // IL:      orx-directive:
  // IL-EMPTY:
  // IL-NEXT: orx-directive@
  // IL-NEXT: force_vector: TRUE
}

void stencils(void) {
#pragma _ORX packed_stencil
  for (long i = 0; i < 8; i++) f[i] = g[i] * 2;
  // VEC: vec( 137): {{.*}}, line [[@LINE-1]]: PACKED_STENCIL is applied.
  long i;
#pragma _ORX packed_stencil
  for (i = 0; i < 8; i++) f[i] = g[i] * 3;
  // VEC: vec( 137): {{.*}}, line [[@LINE-1]]: PACKED_STENCIL is applied.
  i = 0;
#pragma _ORX packed_stencil
  while (i < 8) {
    f[i] = g[i] * 4;
    i++;
  }
  // VEC: vec( 137): {{.*}}, line [[@LINE-4]]: PACKED_STENCIL is applied.
}

// Before a nest, the directive is the outer loop's in both forms, not the innermost loop's.
void nest(void) {
#pragma _ORX novector
  for (long i = 0; i < 8; i++)
    for (long j = 0; j < 8; j++) grid[i][j] = grid[i][j] + 1;
  // VEC: vec( 111): {{.*}}, line [[@LINE-2]]: "novector" is specified.
  // VEC: vec( 101): {{.*}}, line [[@LINE-2]]: Vectorized loop.
  long i, j;
#pragma _ORX novector
  for (i = 0; i < 8; i++)
    for (j = 0; j < 8; j++) grid[i][j] = grid[i][j] * 2;
  // VEC: vec( 111): {{.*}}, line [[@LINE-2]]: "novector" is specified.
  // VEC: vec( 101): {{.*}}, line [[@LINE-2]]: Vectorized loop.
}

// Across expression statements to the next loop, which declares its counter.
void after_expressions(void) {
#pragma _ORX loop_count(100)
  n = 8;
  a[0] = 0;
  for (long i = 1; i < n; i++) a[i] = b[i] * 2;
  // VEC: vec( 124): {{.*}}, line [[@LINE-1]]: Iteration count is assumed. Iteration count.: 100
}

void counted(void) {
  long i = 0;
#pragma _ORX novector
  while (i < n) a[i++] = 0;
  // VEC: vec( 111): {{.*}}, line [[@LINE-1]]: "novector" is specified.
}

void governs_nothing(void) {
  // A block of the user's takes only the directives that name which of its loops they reach.
#pragma _ORX force_vector
  {
    for (long i = 0; i < 8; i++) a[i] = b[i];
  }
#pragma _ORX ivdep
  {
    a[0] = b[0];
  }
  // A statement other than an expression ends the search for the next loop.
#pragma _ORX unroll(2)
  n = 8;
  if (n) a[1] = 1;
  for (long i = 0; i < n; i++) a[i] = b[i];
  // A directive of blocks before a loop.
  long i;
#pragma _ORX vector_length(4)
  for (i = 0; i < n; i++) a[i] = b[i];
  // Nor does a declaration pass a directive on: the directive waits at the end of the block.
#pragma _ORX novector
  long k = 2;
  for (long j = 0; j < n; j++) a[j] = k;
  // VEC: vec( 101): {{.*}}, line [[@LINE-1]]: Vectorized loop.
}
