// The direct generator writes a line marker only when the line or the file changes, and the change carries over from
// one routine to the next; with line directives on, every routine's first statement gets a marker and a directive.
// RUN: qx-clang -fsimdgen -O2 -g -msimdgen-options -mbasic-cg -S %s -o - | FileCheck %s --check-prefix=CARRY
// RUN: qx-clang -fsimdgen -O2 -g -msimdgen-options -mbasic-cg -msimdgen-options -qP3OPT_emit_line_numbers=true \
// RUN:   -S %s -o - | FileCheck %s --check-prefix=RESET
// RUN: qx-clang -fsimdgen -O2 -g0 -msimdgen-options -mbasic-cg -msimdgen-options -qP3OPT_emit_line_numbers=true \
// RUN:   -S %s -o - | FileCheck %s --check-prefix=NOPOS

// CARRY:      # line [[@LINE+14]]
// CARRY-NOT:  .loc
// CARRY:      {{^}}g:
// CARRY-NOT:  # line
// CARRY:      {{^}}h:
// CARRY-NOT:  # line
// RESET:      # line [[@LINE+8]]
// RESET-NEXT: .loc [[FILE:[0-9]+]] [[@LINE+7]] 0
// RESET:      {{^}}g:
// RESET:      # line [[@LINE+5]]
// RESET-NEXT: .loc [[FILE]] [[@LINE+4]] 0
// RESET:      {{^}}h:
// A routine whose first statement has no position still starts with a marker, of no line.
// NOPOS:      # line -1
long g(long a) { return a + 1; } long h(long a) { return a * 3; }
