// Space on the stack is aligned, lies clear of the outgoing arguments, and is given back at the end of its scope.
#include <stdio.h>
#include <string.h>

volatile int odd = 13;

// The paths join right after the allocations.
static __attribute__((noinline)) char* either(int small, char* other) {
  char* space = other;
  if (small) space = __builtin_alloca(odd);
  strcpy(space, "twelve chars");
  printf("%s %d %d %d %d %d %d %d %d %s\n", space, 1, 2, 3, 4, 5, 6, 7, space == other, space);
  return space == other || (unsigned long)space % 16 == 0 ? other : 0;
}

static __attribute__((noinline)) int frames_are_linked(void* callers) {
  return __builtin_frame_address(0) != callers && __builtin_frame_address(1) == callers && __builtin_return_address(0);
}

int main(void) {
  char buffer[16];
  printf("%d %d\n", either(1, buffer) == buffer, either(0, buffer) == buffer);

  char *volatile first = 0, *volatile last = 0;
  for (int i = 0; i < 100; i++) {
    char array[odd * 100];
    memset(array, i, sizeof array);
    last = array;
    if (!first) first = array;
  }
  printf("%d %d\n", first == last, frames_are_linked(__builtin_frame_address(0)));
}
