"""Inputs that are valid, or valid in their form, and that the tools may not expect: modules with unusual features for
simdgen, option values of odd kinds, C and C++ programs that stress qxc and the driver, objects and archives whose
headers are sound but whose contents lie for qxld, executables whose program headers lie for qxsim, and a program that
misbehaves under the simulator as its arguments ask; intrinsics, inline assembly, addresses and initial values at
their limits for simdgen, C programs with broken pragmas and odd declarations, and assembly with odd directives. Each
maker takes the run's random generator."""

import re
import struct

# Each module is one feature, with what it varies drawn at random. A module whose type LLVM cannot size, or that the
# back end does not take, must be refused with a message; one that it takes must assemble.
INTEGER_WIDTHS = [1, 2, 7, 17, 24, 31, 33, 48, 63, 65, 100, 127, 128, 129, 256, 1000]
VECTOR_SHAPES = ["1 x double", "3 x i7", "64 x i1", "5 x float", "256 x i64", "1024 x i32", "vscale x 4 x i32",
                 "2 x i128", "3 x i8*"]
ALIGNMENTS = [1, 3, 4096, 1 << 20, 1 << 28, 1 << 29, 1 << 32]
# Zero-initialised data up to 2^40 bytes is reserved in .bss; past 2^61 bytes LLVM's count of bits wraps.
ARRAY_LENGTHS = [0, 1, 1 << 40, (1 << 61) - 1, (1 << 62) - 1, (1 << 63) - 1]
CALLING_CONVENTIONS = ["fastcc", "coldcc", "cc 10", "cc 99", "swiftcc", "x86_stdcallcc", "preserve_allcc", "ghccc",
                       "tailcc", "cfguard_checkcc"]
PERSONALITY = "declare i32 @__gxx_personality_v0(...)\ndeclare void @g()\n"
LANDING_PADS = [
    # A cleanup whose handler calls again and resumes from the second pad.
    "entry:\n  invoke void @g() to label %ok unwind label %lp\nok:\n  ret void\nlp:\n"
    "  %l = landingpad { i8*, i32 } cleanup\n  invoke void @g() to label %again unwind label %lp2\nagain:\n"
    "  resume { i8*, i32 } %l\nlp2:\n  %m = landingpad { i8*, i32 } catch i8* null filter [0 x i8*] zeroinitializer\n"
    "  resume { i8*, i32 } %m\n",
    # A pad of another type than the usual pair, which is not resumed.
    "entry:\n  invoke void @g() to label %ok unwind label %lp\nok:\n  ret void\nlp:\n  %l = landingpad i32 cleanup\n"
    "  ret void\n",
    "entry:\n  invoke void @g() to label %ok unwind label %lp\nok:\n  ret void\nlp:\n"
    "  %l = landingpad { i128, double } cleanup\n  resume { i128, double } %l\n",
    # A personality and no pad.
    "entry:\n  call void @g()\n  ret void\n",
]
METADATA = [
    # Debug records whose fields are out of range, or whose module flag is missing.
    "define i32 @f(i32 %x) !dbg !3 {\n  ret i32 %x, !dbg !9\n}\n!llvm.module.flags = !{!0}\n!llvm.dbg.cu = !{!1}\n"
    '!0 = !{i32 2, !"Debug Info Version", i32 3}\n'
    "!1 = distinct !DICompileUnit(language: DW_LANG_C99, file: !2, isOptimized: false, emissionKind: FullDebug)\n"
    '!2 = !DIFile(filename: "", directory: "")\n'
    '!3 = distinct !DISubprogram(name: "", scope: !2, file: !2, line: 4294967295, type: !4, unit: !1, '
    "spFlags: DISPFlagDefinition)\n!4 = !DISubroutineType(types: !5)\n!5 = !{}\n"
    "!9 = !DILocation(line: 4294967295, column: 65535, scope: !3)\n",
    "define void @f(i32 %x) {\n  call void @llvm.dbg.value(metadata i32 %x, metadata !7, "
    "metadata !DIExpression(DW_OP_LLVM_fragment, 0, 8))\n  ret void\n}\n"
    "declare void @llvm.dbg.value(metadata, metadata, metadata)\n"
    '!7 = !DILocalVariable(name: "x", scope: !8)\n!8 = distinct !DISubprogram(name: "f")\n',
    # Loop hints with values no front end writes.
    "define void @f(i32* %p) {\nentry:\n  br label %l\nl:\n  %i = phi i32 [0, %entry], [%n, %l]\n"
    "  %q = getelementptr i32, i32* %p, i32 %i\n  store i32 %i, i32* %q\n  %n = add i32 %i, 1\n"
    "  %c = icmp slt i32 %n, 100\n  br i1 %c, label %l, label %e, !llvm.loop !0\ne:\n  ret void\n}\n"
    '!0 = distinct !{!0, !1, !2, !3}\n!1 = !{!"llvm.loop.vectorize.width", i32 -1}\n'
    '!2 = !{!"llvm.loop.unroll.count", i64 99999999999}\n!3 = !{!"llvm.loop.vectorize.enable"}\n',
    '!llvm.ident = !{!0, !1}\n!0 = !{!""}\n!1 = !{!"\\00\\FF"}\n!qx.variable.lines = !{!2, !3}\n'
    '!2 = !{!"g", i64 -1}\n!3 = !{i32 1}\n@g = global i32 1\n',
]
SECTION_NAMES = ["my data", "x,y", ".data.\\22q\\22", ".text.\\0A", "\\09tab", ".rodata.\\7F", "a b,c"]


