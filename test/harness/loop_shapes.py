"""Writes seeded programs of loops in the shapes that users write beside plain array loops: narrow integers that wrap,
trip counts of another width or sign than the counter, several exits, nests over one array at different strides,
fields and bit-fields of records, subscripts that wrap, and calls. Usage: loop_shapes.py SEED, or --check SEED...

Every result is defined and exact: signed inputs that take part in arithmetic are small, what grows does so by sums,
a conversion to a narrow signed type wraps as the host's and QX's do, and a counter is only given the trip counts
that keep it in the arrays, which the generator works out as C would."""

import random
import sys

import loop_generator

LOOPS = 30
LENGTH = 1100
# The arrays' prefix: (C type, width, whether signed).
INTS = {"e": ("unsigned char", 8, False), "g": ("signed char", 8, True), "t": ("unsigned short", 16, False),
        "h": ("short", 16, True), "i": ("int", 32, True), "u": ("unsigned", 32, False), "l": ("long", 64, True),
        "w": ("unsigned long", 64, False)}
FLOATS = {"d": "double", "f": "float"}
NARROW = "egth"
KINDS = "narrow", "narrow", "trip", "trip", "exits", "exits", "nest", "nest", "fields", "fields", "calls", "wrapping", \
    "wrapping", "wrapping"
# The trip counts that a loop of another counter type than its bound is tried with, where they keep it defined.
TRIP_CANDIDATES = -300, -5, -1, 0, 1, 2, 3, 7, 8, 17, 64, 255, 256, 257, 511, 700, 1000, 65535, 65536, 2**31 - 1, \
    2**32 - 1, 2**32 + 5, -(2**31)

# Of each type: inputs a, b and c, filled once; outputs x, y and z, reset from them before each call.
PRELUDE = r"""#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>

#define LENGTH %d
#define NOINLINE __attribute__((noinline))

static unsigned long state = 1, hash;
double results[4];
static unsigned long bits(void) {
  state = state * 6364136223846793005ul + 1442695040888963407ul;
  return state >> 17;
}
static int small(void) { return (int)(bits() %% 9) - 4; }
static inline void note(long value) { hash = (hash ^ (unsigned long)value ^ hash >> 29) * 0x9e3779b97f4a7c15ul; }
static inline void notef(double value) { value += 0.0; long b; memcpy(&b, &value, sizeof b); note(b); }
NOINLINE void report(int loop, long n) {
  for (int i = 0; i < 4; i++) notef(results[i]), results[i] = 0;
  printf("loop %%d, n = %%ld: %%lx\n", loop, n, hash);
  hash = 0;
}
#define ARRAYS(T, t, FILL)                                                             \
  T t##a[LENGTH], t##b[LENGTH], t##c[LENGTH], t##x[LENGTH], t##y[LENGTH], t##z[LENGTH]; \
  NOINLINE void t##fill(void) {                                                        \
    for (int i = 0; i < LENGTH; i++) t##a[i] = FILL, t##b[i] = FILL, t##c[i] = FILL;   \
  }                                                                                    \
  NOINLINE void t##reset(void) {                                                       \
    memcpy(t##x, t##c, sizeof t##c), memcpy(t##y, t##b, sizeof t##b), memcpy(t##z, t##a, sizeof t##a); \
  }                                                                                    \
  NOINLINE void t##note(void) {                                                        \
    for (int i = 0; i < LENGTH; i++) notef(t##x[i]), notef(t##y[i]), notef(t##z[i]);   \
  }
""" % LENGTH

