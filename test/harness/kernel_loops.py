"""Writes seeded programs of loops as numerical routines write them around their parameters: matrices passed as
pointers to rows of a fixed length and as arrays of variable length, bounds and strides that are fields of a record or
globals, restricted pointers, calls through a pointer and to static routines that the inliner may take, returns from
inside nested loops, float and int accumulators side by side, and char and short data summed as int. Usage:
kernel_loops.py SEED, or --check SEED...

Every result is defined and exact as in the idioms' programs, whose arrays, matrices and fills these share: inputs of
int, long and the floating types are small, narrow and unsigned ones take their whole range and are summed in a type
that holds the sum, and a subscript stays in its array for every count that a routine is called with."""

import sys

import everyday_loops
import idiom_loops
import loop_generator
import loop_shapes

LOOPS = loop_shapes.LOOPS
ALL = idiom_loops.ALL
SMALL = idiom_loops.SMALL
LENGTH = loop_shapes.LENGTH
KINDS = "rows", "rows", "variable_rows", "variable_rows", "bounds", "bounds", "restricted", "callees", "callees", \
    "returns", "returns", "mixed_sums", "widening", "widening"
COUNTS = 0, 1, 2, 3, 7, 9, 64, 255, 256, 257, 1000
SIZES = (0, 3), (1, 1), (2, 7), (7, 2), (16, 16), (32, 33), (33, 33), (33, 1), (1, 33)

# The record and the globals that bounds and strides come from, and the routines that the loops call: the static ones
# may be inlined, and those called through a pointer count their calls.
DEFINITIONS = idiom_loops.PRELUDE + r"""
struct span { long lo, hi; int step; unsigned char len; };
// A step added to the last counter of a char stays below 256.
const struct span spans[] = {{0, 0, 1, 0}, {0, 7, 1, 7}, {3, 300, 2, 250}, {5, 1000, 3, 100}, {10, 9, 1, 1},
                             {0, 1000, 1, 200}, {1, 257, 7, 64}, {0, 64, 4, 64}};
long gfirst, glast, gstride = 1;
int glength;
NOINLINE const struct span* spanned(int k) {
  gfirst = spans[k].lo, glast = spans[k].hi, gstride = spans[k].step, glength = spans[k].len;
  return &spans[k];
}
static int scaled(int v, int k) { return v * k + 1; }
static double blend(double a, double b) { return a < b ? a + b * 0.5 : a - b; }
static long dot3(const long* p, const long* q) { long s = 0; for (int i = 0; i < 3; i++) s += p[i] * q[i]; return s; }
static void accumulate(long* to, int v) { *to += v > 0 ? v : -v; }
static int classify(int v) { if (v < -2) return 0; if (v > 2) return 2; return 1; }
static float half(float v) { return v * 0.5f; }
int routed;
NOINLINE int inc(int v) { routed++; return v + 1; }
static int neg(int v) { routed += 2; return -v; }
NOINLINE double twice(double v) { routed++; return v * 2; }
static double less(double v) { return v - 3; }
static int (*const routes[4])(int) = {inc, neg, inc, neg};
"""