def odd_module(rng, header):
    how = rng.randrange(12)
    if how == 0:
        width = rng.choice(INTEGER_WIDTHS)
        operation = rng.choice(["add", "mul", "udiv", "sdiv", "urem", "shl", "lshr", "ashr", "xor"])
        text = (f"define i{width} @f(i{width} %a, i{width} %b) {{\n  %c = {operation} i{width} %a, %b\n"
                f"  %d = icmp ult i{width} %c, %a\n  %e = select i1 %d, i{width} %c, i{width} %b\n  ret i{width} %e\n}}\n"
                f"@g = global i{width} -1\n")
    elif how == 1:
        shape = rng.choice(VECTOR_SHAPES)
        text = (f"define <{shape}> @f(<{shape}> %a, <{shape}>* %p) {{\n  store <{shape}> %a, <{shape}>* %p\n"
                f"  %b = load <{shape}>, <{shape}>* %p\n  ret <{shape}> %b\n}}\n")
    elif how == 2:
        text = rng.choice([
            "define i32 @f(i32 %x) {\nentry:\n  callbr void asm \"\", \"r,X\"(i32 %x, i8* blockaddress(@f, %l))"
            " to label %n [label %l]\nn:\n  ret i32 0\nl:\n  ret i32 1\n}\n",
            "declare i32 @g(i32, ...)\ndefine i32 @f(i32 %x, ...) {\n"
            "  %r = musttail call i32 (i32, ...) @g(i32 %x, ...)\n  ret i32 %r\n}\n",
            "declare i64 @g(i64)\ndefine i64 @f(i64 %x) {\n  %r = musttail call i64 @g(i64 %x)\n  ret i64 %r\n}\n",
            "declare void @llvm.foo(token)\ndefine void @f() {\n  call void @llvm.foo(token none)\n  ret void\n}\n",
            "define void @f() {\nentry:\n  br label %b\nb:\n  ret void\n}\n@x = global i8* blockaddress(@f, %b)\n",
            "@t = global [2 x i8*] [i8* blockaddress(@f, %a), i8* blockaddress(@f, %b)]\ndefine i32 @f(i32 %i) {\n"
            "entry:\n  %p = getelementptr [2 x i8*], [2 x i8*]* @t, i32 0, i32 %i\n  %d = load i8*, i8** %p\n"
            "  indirectbr i8* %d, [label %a, label %b]\na:\n  ret i32 1\nb:\n  ret i32 2\n}\n",
        ])
    elif how == 3:
        text = PERSONALITY + ("define void @f() personality i32 (...)* @__gxx_personality_v0 {\n"
                              + rng.choice(LANDING_PADS) + "}\n")
    elif how == 4:
        align = rng.choice(ALIGNMENTS)
        text = rng.choice([f"@g = global i32 0, align {align}\n",
                           f"define i32* @f() align {align} {{\n  ret i32* null\n}}\n",
                           f"define void @f() {{\n  %a = alloca i32, align {align}\n  store volatile i32 1, i32* %a,"
                           f" align 4\n  ret void\n}}\n"])
    elif how == 5:
        length = rng.choice(ARRAY_LENGTHS)
        text = rng.choice([f"@g = global [{length} x i8] zeroinitializer\n",
                           f"@g = global {{ [{length} x i16], i8 }} zeroinitializer\n",
                           f"@g = external global [{length} x i64]\ndefine i64* @f() {{\n"
                           f"  ret i64* getelementptr ([{length} x i64], [{length} x i64]* @g, i64 0, i64 1)\n}}\n",
                           "@e = global {} zeroinitializer\n@z = global [0 x {}] zeroinitializer\n"
                           "@s = global { {}, [0 x i32], {} } zeroinitializer\n"])
    elif how == 6:
        text = rng.choice([
            "@g = global i32 1\n@a = alias i32, i32* @g\n@b = alias i32, i32* @a\n@w = weak alias i32, i32* @b\n"
            "define i32 @f() {\n  %v = load i32, i32* @b\n  ret i32 %v\n}\n",
            "@g = global [2 x i8] c\"ab\"\n@b = alias i8, getelementptr ([2 x i8], [2 x i8]* @g, i64 0, i64 1)\n",
            "define internal i32 ()* @resolve() {\n  ret i32 ()* @impl\n}\ndefine internal i32 @impl() {\n"
            "  ret i32 3\n}\n@fn = ifunc i32 (), i32 ()* ()* @resolve\n",
            "$c = comdat any\n$d = comdat largest\n$n = comdat nodeduplicate\n@g = global i32 1, comdat($c)\n"
            "@h = global i32 2, comdat($d)\n@k = linkonce_odr global i32 3, comdat($n)\n"
            "define linkonce_odr i32 @f() comdat($c) {\n  ret i32 0\n}\n",
        ])
    elif how == 7:
        convention = rng.choice(CALLING_CONVENTIONS)
        text = (f"define {convention} i64 @callee(i64 %x) {{\n  ret i64 %x\n}}\n"
                f"define i64 @f(i64 %x) {{\n  %r = call {convention} i64 @callee(i64 %x)\n  ret i64 %r\n}}\n")
    elif how == 8:
        space = rng.choice([1, 3, 5, 256, 8388607])
        text = (f"@g = addrspace({space}) global i32 0\ndefine i32 @f(i32 addrspace({space})* %p) {{\n"
                f"  %v = load i32, i32 addrspace({space})* %p\n  %w = load i32, i32 addrspace({space})* @g\n"
                f"  %s = add i32 %v, %w\n  ret i32 %s\n}}\n")
    elif how == 9:
        text = rng.choice(METADATA)
    elif how == 10:
        name = rng.choice(SECTION_NAMES)
        text = rng.choice([f'@g = global i32 1, section "{name}"\n',
                           f'define void @f() section "{name}" {{\n  ret void\n}}\n'])
    else:
        # Expressions of constants nested deep, in an initialiser and in code.
        expression = "i64 ptrtoint (i32* @x to i64)"
        for index in range(rng.randint(10, 2000)):
            expression = f"i64 {rng.choice(['add', 'sub'])} ({expression}, i64 {index})"
        text = f"@x = global i32 0\n@g = global {expression}\ndefine i64 @f() {{\n  ret {expression}\n}}\n"
    return header + b"\n" + text.encode()


