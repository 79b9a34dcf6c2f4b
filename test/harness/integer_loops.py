"""Writes seeded programs of loops over integers of the whole range, such as hashes and bit manipulation compute:
arithmetic that wraps, division by constants of either sign, shifts by constants and by elements, comparisons across
sign and width, extremes, and conversions to and from floating point. Usage: integer_loops.py SEED, or --check SEED...

The other generators keep their inputs small; these are drawn from every magnitude, and every result is still defined:
signed sums and products are formed unsigned, divisors are never 0 or -1, shift counts are masked below the width, and
floating-point values convert only to types that hold them."""

import random
import sys

import loop_generator

LOOPS = 40
# The arrays' prefix: (C type, width, whether signed).
TYPES = {"i": ("int", 32, True), "u": ("unsigned", 32, False), "l": ("long", 64, True),
         "w": ("unsigned long", 64, False), "h": ("short", 16, True), "e": ("unsigned char", 8, False)}
# The wider types come first: the vectoriser takes no narrow array.
CHOSEN = list("iulw") * 4 + ["h", "e"]
# The type in which a value's arithmetic wraps.
UNSIGNED_OF = {"i": "unsigned", "u": "unsigned", "l": "unsigned long", "w": "unsigned long", "h": "unsigned",
               "e": "unsigned"}
CONSTANTS = [1, 2, 3, 5, 7, 10, 16, 31, 100, 255, 256, 1000, 65535, 65536, 2**31 - 1, 1000000007, 0x55555555]

# The inputs are of any size, with many that are near 0, near -1 or a power of 2.
PRELUDE = r"""#include <stdio.h>
#include <string.h>
#define LENGTH 1100
#define NOINLINE __attribute__((noinline))
static unsigned long state = 3, hash;
static unsigned long draw(void) {
  state = state * 6364136223846793005ul + 1442695040888963407ul;
  unsigned long v = state ^ state >> 29;
  switch (v & 7) { case 0: return v >> 60; case 1: return -(v >> 61); case 2: return 1ul << (v >> 58); default: return v; }
}
static inline void note(unsigned long v) { hash = (hash ^ v ^ hash >> 29) * 0x9e3779b97f4a7c15ul; }
static inline void noted(double v) { unsigned long b; v += 0.0; memcpy(&b, &v, 8); note(b); }
#define ARRAYS(T, t) \
  T t##a[LENGTH], t##b[LENGTH], t##c[LENGTH], t##x[LENGTH], t##y[LENGTH]; \
  NOINLINE void t##fill(void) { for (int i = 0; i < LENGTH; i++) t##a[i] = draw(), t##b[i] = draw(), t##c[i] = draw(); } \
  NOINLINE void t##reset(void) { memcpy(t##x, t##c, sizeof t##c); memcpy(t##y, t##b, sizeof t##b); } \
  NOINLINE void t##note(void) { for (int i = 0; i < LENGTH; i++) note(t##x[i]), note(t##y[i]); }
ARRAYS(int, i) ARRAYS(unsigned, u) ARRAYS(long, l) ARRAYS(unsigned long, w) ARRAYS(short, h) ARRAYS(unsigned char, e)
double dx[LENGTH], da[LENGTH]; float fx[LENGTH];
NOINLINE void dfill(void) { for (int i = 0; i < LENGTH; i++) da[i] = (double)(draw() % 4000000000u) + (draw() & 1) * 0.5; }
NOINLINE void dreset(void) { memset(dx, 0, sizeof dx); memset(fx, 0, sizeof fx); }
NOINLINE void dnote(void) { for (int i = 0; i < LENGTH; i++) noted(dx[i]), noted(fx[i]); }
unsigned long results;
NOINLINE void report(int loop, long n) { note(results); results = 0; printf("loop %d, n = %ld: %lx\n", loop, n, hash); hash = 0; }
"""


