// A thread-local variable is located by its offset in the thread's block: the assembly names it sym@dtpoff, which the
// assembler and the linker turn into that offset, as the program's own addresses show.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -O0 %s -o t.s
// RUN: FileCheck %s --check-prefix=ASM < t.s
// ASM: .8byte	first@dtpoff
// ASM: .8byte	second@dtpoff
// RUN: qx-clang -c t.s -o t.o && qx-clang -fsimdgen t.o -o t && qxsim t | FileCheck %s --check-prefix=OUT
// RUN: llvm-dwarfdump-14 --debug-info t | FileCheck %s --check-prefix=INFO
// OUT: second is 8 bytes after first
// INFO:      DW_AT_name{{.*}}("first")
// INFO:      DW_AT_location{{.*}}(DW_OP_addr 0x0)
// INFO:      DW_AT_name{{.*}}("second")
// INFO:      DW_AT_location{{.*}}(DW_OP_addr 0x8)

// A reference of any other kind to the offset is refused.
// RUN: printf '\t.data\nplain:\t.8byte 0\n\t.section .debug_info\n\t.8byte plain@dtpoff\n' > plain.s
// RUN: qxas plain.s -o plain.o && not qx-clang -fsimdgen t.o plain.o -o both 2>&1 | FileCheck %s --check-prefix=PLAIN
// PLAIN: thread-local reference to ordinary 'plain'

#include <stdio.h>

_Thread_local long first = 1;
_Thread_local long second = 2;

int main(void) {
  printf("second is %ld bytes after first\n", (long)((char *)&second - (char *)&first));
  return 0;
}
