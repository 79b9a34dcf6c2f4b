"""Writes seeded programs of floating-point loops: float, double and long double in one expression, conversions to
and from integers of every width and sign, math library calls, compound assignments and increments of floating-point
variables, comparisons that feed integer arithmetic and subscripts, reductions with conditions and exits, floating-point
fields of records, and complex numbers, over ordinary values and over zeros of both signs, infinities, NaNs, halves and
the largest values of each type. Usage: float_loops.py SEED, or --check SEED...

Every result is defined and comes out as the host's, since QX's math library rounds as the host's: inputs summed or
multiplied are small halves, so that sums in any order are exact; long double only adds and multiplies them, so that
its width does not show; a value converts only to an integer type that holds it; and a NaN is noted without its sign."""

import random
import sys

import loop_generator

LOOPS = 30
COUNTS = 0, 1, 2, 3, 7, 15, 64, 255, 256, 257, 300
SHORT_COUNTS = 5  # of COUNTS, each loop is called with one of the first and two of the others
# Of each floating type: small inputs a, b and c; outputs x and y; special values s and t. Of each integer type: inputs
# a and outputs x. cv holds, for each integer type, values that convert to it: its extremes, halves and fractions.
PRELUDE = r"""#include <math.h>
#include <complex.h>
#include <stdio.h>
#include <string.h>
#define N 300
#define M (N + 20)
#define NOINLINE __attribute__((noinline))
static unsigned long state = 7, hash;
static unsigned long bits(void) { state = state * 6364136223846793005ul + 1442695040888963407ul; return state >> 17; }
static double small(void) { return ((long)(bits() % 17) - 8) / 2.0; }
static const double specials[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 3.0, -7.25, 1e30, -1e30, 1e300, -1e-300,
  INFINITY, -INFINITY, NAN, 4503599627370497.0, 9007199254740993.0, 0.49999999999999994, 8388609.0, 16777217.0,
  9.2233720368547758e18, 1.8446744073709552e19, 2147483648.0, -2147483649.0, 0x1p-1030, 1e-40, 3.4e38, 123456.789,
  -0.75, 6.5, 1.0, -1.0, 2.0, 1e-8};
static double special(void) { return specials[bits() % (sizeof specials / sizeof *specials)]; }
static inline void note(unsigned long v) { hash = (hash ^ v ^ hash >> 29) * 0x9e3779b97f4a7c15ul; }
static inline void noted(double v) { unsigned long b; if (v != v) v = NAN; memcpy(&b, &v, 8); note(b); }
static inline void notef(float v) { noted(v); }
static inline void notel(long double v) { noted((double)v); }
float fa[M], fb[M], fc[M], fx[M], fy[M], fs[M], ft[M];
double da[M], db[M], dc[M], dx[M], dy[M], ds[M], dt[M];
long double la[M], lb[M], lx[M];
signed char ga[M], gx[M]; unsigned char ea[M], ex[M]; short ha[M], hx[M]; unsigned short ta[M], tx[M];
int ia[M], ix[M], iy[M]; unsigned ua[M], ux[M]; long wa_[M]; long lia[M], lix[M]; unsigned long wa[M], wx[M];
double cv[8][M];  /* in range for: e g t h i u l w */
int hist[8];
struct P { float f; double d; int i; short h; float v[2]; } pa[M], px[M];
float complex ca[M], cb[M], cx[M], cs[M]; double complex za[M], zb[M], zx[M], zs[M];
double results[4];
NOINLINE void fill(void) {
  static const double lo[8] = {-0.99, -128.9, -0.99, -32768.9, -2147483648.9, -0.99, -9.2233720368547748e18, -0.99};
  static const double hi[8] = {255.99, 127.99, 65535.99, 32767.99, 2147483647.99, 4294967295.99,
                               9.2233720368547748e18, 1.8446744073709550e19};
  for (int i = 0; i < M; i++) {
    fa[i] = small(), fb[i] = small(), fc[i] = small(), da[i] = small(), db[i] = small(), dc[i] = small();
    la[i] = small(), lb[i] = small(), fs[i] = special(), ds[i] = special(), ft[i] = special(), dt[i] = special();
    ga[i] = bits(), ea[i] = bits(), ha[i] = bits(), ta[i] = bits(), ia[i] = bits(), ua[i] = bits();
    lia[i] = bits() << (bits() % 20); wa[i] = bits() << (bits() % 24);
    if (i % 5 == 0) lia[i] = (long)(bits() % 9) - 4, wa[i] = bits() % 9;
    for (int k = 0; k < 8; k++) {
      double f = (bits() % 1000) / 1000.0;
      cv[k][i] = i % 7 == 0 ? (i & 8 ? lo[k] : hi[k]) : lo[k] + (hi[k] - lo[k]) * f;
      if (i % 11 == 3) cv[k][i] = (double)(long)(cv[k][i] / 2) + 0.5;
    }
    pa[i].f = small(), pa[i].d = small(), pa[i].i = (int)(bits() % 9) - 4, pa[i].h = bits(), pa[i].v[0] = small(),
    pa[i].v[1] = small();
    ca[i] = small() + small() * I, cb[i] = small() + small() * I, za[i] = small() + small() * I,
    zb[i] = small() + small() * I;
    ((double*)&zs[i])[0] = special(), ((double*)&zs[i])[1] = special(), ((float*)&cs[i])[0] = special(),
    ((float*)&cs[i])[1] = special();
  }
}
NOINLINE void reset(void) {
  memcpy(fx, fc, sizeof fx), memcpy(fy, fb, sizeof fy), memcpy(dx, dc, sizeof dx), memcpy(dy, db, sizeof dy);
  memcpy(lx, lb, sizeof lx), memset(gx, 1, sizeof gx), memset(ex, 2, sizeof ex), memset(hx, 3, sizeof hx);
  memset(tx, 4, sizeof tx), memset(ix, 5, sizeof ix), memset(iy, 0, sizeof iy), memset(ux, 6, sizeof ux);
  memset(lix, 7, sizeof lix), memset(wx, 8, sizeof wx), memcpy(px, pa, sizeof px), memcpy(cx, cb, sizeof cx);
  memcpy(zx, zb, sizeof zx), memset(hist, 0, sizeof hist);
}
NOINLINE void report(int loop, int n) {
  for (int i = 0; i < M; i++) {
    notef(fx[i]), notef(fy[i]), noted(dx[i]), noted(dy[i]), notel(lx[i]), note(gx[i]), note(ex[i]), note(hx[i]);
    note(tx[i]), note(ix[i]), note(iy[i]), note(ux[i]), note(lix[i]), note(wx[i]), notef(px[i].f), noted(px[i].d);
    note(px[i].i), note(px[i].h), notef(px[i].v[0]), notef(px[i].v[1]), notef(crealf(cx[i])), notef(cimagf(cx[i]));
    noted(creal(zx[i])), noted(cimag(zx[i]));
  }
  for (int i = 0; i < 8; i++) note(hist[i]);
  for (int i = 0; i < 4; i++) noted(results[i]), results[i] = 0;
  printf("loop %d, n = %d: %lx\n", loop, n, hash);
  hash = 0;
}
"""

