// __builtin_constant_p does not evaluate its argument, also where clang at -O0 computes it: here it lies past the
// end of the block.
// RUN: qx-clang -fsimdgen -O0 -msimdgen-options -mbasic-cg %s -o %t && qxsim %t

#include <stdlib.h>

int main(void) {
  const char *block = malloc(4);
  return __builtin_constant_p(block[123456]);
}
