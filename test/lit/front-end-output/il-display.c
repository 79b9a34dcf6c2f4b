// The IL display shows the program's records beside the front end's: a loop's own directives, a reference to the
// default for a loop without any, the pragma entries with their clauses, and the marks of variables.

// RUN: qxc -O2 -fopenmp -Zshow_edg_il_post_opp %s -o %t.s 2>/dev/null | FileCheck %s

// CHECK: Display of IL produced by the compilation of "{{.*}}il-display.c"
// CHECK: file-scope orx-directive@[[DEFAULT:[0-9a-f]+]]
// CHECK-NEXT: advance_gather:          TRUE
// CHECK: loop_count:              0
// CHECK: inline:                  FALSE

// A block without directives of its own.
// CHECK: kind:                    stmk_block
// CHECK: orx-directive:           func-scope orx-directive@[[BLOCK:[0-9a-f]+]]
// CHECK: func-scope orx-directive@[[BLOCK]]
// CHECK-NEXT: Same as default. See file-scope orx-directive@[[DEFAULT]]

// CHECK: kind:                    _ORX
// CHECK-NEXT: orx.kind:                novector
// CHECK: kind:                    stmk_for
// CHECK: orx-directive:           func-scope orx-directive@[[OWN:[0-9a-f]+]]
// CHECK: func-scope orx-directive@[[OWN]]
// CHECK-NEXT: novector:                TRUE
// CHECK-EMPTY:

// The combined construct is split between the loop's block and the loop.
// CHECK: kind:                    omp
// CHECK-NEXT: omp.kind:                parallel{{$}}
// CHECK: kind:                    omp
// CHECK-NEXT: omp.kind:                for{{$}}
// CHECK-NEXT: omp.clauses:             func-scope omp-clause@[[CLAUSE:[0-9a-f]+]]
// CHECK: func-scope omp-clause@[[CLAUSE]]
// CHECK-NEXT: next:                    NULL
// CHECK: clause:                  schedule
// CHECK-NEXT: schedule.kind:           dynamic
// CHECK-NEXT: schedule.chunk_size:     func-scope expr-node@

int values[64];

int sum(int n) {
  int total = 0;
#pragma _ORX novector
  for (int i = 0; i < n; i++) total += values[i];
  for (int i = 0; i < n; i++) values[i] = i;
#pragma omp parallel for schedule(dynamic, 4)
  for (int i = 0; i < n; i++) values[i] += 1;
  return total;
}
