"""Writes seeded programs of the loop idioms that numerical code is made of and the other generators leave out: the
extreme with its index, also of a matrix, conditional reductions and counts, sums narrower than their terms, prefix
sums and recurrences at distance 1 and 2, of one array or two, matrices walked by column and by the transposed index,
of fixed rows or rows as long as an argument, pointers that may overlap by a few elements (and restricted ones that
do not), a switch, a test that the loop does not change, or a nested break and continue in the body, do-while loops,
unsigned counters that count down to zero, conversions between integers and floating point, and calls through
pointers to functions. Usage: idiom_loops.py SEED, or --check SEED...

Every result is defined and exact as in the shapes' programs, whose arrays and fills these share: signed and floating
inputs that take part in sums are small, unsigned ones wrap, and a subscript stays in its array for every trip count
that a loop is called with."""

import sys

import loop_generator
import loop_shapes

LOOPS = loop_shapes.LOOPS
INTS = loop_shapes.INTS
FLOATS = loop_shapes.FLOATS
ALL = {**{t: type for t, (type, _, _) in INTS.items()}, **FLOATS}
# Of these prefixes the inputs are small: sums of them stay small and exact.
SMALL = "ildf"
KINDS = "extreme", "conditional", "recurrence", "matrix", "alias", "switch", "nested", "dowhile", "countdown", \
    "convert", "pointers", "grid_extreme", "crossed", "narrow_sums", "invariant_tests", "grid_scan", "strided"
GRID = 33
COUNTS = 0, 1, 2, 3, 7, 64, 255, 256, 257, 500, 1000

# Matrices of each small type, square so that either index may lead, and pointers to functions of each, named apart
# from the library's functions of two arguments (fadd is one).
PRELUDE = r"""
#define GRID %d
#define GRIDS(T, t)                                                                                 \
  T t##g[GRID][GRID], t##h[GRID][GRID];                                                             \
  NOINLINE void t##greset(void) { memcpy(t##g, t##c, sizeof t##g), memcpy(t##h, t##b, sizeof t##h); } \
  NOINLINE void t##gnote(void) {                                                                    \
    for (int i = 0; i < GRID; i++)                                                                  \
      for (int j = 0; j < GRID; j++) notef(t##g[i][j]), notef(t##h[i][j]);                          \
  }                                                                                                 \
  int t##calls;                                                                                     \
  NOINLINE T t##plus(T a, T b) { t##calls++; return a + b; }                                        \
  NOINLINE T t##minus(T a, T b) { t##calls += 2; return a - b; }                                    \
  NOINLINE T t##most(T a, T b) { return a > b ? a : b; }                                            \
  static T t##least(T a, T b) { return a < b ? a : b; }                                             \
  NOINLINE void t##bump(T* at) { *at += 1; }                                                        \
  NOINLINE void t##halve(T* at) { *at = *at / 2; }                                                  \
  T (*t##ops[4])(T, T) = {t##plus, t##minus, t##most, t##least};
GRIDS(int, i) GRIDS(long, l) GRIDS(double, d) GRIDS(float, f)
""" % GRID


