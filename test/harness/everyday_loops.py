"""Writes seeded programs of the everyday loops that the other generators leave out: arrays of records and records of
arrays whose fields of mixed widths update each other, bit-fields, triangular and banded nests whose inner bounds
follow the outer index, constant, negative and run-time strides, pointers bumped as they are read (*p++ = *q++ + 1),
searches that stop at the first match and give its index or pointer, saturating and clamping arithmetic on narrow
integers, trip counts that are a small constant or zero at run time, globals that the loop's own stores or calls
change, and calls to small static inline functions. Usage: everyday_loops.py SEED, or --check SEED...

Every result is defined and exact as in the idioms' programs, whose arrays, matrices and fills these share: signed
inputs of int and long and floating ones are small, narrow and unsigned ones take their whole range, and a subscript
or bumped pointer stays in its array for every trip count that a loop is called with."""

import sys

import idiom_loops
import loop_generator
import loop_shapes

LOOPS = loop_shapes.LOOPS
INTS = loop_shapes.INTS
FLOATS = loop_shapes.FLOATS
ALL = idiom_loops.ALL
SMALL = idiom_loops.SMALL
LENGTH = loop_shapes.LENGTH
GRID = idiom_loops.GRID
KINDS = "records", "records", "bitfields", "triangular", "triangular", "strides", "strides", "bumping", "bumping", \
    "search", "search", "saturating", "saturating", "constant_trips", "globals", "inline_calls", "inline_calls"
COUNTS = 0, 1, 2, 3, 7, 9, 64, 255, 256, 257, 1000

# The records, the globals and the static inline functions that the loops use. A record of each kind has its fields
# filled from the whole range of their types, except int, long and the floating ones, which hold small numbers.
DEFINITIONS = idiom_loops.PRELUDE + r"""
struct mix { signed char c; unsigned short t; int v; double d; unsigned char e; long l; float f; short h; };
struct columns { int v[LENGTH]; short h[LENGTH]; double d[LENGTH]; unsigned char e[LENGTH]; long l[LENGTH]; };
struct flags { unsigned lo : 3; int mid : 6; unsigned hi : 11; unsigned long wide : 37; signed char g; int sign : 2;
               unsigned one : 1; };
struct mix ma[LENGTH], mb[LENGTH];
struct columns ca, cb;
struct flags ka[LENGTH], kb[LENGTH];
NOINLINE void recsfill(void) {
  for (int i = 0; i < LENGTH; i++) {
    mb[i].c = bits(), mb[i].t = bits(), mb[i].v = small(), mb[i].d = small(), mb[i].e = bits(), mb[i].l = small(),
    mb[i].f = small(), mb[i].h = bits();
    cb.v[i] = small(), cb.h[i] = bits(), cb.d[i] = small(), cb.e[i] = bits(), cb.l[i] = small();
    kb[i].lo = bits(), kb[i].mid = bits(), kb[i].hi = bits(), kb[i].wide = bits(), kb[i].g = bits(),
    kb[i].sign = bits(), kb[i].one = bits();
  }
}
NOINLINE void recsreset(void) { memcpy(ma, mb, sizeof ma), memcpy(&ca, &cb, sizeof ca), memcpy(ka, kb, sizeof ka); }
NOINLINE void recsnote(void) {
  for (int i = 0; i < LENGTH; i++) {
    note(ma[i].c), note(ma[i].t), note(ma[i].v), notef(ma[i].d), note(ma[i].e), note(ma[i].l), notef(ma[i].f),
    note(ma[i].h);
    note(ca.v[i]), note(ca.h[i]), notef(ca.d[i]), note(ca.e[i]), note(ca.l[i]);
    note(ka[i].lo), note(ka[i].mid), note(ka[i].hi), note(ka[i].wide), note(ka[i].g), note(ka[i].sign),
    note(ka[i].one);
  }
}
int gw[LENGTH], gstep, *gp;
long gsum, glimit;
NOINLINE void globsreset(void) { memcpy(gw, ic, sizeof gw), gstep = 1, gsum = 0, glimit = 0, gp = gw; }
NOINLINE void globsnote(void) {
  for (int i = 0; i < LENGTH; i++) note(gw[i]);
  note(gstep), note(gsum), note(glimit);
}
NOINLINE void bumpstep(void) { gstep = (gstep + 3) & 15; }
struct pair { int lo, hi; };
static inline int sq(int v) { return v * v; }
static inline long absdiff(long a, long b) { return a > b ? a - b : b - a; }
static inline int clamp8(int v) { return v < -128 ? -128 : v > 127 ? 127 : v; }
static inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
static inline int sign(long v) { return (v > 0) - (v < 0); }
static inline void swapi(int* a, int* b) { int t = *a; *a = *b; *b = t; }
static inline unsigned rotl(unsigned v, int s) { return v << (s & 31) | v >> (-s & 31); }
static inline long sum3(const long* p) { long s = 0; for (int i = 0; i < 3; i++) s += p[i]; return s; }
static inline int choose(int c, int a, int b) { if (c) return a; return b; }
static inline double poly(double x) { return (x * 0.5 + 1) * x - 2; }
static inline int first_set(unsigned v) { return v ? __builtin_ctz(v) : 32; }
static inline struct pair order(int a, int b) { struct pair p = {a < b ? a : b, a < b ? b : a}; return p; }
static inline unsigned char addsat8(unsigned char a, unsigned char b) { unsigned v = a + b; return v > 255 ? 255 : v; }
"""