# The records whose fields the loops walk, and the functions that the loops call: one counts its calls, which the
# results include, so that a call that runs too often or too seldom shows.
STRUCTS = r"""
struct rec { unsigned char tag; short s; int v; double d; unsigned long w; signed char g; float f; };
struct bits { unsigned lo : 3; int mid : 5; unsigned hi : 12; signed char g; unsigned long wide : 40; };
struct __attribute__((packed)) tight { char c; int v; short s; long l; };
struct rec ra[LENGTH], rb[LENGTH];
struct bits ba[LENGTH], bb[LENGTH];
struct tight pa[LENGTH], pb[LENGTH];
NOINLINE void recfill(void) {
  for (int i = 0; i < LENGTH; i++) {
    rb[i].tag = bits(), rb[i].s = bits(), rb[i].v = small(), rb[i].d = small(), rb[i].w = bits(), rb[i].g = bits(),
    rb[i].f = small();
    bb[i].lo = bits(), bb[i].mid = bits(), bb[i].hi = bits(), bb[i].g = bits(), bb[i].wide = bits();
    pb[i].c = bits(), pb[i].v = small(), pb[i].s = bits(), pb[i].l = bits();
  }
}
NOINLINE void recreset(void) { memcpy(ra, rb, sizeof ra), memcpy(ba, bb, sizeof ba), memcpy(pa, pb, sizeof pa); }
NOINLINE void recnote(void) {
  for (int i = 0; i < LENGTH; i++) {
    note(ra[i].tag), note(ra[i].s), note(ra[i].v), notef(ra[i].d), note(ra[i].w), note(ra[i].g), notef(ra[i].f);
    note(ba[i].lo), note(ba[i].mid), note(ba[i].hi), note(ba[i].g), note(ba[i].wide);
    note(pa[i].c), note(pa[i].v), note(pa[i].s), note(pa[i].l);
  }
}
int calls;
NOINLINE int counted(int v) { calls++; return v * 3 - calls; }
static inline long clampl(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }
NOINLINE void put(int* at, int v) { *at = v; }
NOINLINE int peek(const int* p, long k) { return p[k]; }
int (*through)(int) = counted;
NOINLINE int twice(int v) { return 2 * v; }
"""


def wrap(value, bits, signed):
    """The value converted to an integer type, which wraps."""
    value &= (1 << bits) - 1
    if signed and value >> (bits - 1):
        value -= 1 << bits
    return value


def common(a, b):
    """The type, as (width, whether signed), in which C compares values of two integer types."""
    a, b = [(32, True) if t[0] < 32 else t for t in (a, b)]
    if a[1] == b[1]:
        return max(a[0], b[0]), a[1]
    unsigned, signed = (a, b) if not a[1] else (b, a)
    return (unsigned[0], False) if unsigned[0] >= signed[0] else signed


def ends_inside(n, lo, step, relation, downward, counter, bound):
    """Whether the loop from `lo` to `n`, or down from `n` to `lo`, ends with its counter in the arrays and without a
    signed overflow."""
    bits, signed = counter
    compared = common(counter, (32, True) if downward else bound)
    i = wrap(n if downward else lo, bits, signed)
    for _ in range(LENGTH):
        left, right = wrap(i, *compared), wrap(lo if downward else n, *compared)
        if not {">": left > right, "<": left < right, "<=": left <= right, "!=": left != right}[
                ">" if downward else relation]:
            return True
        if not 0 <= i < LENGTH - 2:
            return False
        following = i - step if downward else i + step
        if bits >= 32 and signed and wrap(following, bits, True) != following:
            return False
        i = wrap(following, bits, signed)
    return False


