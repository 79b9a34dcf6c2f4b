"""Writes seeded programs of array loops, for the vectoriser. Usage: loop_generator.py SEED, or --check SEED...

Every result is exact, so that a reordered reduction still gives the host's bits: inputs are small integers, a statement
reads at most one array that is also written and only adds to it, and what may be rounded is never read again."""

import random
import sys

LOOPS_PER_PROGRAM = 50
TRIP_COUNTS = 0, 1, 2, 3, 7, 64, 255, 256, 257, 300, 511, 512, 513, 600
FLOATS = "double", "float"
TYPES = {"double": "d", "float": "f", "int": "i", "long": "l", "unsigned": "u", "unsigned long": "w", "short": "h",
         "signed char": "g", "unsigned short": "t", "unsigned char": "e"}
TYPE_WEIGHTS = 8, 8, 6, 3, 2, 1, 0.6, 0.6, 0.6, 0.8
UNSIGNED = "unsigned", "unsigned long", "unsigned short", "unsigned char"
# Promoted to int, so that a product of their large inputs is made unsigned to wrap rather than overflow.
NARROW_UNSIGNED = "unsigned short", "unsigned char"
# Inputs that hold small numbers whichever the type: others convert them exactly.
SMALL = "double", "float", "int", "long", "short", "signed char"

PRELUDE = r"""#include <math.h>
#include <stdio.h>
#include <string.h>

#define LENGTH 2800
#define ROW 700
#define NOINLINE __attribute__((noinline))

// Of each type: inputs a, b and c; outputs x and y; r for rounded results; the matrix m.
#define ARRAYS(T, t)                                                                          \
  T t##a[LENGTH], t##b[LENGTH], t##c[LENGTH], t##x[LENGTH], t##y[LENGTH], t##r[LENGTH];       \
  T t##m[4][ROW];                                                                             \
  NOINLINE void t##fill(void) {                                                               \
    for (int i = 0; i < LENGTH; i++) t##a[i] = draw(), t##b[i] = draw(), t##c[i] = draw();    \
  }                                                                                           \
  NOINLINE void t##reset(T* to) { memcpy(to, t##c, sizeof t##c); }                            \
  NOINLINE void t##note(const T* from) {                                                      \
    for (int i = 0; i < LENGTH; i++) note(from[i]);                                           \
  }

static unsigned long state = 1, hash;
int permuted[LENGTH], colliding[LENGTH];
double results[4];

static int draw(void) {
  state = state * 6364136223846793005ul + 1442695040888963407ul;
  return (int)((state >> 33) % 9) - 4;
}

static inline void note(double value) {
  unsigned long bits;
  value += 0.0;  // one zero
  memcpy(&bits, &value, sizeof bits);
  hash = (hash ^ bits ^ hash >> 29) * 0x9e3779b97f4a7c15ul;
}

NOINLINE void report(int loop, int n) {
  for (int i = 0; i < 4; i++) note(results[i]), results[i] = 0;
  printf("loop %d, n = %d: %lx\n", loop, n, hash);
  hash = 0;
}
"""


