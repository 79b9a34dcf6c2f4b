// The lines of element transfers, spills and restores and vob. An element is read with its index in parentheses
// straight after the vector, and written the same way before the scalar; a scalar slot within a displacement's reach
// below the frame pointer is addressed from it, one past 2 GiB through %s13, whose lines come first and carry no
// comment. A vector moves through %s13, whose line says that it serves a spill or restore as the move does; a mask
// moves word by word through %s13. Every line that reaches a slot says so, with its cycle under the setting; so does
// each word of a pair's access name the variable; vob never tells a cycle.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s
// RUN: FileCheck %s --strict-whitespace < %t.s
// RUN: qx-clang -fsimdgen -O2 -msimdgen-options -qP3OPT_cycle=true -S %s -o %t-cycle.s
// RUN: FileCheck %s --check-prefix=CYCLE --strict-whitespace < %t-cycle.s
// RUN: qx-clang -c %t.s -o %t.o && qx-clang -c %t-cycle.s -o %t-cycle.o
// RUN: qxc -O2 -DORDERED -qP3OPT_cycle=true -S %s -o %t-vob.s 2>/dev/null
// RUN: FileCheck %s --check-prefix=VOB --strict-whitespace < %t-vob.s

#ifdef ORDERED
double a[600], b[600];

// VOB-LABEL: ordered:
// VOB:       {{^}}	svob{{$}}
void ordered(int n) {
#pragma _ORX vob
  for (int i = 0; i < n; i++) a[i] = b[i] + 1;
}
#else
double a[1000], b[1000], c[1000];

// CHECK-LABEL: last:
// CHECK:       {{^}}	lvs	%s0,%v{{[0-9]+}}(%s{{[0-9]+}}){{$}}
// CYCLE-LABEL: last:
// CYCLE:       {{^}}	lvs	%s0,%v{{[0-9]+}}(%s{{[0-9]+}})	#  cycle:{{[0-9]+$}}
double last(int n) {
  double x = 0;
  for (int i = 0; i < n; i++) {
    x = a[i] * 2;
    b[i] = x;
  }
  return x;
}

// CHECK-LABEL: read_on_the_way:
// CHECK:       {{^}}	lsv	%v{{[0-9]+}}(0),%s{{[0-9]+}}{{$}}
double read_on_the_way(int n) {
  double s = 0.5;
  for (int i = 0; i < n; i++) {
    double t = s + b[i];
    a[i] = t;
    s = t + c[i];
  }
  return s;
}

#define TIMES8(X, n) X(n##0) X(n##1) X(n##2) X(n##3) X(n##4) X(n##5) X(n##6) X(n##7)
#define TIMES72(X) \
  TIMES8(X, 1) TIMES8(X, 2) TIMES8(X, 3) TIMES8(X, 4) TIMES8(X, 5) TIMES8(X, 6) TIMES8(X, 7) TIMES8(X, 8) TIMES8(X, 9)
#define FIRST(k) long v##k = in[i] * k; sum += v##k;
#define SECOND(k) mixed += v##k ^ sum;
long in[300], deep[30][300], levels[30][300];
void use(char*);

// CHECK-LABEL: near:
// CHECK:       {{^}}	st	%s{{[0-9]+}},-{{[0-9]+}}(,%fp)	# spill{{$}}
// CHECK:       {{^}}	ld	%s{{[0-9]+}},-{{[0-9]+}}(,%fp)	# restore{{$}}
// CYCLE-LABEL: near:
// CYCLE:       {{^}}	st	%s{{[0-9]+}},-{{[0-9]+}}(,%fp)	# spill cycle:{{[0-9]+$}}
long near(int i) {
  long sum = 0, mixed = 0;
  TIMES72(FIRST)
  TIMES72(SECOND)
  return mixed;
}