# Calls of LLVM's intrinsics with types of odd widths and constant operands at or past their range, inline assembly
# with odd constraint strings, allocations and steps of addresses far out, and initial values of odd forms. Each
# template takes {n}, a number drawn from NUMBERS.
NUMBERS = ["0", "1", "-1", "65535", "65536", "2147483647", "-2147483648", "9223372036854775807",
           "-9223372036854775808", "-4611686018427387904"]
INTRINSIC_CALLS = [
    "declare i8* @llvm.returnaddress(i32)\ndefine i8* @f() {{\n  %r = call i8* @llvm.returnaddress(i32 {n32})\n"
    "  ret i8* %r\n}}\n",
    "declare i8* @llvm.frameaddress.p0i8(i32)\ndefine i8* @f() {{\n  %r = call i8* @llvm.frameaddress.p0i8(i32 {n32})\n"
    "  ret i8* %r\n}}\n",
    "declare void @llvm.memset.p0i8.i64(i8*, i8, i64, i1)\ndefine void @f(i8* %p) {{\n"
    "  call void @llvm.memset.p0i8.i64(i8* %p, i8 0, i64 {n}, i1 false)\n  ret void\n}}\n",
    "declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)\ndefine void @f(i8* %p, i8* %q) {{\n"
    "  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %p, i8* %q, i64 {n}, i1 true)\n  ret void\n}}\n",
    "declare void @llvm.lifetime.start.p0i8(i64, i8*)\ndeclare void @llvm.lifetime.end.p0i8(i64, i8*)\n"
    "define void @f() {{\n  %a = alloca i8\n  call void @llvm.lifetime.start.p0i8(i64 {n}, i8* %a)\n"
    "  store volatile i8 1, i8* %a\n  call void @llvm.lifetime.end.p0i8(i64 {n}, i8* %a)\n  ret void\n}}\n",
    "declare i64 @llvm.objectsize.i64.p0i8(i8*, i1, i1, i1)\ndeclare i64 @llvm.expect.i64(i64, i64)\n"
    "define i64 @f(i8* %p) {{\n  %s = call i64 @llvm.objectsize.i64.p0i8(i8* %p, i1 false, i1 true, i1 true)\n"
    "  %e = call i64 @llvm.expect.i64(i64 %s, i64 {n})\n  ret i64 %e\n}}\n",
    "declare void @llvm.prefetch.p0i8(i8*, i32, i32, i32)\ndefine void @f(i8* %p) {{\n"
    "  call void @llvm.prefetch.p0i8(i8* %p, i32 1, i32 3, i32 1)\n  ret void\n}}\n",
    "declare i{w} @llvm.ctlz.i{w}(i{w}, i1)\ndeclare i{w} @llvm.cttz.i{w}(i{w}, i1)\ndeclare i{w} @llvm.ctpop.i{w}(i{w})\n"
    "define i{w} @f(i{w} %x) {{\n  %a = call i{w} @llvm.ctlz.i{w}(i{w} %x, i1 true)\n"
    "  %b = call i{w} @llvm.cttz.i{w}(i{w} %a, i1 false)\n  %c = call i{w} @llvm.ctpop.i{w}(i{w} %b)\n  ret i{w} %c\n}}\n",
    "declare i{w} @llvm.fshl.i{w}(i{w}, i{w}, i{w})\ndeclare i{w} @llvm.sadd.sat.i{w}(i{w}, i{w})\n"
    "declare {{i{w}, i1}} @llvm.smul.with.overflow.i{w}(i{w}, i{w})\ndefine i1 @f(i{w} %a, i{w} %b) {{\n"
    "  %s = call i{w} @llvm.fshl.i{w}(i{w} %a, i{w} %b, i{w} -1)\n  %t = call i{w} @llvm.sadd.sat.i{w}(i{w} %s, i{w} %b)\n"
    "  %r = call {{i{w}, i1}} @llvm.smul.with.overflow.i{w}(i{w} %t, i{w} %a)\n  %o = extractvalue {{i{w}, i1}} %r, 1\n"
    "  ret i1 %o\n}}\n",
    "declare i32 @llvm.vector.reduce.add.v{k}i32(<{k} x i32>)\ndeclare float @llvm.vector.reduce.fadd.v{k}f32(float, "
    "<{k} x float>)\ndefine i32 @f(<{k} x i32> %v, <{k} x float> %w) {{\n"
    "  %r = call i32 @llvm.vector.reduce.add.v{k}i32(<{k} x i32> %v)\n"
    "  %s = call float @llvm.vector.reduce.fadd.v{k}f32(float 0.0, <{k} x float> %w)\n  ret i32 %r\n}}\n",
    "declare <{k} x i32> @llvm.masked.load.v{k}i32.p0v{k}i32(<{k} x i32>*, i32, <{k} x i1>, <{k} x i32>)\n"
    "define <{k} x i32> @f(<{k} x i32>* %p, <{k} x i1> %m) {{\n"
    "  %r = call <{k} x i32> @llvm.masked.load.v{k}i32.p0v{k}i32(<{k} x i32>* %p, i32 4, <{k} x i1> %m, "
    "<{k} x i32> zeroinitializer)\n  ret <{k} x i32> %r\n}}\n",
    "define i32 @f() {{\n  %a = alloca i32, i64 {n}\n  store volatile i32 1, i32* %a\n"
    "  %v = load volatile i32, i32* %a\n  ret i32 %v\n}}\n",
    "define i32* @f(i32* %p) {{\n  %q = getelementptr i32, i32* %p, i64 {n}\n  ret i32* %q\n}}\n",
    "@g = global [10 x i32] zeroinitializer\ndefine i32 @f() {{\n"
    "  %v = load i32, i32* getelementptr ([10 x i32], [10 x i32]* @g, i64 {n}, i64 3)\n  ret i32 %v\n}}\n",
    "@g = global [10 x i32] zeroinitializer\n@p = global i32* getelementptr ([10 x i32], [10 x i32]* @g, i64 {n}, "
    "i64 {n})\n",
    "@b = global i32 0\n@a = global [3 x i8*] [i8* inttoptr (i64 {n} to i8*), i8* bitcast (i32* @b to i8*), "
    "i8* getelementptr (i8, i8* bitcast (i32* @b to i8*), i64 {n})]\n@c = global i64 sub (i64 ptrtoint (i32* @b to i64), "
    "i64 ptrtoint ([3 x i8*]* @a to i64))\n",
    "@a = global <3 x i7> <i7 1, i7 -1, i7 63>\n@b = global {{ i1, i24, [2 x i33] }} {{ i1 true, i24 -1, "
    "[2 x i33] [i33 1, i33 -1] }}\n@c = global x86_fp80 0xK7FFF8000000000000000\n@d = global half 0xH7C00\n"
    "@e = global {{ i32, [0 x i8], i8 }} {{ i32 1, [0 x i8] zeroinitializer, i8 2 }}\n",
    "define i32 @f(i32 %x) {{\n  %r = call i32 asm \"\", \"{constraint}\"(i32 %x)\n  ret i32 %r\n}}\n",
    "define void @f(i{w} %x) {{\n  call void asm sideeffect \"\", \"r\"(i{w} %x)\n  ret void\n}}\n",
]
ASM_CONSTRAINTS = ["=r,r,~{{memory}},~{{cc}},~{{r999}}", "=r,0", "=&r,r", "={{s0}},{{s0}}", "={{s99}},r", "=r,i",
                   "=r,X", "=r,imr", "=r,rm,~{{vl}}", "=r,{{v0}}", "=r,*m", "=*m,r"]


