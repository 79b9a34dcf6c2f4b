// The loop over the strips of a vector piece. A constant count that needs more than one strip starts at the greatest
// length and takes the smaller of that and what remains for each next strip; one that fits a strip runs it once, with
// its count as the length and without a loop.
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP2OPT_show_graph_post_vector=true -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s

double a[1000], b[1000];

// CHECK-LABEL: Entry bblocks: {{.*}}(strips,
// CHECK: SMVL.NV [[MVL:t[0-9]+]](I64)
// CHECK-NEXT: ASSIGN.NV.I64 [[VL:t[0-9]+]](I64) [[MVL]](I64)
// CHECK: ASSIGN.NV.I64 [[LEFT:t[0-9]+]](I64) 1000=0x3e8(I64)
// CHECK: LOOP_BEGIN.NV 100 0 -1 0
// CHECK: VGFMUL.NV.F64 {{.*}} [[VL]](I64)
// CHECK: GADD.NV.I64 [[LEFT]](I64) 2 {{\[}}[[LEFT]](I64),[[VL]](I64)] [F,T]
// CHECK-NEXT: IF_REL.NV.LE.I64 0.51 [[LEFT]](I64) 0=0x0(I64)
// CHECK: SLCT_REL.NV.LE.I64.I64 [[VL]](I64) [[LEFT]](I64) [[VL]](I64) [[LEFT]](I64) [[VL]](I64)
void strips(void) {
  for (int i = 0; i < 1000; i++) a[i] = b[i] * 2.0;
}

// CHECK-LABEL: Entry bblocks: {{.*}}(one_strip,
// CHECK-NOT: LOOP_BEGIN
// CHECK-NOT: SMVL
// CHECK: ASSIGN.NV.I64 [[VL:t[0-9]+]](I64) 100=0x64(I64)
// CHECK-NOT: LOOP_BEGIN
// CHECK: VGFMUL.NV.F64 {{.*}} [[VL]](I64)
// CHECK-NOT: LOOP_BEGIN
// CHECK-NOT: IF_REL
// CHECK: LRET
void one_strip(void) {
  for (int i = 0; i < 100; i++) a[i] = b[i] * 3.0;
}

// A search leaves within a strip, so its index moves on by the strip's own length, at the strip's end.
// CHECK-LABEL: Entry bblocks: {{.*}}(find,
// CHECK: LOOP_BEGIN
// CHECK: MLDZ.NV
// CHECK: CONV.NV.SI64.I64 [[LENGTH:t[0-9]+]](SI64) [[VL:t[0-9]+]](I64)
// CHECK-NEXT: GIMUL.NV.SI64 [[BYTES:t[0-9]+]](SI64) 2 [8=0x8(SI64),[[LENGTH]](SI64)]
// CHECK-NEXT: GADD.NV.P64 [[ADDRESS:t[0-9]+]](P64) 2 {{\[}}[[ADDRESS]](P64),[[BYTES]](SI64)]
long find(long n, double x) {
  long i;
  for (i = 0; i < n; i++)
    if (a[i] == x) break;
  return i;
}
