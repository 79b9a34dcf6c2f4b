// Linkage across translation units, thread-local data, and the order of constructors and destructors.
// WITH: Inputs/units_other.c
#include <stdio.h>

// Prints values reached through external symbols, then mixes them with local weak, aligned and
// thread-local ones.
extern int shared[], *inside, other_count(void), renamed(int), (*pick(int))(int);
extern int missing(void) __attribute__((weak));
extern __thread int per_thread;
static __thread long own = 40;
static int count = 1;
// Three elements leave no room for a terminator: the array holds 'a', zero, 'b'.
static const char text[3] = "a\0b";

__attribute__((weak)) int overridden(void) { return 1; }
__attribute__((section(".text.apart"), aligned(256))) int placed(void) { return count++; }
__attribute__((constructor(200))) static void second(void) { puts("second"); }
__attribute__((destructor)) static void last(void) { puts("last"); }

int main(void) {
  printf("%d %d %d %d %d\n", shared[2], *inside, other_count(), placed(), overridden());
  // An undefined weak function has a null address, so the test must come before the call.
  printf("%d %d %d %d\n", renamed(4), pick(1)(5), missing ? missing() : -1, (int)((volatile long)placed % 256));
  own += ++per_thread;
  printf("%ld %d %d\n", own, other_count(), text[count]);
  return 0;
}