// CHECK-LABEL: far:
// CHECK:       {{^}}	lea	%s13,-[[OFFSET:[0-9]+]]&0xffffffff{{$}}
// CHECK-NEXT:  {{^}}	and	%s13,%s13,(32)0{{$}}
// CHECK-NEXT:  {{^}}	lea.sl	%s13,-[[OFFSET]]>>32(%s13,%fp){{$}}
// CHECK-NEXT:  {{^}}	st	%s{{[0-9]+}},(,%s13)	# spill{{$}}
// CHECK:       {{^}}	ld	%s{{[0-9]+}},(,%s13)	# restore{{$}}
// CYCLE-LABEL: far:
// CYCLE:       {{^}}	lea.sl	%s13,-{{[0-9]+}}>>32(%s13,%fp){{$}}
// CYCLE-NEXT:  {{^}}	st	%s{{[0-9]+}},(,%s13)	# spill cycle:{{[0-9]+$}}
long far(int i) {
  char big[3ul << 30];
  use(big);
  long sum = 0, mixed = 0;
  TIMES72(FIRST)
  TIMES72(SECOND)
  return mixed + big[5];
}

// CHECK-LABEL: get:
// CHECK:       {{^}}	ld	%s{{[0-9]+}},8(%s{{[0-9]+}},%s{{[0-9]+}})	# quads{{$}}
// CHECK-NEXT:  {{^}}	ld	%s{{[0-9]+}},0(%s{{[0-9]+}},%s{{[0-9]+}})	# quads{{$}}
// CYCLE-LABEL: put:
// CYCLE:       {{^}}	st	%s{{[0-9]+}},8(%s{{[0-9]+}},%s{{[0-9]+}})	# quads cycle:[[CYCLE:[0-9]+]]{{$}}
// CYCLE-NEXT:  {{^}}	st	%s{{[0-9]+}},0(%s{{[0-9]+}},%s{{[0-9]+}})	# quads cycle:[[CYCLE]]{{$}}
long double quads[10];
long double get(int i) { return quads[i]; }
void put(int i, long double x) { quads[i] = x; }

// CHECK-LABEL: vectors:
// CHECK:       {{^}}	lea	%s13,-{{[0-9]+}}(,%fp)	# spill{{$}}
// CHECK-NEXT:  {{^}}	vst	%v{{[0-9]+}},8,%s13 	# spill{{$}}
// CHECK:       {{^}}	lea	%s13,-{{[0-9]+}}(,%fp)	# restore{{$}}
// CHECK-NEXT:  {{^}}	vld	%v{{[0-9]+}},8,%s13 	# restore{{$}}
#define DEEP(k) long v##k = deep[k % 30][i] * k; sum += v##k;
#define AGAIN(k) mixed += v##k ^ sum;
void vectors(int n) {
  for (int i = 0; i < n; i++) {
    long sum = 0, mixed = 0;
    TIMES72(DEEP)
    TIMES72(AGAIN)
    in[i] = mixed;
  }
}

// CYCLE-LABEL: masks:
// CYCLE:       {{^}}	svm	%s13,%vm{{[0-9]+}},0{{$}}
// CYCLE-NEXT:  {{^}}	st	%s13,-{{[0-9]+}}(0,%fp)	# spill cycle:{{[0-9]+$}}
// CYCLE:       {{^}}	ld	%s13,-{{[0-9]+}}(0,%fp)	# restore cycle:{{[0-9]+$}}
// CYCLE-NEXT:  {{^}}	lvm	%vm{{[0-9]+}},0,%s13{{$}}
// CYCLE-NEXT:  {{^}}	ld	%s13,-{{[0-9]+}}(8,%fp)	# restore cycle:{{[0-9]+$}}
#define OPEN(k) if (deep[k][i] > 2) {
#define CLOSE(k) levels[k][i] += k; }
void masks(int n) {
  for (int i = 0; i < n; i++) {
    TIMES8(OPEN, 1) TIMES8(OPEN, 2)
    TIMES8(CLOSE, 1) TIMES8(CLOSE, 2)
  }
}
#endif