class Loop:
    """One function with one loop, and the trip counts that it is called with."""

    def __init__(self, rng, number):
        self.rng, self.number = rng, number
        self.written = set()
        self.before, self.after = [], []
        self.body = [self.statement() for _ in range(rng.choice([1, 1, 2, 3]))]
        self.header = rng.choice(["for (long i = 0; i < n; i++)"] * 4 + ["for (int i = n - 1; i >= 0; i--)",
                                                                       "for (unsigned i = 0; i < n; i += 2)"])

    def pick(self, options):
        return self.rng.choice(options)

    def leaf(self, t):
        if self.rng.random() < 0.8:
            return f"{t}{self.pick('abc')}[i]"
        other = self.pick(CHOSEN)
        return f"({TYPES[t][0]}){other}{self.pick('abc')}[i]"

    def expr(self, t, depth=2):
        """A value of type t, without undefined behaviour whatever the inputs."""
        if depth == 0 or self.rng.random() < 0.2:
            return self.leaf(t)
        type, bits, signed = TYPES[t]
        a, b = self.expr(t, depth - 1), self.expr(t, depth - 1)
        unsigned = UNSIGNED_OF[t]
        c = self.pick(CONSTANTS)
        width = 32 if bits < 32 else bits
        by_element = f"({type})({a} >> ({b} & {width - 1}))" if not signed else \
            f"({type})(({unsigned}){a} >> ({b} & {width - 1}))"
        forms = [f"({type})(({unsigned}){a} {self.pick('+-*')} ({unsigned}){b})",
                 f"({a} {self.pick('&|^')} {b})", f"({type})~{a}",
                 f"({a} / {c})", f"({a} % {c})", f"({type})({a} >> {self.rng.randrange(width)})",
                 f"({type})(({unsigned}){a} << {self.rng.randrange(width)})", by_element,
                 f"({a} {self.pick(['<', '<=', '>', '>=', '==', '!='])} {b} ? {a} : {b})",
                 f"({type})({a} {self.pick(['<', '>'])} {self.leaf(self.pick(list('iulw')))})",
                 f"({type})(({unsigned}){a} * {c}u)"]
        if not signed:
            forms += [f"({a} / ({b} | 1))", f"({a} % ({b} | 1))"]
        else:
            # The least value divided by -1 overflows.
            forms += [f"({a} / -{max(c, 2)})", f"({a} % -{max(c, 2)})", f"({a} / {1 << self.rng.randrange(1, 20)})"]
        other = self.pick(list("iulw"))
        forms += [f"({type}){self.expr(other, depth - 1)}"] * 3  # a part in another type
        return self.pick(forms)

    def statement(self):
        t = self.pick(CHOSEN)
        kind = self.pick(["store"] * 6 + ["reduce", "extreme", "convert", "fromdouble"])
        if kind == "store":
            self.written.add(t)
            store = f"{t}{self.pick('xy')}[i] = {self.expr(t, self.pick([2, 3]))};"
            if self.rng.random() < 0.25:
                u = self.pick(list("iulw"))
                return f"if ({self.expr(u, 1)} {self.pick(['<', '>', '==', '!='])} {self.expr(u, 1)}) {store}"
            return store
        if kind == "reduce":
            s = f"s{len(self.before)}"
            unsigned = UNSIGNED_OF[t]
            self.before.append(f"{unsigned} {s} = {self.pick([0, 1, 7])};")
            self.after.append(f"results += {s};")
            return f"{s} {self.pick(['+=', '^=', '|=', '&=', '-='])} ({unsigned}){self.expr(t, 1)};"
        if kind == "extreme":
            s = f"s{len(self.before)}"
            self.before.append(f"{TYPES[t][0]} {s} = {t}a[0];")
            self.after.append(f"results += (unsigned long){s};")
            return f"{{ {TYPES[t][0]} v = {self.expr(t, 1)}; if (v {self.pick(['<', '>'])} {s}) {s} = v; }}"
        if kind == "convert":
            self.written.add("d")
            return self.pick([f"dx[i] = (double){self.expr(t, 1)};", f"fx[i] = (float){self.expr(t, 1)};"])
        # A conversion from floating point, of values that the target holds.
        self.written.add("d")
        target = self.pick(["u", "w", "l", "i"])
        self.written.add(target)
        limit = {"u": "da[i]", "w": "da[i] * 1e9", "l": "da[i] - 2e9", "i": "da[i] / 2 - 1e9"}[target]
        return f"{target}x[i] = ({TYPES[target][0]})({limit});"

    def text(self):
        """The function; its loop is all on one line."""
        return "\n".join([f"NOINLINE void loop{self.number}(long n) {{", "  " + " ".join(self.before),
                          f"  {self.header} {{ {' '.join(self.body)} }}", "  " + " ".join(self.after), "}"])

    def checks(self):
        reset = " ".join(f"{t}reset();" for t in sorted(self.written))
        note = " ".join(f"{t}note();" for t in sorted(self.written))
        return [f"  {reset} loop{self.number}({n}); {note} report({self.number}, {n});"
                for n in self.rng.sample([0, 1, 2, 7, 64, 255, 256, 257, 600, 1000], 4)]


def generate(seed):
    rng = random.Random(seed)
    loops = [Loop(rng, n) for n in range(LOOPS)]
    lines = [PRELUDE] + [loop.text() for loop in loops]
    for loop in loops:
        lines += [f"NOINLINE void check{loop.number}(void) {{", *loop.checks(), "}"]
    lines += ["int main(void) {", "  " + " ".join(f"{t}fill();" for t in [*TYPES, "d"]),
              "  " + " ".join(f"check{n}();" for n in range(LOOPS)), "}", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
