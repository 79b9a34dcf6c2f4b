// RUN: qx-clang -fsimdgen -O2 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_ivr2=true -o %t.s %t.ll 2>&1 \
// RUN:   | FileCheck %s --implicit-check-not=warning
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_ivr2=true -o %t.s %t.ll \
// RUN:   -qP2OPT_ivr_replace_loop_equation=true 2>&1 | FileCheck %s --check-prefix=RELATION
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_ivr_show_cloop_ivn=true -o %t.s %t.ll 2>&1 \
// RUN:   | FileCheck %s --check-prefix=RECORDS
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_ivr3=true -o %t.s %t.ll 2>&1 \
// RUN:   | FileCheck %s --check-prefix=CLEAN
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_ivr_iteration_limit=0 -o %t.s %t.ll
// RUN: simdgen -O2 -qP2OPT_de_max_term_size=0 -o %t.s %t.ll 2>/dev/null
// RUN: simdgen -O2 -qP2OPT_de_max_sum_size=0 -o %t.s %t.ll 2>/dev/null
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_ivr2=true -o %t.s %t.ll \
// RUN:   -qP2OPT_replace_unsigned_induction_comparisons=true 2>&1 | FileCheck %s --check-prefix=COMPARE
// RUN: simdgen -O2 -mbasic-cg -mno-vector -qP2OPT_show_graph_post_ivr2=true -o %t.s %t.ll \
// RUN:   -qP2OPT_ivs_rewrite_mem_refs=false 2>&1 | FileCheck %s --check-prefix=KEEP

// RECORDS: *** CLOOP ***
// RECORDS-NEXT: do_not_opt : FALSE
// RECORDS: Primary : t{{[0-9]+}} - init(#{{[0-9]+}}) incr(#{{[0-9]+}}) limit(#{{[0-9]+}})
// RECORDS-NEXT: Secondary : t{{[0-9]+}} - incr(#{{[0-9]+}})
// CLEAN-NOT: {{DERIV_|GADD.*,0=0x0\(.*64\)\]}}

long a[100], b[100];

// One array gets a pointer of its own. Without the rewrite of accesses, the access keeps its scaled subscript.
// CHECK-LABEL: LENTRY{{.*}} one_array
// CHECK: DERIV_ASSIGN.NV [[P:t[0-9]+]](P64)
// CHECK: AST.NV.I64 {{[^ ]+}} [[P]](P64) 0=0x0(SI64) 0=0x0(SI64) V.a
// CHECK: GADD.NV.P64 [[P]](P64) 2 {{.*}}8=0x8(SI64)
// CHECK: IF_EQT
// The guard in front of the loop runs its first iteration, so the unsigned counter enters the loop at 1, not 0, and its
// equation stays.
// RELATION-LABEL: LENTRY{{.*}} one_array
// RELATION: AST
// RELATION: IF_EQT.NV.EQ.I64
// KEEP-LABEL: LENTRY{{.*}} one_array
// KEEP-NOT: DERIV_ASSIGN
// KEEP: SHIFT.NV.LSL.I64 [[S:t[0-9]+]](I64) {{t[0-9]+}}(I64) 3=0x3
// KEEP: AST.NV.I64 {{[^ ]+}} {{t[0-9]+}}(P64) 0=0x0(SI64) [[S]](I64) V.a
// KEEP-NOT: DERIV_ASSIGN
// KEEP-LABEL: LENTRY
void one_array(long n) {
  for (long i = 0; i < n; i++) a[i] = n;
}

// Two share the offset. The pre-header adds the constant of b[i + 1] into its base address, so neither access has a
// displacement of its own.
// CHECK-LABEL: LENTRY{{.*}} two_arrays
// CHECK: DERIV_ASSIGN.NV [[D:t[0-9]+]](SI64)
// CHECK-NOT: DERIV_ASSIGN
// CHECK: ALD{{.*}} [[B:t[0-9]+]](P64) 0=0x0(SI64) [[D]](SI64) V.b
// CHECK: AST{{.*}}(P64) 0=0x0(SI64) [[D]](SI64) V.a
// CHECK: GADD.NV.P64 [[B]](P64) 2 [{{t[0-9]+}}(P64),8=0x8(SI64)]
void two_arrays(long n) {
  for (long i = 0; i < n; i++) a[i] = b[i + 1] ^ n;
}