class Loop:
    """One function with one loop, or one nest."""

    def __init__(self, rng):
        self.rng = rng
        self.type = self.any_type()
        self.before, self.after, self.written = [], [], {}
        self.is_nest = self.chance(0.1)
        self.through_pointers = not self.is_nest and self.chance(0.12)
        self.body = [self.statement() for _ in range(rng.choice([1, 1, 1, 2, 2, 3, 4]))]
        if self.chance(0.07):
            self.body.insert(rng.choice([0, len(self.body)]), self.early_exit())

    def chance(self, probability):
        return self.rng.random() < probability

    def any_type(self):
        return self.rng.choices(list(TYPES), TYPE_WEIGHTS)[0]

    def subscript(self):
        pick = self.rng.choice
        if self.chance(0.6):
            return "i"
        return pick([f"i + {pick([1, 1, 2, 3, 8, 255, 256, 257, 300, 511, 513])}"] * 5 +
                    [f"{pick([2, 2, 3, 4])} * i + {pick([0, 0, 1, 2])}"] * 2 +
                    [f"{pick([610, 900])} - i", "i + k", "k * i", "permuted[i]", "colliding[i]", "k", "i / 2"])

    def input(self, type):
        return f"{TYPES[type]}{self.rng.choice('abc')}[{self.subscript()}]"

    def leaf(self):
        if self.chance(0.75):
            return self.input(self.type)
        # An unsigned input is a large number, which only unsigned types take without overflow or rounding.
        converted = self.input(self.rng.choice(SMALL + NARROW_UNSIGNED * (self.type in UNSIGNED)))
        direct = [converted] * (self.type not in FLOATS or converted[0] in "df")
        return f"({self.type})" + self.rng.choice([f"(long){converted}", "k", "3", "(i & 7)"] + direct)

    def value(self, depth=2):
        """At most 7 ** 4 in size, unless it is unsigned."""
        if depth == 0 or self.chance(0.25):
            return self.leaf()
        a, b = self.value(depth - 1), self.value(depth - 1)
        times = f"((unsigned){a} * {b})" if self.type in NARROW_UNSIGNED else f"({a} * {b})"
        forms = [f"({a} + {b})", f"({a} - {b})", times] * 3 + [f"(-{a})", f"({self.condition()} ? {a} : {b})"]
        if self.type in FLOATS:
            suffix = "f" * (self.type == "float")
            forms += [f"fabs{suffix}({a})", f"fmax{suffix}({a}, {b})", f"fmin{suffix}({a}, {b})"]
        else:
            forms += [f"({a} {operator} {b})" for operator in "&|^"]
            forms += [f"({a} >> {self.rng.choice([1, 2])})", f"(({a} & 3) << 2)", f"({a} / 3)", f"({a} % ({b} | 1))"]
        return self.rng.choice(forms)

    def condition(self, compound=True):
        type = self.type if self.chance(0.7) else self.any_type()
        relation = self.rng.choice(["<", "<=", ">", ">=", "==", "!="])
        other = self.rng.choice(["0", "0", "2", "k", self.input(type)])
        test = f"{self.input(type)} {relation} {other}" if self.chance(0.9) else self.rng.choice(["i < 100", "(i & 1)"])
        if compound and self.chance(0.2):
            return f"({test} {self.rng.choice(['&&', '||'])} {self.condition(False)})"
        return test

    def output(self, name=None):
        name = name or ("m" if self.is_nest and self.chance(0.7) else self.rng.choice("xxy"))
        array = TYPES[self.type] + name
        self.written[array] = TYPES[self.type]
        if name == "m":
            return f"{array}[{self.rng.choice(['j', 'j', 'j + 1'])}][{self.rng.choice(['i', 'i', 'i + 1'])}]"
        if self.through_pointers and name != "r":
            self.written[TYPES[self.type] + "x"] = TYPES[self.type]
            array = "p" if name == "x" else "q"
        return f"{array}[{self.subscript()}]"

    def scalar(self, initial, type=None):
        """A variable whose last value is a result."""
        name = f"s{len(self.before)}"
        self.before.append(f"{type or self.type} {name} = {initial};")
        self.after.append(f"results[{len(self.after) % 4}] += {name};")
        return name

    def store(self):
        pick = self.rng.choice
        return pick([lambda: f"{self.output()} = {self.value()};"] * 4 +
                    [lambda: f"{self.output()} {pick('+-')}= {self.value(1)};"] * 2 +
                    [lambda: f"{self.output()} = {self.output()} {pick('+-')} {self.value(1)};"] * 2)()

    def rounded(self):
        if self.type not in FLOATS:
            return self.store()
        root = "sqrtf" if self.type == "float" else "sqrt"
        a, b = self.value(1), self.input(self.type)
        return f"{self.output('r')} = " + self.rng.choice([f"{a} / ({b} + 7);", f"{root}({b} + 5) * {a};"])

    def reduction(self):
        kind = self.rng.choice(["sum"] * 4 + ["extreme", "extreme", "position", "product", "bits", "count", "last",
                                              "widening", "invariant", "invariant"])
        relation = self.rng.choice(["<", ">", "<=", ">="])
        if kind == "extreme":
            s = self.scalar(0)
            return f"{{ {self.type} t = {self.value(1)}; if (t {relation} {s}) {s} = t; }}"
        if kind == "position":
            s, at, element = self.scalar(0), self.scalar(-1, "long"), self.input(self.type)
            return f"if ({element} {relation} {s}) {{ {s} = {element}; {at} = i; }}"
        if kind == "product":
            return f"{self.scalar(3)} *= {self.condition(False)} ? -1 : 1;"
        if kind == "bits" and self.type not in FLOATS:
            return f"{self.scalar(5)} {self.rng.choice('&|^')}= {self.value(1)};"
        if kind == "count":
            return f"if ({self.condition()}) {self.scalar(0, 'int')}++;"
        if kind == "widening":
            wide = {"float": "double", "double": "long"}.get(self.type, "unsigned long" if self.type in UNSIGNED else "long")
            return f"{self.scalar(0, wide)} {self.rng.choice('+-')}= ({wide}){self.value(1)};"
        if kind == "invariant":
            return self.invariant_reduction()
        if kind == "last":
            return f"{self.scalar(9)} = {self.value(1)};"
        return f"{self.scalar(1)} {self.rng.choice('++-')}= {self.value()};"

    def invariant_reduction(self):
        """A reduction of terms that the loop does not change, alone or with one element."""
        pick = self.rng.choice
        terms = [pick(["k", "n", "3", "(k * 2)", "(n - k)"] + ["j"] * self.is_nest)
                 for _ in range(pick([1, 2, 3, 3]))]
        if self.chance(0.4):
            terms.insert(self.rng.randrange(len(terms) + 1), self.input(self.type))
        operators = "+-" if self.type in FLOATS else "+-&|^"
        joined = "".join(f" {pick(operators)} {term}" for term in terms[1:])
        return f"{self.scalar(pick([0, 1, 5]))} {pick(operators)}= ({self.type})({terms[0]}{joined});"

    def carried(self):
        """A scalar that one iteration hands to the next."""
        kind = self.rng.choice(["prefix", "previous", "hash", "step", "compress", "expand"])
        if kind == "prefix":
            s = self.scalar(0)
            return f"{{ {s} += {self.input(self.type)}; {self.output()} = {s}; }}"
        if kind == "previous":
            s = self.scalar(2)
            return f"{{ {self.output()} = {s} + {self.leaf()}; {s} = {self.input(self.type)}; }}"
        if kind == "hash":
            s = self.scalar(7, "unsigned")
            return f"{s} = {s} * 31 + {self.input('unsigned')};"
        position = self.scalar(0, self.rng.choice(["int", "long"]))
        target = self.output("y").split("[")[0]
        if kind == "step":
            return f"{{ {target}[{position}] = {self.value(1)}; {position} += {1 if self.is_nest else 2}; }}"
        if kind == "compress":
            return f"if ({self.condition()}) {target}[{position}++] = {self.value(1)};"
        return f"if ({self.condition()}) {target}[i] = {TYPES[self.type]}a[{position}++];"

    def statement(self, depth=2):
        if depth > 0 and self.chance(0.2):
            otherwise = f" else {{ {self.statement(depth - 1)} }}" if self.chance(0.4) else ""
            return f"if ({self.condition()}) {{ {self.statement(depth - 1)} }}{otherwise}"
        return self.rng.choices([self.store, self.reduction, self.rounded, self.carried], [12, 4, 1, 1.5])[0]()

    def early_exit(self):
        test = f"{self.input(self.type)} == 4 && {self.input('int')} == -4" if self.chance(0.5) else \
            f"permuted[i] == {self.rng.randrange(700)}"
        return f"if ({test}) {{ {self.scalar(-1, 'long')} = i; break; }}"

    def header(self):
        counter = self.rng.choice(["long", "long", "int", "int", "unsigned long"])
        bound = "n" if self.chance(0.8) else self.rng.choice(TRIP_COUNTS[3:])
        upward = f"for ({counter} i = 0; i < {bound}; i++)"
        return self.rng.choice([upward] * 8 + [
            f"for ({counter} i = 1; i <= {bound}; i++)", f"for ({counter} i = k; i < {bound}; i += 2)",
            f"for (long i = {bound} - 1; i >= 0; i--)", f"for (int i = {bound}; i > 0; i -= 3)"])

    def text(self, number):
        """The function; its loop is all on one line, which starts with `for`."""
        outer = "for (int j = 0; j < k; j++) " if self.is_nest else ""
        return "\n".join([f"NOINLINE void loop{number}(int n, int k, {self.type}* p, {self.type}* q) {{",
                          "  " + " ".join(self.before), f"  {outer}{self.header()} {{ {' '.join(self.body)} }}",
                          "  " + " ".join(self.after), "}"])

    def calls(self, number):
        t = TYPES[self.type]
        reset = " ".join(f"{prefix}reset((void*){array});" for array, prefix in self.written.items())
        note = " ".join(f"{prefix}note((void*){array});" for array, prefix in self.written.items())
        overlap = self.rng.choice([0, 1, 2, 5, 260])
        pointers = self.rng.choice([f"{t}x, {t}x + {overlap}", f"{t}x + {overlap}, {t}x"])
        counts = self.rng.sample(TRIP_COUNTS[:6], 2) + self.rng.sample(TRIP_COUNTS[6:], 2)
        return [f"  {reset} loop{number}({n}, {self.rng.choice([1, 2, 3])}, {pointers}); {note} report({number}, {n});"
                for n in counts]


