"""Writes a routine of one block with N statements, and a main() that returns 0 when the routine computes what this
script works out."""
import sys

count = int(sys.argv[1])
MASK = 2**32 - 1
a = list(range(64))
x = 1
body = []
for i in range(count // 2):
    x = (x * 3 + a[i % 64]) & MASK
    a[i * 5 % 64] = x
    body.append(f"x = x * 3 + a[{i % 64}]; a[{i * 5 % 64}] = x;")
print("unsigned a[64];\nunsigned f(unsigned x) {\n" + "\n".join(body) + "\nreturn x;\n}")
print("int main(void) {\n  for (int i = 0; i < 64; i++) a[i] = i;\n"
      f"  return f(1) == {x}u ? 0 : 1;\n}}")
