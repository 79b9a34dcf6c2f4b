// Under -g the debug information says where the program's variables are and which line each piece of code comes
// from: the frame offsets and the address read back are those the running program prints, the return address of a
// call lies on the call's line, and the usual readers accept the sections.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t0.s && qx-clang -fsimdgen t0.s -o t0
// RUN: qxsim t0 > run0.txt && llvm-dwarfdump --debug-info t0 > info0.txt 2>/dev/null
// RUN: cat run0.txt info0.txt | FileCheck %s
// RUN: llvm-dwarfdump --verify t0 2>/dev/null | FileCheck --check-prefix=VERIFY %s
// RUN: readelf --debug-dump t0 2>&1 >/dev/null | count 0
// RUN: grep '^line' run0.txt | while read tag line address; do echo "$line $(llvm-addr2line -e t0 $address)"; done \
// RUN:   | FileCheck --check-prefix=LINES %s
// RUN: qxc -g -O2 %s -o t2.s && qx-clang -fsimdgen t2.s -o t2
// RUN: qxsim t2 > run2.txt && llvm-dwarfdump --debug-info t2 > info2.txt 2>/dev/null
// RUN: cat run2.txt info2.txt | FileCheck %s
// RUN: llvm-dwarfdump --verify t2 2>/dev/null | FileCheck --check-prefix=VERIFY %s
// RUN: readelf --debug-dump t2 2>&1 >/dev/null | count 0
// RUN: qxc -O2 %s -o plain.s && qx-clang -fsimdgen plain.s -o plain && qxsim plain | grep -v '^line' > plain.txt
// RUN: grep -v '^line' run2.txt | diff - plain.txt

// CHECK:      offset a [[A:[-+][0-9]+]]
// CHECK-NEXT: offset b [[B:[-+][0-9]+]]
// CHECK-NEXT: offset first [[FIRST:[-+][0-9]+]]
// CHECK-NEXT: offset second [[SECOND:[-+][0-9]+]]
// CHECK-NEXT: address visits [[VISITS:0x[0-9a-f]+]]
// CHECK-NEXT: address global_value [[GLOBAL:0x[0-9a-f]+]]
// CHECK:      DW_AT_name ("probe")
// CHECK:      DW_AT_name ("a")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_fbreg [[A]])
// CHECK:      DW_AT_name ("b")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_fbreg [[B]])
// CHECK:      DW_AT_name ("first")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_fbreg [[FIRST]])
// CHECK:      DW_AT_name ("second")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_fbreg [[SECOND]])
// CHECK:      DW_AT_name ("visits")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_addr [[VISITS]])
// CHECK:      DW_AT_name ("global_value")
// CHECK-NOT:  DW_TAG
// CHECK:      DW_AT_location (DW_OP_addr [[GLOBAL]])

// VERIFY: No errors.

// LINES: [[L1:[0-9]+]] {{.*}}debug-info.c:[[L1]]
// LINES: [[L2:[0-9]+]] {{.*}}debug-info.c:[[L2]]
// LINES: [[L3:[0-9]+]] {{.*}}debug-info.c:[[L3]]

#include <stdio.h>

long global_value = 5;

// The address of the call instruction that reached this routine, one instruction before its return address.
__attribute__((noinline)) void mark(int line) {
  printf("line %d %p\n", line, (void *)((char *)__builtin_return_address(0) - 8));
}

__attribute__((noinline)) int probe(int a, int b) {
  int first = a * 3;
  long second[4];
  char *frame = __builtin_frame_address(0);
  static int visits;
  visits++;
  second[0] = first + b;
  mark(__LINE__);
  printf("offset a %+ld\n", (long)((char *)&a - frame));
  printf("offset b %+ld\n", (long)((char *)&b - frame));
  printf("offset first %+ld\n", (long)((char *)&first - frame));
  printf("offset second %+ld\n", (long)((char *)second - frame));
  printf("address visits %p\n", (void *)&visits);
  printf("address global_value %p\n", (void *)&global_value);
  return (int)second[0];
}

int main(void) {
  mark(__LINE__);
  int result = probe(1, 2);
  mark(__LINE__);
  return result == 5 ? 0 : 1;
}
