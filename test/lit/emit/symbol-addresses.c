// RUN: qx-clang -fsimdgen -O2 -fPIC -S %s -o %t.s
// RUN: FileCheck %s < %t.s
// RUN: qx-clang -c %t.s -o %t.o

// In position-independent code a variable that another object may define is read from the table of addresses; one
// of this object only is found from the table's own address, and so is a routine of this object.
extern int defined_elsewhere[8];
static int only_here[8];
__attribute__((visibility("hidden"))) int hidden_here[8];
static void local_routine(void) {}

// CHECK-LABEL: global_address:
// CHECK:       lea [[R:%s[0-9]+]],defined_elsewhere@GOT_LO{{$}}
// CHECK-NEXT:  and [[R]],[[R]],(32)0
// CHECK-NEXT:  lea.sl [[R]],defined_elsewhere@GOT_HI([[R]],%got){{$}}
// CHECK-NEXT:  ld [[R]],(,[[R]]){{$}}
int *global_address(void) { return defined_elsewhere; }

// CHECK-LABEL: local_address:
// CHECK:       lea [[R:%s[0-9]+]],only_here@GOTOFF_LO{{$}}
// CHECK-NEXT:  and [[R]],[[R]],(32)0
// CHECK-NEXT:  lea.sl [[R]],only_here@GOTOFF_HI([[R]],%got){{$}}
int *local_address(void) { return only_here; }

// CHECK-LABEL: hidden_address:
// CHECK:       lea [[R:%s[0-9]+]],hidden_here@GOTOFF_LO{{$}}
int *hidden_address(void) { return hidden_here; }

// CHECK-LABEL: routine_address:
// CHECK:       lea [[R:%s[0-9]+]],local_routine@PC_LO(-24){{$}}
// CHECK-NEXT:  and [[R]],[[R]],(32)0
// CHECK-NEXT:  sic %lr
// CHECK-NEXT:  lea.sl [[R]],local_routine@PC_HI([[R]],%lr){{$}}
void *routine_address(void) { return (void *)local_routine; }

// A floating comparison with a zero that the branch takes as it is writes the zero as its bits.
// CHECK-LABEL: positive:
// CHECK:       brgt.d %s{{[0-9]+}},0x0000000000000000,.L
void note(void);
void positive(double x) {
  if (x > 0.0) note();
}