def odd_intrinsic_module(rng, header):
    template = rng.choice(INTRINSIC_CALLS)
    number = rng.choice(NUMBERS)
    number32 = number if -(1 << 31) <= int(number) < 1 << 31 else str(int(number) & 0x7fffffff)
    text = template.format(n=number, n32=number32, w=rng.choice(INTEGER_WIDTHS), k=rng.choice([1, 3, 5, 7, 33, 512]),
                           constraint=rng.choice(ASM_CONSTRAINTS).format())
    return header + b"\n" + text.encode()


# Values that an option's parser may not expect: empty, blank, negative, past 32 and 64 bits, odd lists and texts.
ODD_VALUES = ["", " ", "=", "-1", "-2147483649", "2147483648", "4294967296", "-9223372036854775808",
              "9223372036854775807", "18446744073709551616", "99999999999999999999999999", "0x10", "1e9", ",", ",,",
              "=,", "a,b,c", "%s%n", "..", "/dev/null", "/", "-", "x" * 5000]
RESPONSE_FILES = [b"@args.rsp\n", b"@more.rsp\n", b'-O2 "unterminated\n', b"\\", b"", b"-O2 " * 20000,
                  b"-O3\n@missing.rsp\n", b"'-O2' \"-O1\" -O0\n"]


def odd_option_line(rng, options):
    """An option line and the response files that it names."""
    spelling = rng.choice(options)
    value = rng.choice(ODD_VALUES)
    how = rng.randrange(4)
    if how == 0:
        return [spelling, value], {}
    if how == 1:
        return [spelling + value], {}
    if how == 2:
        # Within the system's limit on the length of a command line.
        return [spelling + value[:100]] * rng.choice([2, 100, 5000]), {}
    files = {"args.rsp": rng.choice(RESPONSE_FILES) + f" {spelling}{value}".encode(),
             "more.rsp": rng.choice(RESPONSE_FILES)}
    return ["@args.rsp"], files