class Loop:
    """One function with one loop or nest of one kind, and the trip counts that it is called with."""

    def __init__(self, rng, number):
        self.rng, self.number = rng, number
        self.before, self.after, self.tail = [], [], ""
        self.kind = rng.choice(KINDS)
        self.arrays = set()
        getattr(self, self.kind)()

    def pick(self, options):
        return self.rng.choice(options)

    def scalar(self, type, initial):
        """A variable whose last value is a result."""
        name = f"s{len(self.before)}"
        self.before.append(f"{type} {name} = {initial};")
        self.after.append(f"results[{len(self.after) % 4}] += {name};")
        return name

    def use(self, t):
        """The prefix of arrays that the loop writes, which are reset before each call and noted after it."""
        self.arrays.add(t)
        return t

    def narrow_value(self, t):
        """An expression over narrow inputs, which are promoted to int: a product of unsigned shorts or a shift of a
        negative value is made unsigned, and divisors are odd."""
        a, b = f"{t}a[i]", f"{t}{self.pick('bc')}[i]"
        type = INTS[t][0]
        product = f"(unsigned){a} * {b}" if t == "t" else f"{a} * {b}"
        shifted = f"({type})((unsigned){a} << {self.pick([1, 3, 7])})"
        return "(" + self.pick([
            f"{a} + {b}", f"{a} - {b}", product, shifted, f"~{a}", f"-{a}", f"{a} >> {self.pick([1, 2, 5])}",
            f"{a} ^ {b}", f"{a} / ({b} | 1)", f"{a} % ({b} | 1)", f"{a} < {b} ? {a} : {b}",
            f"({self.pick(list(INTS.values()))[0]}){a} + {b}",
            f"{a} * {self.pick([3, 7, 37, 255, 256, 257, -1])} + {self.pick([0, 1, 200, 70000])}",
            f"({type})({a} + {b}) >> 1", f"{a} + {b} > {self.pick([0, 100, 200, 40000])}"]) + ")"

    def narrow(self):
        """Narrow integers that wrap on every store, in reductions and recurrences, and as the counter."""
        t = self.use(self.pick(NARROW))
        type = INTS[t][0]
        other = self.use(self.pick(list(INTS)))
        self.params = "long n"
        body = []
        for _ in range(self.pick([1, 1, 2, 3])):
            form = self.pick(["store", "store", "compound", "reduce", "widen", "recur", "cross"])
            if form == "store":
                body.append(f"{t}x[i] = {self.narrow_value(t)};")
            elif form == "compound":
                op = self.pick(['+=', '-=', '*=', '<<=', '^=', '|=', '>>='])
                # A shift by an element or of a negative value is undefined, as is a product of unsigned shorts.
                if op in ("<<=", ">>=") or (op == "*=" and t == "t"):
                    operand = self.pick(["1", "3", "9"]) if op != "<<=" or t in "et" else None
                else:
                    operand = self.pick([f'{t}a[i]', '3', '9', '1'])
                if operand:
                    body.append(f"{t}{self.pick('xy')}[i] {op} {operand};")
            elif form == "reduce":
                s = self.scalar(type, self.pick([0, 1, 250, -3]))
                op = self.pick(["+=", "+=", "-=", "^=", "|=", "*="])
                value = f"(unsigned)({t}a[i] | 1)" if op == "*=" else self.narrow_value(t)
                body.append(f"{s} {op} {value};")
            elif form == "widen":
                wide = self.pick(["i", "u", "l", "w"])
                self.use(wide)
                body.append(f"{wide}x[i] = ({INTS[wide][0]})({type}){self.narrow_value(other)} + {t}a[i];")
            elif form == "recur":
                s = self.scalar(type, 1)
                body.append(f"{s} = {s} * {self.pick([3, 5, 31])} + {t}a[i]; {t}y[i] = {s};")
            else:
                body.append(f"{t}x[i] = ({type})({other}a[i] {self.pick(['+', '-', '^', '*'])} {t}b[i]);"
                            if other != "t" else f"{t}x[i] = ({type})({other}a[i] + {t}b[i]);")
        if self.rng.random() < 0.3:
            # A counter of the narrow type itself, which wraps through its range.
            counter = self.pick(["unsigned char", "unsigned short"])
            start = self.pick([0, 1, 200, 250, 255]) if counter == "unsigned char" else 0
            stop = self.pick([0, 5, 100, 255])
            self.header = f"for ({counter} i = {start}; i != ({counter})(n + {stop}); i++)"
            self.counts = [0, 1, 3, 200]
        else:
            self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = n - 1; i >= 0; i--)",
                                     "for (unsigned i = 0; i < n; i += 2)"])
            self.counts = [0, 1, 7, 64, 255, 257, 1000]
        self.body = body

    def trip(self):
        """A counter of another width or sign than the trip count, compared in the type that C chooses."""
        t = self.use(self.pick(list(INTS)))
        type = INTS[t][0]
        ntype = self.pick(list(INTS))
        itype = self.pick(["i", "i", "l", "u", "w", "h", "t"])
        lo = self.pick([0, 0, 1, 3, -2])
        step = self.pick([1, 1, 1, 2, 3])
        relation = self.pick(["<", "<", "<=", "!="]) if step == 1 else "<"
        downward = self.rng.random() < 0.25
        self.params = f"{INTS[ntype][0]} n"
        nbits, nsigned = INTS[ntype][1:]
        ibits, isigned = INTS[itype][1:]
        if downward:
            self.header = f"for ({INTS[itype][0]} i = n; i > {lo}; i -= {step})"
        else:
            self.header = f"for ({INTS[itype][0]} i = {lo}; i {relation} n; i += {step})"
        counts = []
        for n in TRIP_CANDIDATES:
            n = wrap(n, nbits, nsigned)
            if ends_inside(n, lo, step, relation, downward, (ibits, isigned), (nbits, nsigned)) and n not in counts:
                counts.append(n)
        self.rng.shuffle(counts)
        self.counts = sorted(counts[:5])
        a, b = f"{t}a[i]", f"{t}b[i]"
        s = self.scalar("long", 0)
        self.body = [self.pick([f"{t}x[i] = {a} + {b};", f"{t}x[i] += {a};", f"{t}x[i + 1] = {t}x[i] + {a};",
                                f"{t}y[i] = {a} * 2 - {b};"]),
                     self.pick([f"{s} += {a};", f"{s} = i;", f"{s} ^= {a} + (long)i;", ""])]

    def exits(self):
        """A loop that leaves by break, goto and return, at elements or at a count."""
        t = self.use(self.pick(["i", "l", "d", "h", "u"]))
        self.params = "long n, int k"
        at = self.scalar("long", -1)
        tests = [f"{t}a[i] == {self.pick([4, -4, 3])} && {t}b[i] == {self.pick([4, -4, 0])}",
                 f"{t}b[i] + {t}c[i] == k", f"{t}x[i] > {self.pick([3, 4])}", f"i == k * 100"]
        self.rng.shuffle(tests)
        exits = [f"if ({tests[0]}) {{ {at} = i; break; }}",
                 f"if ({tests[1]}) {{ {at} = -i; goto out; }}",
                 f"if ({tests[2]}) {{ {at} = 1000 + i; return; }}"][:self.pick([2, 2, 3])]
        work = [f"{t}x[i] = {t}a[i] + {t}b[i];", f"{t}y[i] += {t}c[i];",
                f"{self.scalar(FLOATS[t] if t in FLOATS else INTS[t][0], 0)} += {t}a[i];"]
        body = work[:self.pick([1, 2, 3])] + exits
        self.rng.shuffle(body)
        self.body = body
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                                 "for (long i = 0; i < n; i += 2)"])
        self.tail = "out: " + self.pick([f"{t}z[0] = {at};", f"{at} *= 2;"])
        self.counts = [0, 3, 64, 300, 1000]

    def nest(self):
        """A nest, rectangular or triangular, that writes and reads one array at different strides."""
        t = self.use(self.pick(["i", "l", "u", "d", "f", "w", "h"]))
        self.params = "long n, long m"
        outer_stride = self.pick([1, 2, 3, 16, 31, 32])
        inner_stride = self.pick([1, 1, 2, 3, -1])
        other_outer = self.pick([0, 1, 2, 16, 32, outer_stride])
        other_inner = self.pick([1, 2, 0, -1, inner_stride])
        offset = self.pick([0, 1, 3, 32])
        base = 40
        write = f"{base} + {outer_stride} * j + {inner_stride} * i"
        read = f"{base + offset} + {other_outer} * j + {other_inner} * i"
        triangular = self.rng.random() < 0.3
        inner_bound = "j" if triangular else "n"
        self.header = f"for (long j = 0; j < m; j++) for (long i = 0; i < {inner_bound}; i++)"
        op = self.pick(["+", "-"]) if t not in "uw" else self.pick(["+", "^", "-"])
        forms = [f"{t}x[{write}] = {t}x[{read}] {op} {t}a[i];", f"{t}x[{write}] {op}= {t}x[{read}];",
                 f"{t}x[{read}] = {t}a[j] + {t}b[i]; {t}y[i] += {t}x[{write}];",
                 f"{t}x[{write}] = {t}y[{read}] + 1; {t}y[{write}] = {t}x[{read}] {op} {t}b[j];"]
        if t in "il":
            del forms[1]  # it may double each element, and overflow
        self.body = [self.pick(forms)]
        if self.rng.random() < 0.3:
            s = self.scalar("long" if t not in "df" else "double", 0)
            self.body.append(f"{s} += {t}x[{write}];")
        # The subscripts stay in the arrays, whichever the strides.
        self.counts = [(n, m) for n, m in [(0, 3), (1, 1), (3, 7), (7, 3), (16, 16), (30, 20), (12, 30)]
                       if base + offset + 32 * m + 3 * max(n, m) < LENGTH and base - max(n, m) >= 0]
        self.rng.shuffle(self.counts)
        self.counts = self.counts[:4]

    def fields(self):
        """Fields of records, bit-fields, and packed records, read and written in the same loop."""
        self.params = "long n"
        self.use("rec")
        forms = [
            "ra[i].v = ra[i].s + rb[i].tag;", "ra[i].d = ra[i].v * 2.0 + rb[i].f;", "ra[i].tag += ra[i].g;",
            "ra[i + 1].v = ra[i].v - rb[i].v;", "ra[i].w = ra[i].w * 3 + ra[i].tag;", "ra[i] = rb[n - i];",
            "ra[i].s = (short)(ra[i].s * 7);", "ra[i].f = ra[i].f + ra[i].v;", "ra[i].g = ra[i].tag - ra[i].g;",
            "ba[i].lo = ba[i].lo + ba[i].mid;", "ba[i].mid = ba[i].hi - ba[i].lo;", "ba[i].hi += ba[i].g * 3;",
            "ba[i].wide = ba[i].wide * 5 + ba[i].lo;", "ba[i].g = ba[i].mid;", "ba[i + 1].lo = ba[i].hi;",
            "pa[i].v = pa[i].c + pa[i].s;", "pa[i].l += pa[i].v;", "pa[i].s = pa[i + 1].s ^ pa[i].c;",
            "pa[i].c = (char)pa[i].l;",
        ]
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2, 3]))]
        if self.rng.random() < 0.4:
            s = self.scalar("long", 0)
            field = self.pick(['ra[i].v', 'ra[i].tag', 'ba[i].mid', 'ba[i].hi', 'pa[i].l', 'ra[i].g'])
            self.body.append(f"{s} += {field};")
        if self.rng.random() < 0.3:
            self.body.insert(0, f"if ({self.pick(['ra[i].v > 0', 'ba[i].mid < 0', 'pa[i].c & 1'])}) continue;")
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 1; i < n; i += 2)"])
        self.counts = [0, 1, 5, 64, 257, 1000]

    def wrapping(self):
        """Subscripts that wrap in a type narrower than an address, or that repeat, and counters that count down to
        zero or start below it."""
        t = self.use(self.pick(["i", "l", "u", "d", "f", "w"]))
        shape = self.pick(["unsigned", "byte", "byte", "mask", "countdown", "negative"])
        op = self.pick(["+", "-"])
        if shape == "unsigned":
            self.params = "unsigned first, unsigned last"
            c = self.pick([8, 16, 300])
            self.header = "for (unsigned i = first; i != last; i++)"
            self.body = [self.pick([f"{t}x[i + {c}u] = {t}a[i + {c}u] {op} {t}b[i + {c + 1}u];",
                                    f"{t}x[i + {c}u] = {t}x[i + {c + 1}u] {op} {t}a[i + {c}u];",
                                    f"{t}x[i + {c + 1}u] = {t}x[i + {c}u] {op} {t}a[i + {c}u];"])]
            self.counts = [(2**32 - d, e) for d, e in [(3, 0), (5, 7), (8, 100), (1, 700), (16, 0)]
                           if e + c + 2 < LENGTH and d <= c]
        else:
            self.params = "long n, int k"
            if shape == "byte":
                index = self.pick(["(unsigned char)(i + k)", "(unsigned char)i", "(unsigned char)(i * k)",
                                   "(unsigned short)(i + k) % 1000"])
            elif shape == "mask":
                index = self.pick(["i & 255", "(i + k) & 511", "i % 300", "(int)(i >> 1)", "i / k"])
            else:
                index = "i"
            if shape == "countdown":
                self.header = self.pick(["for (unsigned long i = n; i-- > 0;)", "for (unsigned i = n; i-- > 0;)",
                                         "for (long i = n; --i >= 0;)", "for (unsigned i = n - 1; i < n; i--)",
                                         "for (unsigned long i = 0; i + 1 < (unsigned long)n; i++)",
                                         "for (unsigned short i = n; i != 0; i--)"])
            elif shape == "negative":
                self.header = self.pick(["for (int i = -5; i < (int)n; i++)", "for (long i = -k; i < n - k; i++)"])
                index = self.pick(["i + 5", "i + k"]) if "-5" not in self.header else "i + 5"
            else:
                self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                                         "for (unsigned i = 0; i < n; i++)"])
            s = self.scalar("double" if t in "df" else "long", 0)
            at = index if shape == "negative" else "i"
            self.body = [self.pick([f"{t}x[{index}] {op}= {t}a[{at}];",
                                    f"{t}x[{index}] = {t}a[{at}] {op} {t}b[{index}];",
                                    f"{t}x[{index}] = {t}x[{index}] + {t}a[{at}]; {s} += {t}x[{index}];",
                                    f"{t}y[{at}] = {t}x[{index}]; {t}x[{index}] = {t}a[{at}];"])]
            self.counts = [0, 1, 7, 64, 255, 256, 257, 700] if "-k" not in self.header else [0, 1, 7, 256, 700]
            self.rng.shuffle(self.counts)
            self.counts = sorted(self.counts[:5])

    def calls(self):
        """Calls in the loop: to functions that count their calls, that read or write the array through a pointer,
        through a pointer to a function, and to the library and the builtins."""
        self.params = "long n, int k"
        self.use("i")
        forms = ["ix[i] = counted(ia[i]);", "ix[i] = abs(ia[i] - k) + ib[i];",
                 "ix[i] = (int)clampl(ia[i] * 3, -5, k);",
                 "put(&ix[i + 1], ix[i] + ia[i]);", "ix[i] = peek(ix, i + k) + 1;", "ix[i] = through(ib[i]);",
                 "ix[i] = twice(ia[i]) + __builtin_popcount((unsigned)ia[i]);",
                 "iy[i] = (int)sqrt((double)(ia[i] * ia[i])) + __builtin_ctz(ib[i] | 8);",
                 "ix[i] = (int)floor(ia[i] / 2.0) + (int)ceil(ib[i] / 4.0);",
                 "ix[i] = twice(ia[i]) > ib[i] ? counted(k) : ib[i];"]
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2]))]
        if self.rng.random() < 0.4:
            s = self.scalar("long", 0)
            term = self.pick(['twice(ia[i])', 'ix[i]', 'counted(i)', 'labs(ia[i] * 100000L)'])
            self.body.append(f"{s} += {term};")
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i += 3)"])
        self.counts = [0, 1, 5, 64, 257, 1000]
        self.after.append("results[3] += calls; calls = 0;")

    def text(self):
        """The function; its loop is all on one line."""
        return "\n".join([f"NOINLINE void loop{self.number}({self.params}) {{", "  " + " ".join(self.before),
                          f"  {self.header} {{ {' '.join(self.body)} }}", f"  {self.tail}",
                          "  " + " ".join(self.after), "}"])

    def checks(self):
        reset = " ".join(f"{t}reset();" for t in sorted(self.arrays))
        note = " ".join(f"{t}note();" for t in sorted(self.arrays))
        lines = []
        for count in self.counts:
            if self.kind == "nest":
                arguments, shown = f"{count[0]}, {count[1]}", count[0] * 100 + count[1]
            elif self.kind == "wrapping" and isinstance(count, tuple):
                arguments, shown = f"{count[0]}u, {count[1]}u", count[1]
            elif self.kind in ("exits", "calls", "wrapping"):
                arguments, shown = f"{count}, {self.pick([1, 2, 3])}", count
            else:
                arguments, shown = f"{count}", count
            lines.append(f"  {reset} loop{self.number}({arguments}); {note} report({self.number}, {shown}L);")
        return lines


def generate(seed, kind=Loop, definitions=STRUCTS, filled=("rec",)):
    """The program of a seed, of loops of `kind` after the arrays and the `definitions` that they use; `filled` names
    the definitions' own fills."""
    rng = random.Random(seed)
    loops = [kind(rng, number) for number in range(LOOPS)]
    lines = [PRELUDE]
    lines += [f"ARRAYS({type}, {t}, {'small()' if t in 'il' else f'({type})bits()'})"
              for t, (type, _, _) in INTS.items()]
    lines += [f"ARRAYS({type}, {t}, small())" for t, type in FLOATS.items()]
    lines.append(definitions)
    lines += [loop.text() for loop in loops]
    for loop in loops:
        lines += [f"NOINLINE void check{loop.number}(void) {{", *loop.checks(), "}"]
    fills = " ".join(f"{t}fill();" for t in [*INTS, *FLOATS, *filled])
    lines += ["int main(void) {", f"  {fills}", "  " + " ".join(f"check{n}();" for n in range(LOOPS)), "}", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
