// A child has its parent's simulator options: under --strict, a read past a heap block stops a forked child, and a
// program that a child executes (which the plain simulator would let read its slack), with the message on the
// simulator's standard error and status 139 for the parent's waitpid, while the parent goes on. A signal ends a child
// by that signal, as the parent expects, but the first simulator with a shell's status.

// RUN: qx-clang -fsimdgen -O2 -w %s -o %t
// RUN: qxsim %t fork 2> %t.messages | FileCheck %s --check-prefix=STRICT
// RUN: FileCheck %s --check-prefix=MESSAGE < %t.messages
// RUN: qxsim %t exec 2> %t.messages | FileCheck %s --check-prefix=STRICT
// RUN: FileCheck %s --check-prefix=MESSAGE < %t.messages
// RUN: %exits 134 qxsim %t abort
// RUN: not --crash qxsim --child %t abort
// STRICT: child: exited with 139
// STRICT-NEXT: the parent goes on
// MESSAGE: qxsim: error: cannot read 1 byte at 0x{{[0-9a-f]+}}, just past the end of the block of 16 bytes

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int overrun(void) {
  volatile char* block = malloc(16);
  return block[16] == 0x7f ? 0 : 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (!strcmp(argv[1], "abort")) abort();
  if (!strcmp(argv[1], "overrun")) return overrun();
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    if (!strcmp(argv[1], "exec")) {
      char* arguments[] = {argv[0], "overrun", NULL};
      execv(argv[0], arguments);
      _exit(120);
    }
    return overrun();
  }
  int status = -1;
  waitpid(child, &status, 0);
  printf("child: exited with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  printf("the parent goes on\n");
  return 0;
}