// CHECK-LABEL: LENTRY{{.*}} multiple
// KEEP-LABEL: LENTRY{{.*}} multiple
// KEEP: DERIV_ASSIGN.NV [[M:t[0-9]+]](SI64)
// KEEP: AST.NV.I64 {{[^ ]+}} {{t[0-9]+}}(P64) 0=0x0(SI64) {{t[0-9]+}}(I64) V.a
// KEEP: GADD.NV.SI64 [[M]](SI64) 2 {{\[}}[[M]](SI64),7=0x7(SI64)]
// CHECK: GADD.NV.SI64 [[M:t[0-9]+]](SI64) 2 {{\[}}[[M]](SI64),7=0x7(SI64)]
void multiple(long n) {
  for (long i = 0; i < n; i++) a[i] = 7 * i + 3;
}

// The signed view of the counter, which the test reads, counts by itself.
// CHECK-LABEL: LENTRY{{.*}} converted
// CHECK: GADD.NV.SI64 [[S:t[0-9]+]](SI64) 2 {{.*}}2=0x2(SI64)
// CHECK: IF_REL.NV.LT.SI64 {{[0-9.]+}} [[S]](SI64)
void converted(long n) {
  for (long i = 1; i < n; i += 2) a[i] = n;
}

// A shift past 31 bits is left alone, and the compiler says so at each pass over the loop.
// CHECK: Phase 2 warning:  Illegal left shift amount 32.
// CHECK-NEXT: Phase 2 warning:  Illegal left shift amount 32.
// CHECK-LABEL: LENTRY{{.*}} long_shift
// CHECK: SHIFT{{.*}} 32=0x20
void long_shift(long n) {
  for (long i = 0; i < n; i++) a[i] = i << 32;
}

// An unsigned counter that meets its bound only by wrapping round keeps its test; one that counts down to zero can
// only meet it in order.
// RELATION-LABEL: LENTRY{{.*}} from_below
// RELATION: IF_EQT.NV.EQ.I64 {{[0-9.]+}} t{{[0-9]+}}(I64) 0=0x0(I64)
// RELATION-NOT: IF_REL
// RELATION-LABEL: LENTRY{{.*}} wraps
// RELATION: LOOP_BEGIN
// RELATION: IF_EQT.NV.EQ.I32 {{[0-9.]+}} t{{[0-9]+}}(I32) 4=0x4(I32)
// RELATION-NOT: IF_REL
// RELATION-LABEL: LENTRY{{.*}} down_to_zero
// RELATION: IF_REL.NV.GT.I64 {{[0-9.]+}} t{{[0-9]+}}(I64) 0=0x0(I64)
void from_below(long n) {
  for (long i = -(n - 1); i <= 0; i++) a[i + n - 1] = n;
}

void wraps(unsigned from) {
  for (unsigned u = from; u != 4; u++) a[u % 100] = u;
}

void down_to_zero(unsigned long n) {
  for (unsigned long i = n; i != 0; i--) a[i % 100] = i;
}

// With the sums of the derivations limited to nothing, even the sign of the step is too large to keep.
char* data;
long word, step;
void digest(void) {
  for (long at = 0;; at += step) __builtin_memcpy(&word, data + at, sizeof word);
}

// A pointer has no signed or unsigned order of its own, so its equation stays.
// RELATION-LABEL: LENTRY{{.*}} pointer_walk
// RELATION: IF_EQT.NV.EQ.P64
void pointer_walk(long* p, long* end) {
  for (; p != end; p++) *p = 1;
}

// The test of 4 * i + 5 against m becomes one of a temp holding 4 * i + 5 - m against 0, in that temp's own type.
// COMPARE-LABEL: LENTRY{{.*}} linear_test
// COMPARE: DERIV_ASSIGN.NV [[D:t[0-9]+]](SI64)
// COMPARE: IF_EQT.NV.EQ.SI64 {{[0-9.]+}} [[D]](SI64) 0=0x0(SI64)
void linear_test(long n, long m) {
  for (long i = 0; i < n; i++)
    if (4 * i + 5 != m) a[i] = 1;
}
