"""Writes seeded programs of loops that store into the array they read, a[c1 * i + k1] = a[c2 * i + k2] op ...: over
int, short and long, with strides from -3 to 3 and offsets near each other, so that the two references meet in the
same iteration, in earlier or later ones, or never; with constant trip counts on either side of a strip and run-time
ones, some under a condition. Usage: dependence_loops.py SEED, or --check SEED...

The arithmetic is done unsigned, so that every result is defined, and each loop starts from the same contents."""

import random
import sys

import loop_generator

LOOPS = 40
TYPES = {"i": "int", "h": "short", "l": "long"}
# The type in which a value's arithmetic wraps.
UNSIGNED_OF = {"i": "unsigned", "h": "unsigned", "l": "unsigned long"}
TRIPS = ["n", "n", "n / 2 + 3", "17", "255", "256", "257", "300"]
OPERATORS = ["+", "-", "^", "*"]

# The references stay within [BASE - 3 * 300 - 10, BASE + 3 * 300 + 10].
PRELUDE = r"""#include <stdio.h>
#define NOINLINE __attribute__((noinline))
enum { BASE = 1000, SIZE = 2000 };
int ia[SIZE]; short ha[SIZE]; long la[SIZE]; int b[SIZE]; long c[SIZE];
volatile long trips = 300;
NOINLINE static void fill(void) {
  for (int i = 0; i < SIZE; i++) ia[i] = i * 7 - 300, ha[i] = (short)(i * 3 - 50), la[i] = i * 11 - 9000, b[i] = i * 5 % 13, c[i] = 0;
}
NOINLINE static unsigned long digest(void) {
  unsigned long s = 0;
  for (int i = 0; i < SIZE; i++) s = s * 31 + (unsigned long)ia[i] * 3 + (unsigned long)ha[i] * 5 + (unsigned long)la[i] + (unsigned long)c[i];
  return s;
}
"""


class Loop:
    def __init__(self, rng, number):
        self.number = number
        t = rng.choice(list(TYPES))
        c1, c2 = rng.randint(-3, 3), rng.randint(-3, 3)
        k1 = rng.randint(-6, 6)
        k2 = k1 + rng.randint(-4, 4)

        def at(c, k):
            return f"{t}a[BASE + {c} * i + {k}]"

        u = UNSIGNED_OF[t]
        value = f"({u}){at(c2, k2)} {rng.choice(OPERATORS)} ({u})(b[i] + {number})"
        if rng.random() < 0.3:
            value += f" + ({u}){at(c1, k1 + rng.randint(-2, 2))}"
        body = f"{at(c1, k1)} = ({TYPES[t]})({value});"
        if rng.random() < 0.3:
            body = f"if (b[i] & {rng.choice([1, 2, 3])}) {body}"
        if rng.random() < 0.15:
            body += f" c[i] = {at(c2, k2 + 1)};"
        self.trip = rng.choice(TRIPS)
        self.body = body

    def text(self):
        return (f"NOINLINE void loop{self.number}(long n) {{\n"
                f"  for (long i = 0; i < {self.trip}; i++) {{ {self.body} }}\n}}")

    def check(self):
        return f'  fill(); loop{self.number}(trips); printf("loop{self.number} %lu\\n", digest());'


def generate(seed):
    rng = random.Random(seed)
    loops = [Loop(rng, n) for n in range(LOOPS)]
    lines = [PRELUDE] + [loop.text() for loop in loops]
    lines += ["int main(void) {", *[loop.check() for loop in loops], "  return 0;", "}", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
