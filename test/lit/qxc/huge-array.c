// An array of two thousand million pointers: the parser's syntax tree alone would take 16 GB. Under a limit on memory
// qxc stops at once with a message that names the file and the line that the parser had reached, and status 3.
// A small array of the same shape compiles and runs. A sanitizer's run cannot start under a limit on memory, and
// leaves the case out.
// RUN: sh -c 'ulimit -v 3000000; qxc --version > /dev/null 2>&1 || { echo no limit on memory; exit 0; }; \
// RUN:   qxc %s -o %t.s; test $? -eq 3' 2>&1 | FileCheck %s
// CHECK: {{^(qxc: +Fatal: Insufficient memory was available.: new: .*huge-array.c:18|no limit on memory)$}}
// Past 2^32 elements clang's list would put the element at the index that it wraps to: that is refused at its line.
// RUN: %exits 1 qxc -DLAST=0x10000000000 %s -o %t.s 2>&1 | FileCheck %s --check-prefix=WRAPS
// WRAPS: huge-array.c:[[# @LINE + 8]]:23: error: an array of more than 4294967295 elements with initial values other
// RUN: qxc -DLAST=3 %s -o %t.s && qx-clang -fsimdgen %t.s -o %t && qxsim %t | FileCheck %s --check-prefix=SMALL
// SMALL: 0 bar
#include <stdio.h>
#ifndef LAST
#define LAST 0x80000000
#endif

static char* name[] = {[LAST] = "bar"};

int main(void) {
  printf("%d %s\n", name[0] != 0, name[LAST]);
  return 0;
}