def generate(seed):
    rng = random.Random(seed)
    loops = [Loop(rng) for _ in range(LOOPS_PER_PROGRAM)]
    lines = [PRELUDE] + [f"ARRAYS({type}, {prefix})" for type, prefix in TYPES.items()]
    lines += [loop.text(number) for number, loop in enumerate(loops)]
    for number, loop in enumerate(loops):
        lines += [f"NOINLINE void check{number}(void) {{", *loop.calls(number), "}"]
    lines += ["int main(void) {", "  " + " ".join(f"{prefix}fill();" for prefix in TYPES.values()),
              "  for (int i = 0; i < LENGTH; i++) permuted[i] = i * 37 % 701, colliding[i] = (draw() + 4) * (i % 5);",
              "  " + " ".join(f"check{number}();" for number in range(len(loops))), "}", ""]
    return "\n".join(lines)


def loop_lines(text):
    """The numbers of the lines that hold the generated loops."""
    lines = text.splitlines()
    return {number + 2 for number, line in enumerate(lines, 1) if line.startswith("NOINLINE void loop")}


def check(seeds, generate=generate, sanitizers="undefined", variants=()):
    """Whether each seed's program, from `generate`, is free of the undefined behaviour that `sanitizers` find and
    exact: the host gives the same answer with and without optimisation, and under each of `variants`, pairs of
    options and what the answer would then depend on."""
    import subprocess
    import tempfile

    builds = [(["-O2"], "its optimisation"), *variants]
    with tempfile.TemporaryDirectory() as folder:
        source = f"{folder}/loops.c"
        for seed in seeds:
            with open(source, "w") as file:
                file.write(generate(seed))
            outputs = []
            for flags in [["-O0", f"-fsanitize={sanitizers}", "-fno-sanitize-recover=all"]] + [b[0] for b in builds]:
                subprocess.run(["clang-14", "-w", "-ffp-contract=off", *flags, source, "-o", f"{folder}/host", "-lm"],
                               check=True)
                outputs.append(subprocess.run([f"{folder}/host"], capture_output=True, text=True, check=True).stdout)
            for output, (_, depends_on) in zip(outputs[1:], builds):
                if output != outputs[0]:
                    print(f"seed {seed}: the host's answer depends on {depends_on}")
                    return False
    return True


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(0 if check(map(int, sys.argv[2:])) else 1)
    print(generate(int(sys.argv[1])))
