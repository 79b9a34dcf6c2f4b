// The lines of the vector printers: the destination first, then each operand where the line form of its operation
// puts it, a constant in the place that takes one, the mask last. An access ends in the name of what it reaches, a
// register operation in its cycle only; under the setting each line tells its cycle after that.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s --strict-whitespace --implicit-check-not=cycle: < %t.s
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_cycle=true -S %s -o %t-cycle.s
// RUN: FileCheck %s --check-prefix=CYCLE --strict-whitespace < %t-cycle.s
// RUN: qx-clang -c %t.s -o %t.o && qx-clang -c %t-cycle.s -o %t-cycle.o

double a[1000], b[1000], c[1000];
int idx[1000], w[1000];

// A constant first source stands in its place; the load and the store name their array.
// CHECK-LABEL: plus_constant:
// CHECK:       {{^}}	vldl	[[W:%v[0-9]+]],4,%s[[BASE:[0-9]+]]	# w{{$}}
// CHECK:       {{^}}	vaddu.w	[[SUM:%v[0-9]+]],3,[[W]]{{$}}
// CHECK:       {{^}}	vstl	[[SUM]],4,%s[[BASE]]	# w{{$}}
// CYCLE-LABEL: plus_constant:
// CYCLE:       {{^}}	vldl	%v{{[0-9]+}},4,%s{{[0-9]+}}	# w cycle:{{[0-9]+$}}
// CYCLE:       {{^}}	vaddu.w	%v{{[0-9]+}},3,%v{{[0-9]+}}	#  cycle:{{[0-9]+$}}
void plus_constant(int n) {
  for (int i = 0; i < n; i++) w[i] = 3 + w[i];
}

// A divisor in a scalar register comes last; a logical operation takes its constant as a mask immediate.
// CHECK-LABEL: divide_by:
// CHECK:       {{^}}	vdivs.w.sx	[[Q:%v[0-9]+]],%v{{[0-9]+}},%s{{[0-9]+}}{{$}}
// CHECK:       {{^}}	vand	%v{{[0-9]+}},(32)0,[[Q]]{{$}}
void divide_by(int n, int k) {
  for (int i = 0; i < n; i++) w[i] = w[i] / k;
}

// CHECK-LABEL: low_half:
// CHECK:       {{^}}	vand	%v{{[0-9]+}},(48)0,%v{{[0-9]+}}{{$}}
void low_half(int n) {
  for (int i = 0; i < n; i++) w[i] = w[i] & 0xffff;
}

// A mask formation ends with its vector; what the mask selects carries it last, a broadcast and a store alike.
// CHECK-LABEL: masked_store:
// CHECK:       {{^}}	vfmk.d.lt	[[M:%vm[0-9]+]],%v{{[0-9]+}}{{$}}
// CHECK:       {{^}}	vfmul.d	[[P:%v[0-9]+]],%v{{[0-9]+}},%v{{[0-9]+}},[[M]]{{$}}
// CHECK:       {{^}}	vst	[[P]],8,%s{{[0-9]+}},[[M]]	# a{{$}}
void masked_store(int n) {
  for (int i = 0; i < n; i++)
    if (b[i] > 1.0) a[i] = b[i] * c[i];
}

// CHECK-LABEL: merge:
// CHECK:       {{^}}	vfmk.d.lenan	[[M:%vm[0-9]+]],[[B:%v[0-9]+]]{{$}}
// CHECK:       {{^}}	vbrd	[[B]],%s{{[0-9]+}},[[M]]{{$}}
void merge(int n) {
  for (int i = 0; i < n; i++) a[i] = b[i] > 0 ? b[i] : 3.0;
}

// The distance between the elements comes before the base address.
// CHECK-LABEL: strided:
// CHECK:       {{^}}	vld	%v{{[0-9]+}},24,%s{{[0-9]+}}	# b{{$}}
void strided(int n) {
  for (int i = 0; i < n; i++) a[i] = b[3 * i] + c[i];
}

