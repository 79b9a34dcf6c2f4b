// malloc gives a null pointer past the heap's limit, which --max-heap moves, and the program goes on to report it;
// the limit wants a count.
// RUN: qx-clang -fsimdgen -O0 %s -o %t
// RUN: qxsim --max-heap 16777216 %t 1048576 | FileCheck %s --check-prefix=SMALL
// SMALL: {{^([1-9]|1[0-5]) blocks$}}
// RUN: qxsim --max-heap 1099511627776 %t 68719476736 | FileCheck %s --check-prefix=NONE
// NONE: {{^0 blocks$}}
// RUN: %exits 2 qxsim --max-heap 0 %t 2>&1 | FileCheck %s --check-prefix=COUNT
// COUNT: qxsim: error: --max-heap needs a count of 1 or more

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  size_t size = strtoull(argv[1], 0, 10), blocks = 0;
  while (malloc(size)) blocks++;
  printf("%zu blocks\n", blocks);
  return errno != ENOMEM;
}
