"""Writes a program whose work is one long block, of one of two shapes, and prints it.

accesses N: N lines, each loading two elements of an array at fixed places and storing a third, between sums of
scalars; every access goes through the same array address.
arithmetic N: N lines of sums of scalars, with a store into an array every hundredth line.
The program prints what it computes, so that its output can be compared with the host's."""
import sys

shape, count = sys.argv[1], int(sys.argv[2])
lines = ["#include <stdio.h>", "static unsigned a[4096];"]
if shape == "accesses":
    lines.append("int main(void) {\n  for (int i = 0; i < 4096; i++) a[i] = i % 13;\n  unsigned x = 1, y = 2, z = 3;")
    for i in range(count):
        lines.append(f"  x = x * 5 + a[{i * 37 % 4096}]; y = y + x * {i % 5}; z = z - (y >> 2) + a[{i * 11 % 4096}];"
                     f" a[{i * 101 % 4096}] = x - z;")
    lines.append('  printf("%u %u %u %u\\n", x, y, z, a[7]);\n  return 0;\n}')
else:
    lines.append("__attribute__((noinline)) unsigned f(unsigned x, unsigned y) {")
    for i in range(count):
        lines.append(f"  x = x * 3 + y; y = y - (x >> 3);" + (f" a[{i % 64}] = x;" if i % 100 == 0 else ""))
    lines.append("  return x + y + a[3];\n}")
    lines.append('int main(void) {\n  printf("%u\\n", f(1, 2));\n  return 0;\n}')
print("\n".join(lines))