class Loop(everyday_loops.Loop):
    """One routine of one kind, the helpers that it calls, and the calls that check it."""

    KINDS = KINDS

    def rows(self):
        """The matrices passed as pointers to rows of GRID elements, one written and one read, with a vector beside
        them: in place, transposed, stencils, sums of rows and of columns, and a product with the vector."""
        t = self.pick(SMALL)
        type = ALL[t]
        self.grids.add(t)
        self.use(t)
        r = " __restrict" if self.chance(0.5) else ""
        self.params = f"long n, long m, {type} (*{r} g)[GRID], const {type} (*{r} h)[GRID], {type}*{r} v"
        first = 0
        forms = [f"g[j][i] += h[j][i] * 2;", f"g[j][i] = h[i][j] - g[j][i];", f"v[j] += g[j][i];",
                 f"v[i] += h[j][i] * g[j][i];", f"g[j][i] = h[j][i] + v[i];", f"g[i][j] = g[j][i] + h[j][i];"]
        if self.chance(0.3):
            first = 1
            forms = [f"g[j][i] = h[j - 1][i] + h[j][i - 1] - g[j][i];", f"g[j][i] += g[j - 1][i];",
                     f"g[j][i] = g[j][i - 1] + h[j][i];"]
        # Two of the recurrences would grow as a power of the rows, and so would a vector that adds the matrix while
        # the matrix adds the vector: a sum past what the type holds exactly, which a vectorised reduction rounds in
        # another order.
        self.body = []
        for _ in range(self.pick([1, 1, 1 + (first == 0)])):
            writes, reads = [any(test(part) for part in self.body) for test in (self.writes_vector, self.reads_vector)]
            self.body.append(self.pick([form for form in forms if not (writes and self.reads_vector(form) or
                                                                       reads and self.writes_vector(form))]))
        if self.chance(0.3):
            s = self.scalar(self.sum_type(t), 0)
            self.body.append(self.pick([f"{s} += g[j][i];", f"{s} += h[j][i] * v[i];"]))
        self.header = self.pick([f"for (long j = {first}; j < m; j++) for (long i = {first}; i < n; i++)",
                                 f"for (int j = {first}; j < m; j++) for (int i = {first}; i < n; i++)",
                                 f"for (long i = {first}; i < n; i++) for (long j = {first}; j < m; j++)"])
        self.counts = self.rng.sample(SIZES, 4)

    @staticmethod
    def writes_vector(statement):
        return statement.startswith("v[")

    @staticmethod
    def reads_vector(statement):
        return "+ v[i]" in statement

    def variable_rows(self):
        """A matrix whose rows are as long as an argument, declared as an array of variable length in the
        parameters, or as a pointer to such rows, and walked by row, by column and with the row above."""
        t = self.use(self.pick(list(ALL)))
        type = ALL[t]
        shape = self.pick(["array", "pointer", "both"])
        r = "restrict" if self.chance(0.4) else ""
        matrix = {"array": f"{type} g[{r}][s]", "pointer": f"{type} (*{r} g)[s]", "both": f"{type} g[{r} n][s]"}[shape]
        self.params = f"long n, long s, {matrix}"
        small = t in SMALL
        forms = [f"g[j][i] += {t}a[i];", f"g[j][i] = {t}b[j] - g[j][i];", f"{t}y[j] += g[j][i];",
                 f"g[j][i] = g[j][i] ^ {t}a[j];" if not small else f"g[j][i] = g[j][i] * 2 - {t}a[i];"]
        if not small or t in "df":
            forms.append(f"g[j][i] += g[j - 1][i];")
        self.body = [self.pick(forms)]
        first = 1 if "j - 1" in self.body[0] else 0
        if self.chance(0.3):
            self.body.append(f"{self.scalar(self.sum_type(t) if small else 'unsigned long', 0)} += g[j][i];")
        self.header = self.pick([f"for (long j = {first}; j < n; j++) for (long i = 0; i < s; i++)",
                                 f"for (long i = 0; i < s; i++) for (long j = {first}; j < n; j++)",
                                 f"for (int j = {first}; j < n; j++) for (int i = s - 1; i >= 0; i--)"])
        # The rows are as long as s, and the array holds n of them; neither is 0, which a bound of the array may not be.
        self.counts = self.rng.sample([(2, 5), (1, 1), (3, 7), (7, 3), (33, 33), (100, 11), (10, 100), (1, 1000),
                                       (64, 17)], 4)

    def bounds(self):
        """Loops whose first, last and step are fields of a record, given by value or through a pointer, or globals
        that the caller sets; the body stores arrays of the fields' own types."""
        t = self.use(self.pick(list(ALL)))
        self.params = "const struct span* r, struct span c"
        x, a, b = f"{t}x[i]", f"{t}a[i]", f"{t}b[i]"
        self.header = self.pick(["for (long i = r->lo; i < r->hi; i += r->step)", "for (long i = c.lo; i < c.hi; i++)",
                                 "for (int i = 0; i < r->len; i++)", "for (long i = c.hi - 1; i >= c.lo; i -= c.step)",
                                 "for (long i = gfirst; i < glast; i += gstride)", "for (int i = 0; i < glength; i++)",
                                 "for (long i = r->lo; i < glast; i++)",
                                 "for (unsigned char i = 0; i < c.len; i += c.step)"])
        forms = [f"{x} = {a} + {b};", f"{x} += {a};", f"{t}y[i] = {x}; {x} = {b};", f"{x} = {t}x[i + 1] - {a};"]
        if t in SMALL:
            forms.append(f"{self.scalar(self.sum_type(t), 0)} += {a} * {b};")
        else:
            forms.append(f"{self.scalar('unsigned long', 0)} += {a};")
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2]))]
        if self.chance(0.2):
            self.body.append(self.pick(["glength -= 1;", "gstride = 1;", "glast -= 2;"]))
        self.counts = self.sample(range(8), 4)

    def forward(self):
        """A counter upward or downward of the width of its bound, which the vectoriser takes."""
        return self.pick(["for (long i = 0; i < n; i++)", "for (int i = 0; i < n; i++)",
                          "for (long i = 0; i < n; i += 2)", "for (long i = n - 1; i >= 0; i--)"])

    def restricted(self):
        """Restricted pointers: one written, others read, also two restricted readers of one array, and a
        restricted pointer that the routine forms itself."""
        t = self.use(self.pick(list(ALL)))
        type = ALL[t]
        self.params = f"long n, {type}* __restrict p, const {type}* __restrict q, const {type}* __restrict r"
        self.alias_type = t
        forms = ["p[i] = q[i] + r[i];", "p[i] += q[i] - r[i];", "p[i] = q[i] > r[i] ? q[i] : r[i];",
                 "p[i] = q[i + 1] + r[i];", "p[i] = p[i] - q[i];"]
        if t in SMALL:
            forms += ["p[i] = q[i] * r[i] + p[i];", f"{self.scalar(self.sum_type(t), 0)} += q[i] * r[i];"]
        self.body = [self.pick(forms) for _ in range(self.pick([1, 2]))]
        if self.chance(0.3):
            self.before.append(f"{type}* __restrict d = {t}y + 1;")
            self.body.append("d[i] = p[i] + q[i];")
        self.header = self.forward()
        self.counts = self.sample([n for n in COUNTS if n < LENGTH - 3], 4)

    def callees(self):
        """Calls in the body: to static routines, which the inliner may take, of one value, of pointers, with loops
        and branches of their own; and through a pointer that the caller gives or a table picks."""
        self.params = "long n, int k, int (*f)(int), double (*g)(double)"
        forms = [("i", "ix[i] = scaled(ia[i], k);"), ("d", "dx[i] = blend(da[i], db[i]);"),
                 ("l", "lx[i] = dot3(&la[i], &lb[i]);"), ("l", "accumulate(&lx[i], ia[i] - k);"),
                 ("i", "ix[i] = classify(ia[i] + ib[i]);"), ("f", "fx[i] = half(fa[i]) + fb[i];")]
        sums = ["{s} += classify(ia[i]);", "accumulate(&{s}, ia[i]);", "{s} += scaled(ia[i], k);"]
        # A call through a pointer keeps the loop from the vectoriser: in some loops only.
        if self.chance(0.4):
            forms += [("i", "ix[i] = f(ia[i]);"), ("d", "dx[i] = g(da[i]) + db[i];"),
                      ("i", "ix[i] = routes[(unsigned)ib[i] & 3](ia[i]);"), ("i", "ix[i] = f(scaled(ia[i], 2)) - k;"),
                      ("d", "dx[i] = (ia[i] > 0 ? twice : less)(da[i]);")]
            sums.append("{s} += f(ib[i]);")
        self.body = []
        for t, form in self.rng.sample(forms, self.pick([1, 2, 3])):
            self.use(t)
            self.body.append(form)
        if self.chance(0.4):
            self.body.append(self.pick(sums).format(s=self.scalar("long", 0)))
        self.header = self.forward()
        self.after.append("results[3] += routed; routed = 0;")
        self.counts = self.sample([n for n in COUNTS if n < LENGTH - 3], 4)

    def returns(self):
        """A routine that returns from inside a nest, with what it stored and summed up to there; in a helper of its
        own, which the inliner may take, called a few times."""
        t = self.use(self.pick(SMALL))
        type = ALL[t]
        name = f"seek{self.number}"
        storage = self.pick(["static", "NOINLINE static", "NOINLINE"])
        test = self.pick([f"{t}a[i] == v", f"{t}a[i] + {t}b[j] == v", f"{t}x[i] > v * 3", f"s > v * 20"])
        work = self.pick([f"{t}x[i] += {t}b[j];", f"s += {t}a[i];", f"s += {t}a[i] * {t}b[j]; {t}x[j] = s;",
                          f"{t}y[i] = {t}a[i] - j;"])
        shape = self.pick(["plain", "plain", "triple", "while", "afterwards", "inner", "inner"])
        wide = self.sum_type(t)
        if shape == "inner":
            # The inner loop runs to its end, which the vectoriser may take; the test is of the outer loop.
            work = self.pick([f"{t}x[i] += {t}b[j];", f"s += {t}a[i];", f"{t}y[i] = {t}a[i] - j;"])
            test = self.pick([f"{t}x[j] > v * 3", f"s > v * 20", f"{t}y[j] == v"])
            nest = f"for (long j = 0; j < m; j++) {{ for (long i = 0; i < n; i++) {{ {work} }} if ({test}) return j; }}"
        elif shape == "triple":
            nest = (f"for (long j = 0; j < m; j++) for (long l = 0; l < 3; l++) for (long i = l; i < n; i++) "
                    f"{{ {work} if ({test}) return j * 10000 + l * 1000 + i; }}")
        elif shape == "while":
            nest = (f"long j = 0; while (j < m) {{ for (long i = 0; i < n; i++) {{ {work} if ({test}) "
                    f"return -(j * 1000 + i); }} j++; }}")
        elif shape == "afterwards":
            nest = (f"for (long j = 0; j < m; j++) {{ for (long i = 0; i < n; i++) {{ {work} if ({test}) "
                    f"goto found; }} s -= 1; }} return s; found: return s + 1")
        else:
            nest = (f"for (long j = 0; j < m; j++) for (long i = 0; i < n; i++) {{ {work} if ({test}) "
                    f"return j * 1000 + i; }}")
        self.helpers.append(f"{storage} {wide} {name}(long n, long m, {type} v) {{ {wide} s = 0; {nest}; "
                            f"return s - 1; }}")
        found = self.scalar(wide, 0)
        self.body = [f"{found} += {name}(n, m, ({type})k) * 3 + {name}(m, n, ({type})(k - 1));"]
        self.params = "long n, long m, int k"
        self.header = ""
        self.counts = [(n, m) for n, m in self.rng.sample([(0, 3), (1, 1), (7, 3), (64, 5), (300, 2), (1000, 1),
                                                           (3, 30), (5, 200)], 4)]

    def mixed_sums(self):
        """Float and int accumulators in one loop, each fed by the other's kind of element, by conversions and by
        counts of comparisons."""
        self.params = "long n, int k"
        accumulators = [("float", 0), ("int", 0), ("double", 1), ("long", 0), ("unsigned", 5)]
        # Those of floating terms, which no unsigned accumulator takes: a negative value converts to none.
        floating = ["{s} += fa[i];", "{s} += ia[i] * 0.5f;", "{s} += da[i] * ia[i];", "{s} += ha[i] > 0 ? fb[i] : 1;"]
        whole = ["{s} += ia[i];", "{s} += (int)fa[i];", "if (fa[i] > 0) {s}++;", "{s} += fa[i] < ia[i];",
                 "{s} -= (long)db[i];"]
        self.body = []
        for _ in range(self.pick([2, 3, 4])):
            type, initial = self.pick(accumulators)
            # Doubling wraps in the unsigned one, and grows past what the others hold.
            forms = whole + (["{s} = {s} * 2 - ia[i];"] if type == "unsigned" else floating)
            self.body.append(self.pick(forms).format(s=self.scalar(type, initial)))
        if self.chance(0.3):
            self.use("f")
            self.body.append("fx[i] = ia[i] + fa[i];")
        self.header = self.forward()
        self.counts = self.sample(COUNTS, 5)

    def widening(self):
        """Data of char and short summed, multiplied and compared as int: dot products, sums of absolute
        differences, counts, histograms, and stores of the widened values."""
        self.params = "long n, int k"
        forms = [("int", "{s} += ea[i];"), ("int", "{s} += ga[i] * gb[i];"), ("long", "{s} += ha[i] * hb[i];"),
                 ("int", "{s} += abs(ga[i] - gb[i]);"), ("int", "{s} += ea[i] > 128;"), ("unsigned", "{s} += ta[i];"),
                 ("unsigned", "{s} += (unsigned)ta[i] * tb[i];"), ("int", "{s} += (ea[i] - eb[i]) * (ga[i] >> 2);"),
                 ("long", "{s} += ha[i] - ta[i];"), ("int", "{s} = {s} > ga[i] ? {s} : ga[i];"),
                 ("short", "{s} += ga[i];")]
        self.body = []
        for type, form in self.rng.sample(forms, self.pick([1, 2, 3])):
            self.body.append(form.format(s=self.scalar(type, self.pick([0, 0, 1]))))
        if self.chance(0.35):
            self.use("i")
            self.body.append(self.pick(["ix[i] = ga[i] * 3 + ha[i];", "ix[i] = ea[i] + eb[i] + ix[i];",
                                        "ix[ea[i] & 15]++;", "ix[i] = (ga[i] ^ k) - ea[i];",
                                        "ix[i + 1] = ix[i] + ea[i];", "ix[i] = ix[i + 1] - ga[i];"]))
        if self.chance(0.25):
            # Stores of the narrow type that the wide statements feed, or read again.
            self.use("e")
            self.use("i")
            self.body.append(self.pick(["ex[i] = (unsigned char)(ix[i] + k);", "ix[i] = ex[i + 1] + ia[i];",
                                        "ex[i] = ea[i] + 1; ix[i] += ex[i];"]))
        self.header = self.pick([self.forward(), self.forward(), "for (unsigned short i = 0; i < n; i++)"])
        self.counts = self.sample(COUNTS, 5)

    def arguments(self, count):
        if self.kind == "rows":
            n, m = count
            t = next(iter(self.grids))
            return f"{n}, {m}, {t}g, (const {ALL[t]} (*)[GRID]){t}h, {t}x", n * 100 + m
        if self.kind == "variable_rows":
            n, s = count
            t = next(iter(self.arrays))
            return f"{n}, {s}, ({ALL[t]} (*)[{s}]){t}x", n * 10000 + s
        if self.kind == "bounds":
            # The globals are set as the first argument is formed, before the call.
            return f"spanned({count}), spans[{count}]", count
        if self.kind == "restricted":
            t = self.alias_type
            readers = self.pick([f"{t}a, {t}b", f"{t}a, {t}a", f"{t}c, {t}b"])
            return f"{count}, {t}x, {readers}", count
        if self.kind == "callees":
            k, f, g = self.pick([0, 1, 3]), self.pick(["inc", "neg"]), self.pick(["twice", "less"])
            return f"{count}, {k}, {f}, {g}", count
        if self.kind == "returns":
            n, m = count
            return f"{n}, {m}, {self.pick([0, 1, 3, 4, -2])}", n * 1000 + m
        return super().arguments(count)


def generate(seed):
    return loop_shapes.generate(seed, Loop, DEFINITIONS, ())


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if loop_generator.check(map(int, sys.argv[2:]), generate) else 1)
    print(generate(int(sys.argv[1])))
