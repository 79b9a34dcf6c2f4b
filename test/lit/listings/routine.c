// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_output_list=true 2>&1 | FileCheck %s
// RUN: qx-clang -fsimdgen -O1 -S %s -o %t.s -msimdgen-options -Zdump_p3_option 2>&1 | FileCheck %s --check-prefix=SETTINGS
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_qloop=true 2>&1 \
// RUN:   | python3 -m json.tool | FileCheck %s --check-prefix=LOOPS
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_qloop_bblock=true 2>&1 \
// RUN:   | python3 -m json.tool | FileCheck %s --check-prefix=BLOCKS
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_qloop_graph_all=true 2>&1 \
// RUN:   | FileCheck %s --check-prefix=GRAPH
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_cg_print_components=true 2>&1 \
// RUN:   | FileCheck %s --check-prefix=COMPONENTS
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_bblock_graph=true 2>&1 \
// RUN:   | FileCheck %s --strict-whitespace --check-prefix=BLOCK-GRAPH
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_list_spill_restore=true \
// RUN:   2>&1 | FileCheck %s --check-prefix=EMITTED

// SETTINGS:      --- Dump phase3 options start ---
// SETTINGS:      GLOB_code_section_align = 0x80
// SETTINGS:      P3OPT_x_mode = true
// SETTINGS-NEXT: --- Dump phase3 options end ---

// CHECK:      Scalar registers : {{[0-9]+}} [s0-
// CHECK-NEXT: Vector registers : 0
// CHECK:      Register save area : 176 bytes

// LOOPS:  "first_child": [[INNER:[0-9]+]],
// LOOPS:  "file": "routine.c"
// LOOPS:  "header": [[INNER]],
// BLOCKS: "deepest":

// GRAPH: BBLOCK {{[0-9]+}} QLOOP -1
// GRAPH: digraph g{
// GRAPH: {{^}}  subgraph cluster_
// GRAPH: {{^}}    subgraph cluster_
// GRAPH: {{^}}    };
// GRAPH: {{^}}  };

// A block without successors stands alone; the dump ends with an empty line.
// BLOCK-GRAPH:      {{^}}digraph g{{{$}}
// BLOCK-GRAPH-NEXT: {{^}}  0->1{{$}}
// BLOCK-GRAPH:      {{^}}  {{[0-9]+}}{{$}}
// BLOCK-GRAPH:      {{^}}}{{$}}
// BLOCK-GRAPH-EMPTY:

// Every emitted operation, after the block that it comes from.
// EMITTED:      # BBLOCK: 0
// EMITTED-NEXT: .globl nest
// EMITTED:      # BBLOCK: {{[1-9][0-9]*}}

// COMPONENTS: Scheduled components for Trace 1:
// COMPONENTS: function call

long next(long);

long nest(long rows, long columns) {
  long sum = 0;
  // CHECK:      {{^}}  LOOP BEGIN: (routine.c:[[@LINE+1]])
  for (long j = 0; j < rows; j++)
    // CHECK:      {{^}}    LOOP BEGIN: (routine.c:[[@LINE+2]])
    // CHECK-NEXT: *** Estimated execution cycle : {{[1-9]}}
    for (long i = 0; i < columns; i++) sum += next(i + j);
  // CHECK: {{^}}    LOOP END
  // CHECK: {{^}}  LOOP END
  return sum;
}
