"""Writes a module that applies each operation to all pairs of samples and prints a hash of its results.

A case computes the i64 %r from the i64 values %x and %y, and has no undefined behaviour.
"""
import struct

INTEGERS = [0, 1, 2, 5, 63, 64, -1, -2, 0x7f, 0x80, 0x8000, 0x7fffff, 0x800000, 0x7fffffff, 0x80000000, 1 << 32, 1 << 39,
            (1 << 63) - 1, 1 << 63, 0x9e3779b97f4a7c15, 0x0123456789abcdef]
DOUBLES = [struct.unpack("Q", struct.pack("d", float(x)))[0] for x in ("0", "-0", "1", "-2.5", "inf", "-inf", "nan")]


def resize(target, source, width, to, how="zext"):
    return f"{target} = {'bitcast' if width == to else 'trunc' if to < width else how} i{width} {source} to i{to}\n"


def narrow_cases(w):
    t = f"i{w}"
    start = resize("%a", "%x", 64, w) + resize("%b", "%y", 64, w)

    def case(body, how="zext"):
        return start + body + "\n" + resize("%r", "%v", w, 64, how)

    for name in "add sub mul and or xor".split():
        yield case(f"%v = {name} {t} %a, %b")
        yield case(f"%v = {name} {t} %a, -1", "sext")
    # Neither 0 nor -1 divides.
    divisor = f"%n = add {t} %b, 1\n%bad = icmp ule {t} %n, 1\n%d = select i1 %bad, {t} 3, {t} %b\n"
    for name in "udiv urem sdiv srem".split() if w > 2 else ():
        yield case(divisor + f"%v = {name} {t} %a, %d")
        yield case(f"%v = {name} {t} %a, -3")
    for name in "shl lshr ashr".split():
        yield case(f"%k = urem i64 %y, {w}\n" + resize("%s", "%k", 64, w) + f"%v = {name} {t} %a, %s")
        yield case(f"%v = {name} {t} %a, {w - 1}")
    for name in "eq ne ugt ule sge slt".split():
        yield case(f"%c = icmp {name} {t} %a, %b\n" + resize("%v", "%c", 1, w, "sext"))
        yield start + f"%c = icmp {name} {t} %a, -1\n%r = zext i1 %c to i64"
    for name in "sitofp uitofp".split():
        yield start + f"%f = {name} {t} %a to double\n%r = bitcast double %f to i64"
    if w < 50:
        yield case(f"%f = sitofp {t} %a to double\n%v = fptosi double %f to {t}")
    yield start + f"%p = inttoptr {t} %a to i8*\n%r = ptrtoint i8* %p to i64"
    yield case(f"%p = inttoptr i64 %x to i8*\n%v = ptrtoint i8* %p to {t}")
    yield case(f"%v = call signext {t} @same.{t}({t} signext %a)")
    yield case(f"switch {t} %a, label %other [{t} -1, label %hit {t} 0, label %other]\nother:\nbr label %hit\nhit:\n"
               f"%v = phi {t} [%b, %entry], [%a, %other]")
    if w == 24:
        yield case(f"%m = alloca {t}\nstore volatile {t} -5, {t}* %m\n%k = load volatile {t}, {t}* %m\n%v = xor {t} %k, %a",
                   "sext")
    if w % 8 == 0:
        # An unaligned store in the middle of a word changes its own bytes only.
        yield start + (f"%m = alloca [2 x i64]\n%w = bitcast [2 x i64]* %m to i64*\nstore i64 %y, i64* %w\n"
                       f"%bytes = bitcast i64* %w to i8*\n%odd = getelementptr i8, i8* %bytes, i32 1\n"
                       f"%p = bitcast i8* %odd to {t}*\nstore {t} %a, {t}* %p, align 1\n%r = load i64, i64* %w")
    if w in (8, 16, 32, 64):
        for name in "sadd uadd ssub usub smul umul".split():
            call = f"%p = call {{{t}, i1}} @llvm.{name}.with.overflow.{t}({t} %a, {t} %b)\n"
            yield case(call + f"%v = extractvalue {{{t}, i1}} %p, 0")
            yield start + call + f"%o = extractvalue {{{t}, i1}} %p, 1\n%r = zext i1 %o to i64"
            if "mul" not in name:
                yield case(f"%v = call {t} @llvm.{name}.sat.{t}({t} %a, {t} %b)")
        yield case(f"%v = call {t} @llvm.bitreverse.{t}({t} %a)")
    if w in (16, 32, 64):
        yield case(f"%v = call {t} @llvm.bswap.{t}({t} %a)", "sext")
        yield case(f"%v = call {t} @llvm.ctlz.{t}({t} %a, i1 false)")
        yield case(f"%v = call {t} @llvm.cttz.{t}({t} %a, i1 false)")


def wide_cases(w):
    t = f"i{w}"
    start = f"%h = sext i64 %x to {t}\n%u = shl {t} %h, {w - 64}\n%l = zext i64 %y to {t}\n%a = xor {t} %u, %l\n"

    def case(body):
        # Adds up the words of the sign-extended value.
        words = "".join(f"%s{i} = lshr i256 %e, {64 * i}\n%w{i} = trunc i256 %s{i} to i64\n"
                        f"%m{i} = mul i64 %r{i}, 31\n%r{i + 1} = add i64 %m{i}, %w{i}\n" for i in range(4))
        return f"{start}{body}\n%e = sext {t} %v to i256\n%r0 = add i64 0, 0\n{words}%r = add i64 %r4, 0"

    for name in "shl lshr ashr".split():
        for amount in 0, 1, 63, 64, 70, w - 1:
            yield case(f"%v = {name} {t} %a, {amount}")
    yield case(f"%v = and {t} %a, {(1 << w - 1) + (0x5a << 60)}")
    yield case(f"%n = trunc {t} %a to i72\n%v = zext i72 %n to {t}")
    yield case(f"%n = trunc {t} %a to i7\n%v = sext i7 %n to {t}")
    yield case(f"%c = trunc {t} %a to i1\n%f = freeze {t} %h\n%v = select i1 %c, {t} %f, {t} -2")
    yield case(f"%m = alloca {t}\nstore {t} %a, {t}* %m\n%v = load {t}, {t}* %m, align 1")
    # A constant goes to memory piece by piece, the lowest bits first.
    for constant in -(1 << w - 2) - 12345, (1 << w - 1) + 0x5a5a:
        yield case(f"%m = alloca {t}\nstore volatile {t} {constant}, {t}* %m\n%k = load volatile {t}, {t}* %m\n"
                   f"%v = xor {t} %k, %a")
    if w == 128:
        yield case("%f = bitcast i128 %a to fp128\n%v = bitcast fp128 %f to i128")


