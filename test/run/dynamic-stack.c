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

struct largest_alignment { int x __attribute__((aligned)); };
typedef struct { char c __attribute__((aligned(64))); } wide;

static int is_aligned(const void* address, unsigned long alignment) { return (unsigned long)address % alignment == 0; }

// An allocation is as aligned as any type may ask, and each other space as its type asks. Without optimisation an
// allocation of a known size becomes a local of the routine, here placed after the pointer that holds it.
static __attribute__((noinline)) void* fixed_allocation(void) {
  char* space = __builtin_alloca(32);
  return space;
}

static __attribute__((noinline)) void print_alignments(void) {
  char* sized = __builtin_alloca(odd);
  long double reals[odd];
  wide wides[odd], local;
  printf("%d %d %d %d %d\n", is_aligned(fixed_allocation(), _Alignof(struct largest_alignment)),
         is_aligned(sized, _Alignof(struct largest_alignment)), is_aligned(reals, _Alignof(long double)),
         is_aligned(wides, _Alignof(wide)), is_aligned(&local, _Alignof(wide)));
}

// An alloca's space lasts until the routine returns, also when it is made in the scope of a variable-length array; an
// alloca made before the array does not keep the array's space.
static __attribute__((noinline)) int allocas_outlive_arrays(int n) {
  char *inner, *before = 0, *volatile first = 0, *volatile last = 0;
  {
    char array[n];
    array[0] = 0;
    inner = __builtin_alloca(8);
    inner[0] = 1;
  }
  for (int i = 0; i < 3; i++) {
    if (!before) before = __builtin_alloca(8);
    char array[n];
    array[0] = (char)i;
    last = array;
    if (!first) first = array;
  }
  char* later = __builtin_alloca(64);
  memset(later, 0, 64);
  return inner[0] == 1 && first == last;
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
  print_alignments();
  printf("%d\n", allocas_outlive_arrays(odd * 4));
}
