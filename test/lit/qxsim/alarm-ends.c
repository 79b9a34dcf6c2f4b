// SIGALRM ends a program that has no handler for it with the status that a shell gives for the host's, losing what its
// streams hold unwritten, also while it sleeps or pauses; a pause that no alarm can end stops the program, as it
// would wait for ever.

// RUN: clang -w %s -o %t.host
// RUN: qx-clang -fsimdgen -O2 -w %s -o %t
// RUN: %exits 142 %t.host > %t.expected
// RUN: %exits 142 qxsim --strict %t > %t.out
// RUN: diff %t.expected %t.out
// RUN: %exits 142 qxsim --strict %t sleep
// RUN: %exits 142 qxsim --strict %t wait
// RUN: not qxsim --strict %t pause 2>&1 | FileCheck %s
// CHECK: qxsim: error: pause waits for a signal, and none can come: no alarm is set to send one

#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc > 1 && !strcmp(argv[1], "pause")) return pause();
  printf("before the alarm\n");
  fflush(stdout);
  printf("lost");
  alarm(1);
  if (argc > 1 && !strcmp(argv[1], "sleep")) sleep(5);
  if (argc > 1 && !strcmp(argv[1], "wait")) pause();
  for (;;) {
  }
}