// A gather and a scatter read their addresses from a vector register, and write two fields of 0 after it. An
// unmasked gather clears nothing first; a masked one into another register than its addresses clears the lanes that
// its mask leaves alone.
// CHECK-LABEL: gather:
// CHECK:       {{^}}	vsla.l	[[SCALED:%v[0-9]+]],%v{{[0-9]+}},3{{$}}
// CHECK-NEXT:  {{^}}	vadds.l	[[ADDR:%v[0-9]+]],%s{{[0-9]+}},[[SCALED]]{{$}}
// CHECK-NOT:   vbrd
// CHECK:       {{^}}	vgt	%v{{[0-9]+}},[[ADDR]],0,0	# b{{$}}
void gather(int n) {
  for (int i = 0; i < n; i++) a[i] = b[idx[i]];
}

// CHECK-LABEL: masked_gather:
// CHECK:       {{^}}	vsla.l	[[SCALED:%v[0-9]+]],%v{{[0-9]+}},3,[[M:%vm[0-9]+]]{{$}}
// CHECK-NEXT:  {{^}}	vadds.l	[[ADDR:%v[0-9]+]],%s{{[0-9]+}},[[SCALED]],[[M]]{{$}}
// CHECK:       {{^}}	vbrd	[[DEST:%v[0-9]+]],0{{$}}
// CHECK-NEXT:  {{^}}	vgt	[[DEST]],[[ADDR]],0,0,[[M]]	# b{{$}}
// CYCLE-LABEL: masked_gather:
// CYCLE:       {{^}}	vbrd	[[DEST:%v[0-9]+]],0{{$}}
// CYCLE-NEXT:  {{^}}	vgt	[[DEST]],%v{{[0-9]+}},0,0,%vm{{[0-9]+}}	# b cycle:{{[0-9]+$}}
void masked_gather(int n) {
  for (int i = 0; i < n; i++)
    if (c[i] > 0) a[i] = b[idx[i]];
}

// CHECK-LABEL: scatter:
// CHECK:       {{^}}	vadds.l	[[ADDR:%v[0-9]+]],%s{{[0-9]+}},%v{{[0-9]+}}{{$}}
// CHECK:       {{^}}	vsc	%v{{[0-9]+}},[[ADDR]],0,0	# a{{$}}
void scatter(int n) {
  for (int i = 0; i < n; i++) a[idx[i]] = b[i];
}

// A reduction writes its destination and one source; the element read has its index straight after the vector.
// CHECK-LABEL: total:
// CHECK:       {{^}}	vfsum.d	[[S:%v[0-9]+]],%v{{[0-9]+}}{{$}}
// CHECK:       {{^}}	lvs	%s{{[0-9]+}},[[S]](0){{$}}
double total(int n) {
  double s = 0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}

// A mask count writes a scalar and the mask.
// CHECK-LABEL: first_above:
// CHECK:       {{^}}	vfmk.d.lt	[[M:%vm[0-9]+]],%v{{[0-9]+}}{{$}}
// CHECK:       {{^}}	lzvm	%s{{[0-9]+}},[[M]]{{$}}
int first_above(int n) {
  for (int i = 0; i < n; i++)
    if (a[i] > 5.0) return i;
  return -1;
}

// A fused multiply-add has its scalar factor among the first two sources, the vector last.
// CHECK-LABEL: broadcast:
// CHECK:       {{^}}	vfmad.d	%v{{[0-9]+}},%v{{[0-9]+}},%s{{[0-9]+}},%v{{[0-9]+}}{{$}}
void broadcast(int n, double x) {
  for (int i = 0; i < n; i++) a[i] = x * b[i] + c[i];
}

// A sequence writes its destination alone; a shift takes its amount after the vector.
// CHECK-LABEL: sequence:
// CHECK:       {{^}}	vseq	%v{{[0-9]+}}{{$}}
void sequence(int n) {
  for (int i = 0; i < n; i++) w[i] = i;
}

// CHECK-LABEL: shift_by:
// CHECK:       {{^}}	vsla.w	%v{{[0-9]+}},%v{{[0-9]+}},%s{{[0-9]+}}{{$}}
void shift_by(int n, int k) {
  for (int i = 0; i < n; i++) w[i] = w[i] << k;
}