# simdgen's named settings that take a value, with values of odd kinds; the instrumentation switches make the hook
# settings count.
SETTING_ROW = re.compile(r"^SETTING\(([^,]+), (\w+),", re.M)
SETTING_SWITCHES = ["", "-qP2OPT_profile_instrument_functions=true", "-qP2OPT_profile_instrument_cprobe_functions=true"]


def valued_settings(table):
    return sorted(name for kind, name in SETTING_ROW.findall(table) if kind != "bool")


def odd_setting_line(rng, settings):
    """A setting given an odd value, beside a switch that may make it read."""
    line = [f"-q{rng.choice(settings)}={rng.choice(ODD_VALUES[:-1] + ['1bad%s', 'x' * 5000, 'nan', '1e308'])}"]
    switch = rng.choice(SETTING_SWITCHES)
    return line + ([switch] if switch else [])


def switch_table(rng):
    cases = "\n".join(f"  case {index * rng.choice([1, 3, 1000003]) - 50000}: return {index % 97};"
                      for index in range(rng.choice([10, 1000, 20000])))
    return f"int f(int x) {{\n  switch (x) {{\n{cases}\n  default: return -1;\n  }}\n}}\n"


def deep_macros(rng):
    depth = rng.randint(10, 400)
    lines = ["#define M0(x) (x + 1)"] + [f"#define M{i}(x) M{i - 1}(M{i - 1}(x))" if i < 10 else
                                         f"#define M{i}(x) M{i - 1}(x)" for i in range(1, depth)]
    return "\n".join(lines) + f"\nint f(void) {{ return M{depth - 1}(0); }}\n"


C_PROGRAMS = [
    "int f(int n) { int a[n][n + 1]; for (int i = 0; i < n; i++) a[i][n] = i; return a[n - 1][n]; }\n"
    "int g(int n) { char a[n]; return sizeof a; }\n",
    "long double f(long double x) { return x * x + 1.0L; }\n"
    "_Complex double g(_Complex double a, _Complex double b) { return a * b + a / b; }\n"
    "_Complex long double h(_Complex long double a) { return a * a; }\n",
    "_Atomic long c;\n_Atomic struct { int a, b; } s;\n_Atomic(char) ch;\n"
    "int f(int i) { c += i; ch -= 3; return (int)c + ch; }\n",
    "int f(int i) { static void* t[] = {&&a, &&b, &&c}; goto *t[i]; a: return 1; b: return 2; c: return 3; }\n",
    "int f(int x) { int y; __asm__ volatile(\"\" : \"=r\"(y) : \"0\"(x)); __asm__(\"\" : \"+m\"(x)); "
    "__asm__ volatile(\"\" ::: \"memory\"); return x + y; }\n",
    "int f(void) { int x; __asm__(\"\" : \"=Q\"(x)); return x; }\n",
    "int f(int x) { __asm__(\"\" :: \"i\"(x)); return x; }\n",
    "int f(void) { long a[4]; __asm__(\"\" : \"=r\"(a)); return 0; }\n",
    "void f(void) { __asm__ volatile(\"\" ::: \"%s99\", \"foo\"); }\n",
    "typedef int (*(*fp)(int))[3];\nint arr[3];\nint (*g(int x))[3] { (void)x; return &arr; }\n"
    "struct bf { unsigned a : 1; signed b : 7; unsigned long long c : 63; int : 0; char d; };\n"
    "static int k[] = {[5] = 1, [2 ... 4] = 7};\nstruct fam { int n; int d[]; };\n"
    "static struct fam fm = {2, {3, 4}};\nint f(void) { fp p = g; struct bf b = {1, -3, 5, 'x'}; "
    "return (*p(0))[2] + b.b + k[3] + fm.d[1]; }\n",
    "static int f(x, y) int x; double y; { return x + (int)y; }\nint g(void) { __auto_type u = 7; "
    "typeof(u) t = 6; return f(u, 2.5) + t + ({ int z = 8; z; }); }\n",
    "struct e {};\nstruct e g, h[10];\nstruct w { struct e a; int b; } w = {{}, 3};\nint z[0];\n",
    "_Alignas(4096) char g[10];\nint f(void) { _Alignas(1024) char l[3]; l[0] = 1; return l[0] + g[1]; }\n",
    "_Alignas(536870912) char g[10];\n",
    "__attribute__((section(\"my sect\"))) int a = 1;\n__attribute__((section(\"x,y\"))) int f(void) "
    "{ return a; }\n",
    "__attribute__((section(\".data.\\\"q\\\"\"))) int b = 2;\n",
    "static int impl(void) { return 9; }\nstatic void* resolve(void) { return (void*)impl; }\n"
    "int fn(void) __attribute__((ifunc(\"resolve\")));\n",
    "_Thread_local int t = 5;\nstatic __thread long u[100];\nint f(void) { return t + (int)u[99]; }\n",
    "int real(void) { return 4; }\nint al(void) __attribute__((alias(\"real\")));\n"
    "__attribute__((weak)) int wk(void);\nint f(void) { return al() + (wk ? 1 : 0); }\n",
    "__int128 f(__int128 a, unsigned __int128 b) { return a * b / 7 + (a >> 100); }\n",
    "typedef int v4 __attribute__((vector_size(16)));\nv4 f(v4 a) { return a * a + 1; }\n",
    "struct big { long a[1000]; };\nstruct big f(int x) { struct big b; for (int i = 0; i < 1000; i++) "
    "b.a[i] = i * x; return b; }\n",
]
CXX_PROGRAMS = [
    "#include <stdexcept>\nstruct D { int i; ~D() {} };\nint f(int x) { D d{x}; if (x > 2) throw "
    "std::runtime_error(\"x\"); return x; }\nint g() { int s = 0; for (int i = 0; i < 5; i++) try { s += f(i); } "
    "catch (const std::exception&) { } catch (...) { } return s; }\n",
    "template <int N> struct F { static constexpr long v = F<N - 1>::v + N; };\n"
    "template <> struct F<0> { static constexpr long v = 0; };\nlong f() { return F<800>::v; }\n",
    "struct A { virtual ~A() {} virtual int f() { return 1; } };\nstruct B : virtual A { int f() override "
    "{ return 2; } };\nstruct C : virtual A {};\nstruct D : B, C {};\nint f() { A* a = new D; int r = a->f() + "
    "(dynamic_cast<B*>(a) != nullptr); delete a; return r; }\n",
    "struct G { ~G() noexcept(false) { throw 3; } };\nint f() { try { G g; } catch (int i) { return i; } "
    "return 0; }\n",
    "void f() noexcept { throw 1; }\n",
    "struct S { int a, b; int f() { return a + b; } virtual int g() { return a * b; } virtual ~S() {} };\n"
    "int h() { int S::*pm = &S::b; int (S::*pg)() = &S::g; S s; s.a = 3; s.b = 4; return s.*pm + (s.*pg)(); }\n",
    "struct T { int v = 7; ~T() {} };\nthread_local T t;\nint f() { return ++t.v; }\n",
    "#include <new>\nchar* f(long n) { try { return new char[n]; } catch (const std::bad_array_new_length&) { "
    "return nullptr; } }\n",
]


