// Additions and subtractions with a carry in and out, in each width, at the edges where one step or the other wraps.
#include <stdio.h>

// Runs the add and subtract builtins of one width over pairs of edge values and prints result and
// carry for each. Seven first operands meet every other edge as the second (0, 2, the maximum less
// one, the upper half's first value), each with a carry in of 0, 1 and 2, which makes 84 rows per
// type. In unsigned char, 255 + 254 + 2 wraps in the first step to 253 and ends at 255 with carry
// 1, while 255 - 254 - 2 wraps only in the second and ends at 255 with borrow 1.
#define CASES(type, add, subtract, print)                                                                      \
  do {                                                                                                         \
    static const type edges[] = {0, 1, 2, (type)-1, (type)-2, (type)((type)-1 >> 1), (type)((type)-1 >> 1) + 1}; \
    enum { COUNT = sizeof edges / sizeof *edges };                                                             \
    for (int i = 0; i < COUNT; i++)                                                                            \
      for (int j = 0; j < COUNT; j += 2)                                                                       \
        for (type carry_in = 0; carry_in < 3; carry_in++) {                                                   \
          type carried, borrowed;                                                                              \
          const type sum = add(edges[i], edges[j], carry_in, &carried);                                        \
          const type difference = subtract(edges[i], edges[j], carry_in, &borrowed);                           \
          printf(print " " print " " print " " print "\n", sum, carried, difference, borrowed);                \
        }                                                                                                      \
  } while (0)

static int calls;
// Passes its value through and counts the call, so an operand expanded twice would show in calls.
static unsigned counted(unsigned value) { return ++calls, value; }

int main(void) {
  CASES(unsigned char, __builtin_addcb, __builtin_subcb, "%u");
  CASES(unsigned short, __builtin_addcs, __builtin_subcs, "%u");
  CASES(unsigned, __builtin_addc, __builtin_subc, "%u");
  CASES(unsigned long, __builtin_addcl, __builtin_subcl, "%lu");
  CASES(unsigned long long, __builtin_addcll, __builtin_subcll, "%llu");
  // Each operand, and the place of the carry, is computed once.
  unsigned carries[2] = {7, 7}, *next = carries;
  // 4500000001 exceeds 2^32, so the sum is 205032705 and carries[0] becomes 1. carries[1] keeps
  // its 7, calls is 3 and next has moved by one.
  unsigned sum = __builtin_addc(counted(4000000000u), counted(500000000u), counted(1), next++);
  printf("%u %u %u %d %d\n", sum, carries[0], carries[1], calls, (int)(next - carries));
  return 0;
}
