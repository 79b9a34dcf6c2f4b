// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -qP3OPT_cg_collect_statistics=true -S %s -o %t.s 2>&1 | FileCheck %s --strict-whitespace
// RUN: qx-clang -fsimdgen -O1 -msimdgen-options -qP3OPT_cg_scheduler_chase_level=2 -S %s -o %t.s 2>&1 | FileCheck %s --check-prefix=CHASE

// CHECK:      Trace(1): length={{[1-9][0-9]*}} cycle={{[1-9][0-9]*}}
// CHECK-NEXT: Sch op successes {{[1-9]}}failures: bd 0 fu {{[0-9]+}} cg 0 call 0 rw 0 reg 0 ns 0 if 0 pair 0
// CHECK-NEXT: Sch sp copy successes 0 failures:  fu 0 cg 0 call 0 reg 0
// CHECK-NEXT: Sch res copy successes 0 failures: fu 0 cg 0 call 0 rw 0 reg 0
// CHECK-NEXT: Sch reg copy successes {{[0-9]}} failures: copy {{[0-9]+}} cg 0 call 0 reg 0

// CHASE:      <<< #VN[[#ENTRY:]](function entry)...0 cycle
// CHASE-NEXT: ### #VN[[#ENTRY]](0 cycle) scheduled. ###
// CHASE:      >>> #VN{{[0-9]+}}({{[0-9]+}} cycle) enqueued.
// CHASE:      ((( Enqueued vn dump... {{[0-9]+}} cycle )))

long scaled(long a, long b) { return a * b + 1; }