def stressing_program(rng, language):
    if language == "c++":
        return rng.choice(CXX_PROGRAMS).encode()
    how = rng.randrange(4)
    if how == 0:
        return switch_table(rng).encode()
    if how == 1:
        return deep_macros(rng).encode()
    return rng.choice(C_PROGRAMS).encode()


# Pragmas with broken or far-out clauses, asm statements whose operands no register holds, bit fields and attributes
# at their limits: each a C program that qxc and the driver must compile or refuse.
PRAGMAS = ["#pragma _ORX", "#pragma _ORX vector(", "#pragma _ORX unroll(-1)", "#pragma _ORX unroll(99999999999999999999)",
           "#pragma _ORX loop_count(0,-1,99999999999999999)", "#pragma _ORX vector always assert",
           "#pragma _ORX loop_count(n)", "#pragma _ORX outerloop_unroll(1000000)", "#pragma _ORX unroll_completely",
           "#pragma omp simd reduction(+:", "#pragma omp simd safelen(-1) simdlen(0) aligned(a:3)",
           "#pragma omp simd simdlen(1000000) safelen(1000000)", "#pragma omp simd collapse(100)",
           "#pragma omp simd linear(n : -9223372036854775807)", "#pragma omp parallel for collapse(0)",
           "#pragma omp parallel for schedule(static, 0) num_threads(-5) if(", "#pragma omp parallel for ordered(3)",
           "#pragma omp for simd schedule(simd:static, 99999999999)", "#pragma omp simd aligned(a : 1073741824)",
           "#pragma clang loop vectorize_width(0) unroll_count(4294967296)", "#pragma GCC unroll 65535",
           "#pragma unroll(0)", "#pragma pack(3)", "#pragma omp"]