# The arrays' prefix of each integer type, and its row of cv.
INTS = {"g": "signed char", "e": "unsigned char", "h": "short", "t": "unsigned short", "i": "int", "u": "unsigned",
        "li": "long", "w": "unsigned long"}
CVROW = {"e": 0, "g": 1, "t": 2, "h": 3, "i": 4, "u": 5, "li": 6, "w": 7}
FT = {"f": "float", "d": "double", "l": "long double"}
KINDS = "mixed", "mixed", "convert", "convert", "math", "math", "math", "compound", "compound", "compare", "compare", \
    "reduce", "reduce", "fields", "complex", "float_counter", "recurrence", "specials", "specials", "indexed", \
    "indexed", "indexed", "complex_specials", "complex_specials"
# The kinds whose statements may join another kind's loop; the others shape the loop itself.
JOINING = "mixed", "convert", "math", "compound", "compare", "fields", "specials", "indexed", "complex_specials", \
    "complex", "recurrence"
COMPARISONS = "<", "<=", ">", ">=", "==", "!="
# Of the compound forms: those that multiply or divide their output, and a plain increment.
SCALING_FORMS = 2, 5, 9
INCREMENT_FORM = 3
# The form that assigns one output the increment of another, which carries a value from one element to the next when
# the two differ.
CARRYING_FORM = 6


def several(most):
    """A kind whose statements come from one to `most` calls of the function that it decorates."""
    def decorate(make):
        return lambda self: [statement for _ in range(self.pick(range(1, most + 1))) for statement in make(self)]
    return decorate