def floating_cases():
    start = "%a = bitcast i64 %x to double\n%b = bitcast i64 %y to double\n"
    for name in "false oeq ogt oge olt ole one ord ueq ugt uge ult ule une uno true".split():
        for other in "%b", "0.0":
            yield start + f"%c = fcmp {name} double %a, {other}\n%r = zext i1 %c to i64"


def other_cases():
    for name in "ult ugt slt".split():
        yield f"%p = inttoptr i64 %x to i8*\n%q = inttoptr i64 %y to i8*\n%c = icmp {name} i8* %p, %q\n%r = zext i1 %c to i64"
    yield "%c = trunc i64 %x to i1\nbr i1 %c, label %both, label %both\nboth:\n%r = phi i64 [%y, %entry], [%y, %entry]"
    yield ("br label %end\ndead:\n%self = add i64 %self, 1\nbr label %end\nend:\n"
           "%r = phi i64 [%x, %entry], [%self, %dead]")
    # Two structures change places in a loop, and the old counter is read after it.
    yield ("%n = and i64 %y, 3\n%first = insertvalue {i64, i8} {i64 undef, i8 -3}, i64 %x, 0\nbr label %loop\nloop:\n"
           "%i = phi i64 [0, %entry], [%next, %loop]\n%a = phi {i64, i8} [%first, %entry], [%b, %loop]\n"
           "%b = phi {i64, i8} [zeroinitializer, %entry], [%a, %loop]\n%next = add i64 %i, 1\n"
           "%more = icmp ult i64 %i, %n\nbr i1 %more, label %loop, label %end\nend:\n"
           "%v = extractvalue {i64, i8} %a, 0\n%r = add i64 %v, %i")
    choice = "select (i1 icmp ult (i64 ptrtoint (i8* @byte to i64), i64 5), i64 3, i64 4)"
    yield f"%c = trunc i64 %x to i1\nbr i1 %c, label %end, label %other\nother:\nbr label %end\nend:\n" \
          f"%r = phi i64 [{choice}, %entry], [%y, %other]"


def main():
    widths = [1, 7, 8, 16, 24, 32, 33, 40, 64]
    cases = [(body, INTEGERS) for w in widths for body in narrow_cases(w)]
    cases += [(body, INTEGERS) for w in (80, 96, 120, 128, 200) for body in wide_cases(w)]
    cases += [(body, INTEGERS) for body in other_cases()] + [(body, DOUBLES) for body in floating_cases()]

    declarations = set()
    for number, (body, _) in enumerate(cases):
        print(f"define i64 @case{number}(i64 %x, i64 %y) {{\nentry:\n{body}\nret i64 %r\n}}")
        for call in (line.split("= call ")[1] for line in body.splitlines() if "@llvm." in line):
            declarations.add("declare " + call.replace(" %a", "").replace(" %b", "").replace(" false", ""))
    print("\n".join(sorted(declarations)))
    for w in widths:
        print(f"define signext i{w} @same.i{w}(i{w} signext %a) {{\nret i{w} %a\n}}")
    for samples in INTEGERS, DOUBLES:
        print(f"@samples{len(samples)} = global [{len(samples)} x i64] [{', '.join(f'i64 {x}' for x in samples)}]")
    print(RUNNER)
    print("define i32 @main() {")
    for number, (_, samples) in enumerate(cases):
        n = len(samples)
        print(f"call void @run(i32 {number}, i64 (i64, i64)* @case{number}, "
              f"i64* bitcast ([{n} x i64]* @samples{n} to i64*), i64 {n})")
    print("ret i32 0\n}")


RUNNER = r"""
@byte = global i8 0
@format = constant [12 x i8] c"case%d %lx\0a\00"
declare i32 @printf(i8*, ...)

define void @run(i32 %number, i64 (i64, i64)* %case, i64* %samples, i64 %n) {
entry:
  %pairs = mul i64 %n, %n
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%next, %loop]
  %hash = phi i64 [0, %entry], [%mixed, %loop]
  %row = udiv i64 %i, %n
  %column = urem i64 %i, %n
  %px = getelementptr i64, i64* %samples, i64 %row
  %py = getelementptr i64, i64* %samples, i64 %column
  %x = load i64, i64* %px
  %y = load i64, i64* %py
  %r = call i64 %case(i64 %x, i64 %y)
  %sum = add i64 %hash, %r
  %product = mul i64 %sum, 6364136223846793005
  %upper = lshr i64 %product, 29
  %mixed = xor i64 %product, %upper
  %next = add i64 %i, 1
  %more = icmp ult i64 %next, %pairs
  br i1 %more, label %loop, label %end
end:
  call i32 (i8*, ...) @printf(i8* bitcast ([12 x i8]* @format to i8*), i32 %number, i64 %mixed)
  ret void
}
"""

main()