ODD_DECLARATIONS = [
    "struct s { int a; };\nint f(struct s* p) { __asm__(\"\" ::\"r\"(*p)); return p->a; }\n",
    "struct s { long a[100]; };\nvoid f(struct s* p) { __asm__(\"\" : \"+m\"(*p)); __asm__(\"\" ::\"r\"(*p)); }\n",
    "struct s { int a; };\nstruct s f(void) { struct s r; __asm__(\"\" : \"=r\"(r)); return r; }\n",
    "_Complex double f(_Complex double x) { __asm__(\"\" : \"+r\"(x)); return x; }\n",
    "long double f(long double x) { __asm__(\"\" : \"+r\"(x)); return x; }\n",
    "int f(int x) { __asm__ volatile(\".long %c0\" ::\"i\"(0x7fffffffffffffffLL)); return x; }\n",
    "struct s { unsigned long long c : 63; unsigned long long d : 1; unsigned e : 32; int : 0; int : 31; "
    "_Bool b : 1; };\nstruct s g = {0x7fffffffffffffffULL, 1, 0xffffffffu, 1};\n"
    "unsigned long long f(struct s* p) { p->c += 5; return p->c + p->d + p->e + p->b; }\n",
    "struct s { int a : 64; };\n",
    "__attribute__((aligned(1 << 30))) char a;\n__attribute__((constructor(-5))) void c(void) {}\n"
    "__attribute__((section(\"\"))) int s = 1;\n__attribute__((packed, aligned(1 << 28))) struct p { char c; } q;\n",
    "int f(void) { return (int)(long)__builtin_return_address(65535) + (int)(long)__builtin_frame_address(65535); }\n",
    "int f(int x) { switch (x) { case 0 ... 0x7fffffff: return 1; case 5 ... 1: return 2; } return 0; }\n",
]


def odd_c_program(rng):
    if rng.random() < 0.5:
        return rng.choice(ODD_DECLARATIONS).encode()
    lines = rng.sample(PRAGMAS, rng.randint(1, 4))
    return ("int a[100];\n" + "\n".join(lines[:1]) + "\nvoid f(int n) {\n" + "\n".join(lines[1:]) +
            "\n  for (int i = 0; i < n; i++) a[i % 100] += i;\n}\n").encode()


# Directives and expressions that the assembler must take or name: symbols defined by themselves or by each other,
# divisions and shifts at the edge of 64 bits, counts and sizes far out, and sections with odd flags.
ODD_DIRECTIVES = [".set a, a+1", ".set a, b\n.set b, a\n.long a", ".long -9223372036854775808/-1",
                  ".long -9223372036854775808%-1", ".long 1<<64", ".long 1>>-1", ".data\nx: .long x-y\n.text\ny: nop",
                  '.section .foo,"awx",@nobits\n.zero 4', '.section .a,"zz",@bogus', '.file 4294967296 "a.c"',
                  '.file 1 "a.c"\n.loc 1 4294967296 99999999999', ".sleb128 -9223372036854775808", ".uleb128 -1",
                  ".size x, -1\nx:", ".comm c, -1, 8", ".comm d, 9223372036854775807, 4096", ".lcomm e, 1099511627776, 3",
                  ".long sym@dtpoff", ".long (sym+1)@LO", ".long .+.", ".long .-.L_nope", ".popsection",
                  '.string "\\777"', ".balign 1<<40", ".zero 1<<40", ".skip -5, 3", ".rept 1/0\n.endr",
                  ".text\n.L1: nop\n.set .L1, 5", ".long ((((((1))))))" + "+1" * 1000, "x = 4\n.set x, 5"]


def odd_directives(rng):
    return ("\n".join(rng.sample(ODD_DIRECTIVES, rng.randint(1, 4))) + "\n").encode()


ELF_SECTION_HEADER, ELF_SYMBOL, ELF_RELOCATION = 64, 24, 24
SHT_SYMTAB, SHT_RELA = 2, 4
LYING_VALUES = [0, 1, 7, 0xfff0, 0xffffffff, 1 << 40, (1 << 63) - 1, (1 << 64) - 1]


def put(data, offset, form, value):
    data = bytearray(data)
    struct.pack_into(form, data, offset, value & ((1 << 8 * struct.calcsize(form)) - 1))
    return bytes(data)


def section_headers(data):
    offset, = struct.unpack_from("<Q", data, 0x28)
    count, = struct.unpack_from("<H", data, 0x3c)
    headers = []
    for index in range(count):
        at = offset + ELF_SECTION_HEADER * index
        kind, = struct.unpack_from("<I", data, at + 4)
        place, size = struct.unpack_from("<QQ", data, at + 24)
        headers.append((at, kind, place, size))
    return headers