class Loop:
    """One function with one loop, whose body holds the statements of one kind and of a few that join it."""

    def __init__(self, rng):
        self.rng, self.before, self.after = rng, [], []
        # A long double that is scaled and also carried from one element to the next grows a digit each iteration,
        # until its value shows the width of long double: a loop has one or the other.
        self.long_scaled = self.long_recurrence = False
        # Likewise a long double output that holds a library call's rounded double, once added to or scaled: a loop
        # either rounds into long double or works on long double outputs.
        self.long_rounded = self.long_worked = False
        self.kind = rng.choice(KINDS)
        self.body = getattr(self, self.kind)()
        for _ in range(rng.choice([0, 0, 1, 1, 2, 4])):
            self.body += getattr(self, rng.choice(JOINING))()

    def pick(self, xs):
        return self.rng.choice(xs)

    def sub(self):
        return self.pick(["i"] * 6 + ["i + 1", "i + 3", "n - 1 - i", "i / 2", "2 * i / 3"])

    def scalar(self, type, initial):
        name = f"s{len(self.before)}"
        self.before.append(f"{type} {name} = {initial};")
        self.after.append(f"results[{len(self.after) % 4}] += {name};")
        return name

    def small_leaf(self, widths="fdl"):
        """A small input or constant of one of the floating types `widths`, maybe converted to another."""
        w = self.pick(widths)
        leaf = f"{w}{self.pick('ab')}[{self.sub()}]"
        r = self.rng.random()
        if r < 0.15:
            return f"({self.pick(['float', 'double', 'long double'])}){leaf}"
        if r < 0.22:
            return self.pick(["0.5f", "2", "1.5", "-3", "0.25L", "(float)(i & 3)", "(double)k", "(long double)k"])
        return leaf

    def exact(self, depth=2, widths="fdl"):
        """Sums, differences, products and choices of small inputs, which round in no width."""
        if depth == 0 or self.rng.random() < 0.3:
            return self.small_leaf(widths)
        a, b = self.exact(depth - 1, widths), self.exact(depth - 1, widths)
        return self.pick([f"({a} + {b})", f"({a} - {b})", f"({a} * {b})", f"(-({a}))",
                          f"({a} {self.rel()} {b} ? {a} : {b})"])

    def float_or_double(self):
        """The prefix of float or double, and the suffix of its math functions."""
        w = self.pick("fd")
        return w, "f" if w == "f" else ""

    def rel(self):
        return self.pick(COMPARISONS)

    def rounded(self, w):
        """A float or double quotient, root or product that rounds; never in long double, whose width would show."""
        a, b = self.exact(1, "fd"), self.exact(1, "fd")
        t = FT[w]
        sq = "sqrtf" if w == "f" else "sqrt"
        return self.pick([f"({t})({a}) / ({t})({b} + 9)", f"{sq}(({t})fabs({a}))", f"({t})({a}) / 3",
                          f"({t})({a}) * 0.1{'f' if w == 'f' else ''}"])

    def out(self, w):
        return f"{w}{self.pick('xy') if w in 'fd' else 'x'}[{self.pick(['i', 'i', 'i', 'i + 1', 'n - 1 - i'])}]"

    @several(3)
    def mixed(self):
        stmts = []
        w = self.pick("fd" if self.long_rounded else "fdl")
        e = self.exact(self.pick([1, 2, 3]))
        if w != "l" and self.rng.random() < 0.3:
            e = self.rounded(w) + f" + {self.exact(1, 'fd')}"
        target, assignment = self.out(w), self.pick(['=', '=', '+=', '-='])
        self.long_worked |= w == "l" and assignment != "="
        stmts.append(f"{target} {assignment} {e if assignment == '=' else self.same_width(w, e)};")
        return stmts

    @several(3)
    def convert(self):
        t = self.pick(list(INTS))
        src = f"cv[{CVROW[t]}][i]"
        # Rounded to float, the extremes of the wide types leave their range.
        ft = self.pick(["", "(float)", "(long double)"])
        if ft == "(float)" and t in ("i", "u", "li", "w"):
            ft = ""
        r = self.rng.random()
        if r < 0.4:
            return [f"{t}x[i] = ({INTS[t]}){ft}{src};"]
        if r < 0.7:
            w = self.pick("fdl")
            if t in "eghti":
                return [f"{self.out(w)} = ({FT[w]}){t}a[i]{self.pick(['', ' + 0.5f', ' * 2', ' - 1'])};"]
            return [f"{self.out(w)} = ({FT[w]}){t}a[i];"]
        if r < 0.85:
            w = self.pick("fdl")
            # A round trip through float or double may take a 64-bit value over its type's top.
            if t in ("g", "e", "h", "t", "i", "u") or w == "l":
                return [f"{t}x[i] = ({INTS[t]})({FT[w]}){t}a[i];"]
            return [f"{self.out('d')} = (double)({FT[w]}){t}a[i];"]
        return [f"ix[i] = (int){self.pick(['lrint', 'lround', 'llrint', 'llround'])}(cv[4][i] / 2);"]

    @several(3)
    def math(self):
        stmts = []
        w, sfx = self.float_or_double()
        x, y = f"{w}s[{self.sub()}]", f"{w}t[{self.sub()}]"
        s = f"{w}a[i]"
        one = self.pick(["sqrt", "fabs", "floor", "ceil", "trunc", "round", "rint", "nearbyint", "exp", "log",
                         "exp2", "log2", "log10", "cbrt", "sin", "cos", "atan", "tanh", "expm1", "log1p"])
        two = self.pick(["fmod", "copysign", "hypot", "pow", "fmax", "fmin", "fdim", "atan2", "remainder"])
        form = self.pick([f"{one}{sfx}({x})", f"{one}{sfx}({x}) + {s}", f"{two}{sfx}({x}, {y})",
                          f"{two}{sfx}({s}, {x})", f"fma{sfx}({x}, {y}, {s})", f"ldexp{sfx}({x}, (int){s})",
                          f"frexp{sfx}({x}, &iy[i])", f"{one}{sfx}({s}) * {x}", f"pow{sfx}({s}, 2)",
                          f"pow{sfx}({x}, 0.5)", f"sqrt{sfx}({s} * {s})", f"copysign{sfx}(1, {x}) * {s}"])
        # The sign of a zero that fmax and fmin choose between zeros of both signs is not defined.
        if two in ("fmax", "fmin") and two in form:
            form = f"({form} + 0.0{sfx})"
        stmts.append(f"{self.out(w)} = {form};")
        if self.rng.random() < 0.2:
            stmts.append(f"ix[i] = {self.pick(['isnan', 'isinf', 'isfinite', 'signbit', 'isnormal'])}({x}) != 0;")
        return stmts

    def same_width(self, w, e):
        """`e` in the float or double width `w` of an output it joins: the output may hold a rounded value, and long
        double arithmetic on it would show the width of long double."""
        return e if w == "l" else f"({FT[w]})({e})"

    @several(3)
    def compound(self):
        """Long double is only doubled or halved, so that its values keep as few digits as in the other widths. An
        output that is both incremented and assigned in one expression is written as two statements, since the two
        writes would not be ordered."""
        stmts = []
        w = self.pick("fd" if self.long_rounded else "fdl")
        self.long_worked |= w == "l"
        o = self.out(w)
        added, taken = self.same_width(w, self.small_leaf()), self.same_width(w, self.small_leaf())
        factor, divisor = self.factor(w), self.pick(['2', '4.0', '0.5L', '-8'])
        target = self.out(w)
        leaf = self.same_width(w, self.small_leaf())
        doubled = self.out(self.pick("fd"))
        forms = [f"{o} += {added};", f"{o} -= {taken};", f"{o} *= {factor};",
                 f"{o}++;", f"--{o};", f"{o} /= {divisor};",
                 f"{target} = {o}++ + {leaf};" if target != o else f"{o}++; {o} += {leaf};",
                 f"{doubled} = ++{o} * 2;" if doubled != o else f"++{o}; {o} *= 2;",
                 f"iy[i] += {o}-- > 1;",
                 f"{o} += {o} * 0.25;" if w != "l" else f"{o} += {o};"]
        form = self.pick(range(len(forms)))
        if w == "l" and form in SCALING_FORMS:
            if self.long_recurrence:
                form = INCREMENT_FORM
            else:
                self.long_scaled = True
        elif w == "l" and form == CARRYING_FORM and target != o:
            if self.long_scaled:
                form = INCREMENT_FORM
            else:
                self.long_recurrence = True
        stmts.append(forms[form])
        return stmts

    def factor(self, w):
        """A factor that keeps a long double value as short as a double one."""
        return self.pick(["2", "0.5f", "-1.5" if w != "l" else "-2", self.small_leaf() if w != "l" else "4"])

    @several(2)
    def compare(self):
        stmts = []
        w = self.pick("fd")
        x, y = f"{w}s[{self.sub()}]", self.pick([f"{w}t[i]", f"{w}a[i]", "0", "1.5", f"{w}s[i + 1]"])
        c1 = f"({x} {self.rel()} {y})"
        c2 = f"({self.small_leaf('fd')} {self.rel()} {self.small_leaf('fd')})"
        stmts.append(self.pick([
            f"ix[i] = {c1} + 2 * {c2} - 4 * ({x} != {x});",
            f"hist[{c1} + 2 * {c2}]++;",
            f"hist[{c1} * 4 + ({x} > 2) + ({x} > 0) + ({x} > -1)] += 1;",
            f"ix[i] = ia[i + {c1} * 3 + {c2}];",
            f"{self.out('f')} = fa[i + {c1}] * ({c2} ? 2 : 3);",
            f"lix[i] = {c1} ? lia[i] : -{c2};",
            f"ux[i] = (unsigned){c1} << ({c2} * 3 + 1);",
            f"{self.scalar('int', 0)} += {c1} - {c2};",
            f"if ({c1}) ix[{c2} ? i : i + 1] = i;",
            f"iy[i] = isless({x}, {y}) + isunordered({x}, {y}) * 2 + islessgreater({x}, {y}) * 4;",
        ]))
        return stmts

    def reduce(self):
        stmts = []
        w = self.pick("fdl")
        t = FT[w]
        k = self.pick(["sum", "sum", "cond", "cond", "extreme", "position", "product", "exit", "exit", "nanexit"])
        term = self.exact(self.pick([1, 2]), "fd" if w == "f" else "fdl")
        if k == "sum":
            stmts.append(f"{self.scalar(t, 0)} {self.pick('+-')}= {term};")
        elif k == "cond":
            s = self.scalar(t, self.pick(["0", "1", "-0.0"]))
            stmts.append(f"if ({self.small_leaf()} {self.rel()} {self.small_leaf()}) {s} += {term}; "
                         + self.pick(["", f"else {s} -= {self.small_leaf()};"]))
        elif k == "extreme":
            s = self.scalar(t, self.pick(["0", f"{w}a[0]", "-100"]))
            e = self.pick([f"{w}a[i]", term])
            stmts.append(self.pick([f"if ({e} {self.pick(['<', '>'])} {s}) {s} = {e};",
                                    f"{s} = {e} > {s} ? {e} : {s};", f"{s} = {s} < {e} ? {s} : {e};"]))
        elif k == "position":
            s, at = self.scalar(t, "-50"), self.scalar("long", "-1")
            stmts.append(f"if ({w}a[i] {self.pick(['>', '>='])} {s}) {{ {s} = {w}a[i]; {at} = i; }}")
        elif k == "product":
            stmts.append(f"{self.scalar('double', 1)} *= {self.small_leaf()} > 0 ? 2 : 0.5;")
        elif k == "exit":
            s, at = self.scalar(t, 0), self.scalar("long", "-1")
            stmts.append(f"{s} += {term}; "
                         f"if ({s} {self.pick(['>', '<'])} {self.pick(['10', '-10', '30'])}) {{ {at} = i; break; }}")
        else:
            s, at = self.scalar("double", 0), self.scalar("long", "-1")
            stmts.append(f"if ({w if w != 'l' else 'd'}s[i] != {w if w != 'l' else 'd'}s[i]) {{ {at} = i; break; }} "
                         f"{s} += {self.pick(['da[i]', 'fa[i]', 'la[i]'])};")
        if self.rng.random() < 0.5:
            stmts += self.mixed()[:1]
        return stmts

    @several(3)
    def fields(self):
        stmts = []
        f = self.pick(["f", "d", "v[0]", "v[1]"])
        g = self.pick(["f", "d", "i", "h", "v[0]", "v[1]"])
        idx = self.pick(["i", "i", "i + 1", "n - 1 - i"])
        stmts.append(self.pick([
            f"px[i].{f} = pa[{idx}].{g} * pa[i].{self.pick(['f', 'd'])} + px[i].{self.pick(['i', 'f'])};",
            f"px[i].{f} += pa[{idx}].{g};",
            f"px[{idx}].i = (int)(pa[i].{f} * 2) + (pa[i].d > pa[i].f);",
            f"px[i].h = (short)(pa[i].{f} - pa[i].v[1]) * 3;",
            f"{self.scalar('double', 0)} += pa[i].{f} * pa[i].{g};",
            f"px[i].v[{self.pick('01')}] = px[i].v[{self.pick('01')}] * 0.5f + pa[i].d;",
            f"dx[i] = pa[i].{f} - px[i].{g};",
        ]))
        return stmts

    @several(2)
    def complex(self):
        stmts = []
        p = self.pick("cz")
        a, b = f"{p}a[{self.sub()}]", f"{p}b[i]"
        o = f"{p}x[{self.pick(['i', 'i', 'i + 1'])}]"
        stmts.append(self.pick([
            f"{o} = {a} * {b};", f"{o} = {a} + {b} * 2;", f"{o} += {a} * conj({b});",
            f"{o} = {a} / 2 + I * {b};", f"{o} = {a} / {self.pick(['2.0', '(2 * I)', '(0.5 + 0 * I)'])};",
            f"{o} = {a} * {self.pick(['da[i]', 'fa[i]', 'I'])};",
            f"dx[i] = creal({a}) * cimag({b}) - cimag({a});",
            f"{self.scalar('double', 0)} += creal({a} * {b});",
            f"{o} = {a} * {a} - {b};",
            f"{o} = ({p == 'c' and 'float complex' or 'double complex'})(da[i] + fa[i] * I);",
        ]))
        return stmts

    def complex_specials(self):
        p = self.pick("cz")
        a, b = f"{p}s[{self.sub()}]", self.pick([f"{p}s[i + 1]", f"{p}a[i]", f"{p}b[i]"])
        o = f"{p}x[i]"
        return [self.pick([f"{o} = {a} * {b};", f"{o} = {a} / {b};", f"{o} = {a} + {b} * 2;", f"{o} = {a} * I;",
                           f"{o} = {a} * {self.pick(['da[i]', 'ds[i]', 'fs[i]'])};",
                           f"{o} = {a} / {self.pick(['ds[i]', '2.0', 'fa[i]'])};",
                           f"ix[i] = {a} == {b};", f"dx[i] = cabs{'f' if p == 'c' else ''}({a});",
                           f"{o} *= {a};", f"{o} = conj({a}) * {b} - {a};"])]

    def float_counter(self):
        return [f"{self.out(self.pick('fd'))} = {self.exact(1)} + fi * {self.pick(['2', '0.5f', '1'])};"] + \
            self.pick([[], self.mixed()[:1], self.compare()[:1]])

    def recurrence(self):
        """A long double is only negated before its next term is added: halving it would grow its digits past the
        host's width."""
        w = self.pick("fdl")
        if w == "l":
            w = "d" if self.long_scaled or self.long_rounded else w
            self.long_recurrence = w == "l"
            self.long_worked |= self.long_recurrence
        stmts = [f"{w}x[i + 1] = {w}x[i] * -1 + {self.small_leaf()};"
                 if w == "l" else
                 f"{w}x[i + {self.pick(['1', '2'])}] = {w}x[i] {self.pick('+-')} {self.exact(1)};"]
        if self.rng.random() < 0.5:
            s = self.scalar(FT[w], 0)
            stmts.append(f"{s} = {s} * {'-1' if w == 'l' else '0.5'} + {w}a[i]; {self.out(w)} = {s};")
        return stmts

    @several(3)
    def indexed(self):
        """Values made of the index, which cover halves, negatives and zeros of both signs."""
        w, sfx = self.float_or_double()
        t = FT[w]
        v = self.pick([f"(({t})i - 150) * 0.5{sfx}", f"-({t})i * 0.25{sfx}", f"({t})(i % 9 - 4) / 2",
                       f"({t})i * 1e-3{sfx}", f"(({t})i - 150) * 1e15{sfx}", f"({t})(long)(i - 7) * 0.5{sfx}",
                       f"({t})(unsigned long)(i * 0x100000001ul)", f"({t})(i * -16777217L)",
                       f"(({t})i - 7) * -0.0{sfx}", f"({t})i / 7"])
        one = self.pick(["floor", "ceil", "trunc", "round", "rint", "nearbyint", "fabs", "sqrt", "copysign",
                         "fmod", "remainder", "ldexp", "modf", "cbrt", "logb", "ilogb", "lrint", "lround"])
        if one in ("copysign", "fmod", "remainder"):
            call = f"{one}{sfx}({v}, {self.pick(['-1.5', '2', 'fs[i]' if w == 'f' else 'ds[i]', '-0.0'])})"
        elif one == "ldexp":
            call = f"ldexp{sfx}({v}, {self.pick(['3', '-2', '(int)(i % 5) - 2'])})"
        elif one == "modf":
            call = f"modf{sfx}({v}, &{w}y[i])"
        elif one in ("lrint", "lround", "ilogb"):
            call = f"({t}){one}{sfx}({v} / 1e15{sfx})" if "1e15" in v else f"({t}){one}{sfx}({v})"
            if one == "ilogb":
                call = f"({t})ilogb{sfx}({v} + 1)"
        else:
            call = f"{one}{sfx}({v})"
        forms = [f"{self.out(w)} = {call};", f"{self.out(w)} = {call} + {w}a[i];",
                 f"ix[i] = {call} {self.rel()} {self.pick(['0', '1', '-1', '2'])};",
                 f"{self.out(w)} = signbit({call}) ? 1 : 2;"]
        if not self.long_worked:
            forms.append(f"{self.out('l')} = (long double){call};")
        form = self.pick(forms)
        self.long_rounded |= form.startswith("lx")
        return [form]

    def specials(self):
        w = self.pick("fd")
        t = FT[w]
        x = f"{w}s[i]"
        k = self.pick(["max", "min", "count", "first", "select", "select"])
        if k == "max":
            s = self.scalar(t, self.pick(["0", "-INFINITY", f"{w}s[0]"]))
            return [f"if ({x} > {s}) {s} = {x};"]
        if k == "min":
            s = self.scalar(t, self.pick(["0", "INFINITY"]))
            return [f"{s} = {x} < {s} ? {x} : {s};"]
        if k == "count":
            s = self.scalar("long", 0)
            return [f"{s} += {x} {self.rel()} {w}t[i];", f"if ({x} {self.rel()} 0) {s} += 2;"]
        if k == "first":
            at = self.scalar("long", -1)
            return [f"if ({x} {self.rel()} {self.pick(['2.5', '1e30', '0', 'INFINITY'])}) {{ {at} = i; break; }}",
                    f"{self.out(w)} = {x} * 2;"]
        return [f"{self.out(w)} = {x} {self.rel()} {w}t[i] ? {x} : {w}t[i];",
                f"{self.out(w)} = {self.pick(['!', ''])}({x} {self.rel()} {w}t[i]) ? {self.small_leaf('fd')} : {x};"]

    def header(self):
        if self.kind == "float_counter":
            t = self.pick(["float", "double"])
            step = self.pick(["1", "0.5", "1.5", "2"])
            return f"for ({t} fi = 0; fi < n; fi += {step}) {{ long i = (long)fi;"
        counter = self.pick(["int", "long", "unsigned long", "int"])
        return self.pick([f"for ({counter} i = 0; i < n; i++) {{"] * 6 + [
            f"for (long i = n - 1; i >= 0; i--) {{", f"for ({counter} i = k; i < n; i += 2) {{"])

    def text(self, number):
        body = " ".join(self.body)
        return "\n".join([f"NOINLINE void loop{number}(int n, int k) {{", "  " + " ".join(self.before),
                          f"  {self.header()} {body} }}", "  " + " ".join(self.after), "}"])


def generate(seed):
    rng = random.Random(seed)
    loops = [Loop(rng) for _ in range(LOOPS)]
    lines = [PRELUDE] + [loop.text(n) for n, loop in enumerate(loops)]
    lines.append("int main(void) {\n  fill();")
    for n in range(len(loops)):
        for count in rng.sample(COUNTS[:SHORT_COUNTS], 1) + rng.sample(COUNTS[SHORT_COUNTS:], 2):
            lines.append(f"  reset(); loop{n}({count}, {rng.choice([1, 2, 3])}); report({n}, {count});")
    lines.append("}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate, "undefined,float-cast-overflow",
                                           [(["-O2", "-mlong-double-128"], "the width of long double")]) else 1)
    print(generate(int(sys.argv[1])), end="")
