"""Legalises every integer operation in many widths, runs the result on the host and compares it with Python's.

usage: check_arithmetic.py SCRATCH-PREFIX
"""
import ctypes
import random
import re
import subprocess
import sys

WIDTHS = [3, 8, 16, 24, 32, 33, 48, 56, 63, 64, 65, 80, 128, 200]
FILLER = 0xA5


def signed(x, w):
    return x - (1 << w) if x >> (w - 1) else x


def quotient(a, b):
    return abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)


def operations(w):
    """Yields (instructions that compute %r from %a and the operand B, the same in Python or None if undefined)."""
    t, top = f"i{w}", 1 << w

    def s(x):
        return signed(x, w)

    def divisible(a, b):
        return b and (s(a), s(b)) != (-top // 2, -1)

    for name, model in {
            "add": lambda a, b: a + b, "sub": lambda a, b: a - b, "mul": lambda a, b: a * b, "xor": lambda a, b: a ^ b,
            "shl": lambda a, b: a << b if b < w else None, "lshr": lambda a, b: a >> b if b < w else None,
            "ashr": lambda a, b: s(a) >> b if b < w else None,
            "udiv": lambda a, b: a // b if b else None, "urem": lambda a, b: a % b if b else None,
            "sdiv": lambda a, b: quotient(s(a), s(b)) if divisible(a, b) else None,
            "srem": lambda a, b: s(a) - s(b) * quotient(s(a), s(b)) if divisible(a, b) else None}.items():
        yield f"%r = {name} {t} %a, B", model
    for name, model in {"eq": lambda a, b: a == b, "ult": lambda a, b: a < b, "uge": lambda a, b: a >= b,
                        "sgt": lambda a, b: s(a) > s(b), "sle": lambda a, b: s(a) <= s(b)}.items():
        yield f"%c = icmp {name} {t} %a, B\n%r = sext i1 %c to {t}", lambda a, b, holds=model: -holds(a, b)
    # The bits above the width must be gone before they can be seen.
    yield f"%s = sub {t} %a, B\n%r = lshr {t} %s, 1", lambda a, b: (a - b) % top >> 1
    yield f"%x = sext {t} %a to i400\n%y = lshr i400 %x, {w - 2}\n%r = trunc i400 %y to {t}", lambda a, b: s(a) >> w - 2
    yield f"%x = trunc {t} %a to i2\n%r = sext i2 %x to {t}", lambda a, b: signed(a % 4, 2)
    yield f"%p = getelementptr i8, i8* null, {t} %a\n%r = ptrtoint i8* %p to {t}", lambda a, b: s(a) % (1 << 64)
    yield (f"switch {t} %a, label %other [{t} -1, label %hit {t} 2, label %hit]\nother:\nbr label %hit\nhit:\n"
           f"%r = phi {t} [B, %entry], [B, %entry], [0, %other]"), lambda a, b: b if a in (top - 1, 2) else 0
    if w <= 64:
        yield f"%x = sitofp {t} %a to double\n%r = fptosi double %x to {t}", \
            lambda a, b: s(a) if abs(s(a)) < 1 << 53 else None
    if w == 128:
        yield "%x = bitcast i128 %a to fp128\n%y = fneg fp128 %x\n%r = bitcast fp128 %y to i128", lambda a, b: a ^ top >> 1

    def clamp(x, low):
        return min(max(x, low), low + top - 1)

    unary, flagged, binary = f"{t} %a", f"{t} %a, i1 false", f"{t} %a, {t} B"
    calls = {
        "abs": (flagged, lambda a, b: abs(s(a))), "ctpop": (unary, lambda a, b: bin(a).count("1")),
        "ctlz": (flagged, lambda a, b: w - a.bit_length()),
        "cttz": (flagged, lambda a, b: (a & -a).bit_length() - 1 if a else w),
        "bitreverse": (unary, lambda a, b: int(f"{a:0{w}b}"[::-1], 2)),
        "smax": (binary, lambda a, b: max(s(a), s(b))), "umin": (binary, min),
        "sadd.sat": (binary, lambda a, b: clamp(s(a) + s(b), -top // 2)),
        "uadd.sat": (binary, lambda a, b: clamp(a + b, 0)), "usub.sat": (binary, lambda a, b: clamp(a - b, 0)),
        "fshl": (f"{t} %a, {t} %n, {t} B", lambda a, b: (a << w | ~a % top) << b % w >> w),
        "fshr": (f"{t} %a, {t} %n, {t} B", lambda a, b: (a << w | ~a % top) >> b % w)}
    if w % 16 == 0:
        calls["bswap"] = (unary, lambda a, b: int.from_bytes(a.to_bytes(w // 8, "big"), "little"))
    for name, (arguments, model) in calls.items():
        yield f"%n = xor {t} %a, -1\n%r = call {t} @llvm.{name}.{t}({arguments})", model
    for name, overflows in {"smul": lambda a, b: s(a * b % top) != s(a) * s(b), "umul": lambda a, b: a * b >= top,
                            "ssub": lambda a, b: s((a - b) % top) != s(a) - s(b), "usub": lambda a, b: a < b}.items():
        pair = f"{{{t}, i1}}"
        yield (f"%p = call {pair} @llvm.{name}.with.overflow.{t}({binary})\n%o = extractvalue {pair} %p, 1\n"
               f"%r = zext i1 %o to {t}"), overflows


def samples(w):
    edges = [0, 1, 2, w - 1, w // 2, 64, 65, 128, -1, -2, 1 << w - 1, (1 << w - 1) - 1, (1 << 64) - 1, 1 << 64]
    return sorted({x % (1 << w) for x in edges + [random.getrandbits(w) >> shift for shift in (0, 0, 0, w // 2, w // 3)]})


def declarations(text):
    for result, name, arguments in set(re.findall(r"call (.*) (@llvm[^(]*)\((.*)\)", text)):
        yield f"declare {result} {name}({', '.join(argument.split()[0] for argument in arguments.split(', '))})\n"


def build(text, scratch):
    source = text + "".join(sorted(set(declarations(text))))
    legal = subprocess.run("qx-clang -w -O0 -S -emit-llvm -x ir - -o -".split(), input=source, text=True, check=True,
                           stdout=subprocess.PIPE).stdout
    for line in legal.splitlines():
        assert line.startswith("define") or not re.search(r"\bi(?!(1|8|16|32|64)\b)\d+\b(?!\*)", line), line
        assert not re.search(r"llvm\.(abs|[su]m(ax|in)|fsh|bitreverse|ct[a-z]+\.i(8|16))", line), line
    subprocess.run(f"clang -w -shared -fPIC -x ir - -o {scratch}.so".split(), text=True, check=True,
                   input=re.sub(r"(?m)^target .*", "", legal))
    return ctypes.CDLL(f"{scratch}.so")


def check(function, w, model, a, b, what):
    expected = model(a, b)
    if expected is None:
        return
    size = (w + 7) // 8
    x, y, result = (ctypes.create_string_buffer(value.to_bytes(size, "little") + bytes([FILLER] * 8)) for value in (a, b, 0))
    function(x, y, result)
    actual = int.from_bytes(result.raw[:size], "little")
    assert actual == expected % (1 << w), f"{what}\na = {a:#x}, B = {b:#x}: {actual:#x}, not {expected % (1 << w):#x}"
    assert set(result.raw[size:size + 8]) == {FILLER}, f"{what}\nwrote past its result"


def main():
    random.seed(1)
    cases, text = [], ""
    for w in WIDTHS:
        for body, model in operations(w):
            # A constant operand takes other paths than a variable one.
            constants = {1, w - 1, 64 % w, (1 << w) - 2} if "B" in body and w in (24, 32, 65, 200) else ()
            for constant in (None, *constants):
                code = body.replace("B", "%b" if constant is None else str(constant))
                text += (f"define void @f{len(cases)}(i{w}* %pa, i{w}* %pb, i{w}* %pr) {{\nentry:\n"
                         f"%a = load i{w}, i{w}* %pa\n%b = load i{w}, i{w}* %pb\n{code}\n"
                         f"store i{w} %r, i{w}* %pr\nret void\n}}\n")
                cases.append((w, code, model, constant))
    library = build(text, sys.argv[1])
    for number, (w, code, model, constant) in enumerate(cases):
        values = samples(w)
        for a in values:
            for b in values if constant is None else [constant]:
                check(library[f"f{number}"], w, model, a, b, code)


main()
