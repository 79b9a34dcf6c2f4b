#include <stdio.h>

// Its labels have the same numbers as those of the other unit's first function.
void relay(void (*callee)(int), int kind) {
  struct Note { int kind; ~Note() { printf("relayed %d\n", kind); } } note{kind};
  callee(kind);
}