def lying_object(rng, data):
    """One field of a section header, a symbol or a relocation, or of the file header, set to a value that lies."""
    headers = section_headers(data)
    value = rng.choice(LYING_VALUES + [len(data), len(headers), rng.randrange(1 << 16)])
    how = rng.randrange(4)
    if how == 0:
        at = rng.choice(headers[1:])[0]
        field, form = rng.choice([(4, "<I"), (24, "<Q"), (32, "<Q"), (40, "<I"), (44, "<I"), (48, "<Q"), (56, "<Q"),
                                  (0, "<I")])
        return put(data, at + field, form, value)
    tables = {kind: (place, size) for _, kind, place, size in headers if kind in (SHT_SYMTAB, SHT_RELA)}
    if how == 1 and SHT_SYMTAB in tables:
        place, size = tables[SHT_SYMTAB]
        at = place + ELF_SYMBOL * rng.randrange(max(1, size // ELF_SYMBOL))
        field, form = rng.choice([(0, "<I"), (4, "<B"), (6, "<H"), (8, "<Q"), (16, "<Q")])
        return put(data, at + field, form, value)
    if how == 2 and SHT_RELA in tables:
        place, size = tables[SHT_RELA]
        at = place + ELF_RELOCATION * rng.randrange(max(1, size // ELF_RELOCATION))
        field, form = rng.choice([(0, "<Q"), (8, "<I"), (12, "<I"), (16, "<Q")])
        return put(data, at + field, form, value)
    field, form = rng.choice([(0x28, "<Q"), (0x3a, "<H"), (0x3c, "<H"), (0x3e, "<H")])
    return put(data, field, form, value)


def archive_header(name, size):
    return (name.ljust(16) + b"0".ljust(12) + b"0".ljust(6) + b"0".ljust(6) + b"644".ljust(8) +
            str(size).encode().ljust(10) + b"`\n")


def lying_archive(rng, member):
    """An archive of one object, which defines main, whose symbol table or member header lies."""
    index = struct.pack(">II", 1, 0) + b"main\0"
    index += b"\0" * (len(index) & 1)
    member_at = 8 + 60 + len(index)
    index = put(index, 4, ">I", member_at)
    archive = b"!<arch>\n" + archive_header(b"/", len(index)) + index + archive_header(b"seed.o/", len(member)) + member
    how = rng.randrange(3)
    if how == 0:
        return put(archive, 8 + 60 + rng.choice([0, 4]), ">I", rng.choice(LYING_VALUES + [len(archive), member_at - 1]))
    if how == 1:
        size = rng.choice(["0", "-1", "99999999999", "abc", str(len(member) + 1), str(len(member) - 1), "0x10"])
        return archive[:member_at + 48] + size.encode().ljust(10)[:10] + archive[member_at + 58:]
    name = rng.choice([b"/", b"//", b"/999999", b"/-1", b"#1/20", b"#1/99999", b"/SYM64/"])
    return archive[:member_at] + name.ljust(16) + archive[member_at + 16:]


def lying_executable(rng, data):
    """One field of a program header or of the file header, set to a value that lies."""
    offset, = struct.unpack_from("<Q", data, 0x20)
    count, = struct.unpack_from("<H", data, 0x38)
    value = rng.choice(LYING_VALUES + [len(data), 0x180000000, 1 << 47, 1 << 48, 0xfffffffffffff000])
    if rng.random() < 0.8 and count:
        at = offset + 56 * rng.randrange(count)
        field, form = rng.choice([(0, "<I"), (4, "<I"), (8, "<Q"), (16, "<Q"), (32, "<Q"), (40, "<Q"), (48, "<Q")])
        return put(data, at + field, form, value)
    field, form = rng.choice([(0x10, "<H"), (0x18, "<Q"), (0x20, "<Q"), (0x36, "<H"), (0x38, "<H")])
    return put(data, field, form, value)


# A program that does as its first argument says with the address or size of its second: reads, writes and jumps
# anywhere, misaligned reads, deep recursion, a huge stack, writes into its own code, system calls with bad
# arguments, and uses of the heap that the strict simulator catches.
MISBEHAVING_PROGRAM = rb"""#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
static long deep(long n) {
  volatile char pad[512];
  pad[n % 512] = (char)n;
  return n ? deep(n - 1) + pad[n % 512] : 0;
}
static int twice(int x) { return 2 * x; }
// What it reads may be any byte: the program ends with 0 or 1, never with a status that the simulator's stops use.
static int misbehave(int how, uint64_t where) {
  volatile char* wild = (volatile char*)(uintptr_t)where;
  char buffer[64] = {0};
  switch (how) {
    case 0: return *wild;
    case 1: *wild = 1; return 0;
    case 2: return ((int (*)(void))(uintptr_t)where)();
    case 3: return *(volatile long*)(buffer + 1 + where % 7) != 0;
    case 4: return (int)deep((long)(where % 100000000));
    case 5: { volatile char* big = alloca(where % (1ull << 50) + 1); big[0] = 1; return big[where % 4096]; }
    case 6: memcpy((void*)twice, buffer, 8); return twice(1);
    case 7: return (int)write(1, (const void*)wild, 16);
    case 8: return (int)read(0, (void*)wild, 16);
    case 9: return (int)write(1, "x", (size_t)where);
    case 10: return open((const char*)wild, O_RDONLY) < 0 ? errno : 0;
    case 11: return mmap((void*)wild, (size_t)where, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                         -1, 0) == MAP_FAILED;
    case 12: return munmap((void*)wild, (size_t)where);
    case 13: { char* p = malloc(16); free(p); return p[where % 16]; }
    case 14: { char* p = malloc(16); free(p); free(p); return 0; }
    case 15: free((void*)wild); return 0;
    case 16: return (int)lseek((int)where, -1, SEEK_END);
    case 17: return memcmp(buffer, (const void*)wild, 8);
    default: return (int)strlen((const char*)wild);
  }
}
int main(int argc, char** argv) {
  return misbehave(argc > 1 ? atoi(argv[1]) : 0, argc > 2 ? strtoull(argv[2], 0, 0) : 0) != 0;
}
"""
MISBEHAVIOURS = 19
ADDRESSES = [0, 8, 16, 0x1000, 0x123456789abc, 0x180000000, 0x180000004, 0x181000000, 1 << 40, 1 << 47,
             0xfffffffffffffff8, 0xffffffffffffffff]


def misbehaviour(rng):
    return [str(rng.randrange(MISBEHAVIOURS)), hex(rng.choice(ADDRESSES + [rng.randrange(1 << 64)]))]