class Loop(loop_shapes.Loop):
    """One function of one idiom, and the calls that check it."""

    def __init__(self, rng, number):
        self.rng, self.number = rng, number
        self.before, self.after, self.tail = [], [], []
        self.arrays, self.grids = set(), set()
        self.kind = rng.choice(KINDS)
        getattr(self, self.kind)()

    def chance(self, probability):
        return self.rng.random() < probability

    def sum_type(self, t):
        """The type in which elements of prefix t add up without overflow."""
        if t in FLOATS:
            return FLOATS[t]
        return INTS[t][0] if not INTS[t][2] and INTS[t][1] >= 32 else "long"

    def condition(self, t, index="i"):
        a, b = f"{t}a[{index}]", f"{t}{self.pick('bc')}[{index}]"
        test = self.pick([f"{a} > 0", f"{a} < {b}", f"{a} == k", f"{a} != {b}", f"{a} >= k", f"{b} <= 0",
                          f"ia[{index}] > 1", f"(i & 3) == 1"])
        if self.chance(0.25):
            test = f"({test} {self.pick(['&&', '||'])} {self.pick([f'{b} > 1', f'ib[{index}] < 0', 'i > k'])})"
        return test

    def upward(self, first=0):
        return self.pick([f"for (long i = {first}; i < n; i++)", f"for (int i = {first}; i < n; i++)",
                          f"for (unsigned i = {first}; i < n; i++)", f"for (long i = {first}; i < n; i += 2)"])

    def extreme(self):
        """The least or greatest element, its index, ties taken first or last, from either end."""
        t = self.pick(list(ALL))
        type = ALL[t]
        self.params = "long n, int k"
        relation = self.pick(["<", "<=", ">", ">="])
        best, at = self.scalar(type, f"{t}a[0]"), self.scalar(self.pick(["long", "int"]), self.pick([0, -1]))
        value = self.pick([f"{t}a[i]", f"{t}a[i]", f"{t}b[i]"] +
                          [f"({type})({t}a[i] - {t}b[i])", f"({type})({t}a[i] + k)"] * (t in SMALL))
        shape = self.pick(["plain", "plain", "pair", "guarded", "select", "both"])
        if shape == "plain":
            body = f"if ({value} {relation} {best}) {{ {best} = {value}; {at} = i; }}"
        elif shape == "pair":
            body = f"{{ {type} v = {value}; if (v {relation} {best}) {{ {best} = v; {at} = i; }} }}"
        elif shape == "guarded":
            body = f"if ({self.condition(t)} && {value} {relation} {best}) {{ {best} = {value}; {at} = i; }}"
        elif shape == "select":
            # The index alone, with the extreme read back through it.
            body = f"{at} = {t}a[i] {relation} {t}a[{at}] ? i : {at};"
            self.before[-1] = self.before[-1].replace(" -1;", " 0;")
        else:
            other, where = self.scalar(type, f"{t}a[0]"), self.scalar("long", 0)
            otherwise = self.pick(["", "else "])
            body = (f"if ({t}a[i] < {best}) {{ {best} = {t}a[i]; {at} = i; }} "
                    f"{otherwise}if ({t}a[i] >= {other}) {{ {other} = {t}a[i]; {where} = i; }}")
        self.header = self.pick([self.upward(self.pick([0, 1])), "for (long i = n - 1; i >= 0; i--)",
                                 "for (unsigned long i = n; i-- > 0;)"])
        self.body = [body]
        self.counts = self.sample(COUNTS, 5)

    def conditional(self):
        """Sums, counts and bits taken only where a condition holds, by if and by selection."""
        t = self.use(self.pick(list(ALL)))
        wide = self.sum_type(t)
        self.params = "long n, int k"
        body = []
        for _ in range(self.pick([1, 2, 2, 3])):
            s = self.scalar(wide, self.pick([0, 1, 7]))
            c = self.condition(t)
            a, b = f"{t}a[i]", f"{t}b[i]"
            forms = [f"if ({c}) {s} += {a};", f"{s} += {c} ? {a} : {self.pick(['0', b])};",
                     f"if ({c}) {s} -= {b}; else {s} += {a};", f"{s} = {c} ? {s} + {a} : {s};",
                     f"{s} += ({c}) * {a};", f"if ({c}) {s} = {s} > {a} ? {s} : {a};"]
            count = self.scalar(self.pick(["int", "long", "unsigned"]), 0)
            forms += [f"if ({c}) {count}++;", f"{count} += {c};", f"if ({c}) {{ {count}++; {s} += {a}; }}",
                      f"if ({c}) {count}++; else {s} -= {a};"]
            if t not in FLOATS:
                forms += [f"if ({c}) {s} {self.pick('&|^')}= {a};"]
            if t in SMALL:
                forms += [f"if ({c}) {t}x[i] = {s} += {a};"]
                self.use(t)
            body.append(self.pick(forms))
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.body = body
        self.counts = self.sample(COUNTS, 5)

    def recurrence(self):
        """Prefix sums and recurrences over the array itself at distance 1 and 2, and scans through a scalar."""
        t = self.use(self.pick(list(ALL)))
        type = ALL[t]
        d = self.pick([1, 2])
        self.params = "long n, int k"
        x, a, b = f"{t}x", f"{t}a[i]", f"{t}b[i]"
        forms = [f"{x}[i] = {x}[i - {d}] + {a};", f"{x}[i] = {x}[i - {d}] - {a} + {b};",
                 f"{x}[i] = {a} - {x}[i - {d}];", f"{x}[i] += {x}[i - {d}];" if t not in SMALL else f"{x}[i] += {a};",
                 f"{x}[i] = {x}[i - {d}] > {a} ? {x}[i - {d}] : {a};",
                 f"{t}y[i] = {x}[i - {d}]; {x}[i] = {t}y[i] + {a};",
                 f"{x}[i] = {x}[i - 1] - {x}[i - 2];" if t in SMALL else f"{x}[i] = {x}[i - 1] + {x}[i - 2];"]
        if t in FLOATS or INTS[t][2] is False and INTS[t][1] >= 32:
            forms.append(f"{x}[i] = {x}[i - {d}] * {self.pick([1, 3])} + {a};" if t not in FLOATS else
                         f"{x}[i] = {x}[i - {d}] * {self.pick(['-1', '1'])} + {a};")
        s = self.scalar(self.sum_type(t), 0)
        forms += [f"{s} += {a}; {x}[i] = {s};", f"{x}[i] = {s}; {s} += {a};",
                  f"{x}[i] = {a} + {s}; {s} = {x}[i - {d}];"]
        self.body = [self.pick(forms)]
        if self.chance(0.3):
            self.body.append(f"{t}z[i] = {x}[i - {d}] + {t}c[i];")
        # Downward, each element reads one not yet written: no recurrence at all.
        self.header = self.pick([self.upward(2)] * 4 + ["for (long i = n - 1; i >= 2; i--)",
                                                         "for (unsigned i = 2; i != n; i++)"])
        if "!=" in self.header:
            self.counts = [count for count in self.sample(COUNTS, 5) if count >= 2]
        else:
            self.counts = self.sample(COUNTS, 5)

    def matrix(self):
        """Matrices walked by column, by the transposed index, in place, and as flat arrays."""
        t = self.pick(SMALL)
        self.grids.add(t)
        self.params = "long n, long m"
        g, h = f"{t}g", f"{t}h"
        shape = self.pick(["column", "column", "transposed", "transposed", "recurrence", "sums", "flat", "swap"])
        outer = self.pick(["long", "int", "unsigned"])
        inner = self.pick(["long", "int", "unsigned"])
        first = 0
        if shape == "column":
            body = self.pick([f"{g}[i][j] = {g}[i][j] + {h}[i][j] * 2;", f"{g}[i][j] += {h}[i][j] - {t}a[i];",
                              f"{g}[i][j] = {h}[i][{self.pick(['j', 'm - 1 - j'])}] + j;"])
        elif shape == "transposed":
            body = self.pick([f"{g}[i][j] = {h}[j][i] + {t}a[i];", f"{g}[j][i] = {h}[i][j] - {g}[j][i];",
                              f"{g}[i][j] += {g}[j][i];", f"{h}[i][j] = {g}[j][i]; {g}[j][i] = {t}b[j];"])
        elif shape == "recurrence":
            first = 1
            body = self.pick([f"{g}[i][j] = {g}[i - 1][j] + {h}[i][j];", f"{g}[j][i] = {g}[j][i - 1] - {h}[i][j];",
                              f"{g}[i][j] += {g}[i - 1][j] + {g}[j][i];"])
        elif shape == "sums":
            self.use(t)
            body = self.pick([f"{t}y[j] += {g}[i][j];", f"{t}y[i] += {g}[i][j] * {h}[j][i];",
                              f"{t}x[j] = {t}x[j] + {g}[j][i] - {h}[i][j];"])
        elif shape == "flat":
            self.use(t)
            body = self.pick([f"{t}x[i * GRID + j] = {t}a[j * GRID + i] + {t}x[i * GRID + j];",
                              f"{t}x[j * GRID + i] += {t}x[i * GRID + j];",
                              f"{t}y[i * GRID + j + 1] = {t}y[i * GRID + j] + {t}b[i];"])
        else:
            body = f"{{ {ALL[t]} v = {g}[i][j]; {g}[i][j] = {g}[j][i]; {g}[j][i] = v; }}"
        self.body = [body]
        triangular = shape in ("swap", "transposed") and self.chance(0.5)
        bound = "j" if triangular else "n"
        # The first index bounds the rows, the second the columns; i leads in the inner loop either way.
        self.header = (f"for ({outer} j = 0; j < m; j++) for ({inner} i = {first}; i < {bound}; i++)")
        if self.chance(0.25):
            self.header = f"for ({inner} i = {first}; i < n; i++) for ({outer} j = 0; j < m; j++)"
        sizes = [(0, 3), (1, 1), (2, 7), (7, 2), (16, 16), (32, 33), (33, 33), (33, 1), (1, 33)]
        self.rng.shuffle(sizes)
        self.counts = sizes[:4]
        if triangular:
            self.counts = [(m, m) for _, m in self.counts]

    def alias(self):
        """Pointers into one array that overlap by a few elements either way, and restricted pointers whose ranges
        only touch."""
        t = self.alias_type = self.use(self.pick(list(ALL)))
        type = ALL[t]
        self.restricted = self.chance(0.3)
        qualifier = " restrict" if self.restricted else ""
        self.params = f"long n, {type}*{qualifier} p, {type}*{qualifier} q"
        if self.restricted:
            forms = [f"p[i] = q[i] + {t}a[i];", f"p[i] += q[i];", f"p[i] = q[i] - p[i];",
                     f"q[i] = p[i] + 1; p[i] = {t}b[i];"]
        else:
            # Where p runs ahead of q, a sum of two of their elements would grow as a power: not with small inputs.
            forms = [f"p[i] = q[i] + {t}a[i];", f"p[i] += q[i + 1];" if t not in SMALL else f"p[i] -= {t}a[i];",
                     f"p[i + 1] = q[i] + {t}b[i];", f"p[i] = q[i + 2] - {t}a[i];",
                     f"q[i] = p[i] + {t}a[i]; p[i + 1] = q[i];", f"p[i] = q[i]; q[i + 1] = {t}b[i];"]
            if t not in SMALL:
                forms.append("p[i] = p[i] + q[i];")
        self.body = [self.pick(forms)]
        if self.chance(0.3):
            s = self.scalar(self.sum_type(t), 0)
            self.body.append(f"{s} += p[i];")
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 4)

    def switch(self):
        """A switch in the body, with cases that fall through, continue, and leave the loop."""
        t = self.use(self.pick(SMALL))
        self.params = "long n, int k"
        s = self.scalar(self.sum_type(t), 0)
        selector = self.pick([f"(int){t}a[i] + 4", f"(int){t}a[i] & 3", f"ia[i] + k", "(int)(i % 5)"])
        x, a, b = f"{t}x[i]", f"{t}a[i]", f"{t}b[i]"
        cases = [f"{x} = {a} + {b}; break;", f"{x} += {a};", f"{s} += {b}; break;", "continue;",
                 f"{t}y[i] = {x} - 1; break;", f"if ({b} > 2) goto out; {s} -= {a}; break;",
                 f"{x} = -{x}; break;", f"{s} += 1;"]
        labels = self.rng.sample(range(9), self.pick([2, 3, 4, 5]))
        arms = [f"case {label}: {self.pick(cases)}" for label in labels]
        if self.chance(0.6):
            arms.append(f"default: {self.pick(cases)}")
        self.body = [f"switch ({selector}) {{ {' '.join(arms)} }}", f"{t}z[i] += 1;" if self.chance(0.5) else ""]
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.tail = ["out:;"]
        self.counts = self.sample(COUNTS, 5)

    def nested(self):
        """A nest whose inner loop breaks and continues, and whose outer loop continues before it or after it."""
        t = self.use(self.pick(SMALL))
        self.params = "long n, long m, int k"
        s = self.scalar(self.sum_type(t), 0)
        inner = [f"if ({t}b[i] == k) break;", f"if ({t}c[i] < 0) continue;", f"{t}x[i] += {t}a[j];",
                 f"{s} += {t}a[i];", f"if (i > j + k) break;", f"if ({t}x[i] > 20) continue;"]
        self.rng.shuffle(inner)
        outer_before = self.pick(["", f"if ({t}a[j] > 2) continue;", f"if ({t}a[j] == 4 && j > 3) break;"])
        outer_after = self.pick(["", f"{t}y[j] = {s};", f"if ({s} > 50) break;"])
        loop = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                          "for (long i = n - 1; i >= 0; i--)"])
        self.header = "for (long j = 0; j < m; j++)"
        self.body = [outer_before, f"{loop} {{ {' '.join(inner[:self.pick([2, 3, 4])])} }}", outer_after]
        self.counts = [(n, m) for n, m in [(0, 3), (1, 1), (7, 3), (64, 5), (300, 2), (1000, 4), (3, 30)]]
        self.rng.shuffle(self.counts)
        self.counts = self.counts[:4]

    def dowhile(self):
        """do-while loops, which run their body once before the first test, and loops left from the middle."""
        t = self.use(self.pick(list(ALL)))
        self.params = "long n, int k"
        x, a, b = f"{t}x[i]", f"{t}a[i]", f"{t}b[i]"
        body = self.pick([f"{x} = {a} + {b};", f"{x} += {a};", f"{t}y[i] = {x};",
                          f"{self.scalar(self.sum_type(t), 0)} += {a};", f"{t}x[i + 1] = {x} + {a};"])
        shape = self.pick(["up", "up", "down", "unsigned", "step", "middle"])
        if shape == "up":
            self.header = self.pick(["long i = 0; do", "int i = 0; do"])
            self.closing = "while (++i < n);"
        elif shape == "down":
            self.header = "long i = n; do"
            self.closing = "while (--i > 0);"
        elif shape == "unsigned":
            self.header = "unsigned i = n; if (n) do"
            body = f"i--; {body}"
            self.closing = "while (i != 0);"
        elif shape == "step":
            self.header = "long i = 0; do"
            body = f"{body} i += {self.pick([2, 3])};"
            self.closing = "while (i < n);"
        else:
            self.header = "long i = 0; for (;;)"
            body = f"{body} if (++i >= n) break;"
            self.closing = ""
        self.body = [body]
        self.counts = self.sample(COUNTS, 5)

    def countdown(self):
        """Unsigned counters that count down to zero, by the ways that are written."""
        t = self.use(self.pick(list(ALL)))
        self.params = "long n, int k"
        self.header, at = self.pick([
            ("for (unsigned i = n; i > 0; i--)", "i - 1"), ("for (unsigned long i = n; i-- != 0;)", "i"),
            ("for (unsigned i = n - 1; i != ~0u; i--)", "i"), ("for (unsigned long i = n; i >= 1; --i)", "i - 1"),
            ("for (unsigned short i = n; i--;)", "i"), ("for (unsigned i = n; i != 0; i -= 1)", "i - 1")])
        x, a = f"{t}x", f"{t}a[{at}]"
        forms = [f"{x}[{at}] = {x}[{at} + 1] + {a};", f"{x}[{at}] = {a} - {t}b[{at}];", f"{x}[{at} + 2] += {a};",
                 f"{t}y[{at}] = {x}[{at}]; {x}[{at}] = {a};"]
        if t in SMALL:
            forms.append(f"{self.scalar('long', 0)} += (long){a} * ({at});")
        self.body = [self.pick(forms)]
        self.counts = self.sample(COUNTS, 5)

    def convert(self):
        """Conversions between integers and floating point either way, truncating, widening and in reductions."""
        self.params = "long n, int k"
        forms = [("d", "dx[i] = ia[i] * 0.5 + fa[i];"), ("i", "ix[i] = (int)(da[i] * 2.5);"),
                 ("l", "lx[i] = (long)fa[i] + (long)(da[i] / 4.0);"), ("f", "fx[i] = (float)ua[i];"),
                 ("d", "dx[i] = (double)wa[i];"), ("u", "ux[i] = (unsigned)(fa[i] + 4.0f) * 1000000u;"),
                 ("h", "hx[i] = (short)(da[i] * 1000.0 + ia[i]);"), ("e", "ex[i] = (unsigned char)(int)(da[i] * 3);"),
                 ("d", "dx[i] = (double)(ia[i] / 3) + (double)ia[i] / 4.0;"),
                 ("w", "wx[i] = (unsigned long)(da[i] * 1e15 + 1e19);"), ("f", "fx[i] = (float)la[i] * 0.25f;"),
                 ("i", "ix[i] = da[i] > 0 ? (int)da[i] : -(int)-da[i];"),
                 ("d", "dx[i] = (double)(float)(da[i] / 3.0);"), ("l", "lx[i] = (long)(ha[i] * 0.5);"),
                 ("w", "wx[i] = (unsigned long)(float)(ta[i] + 0.75f);"), ("i", "ix[i] = (int)(fa[i] * da[i]) >> 1;"),
                 ("d", "dx[i] = (double)(ea[i] - 128) / 8.0;"), ("u", "ux[i] = (unsigned)(da[i] + 4.0) + ua[i];")]
        chosen = self.rng.sample(forms, self.pick([1, 2, 3]))
        self.body = []
        for t, form in chosen:
            self.use(t)
            self.body.append(form)
        if self.chance(0.4):
            s = self.scalar(self.pick(["long", "double", "float"]), 0)
            self.body.append(self.pick([f"{s} += (long)(da[i] * 0.75);", f"if (ia[i] > 0) {s} += (float)ia[i];",
                                        f"{s} += (double)ia[i] - fa[i];"]))
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 5)

    def pointers(self):
        """Calls through pointers to functions: one chosen by the caller, one chosen per element from a table, and
        one that writes through its argument."""
        t = self.pick(SMALL)
        self.use(t)
        type = ALL[t]
        self.params = f"long n, int k, {type} (*f)({type}, {type})"
        x, a, b = f"{t}x[i]", f"{t}a[i]", f"{t}b[i]"
        s = self.scalar(type, 0)
        forms = [f"{x} = f({a}, {b});", f"{x} = {t}ops[k & 3]({a}, {b});",
                 f"{x} = {t}ops[(unsigned)ia[i] & 3]({x}, {a});", f"{s} = f({s}, {a});",
                 f"{t}x[i + 1] = f({x}, {a});", f"if ({a} > 0) {t}bump(&{x}); else {t}halve(&{t}y[i]);",
                 f"{x} = ({a} > {b} ? {t}plus : {t}least)({a}, k);"]
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2]))]
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.after.append(f"results[3] += {t}calls; {t}calls = 0;")
        self.function_arguments = [f"{t}{name}" for name in ("plus", "minus", "most", "least")]
        self.counts = self.sample(COUNTS, 4)

    def grid_extreme(self):
        """The extreme of a matrix with its row and column, the rows walked by the inner loop or the outer."""
        t = self.pick(SMALL)
        self.grids.add(t)
        self.params = "long n, long m"
        type = ALL[t]
        relation = self.pick(["<", "<=", ">", ">="])
        best = self.scalar(type, self.pick([f"{t}g[0][0]", "0"]))
        row, column = self.scalar("long", -1), self.scalar("int", -1)
        value = self.pick([f"{t}g[i][j]", f"{t}g[j][i]", f"({type})({t}g[i][j] - {t}h[j][i])"])
        self.body = [f"if ({value} {relation} {best}) {{ {best} = {value}; {row} = i; {column} = j; }}"]
        if self.chance(0.3):
            self.body.append(f"{t}h[i][j] = {best};")
        self.header = self.pick(["for (long j = 0; j < m; j++) for (long i = 0; i < n; i++)",
                                 "for (int i = 0; i < n; i++) for (int j = 0; j < m; j++)",
                                 "for (long j = m - 1; j >= 0; j--) for (unsigned i = 0; i < n; i++)"])
        self.counts = self.rng.sample([(0, 3), (1, 1), (2, 7), (7, 2), (16, 16), (32, 33), (33, 33), (1, 33)], 4)
        self.counts = [(n, n) for n, _ in self.counts]

    def crossed(self):
        """Two arrays that feed each other at distance 1 and 2."""
        t = self.use(self.pick(list(ALL)))
        d, e = self.pick([1, 2]), self.pick([1, 2])
        x, y, a, b = f"{t}x", f"{t}y", f"{t}a[i]", f"{t}b[i]"
        self.params = "long n, int k"
        first = self.pick([f"{x}[i] = {y}[i - {d}] + {a};", f"{x}[i] = {a} - {y}[i - {d}];"])
        second = self.pick([f"{y}[i] = {x}[i - {e}] - {b};", f"{y}[i] = {b} - {x}[i - {e}];",
                            f"{y}[i] = {x}[i] + {y}[i - {e}];" if t not in SMALL else f"{y}[i] = {x}[i] - {b};"])
        self.body = [first, second] if self.chance(0.6) else [second, first]
        self.header = self.pick([self.upward(2), "for (long i = 2; i < n; i += 3)"])
        self.counts = self.sample(COUNTS, 5)

    def narrow_sums(self):
        """Sums and counts kept in a type narrower than their terms, which wrap, and tests of converted values."""
        t = self.pick(SMALL)
        self.params = "long n, int k"
        forms = [(f"{self.pick(['short', 'signed char', 'unsigned char', 'unsigned short'])}", f"{{s}} += ia[i] * 37;"),
                 ("unsigned char", f"{{s}} += {t}a[i] > 0;"), ("short", f"if ({t}a[i] != 0) {{s}} -= (short)i;"),
                 ("float", f"{{s}} += (float)({t}a[i] * 0.5);"), ("int", f"{{s}} += (float){t}a[i] > 0.5f;"),
                 ("unsigned", f"{{s}} += (unsigned)({t}a[i] + 4) * 65537u;"),
                 ("signed char", f"{{s}} = (signed char)({{s}} * 3 + (int){t}a[i]);"),
                 ("long", f"{{s}} += (long)((double){t}a[i] / 2.0);")]
        self.body = []
        for type, form in self.rng.sample(forms, self.pick([1, 2, 3])):
            self.body.append(form.format(s=self.scalar(type, self.pick([0, 1, 100]))))
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 5)

    def invariant_tests(self):
        """Tests that the loop does not change, by if and by switch, which a loop may be split on."""
        t = self.use(self.pick(list(ALL)))
        x, y, a, b = f"{t}x[i]", f"{t}y[i]", f"{t}a[i]", f"{t}b[i]"
        self.params = "long n, int k"
        s = self.scalar(self.sum_type(t), 0)
        forms = [f"if (k > 1) {x} = {a}; else {y} += {b};", f"if (k == 2) {s} += {a}; {x} = {b};",
                 f"{x} = k & 1 ? {a} : {b};", f"switch (k) {{ case 0: {x} = {a}; break; case 2: {y} = {x}; "
                 f"default: {s} += {b}; }}", f"if (n > 100 && k) {x} += {a};", f"if (k < 2 && {a} > 0) {s} += {b};"]
        self.body = self.rng.sample(forms, self.pick([1, 2]))
        self.header = self.pick([self.upward(), "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 5)

    def grid_scan(self):
        """A sum carried across the rows of a nest and stored as it goes: a prefix sum of a whole matrix."""
        t = self.pick(SMALL)
        self.grids.add(t)
        self.params = "long n, long m"
        s = self.scalar(self.sum_type(t), 0)
        g, h = f"{t}g", f"{t}h"
        self.body = [self.pick([f"{s} += {g}[i][j]; {g}[i][j] = {s};", f"{g}[i][j] = {s}; {s} += {h}[j][i];",
                                f"{s} += {g}[i][j]; {h}[j][i] = {s} - {h}[j][i];"])]
        self.header = self.pick(["for (long j = 0; j < m; j++) for (long i = 0; i < n; i++)",
                                 "for (int i = 0; i < n; i++) for (int j = 0; j < m; j++)"])
        self.counts = self.rng.sample([(0, 3), (1, 1), (2, 7), (7, 2), (16, 16), (32, 33), (33, 33), (1, 33)], 4)
        self.counts = [(n, n) if "[j][i]" in self.body[0] else (n, m) for n, m in self.counts]

    def strided(self):
        """A matrix whose rows are as long as an argument says, as a parameter of variable length or as a flat array
        with its stride, walked by column and by the transposed index."""
        t = self.use(self.pick(SMALL))
        type = ALL[t]
        flat = self.chance(0.4)
        self.params = f"long n, long m, long s, {type}* p" if flat else f"long n, long m, long s, {type} g[][s]"
        forms = [("g[i][j] = g[j][i] + {a};", "p[i * s + j] = p[j * s + i] + {a};"),
                 ("g[i][j] += g[i - 1][j];", "p[i * s + j] += p[(i - 1) * s + j];"),
                 ("g[i][j] = {a} - g[i][j];", "p[i * s + j] = {a} - p[i * s + j];"),
                 ("g[j][i] = g[i][j] * 2 - {a};", "p[j * s + i] = p[i * s + j] * 2 - {a};")]
        chosen = self.pick(forms)[flat].format(a=f"{t}a[i]")
        if "* 2" in chosen and t in "il":
            chosen = chosen.replace("* 2", "+ 1")  # doubling, the transposed pairs could overflow
        self.body = [chosen]
        first = 1 if "i - 1" in chosen else 0
        self.header = self.pick([f"for (long j = 0; j < m; j++) for (long i = {first}; i < n; i++)",
                                 f"for (int i = {first}; i < n; i++) for (int j = 0; j < m; j++)"])
        self.flat = flat
        # The rows hold both indexes, and the array holds as many rows.
        self.counts = [(n, m, s) for n, m, s in [(0, 3, 3), (1, 1, 1), (2, 2, 7), (7, 7, 7), (5, 2, 32), (16, 16, 33),
                                                 (32, 32, 32), (33, 33, 33), (9, 9, 10)]]
        self.rng.shuffle(self.counts)
        self.counts = self.counts[:4]

    def sample(self, counts, size):
        return sorted(self.rng.sample(counts, size))

    def text(self):
        """The function; its loop is all on one line."""
        closing = getattr(self, "closing", None)
        loop = f"{self.header} {{ {' '.join(part for part in self.body if part)} }}"
        if closing is not None:
            loop += f" {closing}"
        return "\n".join([f"NOINLINE void loop{self.number}({self.params}) {{", "  " + " ".join(self.before),
                          f"  {loop}", "  " + " ".join(self.tail), "  " + " ".join(self.after), "}"])

    def arguments(self, count):
        """The arguments of one call, and the number that its report shows."""
        k = self.pick([0, 1, 2, 3])
        if self.kind in ("matrix", "nested", "grid_extreme", "grid_scan"):
            n, m = count
            return f"{n}, {m}" + (f", {k}" if self.kind == "nested" else ""), n * 100 + m
        if self.kind == "alias":
            x = f"{self.alias_type}x"
            if self.restricted:
                # Apart, or touching: p's elements end where q's begin, or the other way round.
                pointers = self.pick([f"{x}, {x[0]}y", f"{x}, {x} + {count}", f"{x} + {count}, {x}"])
                return f"{count}, {pointers}", count
            offset = self.pick([0, 1, 2, 3, 4])
            pointers = self.pick([f"{x} + {offset}, {x}", f"{x}, {x} + {offset}", f"{x} + {offset}, {x} + {offset}"])
            return f"{count}, {pointers}", count
        if self.kind == "pointers":
            return f"{count}, {k}, {self.pick(self.function_arguments)}", count
        if self.kind == "strided":
            n, m, s = count
            t = next(iter(self.arrays))
            rows = f"{t}x" if self.flat else f"({ALL[t]} (*)[{s}]){t}x"
            return f"{n}, {m}, {s}, {rows}", (n * 100 + m) * 100 + s
        return f"{count}, {k}", count

    def checks(self):
        resets = [f"{t}reset();" for t in sorted(self.arrays)] + [f"{t}greset();" for t in sorted(self.grids)]
        notes = [f"{t}note();" for t in sorted(self.arrays)] + [f"{t}gnote();" for t in sorted(self.grids)]
        lines = []
        for count in self.counts:
            if self.kind == "alias" and self.restricted and count > 500:
                count = 500
            arguments, shown = self.arguments(count)
            lines.append(f"  {' '.join(resets)} loop{self.number}({arguments}); {' '.join(notes)} "
                         f"report({self.number}, {shown}L);")
        return lines


def generate(seed):
    return loop_shapes.generate(seed, Loop, PRELUDE, ())


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
