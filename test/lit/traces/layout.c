// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_trace_dump=true 2> %t.json
// RUN: FileCheck %s --check-prefix=JSON < %t.json
// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_cg_debug=true \
// RUN:   -msimdgen-options -qP3OPT_ts_debug=true 2>&1 | FileCheck %s --check-prefix=DUMP

// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o - -msimdgen-options -qP3OPT_emit_asm_debug_info=true \
// RUN:   | FileCheck %s --check-prefix=REGIONS
// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o - -msimdgen-options -qP3OPT_emit_mi_mapping=true \
// RUN:   | FileCheck %s --check-prefix=MIS

// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o - -msimdgen-options -qP3OPT_emit_asm_debug_info=true \
// RUN:   -msimdgen-options -qP3OPT_emit_mi_mapping=true | FileCheck %s --check-prefix=BOTH

// Under both, a region's first mi shows its begin comment for each; the entry only for the first.
// BOTH:      # -- MI([[ENTRY:[0-9]+]]) Begin schedule({{[0-9]+}}) aregion(0)
// BOTH-NEXT: # -- End schedule({{[0-9]+}}) aregion(0)
// BOTH-NEXT: # -- MI([[FIRST:[0-9]+]]) Begin schedule({{[0-9]+}}) aregion(1)
// BOTH-NEXT: # -- MI([[FIRST]]) Begin schedule({{[0-9]+}}) aregion(1)

// The entry of a routine is a region of its own, with nothing in it.
// REGIONS:      # -- MI({{[0-9]+}}) Begin schedule([[ENTRY:[0-9]+]]) aregion(0)
// REGIONS-NEXT: # -- End schedule([[ENTRY]]) aregion(0)
// REGIONS-NEXT: # -- MI({{[0-9]+}}) Begin schedule({{[0-9]+}}) aregion(1)
// REGIONS-NOT:  # -- MI({{[0-9]+}}){{$}}

// Under the mapping alone the entry writes no comment.
// MIS-NOT: aregion(0)
// MIS:     # -- MI({{[0-9]+}}) Begin schedule({{[0-9]+}}) aregion(1)
// MIS:     # -- MI({{[0-9]+}}){{$}}
// MIS:     # -- End schedule({{[0-9]+}}) aregion(1)

// RUN: qx-clang -fsimdgen -O1 -fdiag-vector=0 -S %s -o %t.s -msimdgen-options -qP3OPT_ts_debug=true 2>&1 \
// RUN:   | FileCheck %s --check-prefix=RECORDS

// After each trace the dump shows every schedule record of the routine so far.
// RECORDS:      {{^=+$}}
// RECORDS-NEXT: Schedule:
// RECORDS-NOT:  Schedule:
// RECORDS:      {{^=+$}}
// RECORDS-NEXT: Schedule:
// RECORDS-NOT:  {{^=+$}}
// RECORDS:      Schedule:

// One object a trace, with no array round them: its blocks once each, its mis one a line, then the schedule.
// JSON:      {{^}}{
// JSON-NEXT: "TSCG_trace_number": 1,
// JSON-NEXT: "Live before":
// JSON:      {{^}}  "BBLOCK": [{{[0-9]+}}],
// JSON-NEXT: {{^}}  mi({{[0-9]+}}) ({{[0-9]+}})     STAT({{[0-9]+}})      LOOP_BEGIN
// JSON:      {{^}}  mi({{[0-9]+}}) ({{[0-9]+}})     STAT({{[0-9]+}})      IF_EQT
// JSON-NEXT: {{^}}  mi({{[0-9]+}}) {{.*}}or
// JSON:      {{^}}},{{$}}
// JSON-NEXT: {{^}}{
// JSON-NEXT: "TSCG_trace_number": 2,
// JSON-NOT:  {{^}}[
// JSON:      {{^}}},{{$}}

// DUMP: Live after:
// DUMP: Schedule:
// DUMP: USE: trace number 1 cycle index %0

// A loop that needs nothing on its back edge jumps straight to its head.
// CHECK-LABEL: length:
// CHECK:       [[HEAD:\.L0\.[0-9]+]]:
// CHECK:       ld1b
// CHECK:       br{{.*}}[[HEAD]]
long length(const volatile char* text) {
  long n = 0;
  while (text[n]) n++;
  return n;
}

// CHECK-LABEL: spin:
// CHECK:       [[SPIN:\.L1\.[0-9]+]]:
// CHECK-NEXT:  br.l [[SPIN]]
void spin(void) {
  for (;;) {}
}
