// The simulator's messages go where its standard error went when it started, whatever the program has done with its
// descriptor 2 since: a fault, a trap and --stats after the program sent its standard error to a file, or closed it.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qx-clang -fsimdgen -O2 %s -o program
// RUN: for how in fault trap; do for what in redirect close; do \
// RUN:   rm -f log.txt; qxsim --stats program $how $what 2> messages; echo "status $?" >> messages; \
// RUN:   FileCheck %s --check-prefix=$(echo $how | tr a-z A-Z) < messages && test ! -s log.txt || exit 1; \
// RUN: done; done
// FAULT: qxsim: error: cannot read 4 bytes at 0x8 (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
// FAULT: instructions:
// FAULT: status 139
// TRAP: qxsim: trap (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
// TRAP: instructions:
// TRAP: status 132
// The program's own writes to its descriptor 2 still go where it sent them, and it cannot close the simulator's.
// RUN: qxsim program write redirect 2> messages && FileCheck %s --check-prefix=OWN < log.txt
// RUN: FileCheck %s --check-prefix=NONE --allow-empty < messages
// OWN: the program's own line
// NONE-NOT: own line

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int fd = open("log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (strcmp(argv[2], "close") == 0) {
    close(2);
  } else {
    dup2(fd, 2);
  }
  // A program that closes every descriptor it did not open itself.
  for (int other = 3; other < 1024; other++)
    if (other != fd) close(other);
  if (strcmp(argv[1], "write") == 0) {
    fprintf(stderr, "the program's own line\n");
    return 0;
  }
  if (strcmp(argv[1], "trap") == 0) __builtin_trap();
  volatile int* p = (int*)8;
  return *p;
}
