// What --strict finds in memory: each run stops at the access that shows the fault, and names the place.
// RUN: qx-clang -fsimdgen -O0 -w %s -o %t
// RUN: qxsim --strict %t | FileCheck %s --check-prefix=FRESH
// RUN: %exits 139 qxsim --strict %t 2 2>&1 | FileCheck %s --check-prefix=PAST
// RUN: %exits 139 qxsim --strict %t 2 3 2>&1 | FileCheck %s --check-prefix=GUARD
// RUN: %exits 139 qxsim --strict %t 2 3 4 2>&1 | FileCheck %s --check-prefix=FREED
// RUN: %exits 139 qxsim --strict %t 2 3 4 5 2>&1 | FileCheck %s --check-prefix=OVERLAP
// RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 2>&1 | FileCheck %s --check-prefix=SLACK
// RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 7 2>&1 | FileCheck %s --check-prefix=TWICE
// RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 7 8 2>&1 | FileCheck %s --check-prefix=HEAP-END
// RUN: %exits 139 qxsim --strict %t 2 3 4 5 6 7 8 9 2>&1 | FileCheck %s --check-prefix=STRIP

// FRESH: heap 7f7fdeaddeadbeef, stack 7f7fdeaddeadbeef, zeroed 0, left frame 7f7fdeaddeadbeef, largest 6.3e+18, smallest -3.2e+38
// PAST:     qxsim: error: cannot read 4 bytes at 0x{{[0-9a-f]+}}, just past the end of the block of 12 bytes at 0x{{[0-9a-f]+}} (pc
// GUARD:    qxsim: error: cannot write 4 bytes at 0x{{[0-9a-f]+}}, 4 bytes past the end of the block of 12 bytes at
// FREED:    qxsim: error: cannot read 4 bytes at 0x{{[0-9a-f]+}}, in the block of 12 bytes at 0x{{[0-9a-f]+}}, which has been freed
// OVERLAP:  qxsim: error: memcpy of 8 bytes from 0x{{[0-9a-f]+}}0 to 0x{{[0-9a-f]+}}2: the two overlap
// SLACK:    qxsim: error: cannot read 4 bytes at 0x{{[0-9a-f]+}}, past the end of the program's data at
// TWICE:    qxsim: error: 0x{{[0-9a-f]+}} is a block of the heap that has been freed (pc 0x{{[0-9a-f]+}}, in free)
// HEAP-END: qxsim: error: cannot read 8 bytes at 0x{{[0-9a-f]+}}, in the heap outside every block
// STRIP:    qxsim: error: cannot read 8 bytes at 0x{{[0-9a-f]+}}, 320 bytes past the end of the block of 800 bytes at

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int table[3] = {1, 2, 3};

// Far enough below main's frame that nothing has used the stack there yet, and large enough that the stack grows.
long deep(void) {
  volatile long unused[40000];
  return unused[8];
}

// The frame that it leaves holds the pattern again when it returns.
volatile long *left_behind(void) {
  volatile long local = 5;
  return &local;
}

int main(int argc, char **argv) {
  volatile int *block = malloc(12);
  char *text = malloc(16);
  strcpy(text, "overlapping");
  switch (argc) {
    case 2: return block[3];
    case 3: block[4] = 1; return 0;
    case 4: free((void *)block); return block[0];
    case 5: memcpy(text + 2, text, argc + 3); return 0;
    case 6: return table[(1 << 22) / sizeof(int)];
    case 7: free((void *)block); free((void *)block); return 0;
    case 8: return *(volatile long *)(text + 4096);
    // A strip of 40 lanes one strip too far, which a short guard would let fall on the next block.
    case 9: {
      volatile long *strip = malloc(100 * sizeof(long));
      volatile long *next = malloc(100 * sizeof(long));
      return strip[140] + next[0];
    }
  }
  // A loop that reads elements which nothing wrote finds them the largest and the smallest, where it would pass over
  // a NaN.
  volatile float *partly = malloc(4 * sizeof(float));
  for (int i = 0; i < 2; i++) partly[i] = i;
  float largest = partly[0], smallest = partly[0];
  for (int i = 1; i < 4; i++) {
    largest = partly[i] > largest ? partly[i] : largest;
    smallest = partly[i] < smallest ? partly[i] : smallest;
  }
  long *zeroed = calloc(4, sizeof(long));
  volatile long *left = left_behind();
  const long in_left_frame = *left;
  printf("heap %lx, stack %lx, zeroed %lx, left frame %lx, largest %.2g, smallest %.2g\n", *(volatile long *)block,
         deep(), zeroed[3], in_left_frame, largest, smallest);
  return 0;
}
