// An inner loop that leaves from its header to a block of the outer loop, with the arms of the branch in the order
// that the source lines of the other unit give them. clang leaves that unit as it is, so that the back end gets the
// loops as they are written there, at every level.
// WITH: Inputs/loop_exit_order.ll
// QX-FLAGS: -Xclang -O0
#include <stdbool.h>
#include <stdio.h>

int f(bool stop, long n);

int main(void) { printf("%d %d\n", f(true, 5), f(true, 0)); }