class Loop(idiom_loops.Loop):
    """One function of one everyday kind, the helpers that it calls, and the calls that check it."""

    KINDS = KINDS

    def __init__(self, rng, number):
        self.rng, self.number = rng, number
        self.before, self.after, self.tail, self.helpers = [], [], [], []
        self.arrays, self.grids = set(), set()
        self.kind = rng.choice(self.KINDS)
        getattr(self, self.kind)()

    def header_upward(self):
        return self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                          "for (unsigned i = 0; i < n; i++)", "for (long i = n - 1; i >= 0; i--)"])

    def records(self):
        """An array of records and a record of arrays, each field of its own width, one updated from others, also
        through a pointer to the record and by copies of whole records."""
        self.use("recs")
        self.params = "long n, int k"
        through = self.chance(0.3)
        f = "r->" if through else "ma[i]."
        forms = [f"{f}v = {f}c + {f}t;", f"{f}l += {f}v * {f}h;", f"{f}d = {f}f * 2 + {f}v;",
                 f"{f}e = (unsigned char)({f}e + {f}c);", f"{f}h = (short)({f}t - {f}v);", f"{f}c = {f}e >> 1;",
                 f"{f}t += {f}e;", f"{f}f = {f}d - {f}l;", f"if ({f}c < 0) {f}v = k; else {f}l = {f}h;",
                 "ma[i + 1].v = ma[i].v + ma[i].c;", "ma[i].l = mb[n - 1 - i].l + ma[i].v;",
                 "ca.v[i] = ca.h[i] + cb.e[i];", "ca.d[i] += ma[i].f * ca.v[i];", "ca.l[i] = ca.l[i + 1] + ca.v[i];",
                 "ca.e[i] = (unsigned char)(ca.h[i] >> 3);", "ca.h[i] = ma[i].h ^ ca.h[i];",
                 "ma[i].v = ca.v[i] - ma[i].v;", "ma[i] = mb[i]; ma[i].v += k;",
                 "{ struct mix m = ma[i]; m.l = m.v + m.c; ma[n - 1 - i] = m; }"]
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2, 3]))]
        if self.chance(0.4):
            s = self.scalar(self.pick(["long", "double"]), 0)
            self.body.append(self.pick([f"{s} += {f}t;", f"{s} += {f}d;", f"if ({f}c < 0) {s}++;",
                                        f"{s} += ca.h[i] - {f}e;"]))
        if through:
            self.body.insert(0, "struct mix* r = &ma[i];")
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i += 2)",
                                 "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 5)

    def bitfields(self):
        """Bit-fields of either sign and of widths to 37 bits, updated from one another, tested and summed."""
        self.use("recs")
        self.params = "long n, int k"
        f = "ka[i]."
        forms = [f"{f}lo = {f}mid;", f"{f}mid = {f}hi;", f"{f}hi += {f}lo * {f}sign;",
                 f"{f}wide = {f}wide * 3 + {f}hi;", f"{f}sign = {f}one ? -1 : 1;", f"{f}one = {f}mid < 0;",
                 f"{f}g = (signed char)({f}mid + {f}lo);", "ka[i + 1].lo = ka[i].hi;",
                 f"{f}mid = kb[n - 1 - i].mid - {f}sign;", f"{f}hi = ia[i] + {f}hi;", f"if ({f}sign < 0) {f}lo = 7;",
                 f"{f}wide -= {f}mid;", f"{f}one ^= {f}lo & 1;"]
        if self.chance(0.3):
            self.use("i")
            forms.append(f"ix[i] = {f}mid * 3 + {f}lo;")
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2, 3]))]
        if self.chance(0.5):
            s = self.scalar(self.pick(["long", "unsigned long"]), 0)
            self.body.append(self.pick([f"{s} += {f}mid;", f"{s} += {f}wide;", f"if ({f}one) {s}++;",
                                        f"{s} |= {f}hi;", f"{s} += {f}sign * k;"]))
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i += 3)",
                                 "for (long i = n - 1; i >= 0; i--)"])
        self.counts = self.sample(COUNTS, 5)

    def triangular(self):
        """Nests whose inner loop starts, ends or is banded by the outer index, over a matrix and beside it."""
        t = self.pick(SMALL)
        self.grids.add(t)
        self.use(t)
        self.params = "long n, long k"
        g, h, a = f"{t}g", f"{t}h", f"{t}a[i]"
        headers = [("for (long j = 0; j < n; j++) for (long i = j; i < n; i++)", 0),
                   ("for (long j = 0; j < n; j++) for (long i = 0; i <= j; i++)", 0),
                   ("for (int j = 0; j < n; j++) for (int i = j + 1; i < n; i++)", 1),
                   ("for (long j = 0; j < n; j++) for (long i = 0; i < n - j; i++)", 0),
                   ("for (long j = 0; j < n; j++) for (long i = j > k ? j - k : 0; i < (j + k + 1 < n ? j + k + 1 : n); "
                    "i++)", 0),
                   ("for (long j = n - 1; j >= 0; j--) for (long i = j; i >= 0; i--)", 0),
                   ("for (unsigned j = 1; j < n; j++) for (unsigned i = 1; i < j; i++)", 1)]
        self.header, first = self.pick(headers)
        forms = [f"{g}[j][i] += {h}[j][i] * 2;", f"{g}[j][i] = {g}[i][j] + {a};", f"{t}y[j] += {g}[j][i] * {a};",
                 f"{t}x[i] += {g}[j][i];", f"{g}[i][j] = {g}[j][i];", f"{t}x[j] -= {g}[j][i] * {t}b[i];",
                 f"{h}[j][i] = {g}[j][i] - {h}[i][j];"]
        if first:
            forms.append(f"{g}[j][i] = {g}[j][i - 1] + {h}[j][i];")
        self.body = [self.pick(forms) for _ in range(self.pick([1, 1, 2]))]
        if self.chance(0.3):
            s = self.scalar(self.sum_type(t), 0)
            self.body.append(f"{s} += {g}[j][i] - {h}[i][j];")
        self.counts = [(n, k) for n, k in [(0, 1), (1, 0), (2, 2), (5, 1), (16, 3), (32, 0), (33, 2), (33, 40)]]
        self.rng.shuffle(self.counts)
        self.counts = self.counts[:4]

    def strides(self):
        """Constant strides other than 1, negative ones, and strides that the caller gives, 0 among them; the loop
        writes and reads one array at two of them."""
        t = self.use(self.pick(list(ALL)))
        self.params = "long n, long s, long o"
        run_time = self.chance(0.35)
        if run_time:
            write, read = "o + i * s", self.pick(["i", "o + i * s", "(o + i * s) / 2"])
            self.stride_counts = [(n, s, LENGTH - 1 if s < 0 else 0) for n, s in
                                  [(0, 1), (1, -1), (7, 0), (64, 3), (300, -3), (257, 2), (1000, 1), (500, -2)]]
        else:
            c, d = self.pick([2, 3, 4, -1, -2, -3]), self.pick([1, 2, 3, -1, -2])
            write, read = self.strided(c), self.strided(d)
            limit = (LENGTH - 8) // max(abs(c), abs(d))
            self.stride_counts = [(n, 0, 0) for n in COUNTS if n <= limit]
        x, a, b = f"{t}x", f"{t}a", f"{t}b"
        forms = [f"{x}[{write}] = {a}[{read}] + {b}[i];", f"{x}[{write}] += {a}[i];",
                 f"{t}y[i] = {x}[{write}]; {x}[{write}] = {a}[{read}];", f"{x}[{write}] = {b}[{read}] - {x}[{write}];"]
        if t not in SMALL:
            forms.append(f"{x}[{write}] = {x}[{read}] + {a}[i];")
        self.body = [self.pick(forms)]
        if self.chance(0.3):
            s = self.scalar(self.sum_type(t), 0)
            self.body.append(f"{s} += {x}[{read}];")
        self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                                 "for (long i = n - 1; i >= 0; i--)"])
        self.rng.shuffle(self.stride_counts)
        self.counts = sorted(self.stride_counts[:5])

    def strided(self, stride):
        offset = self.pick([0, 1, 2])
        return f"{stride} * i + {offset}" if stride > 0 else f"{LENGTH - 1 - offset} - {-stride} * i"

    def bumping(self):
        """Pointers bumped as they are read and written, forward, backward, by two, into the array that they read,
        and to the end that another pointer marks."""
        t = self.use(self.pick(list(ALL)))
        type = ALL[t]
        self.params = "long n, int k"
        wide = self.sum_type(t) if t in SMALL or t in FLOATS else "unsigned long" if not INTS[t][2] else "long"
        self.before.append(f"{type}* p = {t}x; const {type}* q = {t}a; const {type}* r = {t}b;")
        # Each with the body that writes backward, from the end that n marks, or None.
        self.header, body, backward = self.pick([
            ("while (n-- > 0)", "*p++ = *q++ + *r++;", "*--p = *q++ + *r++;"),
            ("for (long i = 0; i < n; i++)", "*p++ = *q++ * 2 - k;", "*--p = *q++ * 2 - k;"),
            (f"for (const {type}* e = q + n; q != e;)", "*p++ += *q++;", "*--p += *q++;"),
            ("for (; n > 0; n--)", "*p = *q++ + *p; p++;", "--p; *p = *q++ + *p;"),
            ("do", "*p++ = *q++ - *r; r += 2;", None),
            (f"while (p < {t}x + n)", "*p++ = *q++ + 1;", None),
            ("for (long i = 0; i < n; i++)", f"{self.scalar(wide, 0)} += ({wide})*q++ * *r++;", None),
            ("for (long i = 0; i < n; i++)", f"if (*q++ > k) {self.scalar('long', 0)}++; else *p++ = *r;",
             "if (*q++ > k) r++; else *--p = *r;")])
        if self.header == "do":
            self.closing = "while (--n > 0);"
        shape = self.pick(["plain", "plain", "backward", "overlapping", "strided"])
        if shape == "backward" and backward:
            self.before.append(f"p = {t}x + n;")
            body = backward
        elif shape == "overlapping" and not (t in "il" and "* 2" in body):
            # The writes run one element ahead of the reads, as in a recurrence; doubling would overflow.
            self.before.append(f"q = {t}x; p = {t}x + 1;")
        elif shape == "strided" and "p < " not in self.header:
            body = body.replace("*p++", "*(p += 2)").replace(" p++;", " p += 2;")
        self.body = [body]
        self.after.append(f"results[3] += p - {t}x;")
        self.counts = [n for n in self.sample(COUNTS, 5) if n < 500] or [0, 3]

    def search(self):
        """A search that stops at the first match or the last, and gives its index, its pointer, or the counter's
        value after the loop; in a helper of its own or inline, sometimes with a sentinel or changing what it finds."""
        t = self.use(self.pick(["i", "l", "d", "f", "e", "g", "h", "u"]))
        type = ALL[t]
        self.params = "long n, int k"
        small = t in SMALL
        test = self.pick(["p[i] == v", "p[i] == v", "p[i] > v", "p[i] == v && q[i] != v", "p[i] > v || p[i] < -v"]) \
            if small or t in "gh" else self.pick(["p[i] == v", "p[i] > v", "p[i] < v"])
        if t == "u":
            test = test.replace("v", "v * 400000000u")
        name = f"find{self.number}"
        storage = self.pick(["static", "static inline", "NOINLINE static"])
        shape = self.pick(["index", "last", "pointer", "while", "sentinel", "counter", "replace"])
        params = f"const {type}* p, const {type}* q, long n, {type} v"
        if shape == "index":
            helper = f"{{ for (long i = 0; i < n; i++) if ({test}) return i; return -1; }}"
            self.helpers.append(f"{storage} long {name}({params}) {helper}")
        elif shape == "last":
            helper = f"{{ for (long i = n - 1; i >= 0; i--) if ({test}) return i; return -1; }}"
            self.helpers.append(f"{storage} long {name}({params}) {helper}")
        elif shape == "pointer":
            pointer_test = test.replace("p[i]", "*p").replace("q[i]", "*q")
            helper = (f"{{ for (const {type}* e = p + n; p != e; p++, q++) if ({pointer_test}) return p; "
                      f"return 0; }}")
            self.helpers.append(f"{storage} const {type}* {name}({params}) {helper}")
        elif shape == "while":
            self.helpers.append(f"{storage} long {name}({params}) {{ long i = 0; while (i < n && !({test})) i++; "
                                f"return i; }}")
        if shape in ("index", "last", "while"):
            self.body = [f"{self.scalar('long', 0)} += {name}({t}a, {t}b, n, ({type})k) + "
                         f"2 * {name}({t}b + 3, {t}c, n > 3 ? n - 3 : 0, ({type})(k - 2));"]
        elif shape == "pointer":
            found = self.scalar("long", 0)
            self.body = [f"const {type}* at = {name}({t}a, {t}b, n, ({type})k); {found} += at ? at - {t}a : -1;"]
        elif shape == "sentinel":
            # The match that the loop would find is stored past the elements searched, so that the search ends.
            at = self.scalar("long", 0)
            self.body = [f"{t}x[n] = ({type})k; const {type}* p = {t}x; const {type}* q = {t}b; {type} v = k; "
                         "long i = 0; while (p[i] != v) i++; " f"{at} = i;"]
        elif shape == "counter":
            at, s = self.scalar("long", 0), self.scalar(self.sum_type(t) if t in SMALL else "long", 0)
            self.body = [f"const {type}* p = {t}a; const {type}* q = {t}c; {type} v = k; long i; "
                         f"for (i = 0; i < n; i++) {{ if ({test}) break; {s} += p[i]; }} {at} = i;"]
        else:
            at = self.scalar("long", -1)
            self.body = [f"{type}* p = {t}x; const {type}* q = {t}b; {type} v = k; "
                         f"for (long i = 0; i < n; i++) if ({test}) {{ {at} = i; p[i] = 0; break; }}"]
        self.header = ""
        self.counts = [n for n in self.sample(COUNTS, 5) if n < LENGTH - 1]

    def saturating(self):
        """Saturating sums, differences and products of narrow integers, by comparisons, by the overflow builtins
        and by a helper; clamps to bounds that the caller gives; and sums of the saturated values."""
        self.params = "long n, int lo, int hi"
        forms = [("g", "{ int v = ga[i] + gb[i]; gx[i] = v > 127 ? 127 : v < -128 ? -128 : v; }"),
                 ("g", "{ int v = ga[i] - gb[i]; gx[i] = v > 127 ? 127 : v < -128 ? -128 : v; }"),
                 ("e", "{ unsigned v = ea[i] + eb[i]; ex[i] = v > 255 ? 255 : v; }"),
                 ("e", "ex[i] = ea[i] > eb[i] ? ea[i] - eb[i] : 0;"), ("e", "ex[i] = addsat8(ea[i], eb[i]);"),
                 ("h", "{ int v = (ha[i] * hb[i]) >> 15; hx[i] = v > 32767 ? 32767 : v < -32768 ? -32768 : v; }"),
                 ("t", "{ unsigned v = (unsigned)ta[i] + tb[i]; tx[i] = v > 65535u ? 65535u : v; }"),
                 ("u", "{ unsigned v = ua[i] + ub[i]; ux[i] = v < ua[i] ? ~0u : v; }"),
                 ("u", "ux[i] = ua[i] > ub[i] ? ua[i] - ub[i] : 0;"),
                 ("h", "hx[i] = ha[i] < lo ? lo : ha[i] > hi ? hi : ha[i];"),
                 ("i", "ix[i] = ia[i] * 1000 < lo ? lo : ia[i] * 1000 > hi ? hi : ia[i] * 1000;"),
                 ("g", "{ signed char v; gx[i] = __builtin_add_overflow(ga[i], gb[i], &v) ? (ga[i] < 0 ? -128 : 127) "
                       ": v; }"),
                 ("g", "gx[i] = ga[i] == -128 ? 127 : ga[i] < 0 ? -ga[i] : ga[i];"),
                 ("e", "{ int v = ia[i] * 70; ex[i] = v < 0 ? 0 : v > 255 ? 255 : v; }"),
                 ("d", "dx[i] = da[i] < lo ? lo : da[i] > hi ? hi : da[i];"),
                 ("t", "{ unsigned short v; tx[i] = __builtin_sub_overflow(ta[i], tb[i], &v) ? 0 : v; }")]
        self.body = []
        for t, form in self.rng.sample(forms, self.pick([1, 2, 3])):
            self.use(t)
            self.body.append(form)
        if self.chance(0.4):
            t = self.pick(sorted(self.arrays))
            self.body.append(f"{self.scalar('double' if t in FLOATS else 'long', 0)} += {t}x[i];")
        self.header = self.header_upward()
        self.counts = [(n, *self.pick([(-5000, 3000), (0, 255), (-1, 1), (-128, 127), (100, 50)]))
                       for n in self.sample(COUNTS, 5)]

    def constant_trips(self):
        """Loops whose trip count is a constant from 1 to 9, alone or inside a loop over n, as windows and with
        weights of their own; and loops whose trip count works out as 0 or less at run time."""
        t = self.use(self.pick(list(ALL)))
        type = ALL[t]
        c = self.pick(range(1, 10))
        self.params = "long n, int k"
        x, a, b = f"{t}x", f"{t}a", f"{t}b"
        wide = self.sum_type(t) if t in SMALL or t in FLOATS else "unsigned long" if not INTS[t][2] else "long"
        weights = ", ".join(str(self.rng.randrange(-3, 4)) for _ in range(c))
        shapes = [
            ("for (long j = 0; j < n; j++)", f"for (int i = 0; i < {c}; i++) {x}[j * {c} + i] = {a}[j * {c} + i] + "
                                              f"{b}[i];", 1 + (LENGTH - 9) // c),
            ("for (long j = 0; j < n; j++)", f"{{ {wide} s = 0; for (int i = 0; i < {c}; i++) s += {a}[j + i]; "
                                              f"{x}[j] = s; }}", LENGTH - 9),
            ("for (long j = 0; j < n; j++)", f"{{ static const int w[{c}] = {{{weights}}}; for (int i = 0; i < {c}; "
                                              f"i++) {x}[j] += w[i] * {a}[j + i]; }}", LENGTH - 9),
            (f"for (int i = 0; i < {c}; i++)", f"{x}[i + k] = {a}[i] * 2 + n;", LENGTH),
            (f"for (unsigned i = {c}; i-- > 0;)", f"{x}[i] = {x}[i + 1] + {a}[i];", LENGTH),
            ("for (long i = 0; i < n - k * 100; i++)", f"{x}[i] = {a}[i] - {b}[i];", LENGTH),
            ("for (long i = k; i < n / 8; i++)", f"{x}[i] += {a}[i];", LENGTH),
            ("for (long i = 0; i < (n & 3); i++)", f"{x}[i] = {a}[i + 4] + {b}[i];", LENGTH),
        ]
        if t in "uw":
            shapes[2] = shapes[1]  # signed weights would mix signs
        self.header, body, limit = self.pick(shapes)
        self.body = [body]
        self.counts = [n for n in self.sample(COUNTS, 5) if n < limit] or [0, 1]

    def globals(self):
        """Globals that the loop reads while its own stores, or the calls that it makes, change them: an element
        that a pointer argument may write, a sum kept in a global, a bound that the body lowers, and a pointer
        that points into the array that the loop stores."""
        self.use("globs")
        self.params = "long n, int k, int* p"
        forms = [("p[i] = ia[i] + gw[k];", None), ("ix[i] = gsum; gsum += ia[i];", "i"),
                 ("gw[i] = ia[i] + gstep; gstep = gw[i] & 7;", None), ("ix[i] = ia[i] + gstep; bumpstep();", "i"),
                 ("ix[i] = *gp + ia[i];", "i"), ("p[i] += gw[i + 1] - gstep;", None),
                 ("gw[i + 1] = gw[i] - p[i] + ia[i];", None)]
        self.body = []
        for form, t in self.rng.sample(forms, self.pick([1, 2])):
            if t:
                self.use(t)
            self.body.append(form)
        bounded = self.chance(0.3)
        if bounded:
            self.before.append("glimit = n;")
            self.body.append("if (ia[i] == 4) glimit -= 2;")
            self.header = "for (long i = 0; i < glimit; i++)"
        else:
            self.header = self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)"])
        if "*gp" in " ".join(self.body):
            self.before.append(f"gp = &ix[{self.pick(['k', '0', 'n / 2'])}];")
        self.after.append("results[3] += gsum + gstep + glimit;")
        self.use("i")
        self.counts = self.sample([n for n in COUNTS if n < LENGTH - 1], 5)

    def inline_calls(self):
        """Calls to small static inline functions, which a loop is vectorised through only once they are inlined:
        of one or several arguments, with their own loop or branch, through pointers, and returning a record."""
        self.params = "long n, int k"
        forms = [("i", "ix[i] = sq(ia[i]) + sign(ib[i]);"), ("l", "lx[i] = absdiff(la[i], lb[i] * k);"),
                 ("g", "gx[i] = clamp8(ga[i] * 3);"), ("d", "dx[i] = lerp(da[i], db[i], 0.5);"),
                 ("i", "swapi(&ix[i], &iy[i]);"), ("u", "ux[i] = rotl(ua[i], ia[i]);"), ("l", "lx[i] = sum3(&la[i]);"),
                 ("i", "ix[i] = choose(ia[i] > 0, ib[i], ic[i]);"), ("d", "dx[i] = poly(da[i]);"),
                 ("i", "ix[i] = first_set(ua[i]);"), ("i", "{ struct pair o = order(ia[i], ib[i]); ix[i] = o.lo; "
                                                          "iy[i] = o.hi; }"),
                 ("e", "ex[i] = addsat8(ea[i], (unsigned char)k);"), ("i", "ix[i + 1] = sq(ix[i] & 15) - ia[i];")]
        self.body = []
        for t, form in self.rng.sample(forms, self.pick([1, 2, 3])):
            self.use(t)
            self.body.append(form)
        if self.chance(0.4):
            self.body.append(f"{self.scalar('long', 0)} += "
                             f"{self.pick(['sq(ia[i])', 'absdiff(ia[i], k)', 'sign(la[i] - k)', 'first_set(ub[i])'])};")
        self.header = self.header_upward()
        self.counts = self.sample([n for n in COUNTS if n < LENGTH - 2], 5)

    def text(self):
        return "\n".join([*self.helpers, super().text()])

    def arguments(self, count):
        if self.kind == "triangular":
            return f"{count[0]}, {count[1]}", count[0] * 100 + count[1]
        if self.kind == "strides":
            return f"{count[0]}, {count[1]}, {count[2]}", count[0] * 10 + count[1]
        if self.kind == "saturating":
            return f"{count[0]}, {count[1]}, {count[2]}", count[0]
        if self.kind == "globals":
            k = self.pick([0, 1, 3])
            return f"{count}, {k}, {self.pick(['ix', 'gw', 'gw + 1'])}", count
        return super().arguments(count)


def generate(seed):
    return loop_shapes.generate(seed, Loop, DEFINITIONS, ("recs",))


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
