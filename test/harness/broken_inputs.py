"""Broken input of the kinds that a build system hands the tools by mistake: modules of unusual types that LLVM's
reader takes, assembly whose operands, immediates, labels, sections or lines are wrong, objects, archives and
executables cut short, option values of odd kinds for every tool's own options, and input paths that name a folder, an
empty or very large file, a dangling or looping link, or a path through a file. Each maker takes the run's random
generator."""

import os
import re

# Modules whose types or shapes are legal but rare: vectors of odd widths in arithmetic, arrays of i1, huge arrays and
# types of no size, packed structures, returns of structures and of opaque pointers, phis that name themselves and
# blocks that nothing reaches, and odd attributes on arguments. Each template takes {k}, a vector width, {w}, an
# integer width, {p}, one of a power of two bytes for atomics, and {n}, a count.
TYPE_MODULES = [
    "define <{k} x i{w}> @f(<{k} x i{w}> %a, <{k} x i{w}> %b) {{\n  %c = add <{k} x i{w}> %a, %b\n"
    "  %d = mul <{k} x i{w}> %c, %a\n  %e = icmp slt <{k} x i{w}> %d, %b\n"
    "  %r = select <{k} x i1> %e, <{k} x i{w}> %d, <{k} x i{w}> %b\n  ret <{k} x i{w}> %r\n}}\n",
    "define i{w} @f(<{k} x i{w}> %a, i32 %i) {{\n  %s = shufflevector <{k} x i{w}> %a, <{k} x i{w}> undef, "
    "<{k} x i32> zeroinitializer\n  %e = extractelement <{k} x i{w}> %s, i32 %i\n"
    "  %v = insertelement <{k} x i{w}> %a, i{w} %e, i64 {n}\n  %x = extractelement <{k} x i{w}> %v, i32 0\n"
    "  ret i{w} %x\n}}\n",
    "define <{k} x float> @f(<{k} x i{w}> %a) {{\n  %b = sitofp <{k} x i{w}> %a to <{k} x float>\n"
    "  %c = fptoui <{k} x float> %b to <{k} x i{w}>\n  %d = uitofp <{k} x i{w}> %c to <{k} x float>\n"
    "  ret <{k} x float> %d\n}}\n",
    "@g = global [{n} x i1] zeroinitializer\ndefine i1 @f(i64 %i) {{\n"
    "  %p = getelementptr [{n} x i1], [{n} x i1]* @g, i64 0, i64 %i\n  %v = load i1, i1* %p\n  %n = xor i1 %v, true\n"
    "  store i1 %n, i1* %p\n  ret i1 %v\n}}\n",
    "@g = global [4 x i1] [i1 true, i1 false, i1 true, i1 true]\n@h = global [3 x [5 x i1]] zeroinitializer\n"
    "define [4 x i1] @f() {{\n  %v = load [4 x i1], [4 x i1]* @g\n  ret [4 x i1] %v\n}}\n",
    "define void @f([{n} x i32]* %p) {{\n  %a = alloca [{n} x i64]\n"
    "  %q = getelementptr [{n} x i64], [{n} x i64]* %a, i64 0, i64 1\n  store volatile i64 1, i64* %q\n"
    "  ret void\n}}\n",
    "define void @f({{}}* %p, [0 x i32]* %q) {{\n  %a = alloca {{}}\n  %b = alloca [0 x i8]\n"
    "  %v = load {{}}, {{}}* %p\n"
    "  store {{}} %v, {{}}* %a\n  %w = load [0 x i32], [0 x i32]* %q\n  ret void\n}}\n",
    "define {{}} @f({{}} %x) {{\n  ret {{}} %x\n}}\ndefine void @g() {{\n  %r = call {{}} @f({{}} zeroinitializer)\n"
    "  ret void\n}}\n",
    "%p = type <{{ i8, i64, i16, i{w} }}>\n@g = global %p <{{ i8 1, i64 2, i16 3, i{w} 4 }}>\n"
    "define i64 @f(%p* %s) {{\n  %q = getelementptr %p, %p* %s, i32 0, i32 1\n  %v = load i64, i64* %q, align 1\n"
    "  %r = getelementptr %p, %p* %s, i32 0, i32 3\n  store i{w} 7, i{w}* %r, align 1\n  ret i64 %v\n}}\n",
    "%s = type {{ i8, double, [3 x i{w}], {{ i1, [{k} x i8] }} }}\ndefine %s @f(%s %a) {{\n"
    "  %b = insertvalue %s %a, i8 1, 0\n  %c = extractvalue %s %b, 2, 1\n  %d = insertvalue %s %b, i{w} %c, 2, 0\n"
    "  ret %s %d\n}}\ndefine i8 @g() {{\n  %r = call %s @f(%s zeroinitializer)\n  %v = extractvalue %s %r, 0\n"
    "  ret i8 %v\n}}\n",
    "%o = type opaque\n@x = external global %o\ndefine %o* @f() {{\n  ret %o* @x\n}}\n"
    "define i8 @g(%o* %p) {{\n  %q = bitcast %o* %p to i8*\n  %v = load i8, i8* %q\n  ret i8 %v\n}}\n",
    "define {{ i64, i64, i64, i64, i64 }} @f() {{\n"
    "  ret {{ i64, i64, i64, i64, i64 }} {{ i64 1, i64 2, i64 3, i64 4, i64 5 }}\n"
    "}}\ndefine i64 @g() {{\n  %r = call {{ i64, i64, i64, i64, i64 }} @f()\n"
    "  %v = extractvalue {{ i64, i64, i64, i64, i64 }} %r, 4\n  ret i64 %v\n}}\n",
    "define i32 @f(i1 %c) {{\nentry:\n  br label %l\nl:\n  %p = phi i32 [0, %entry], [%p, %l]\n"
    "  %q = phi i32 [1, %entry], [%q, %l]\n  br i1 %c, label %l, label %e\ne:\n  %s = add i32 %p, %q\n"
    "  ret i32 %s\n}}\n",
    "define i32 @f(i32 %x) {{\nentry:\n  ret i32 %x\ndead:\n  %a = add i32 %a.1, 1\n  %a.1 = add i32 %a, 1\n"
    "  br label %dead\nalso:\n  %p = phi i32 [%p, %also]\n  br label %also\n}}\n",
    "define i32 @f() {{\nentry:\n  unreachable\nb:\n  %v = phi i32 [%v, %b], [0, %c]\n  br label %b\nc:\n"
    "  br label %b\n}}\n",
    "%big = type {{ [{n} x i8] }}\ndefine void @f(%big* byval(%big) %a, %big* sret(%big) %r, i8* nest %n, "
    "i32* inreg %i, i{w} signext %s, i{w} zeroext %z) {{\n  ret void\n}}\n"
    "define void @g(%big* %p) {{\n  %r = alloca %big\n  call void @f(%big* byval(%big) %p, %big* sret(%big) %r, "
    "i8* nest null, i32* inreg null, i{w} signext 1, i{w} zeroext 2)\n  ret void\n}}\n",
    "define i{p} @f(i{p}* %p, i{p} %x) {{\n  %a = atomicrmw add i{p}* %p, i{p} %x seq_cst\n"
    "  %c = cmpxchg i{p}* %p, i{p} %a, i{p} %x acquire monotonic\n  %v = extractvalue {{ i{p}, i1 }} %c, 0\n"
    "  fence syncscope(\"singlethread\") release\n  %l = load atomic i{p}, i{p}* %p unordered, align 16\n"
    "  %s = add i{p} %v, %l\n  ret i{p} %s\n}}\n",
    "define fp128 @f(fp128 %a, bfloat %b, x86_fp80 %c) {{\n  %d = fpext bfloat %b to fp128\n"
    "  %e = fpext x86_fp80 %c to fp128\n  %f = fadd fp128 %a, %d\n  %g = fmul fp128 %f, %e\n  ret fp128 %g\n}}\n",
    "define i32 @f(i8* %ap) {{\n  %v = va_arg i8* %ap, i32\n  %w = va_arg i8* %ap, {{ i64, double }}\n"
    "  %x = freeze i32 %v\n  ret i32 %x\n}}\n",
    "define <{k} x i{w}> @f(<{k} x i{w}*> %p, <{k} x i1> %m) {{\n"
    "  %v = call <{k} x i{w}> @llvm.masked.gather.v{k}i{w}.v{k}p0i{w}(<{k} x i{w}*> %p, i32 1, <{k} x i1> %m, "
    "<{k} x i{w}> undef)\n  ret <{k} x i{w}> %v\n}}\n"
    "declare <{k} x i{w}> @llvm.masked.gather.v{k}i{w}.v{k}p0i{w}(<{k} x i{w}*>, i32, <{k} x i1>, <{k} x i{w}>)\n",
    "define void @f(<{k} x i{w}> addrspace(7)* %p) {{\n  %v = load <{k} x i{w}>, <{k} x i{w}> addrspace(7)* %p, "
    "align 1\n  %q = addrspacecast <{k} x i{w}> addrspace(7)* %p to <{k} x i{w}>*\n"
    "  store <{k} x i{w}> %v, <{k} x i{w}>* %q, align 4294967296\n  ret void\n}}\n",
    "define void @f() !dbg !9 {{\n  ret void, !dbg !8\n}}\n!llvm.dbg.cu = !{{!1}}\n!llvm.module.flags = !{{!0}}\n"
    '!0 = !{{i32 2, !"Debug Info Version", i32 {n}}}\n'
    "!1 = distinct !DICompileUnit(language: DW_LANG_C99, file: !2, emissionKind: FullDebug)\n"
    '!2 = !DIFile(filename: "\\00", directory: "/no/such/folder")\n'
    '!9 = distinct !DISubprogram(name: "f", scope: !9, file: !2, line: 0, unit: !1, spFlags: DISPFlagDefinition)\n'
    "!8 = !DILocation(line: 0, column: 0, scope: !9, inlinedAt: !7)\n!7 = !DILocation(line: 1, scope: !9)\n",
]
VECTOR_WIDTHS = [1, 2, 3, 5, 7, 13, 31, 64, 255, 257, 1024]
TYPE_WIDTHS = [1, 7, 8, 24, 32, 64, 65, 128, 200]
COUNTS = [0, 1, 3, 4096, 1 << 32, (1 << 40) + 1, (1 << 60) - 1]


def odd_type_module(rng, header):
    text = rng.choice(TYPE_MODULES).format(k=rng.choice(VECTOR_WIDTHS), w=rng.choice(TYPE_WIDTHS),
                                           p=rng.choice([8, 16, 32, 64, 128]), n=rng.choice(COUNTS))
    return header + b"\n" + text.encode()


# Wrong operands of instructions that exist: registers past the file or of the wrong kind, immediates far out, an
# operand missing or one too many, and symbols where numbers belong.
BAD_OPERANDS = ["%s64", "%s-1", "%s99999999999999999999", "%v64", "%vm16", "%", "%%s1", "", "99999999999999999999999",
                "-9223372036854775809", "0x1ffffffffffffffff", "1<<63", "(1", "1)", "undefined_symbol@hi", "@lo",
                "%s1,%s2,%s3,%s4,%s5", "1.5", "'a", '"text"', "8(,%s1)", "-1(-1,-1)", "%s1+%s2", "."]
ODD_LINES = [
    "{label}:\n{label}:", ".set {label}, 1\n{label}:", ".globl {label}\n.local {label}\n{label}:",
    ".weak {label}\n.globl {label}", ".section {name}\n.byte 1", '.section {name},"aw"\n.long {label}',
    '.section "{name}",{flags}\n.zero 4', ".pushsection {name}\n.popsection\n.popsection", ".{name} 1, 2",
    ".type {label}, @{name}", ".size {label}, {label}", ".p2align {number}", ".align {number}, 0, {number}",
    ".fill {number}, {number}, {number}", ".byte {number}", ".short {number}", ".quad {number}",
    ".org {number}", ".equ {label}, {label} + 1\n.long {label}", "{label} = .\n{label} = .",
    ".long {long_name}", "{long_name}:", ".ascii \"{long_text}\"", ".comm {label}, {number}, {number}",
    ".uleb128 {label}", ".if {label}\n.endif", ".ifdef\n", ".else", ".endif", ".macro\n", ".include \"{name}\"",
    ".incbin \"/dev/zero\"", ".cfi_startproc\n.cfi_def_cfa_offset {number}\n.cfi_endproc", ".cfi_endproc",
    "\x00", "\xff\xfe", "\t" * 10000 + "nop", "nop " + "# comment " * 5000, ".long 1\r", "nop; nop; nop;;;;",
]
SECTION_NAMES = [".text.", ".data..x", "", "\\", ".a\\\"b", "x" * 5000, ".bss.weird name", ".note.GNU-stack",
                 ".init_array.99999999999", ".debug_line", ".symtab", ".shstrtab", "%s1"]
SECTION_FLAGS = ['"axw"', '"q"', '""', '"a",@progbits', '"a",@nobits', '"a",@note', "@progbits", '"M",@progbits,0',
                 '"aG",@progbits,grp,comdat', '"ao",@progbits,.text']
IMMEDIATES = ["0", "-1", "4096", "9223372036854775807", "-9223372036854775808", "18446744073709551615",
              "18446744073709551616", "1<<62", "0x7fffffff", "-(1<<40)", "1/0", "x"]


def broken_assembly(rng, seed):
    """The assembly of one of the project's programs, with a few lines made wrong in the ways above."""
    lines = seed.decode(errors="replace").splitlines()
    instructions = [at for at, line in enumerate(lines) if re.match(r"\s+[a-z][\w.]*\s+\S", line)]
    for _ in range(rng.randint(1, 3)):
        if instructions and rng.random() < 0.5:
            at = rng.choice(instructions)
            mnemonic, _, operands = lines[at].strip().partition(" ")
            words = operands.split(",")
            words[rng.randrange(len(words))] = rng.choice(BAD_OPERANDS + IMMEDIATES)
            if rng.random() < 0.2:
                words = words[:-1] if rng.random() < 0.5 else words + [rng.choice(BAD_OPERANDS)]
            lines[at] = f"\t{mnemonic} {','.join(words)}"
        else:
            label = rng.choice(["main", "f", ".L1", "_start", "x" * 3000, "1", "a.b$c"])
            text = rng.choice(ODD_LINES).format(
                label=label, name=rng.choice(SECTION_NAMES), flags=rng.choice(SECTION_FLAGS),
                number=rng.choice(IMMEDIATES), long_name="y" * rng.choice([300, 70000, 1 << 20]),
                long_text="z" * rng.choice([1000, 1 << 20]))
            lines.insert(rng.randrange(len(lines) + 1), text)
    return ("\n".join(lines) + rng.choice(["\n", ""])).encode(errors="surrogateescape")


def cut_short(rng, data):
    """A file cut at a random place, in its headers more often than not."""
    end = rng.randrange(min(len(data), 256)) if rng.random() < 0.5 else rng.randrange(len(data))
    return data[:end]


def archive_member(name, data):
    header = (name.ljust(16) + b"0".ljust(12) + b"0".ljust(6) + b"0".ljust(6) + b"644".ljust(8) +
              str(len(data)).encode().ljust(10) + b"`\n")
    return header + data + b"\n" * (len(data) & 1)


def cut_archive(rng, objects):
    """An archive of a few objects, without a symbol index, cut short."""
    chosen = rng.sample(objects, min(len(objects), 2))
    members = [archive_member(f"m{index}.o/".encode(), obj) for index, obj in enumerate(chosen)]
    return cut_short(rng, b"!<arch>\n" + b"".join(members))


def broken_archive(rng, objects):
    """An archive whose members are cut short, are no objects, or come with an extended name table that lies; or the
    whole archive cut short."""
    how = rng.randrange(4)
    members = [archive_member(b"a.o/", obj) for obj in rng.sample(objects, min(len(objects), 2))]
    if how == 0:
        members.append(archive_member(b"cut.o/", cut_short(rng, rng.choice(objects))))
    elif how == 1:
        members.append(archive_member(b"text.o/", rng.choice([b"", b"hello\n", b"!<arch>\n", b"\x7fELF", b"\0" * 64])))
    elif how == 2:
        names = rng.choice([b"", b"long_name.o/\n", b"no_end", b"\0" * 8])
        members = [archive_member(b"//", names)] + [archive_member(b"/" + str(rng.choice([0, 1, 5, 99999])).encode(),
                                                                   obj) for obj in objects[:1]]
    archive = b"!<arch>\n" + b"".join(members)
    return cut_short(rng, archive) if how == 3 else archive


# The options of each tool other than simdgen and qxc, whose option table odd_inputs.py already covers, with a value
# of the kinds that a parser may not expect. Each row: the tool, its option's spelling and whether the value is joined.
TOOL_OPTIONS = {
    "qxas": [("-o", False), ("--debug-prefix-map", False), ("-I", False), ("--compress-debug-sections=", True),
             ("-v", None), ("--version", None), ("--help", None), ("--bogus", None)],
    "qxld": [("-o", False), ("-e", False), ("--entry=", True), ("-L", True), ("-l", True), ("-u", False),
             ("--undefined=", True), ("--wrap=", True), ("-T", False), ("--sysroot=", True), ("-m", False),
             ("-z", False), ("-O", True), ("--threads=", True), ("--whole-archive", None), ("-s", None), ("-r", None),
             ("--bogus", None)],
    "qxsim": [("--max-instructions", False), ("--max-heap", False), ("--schedule-seed", False), ("--stats", None),
              ("--trace", None), ("--child", None), ("--bogus", None)],
}
TOOL_VALUES = ["", " ", "-1", "0", "-0", "1e9", "0x10", "18446744073709551615", "18446744073709551616",
               "99999999999999999999999999", "-9223372036854775808", "abc", "=", ",", "/", "/dev/null", "-o",
               "x" * 5000, "main", "--"]


def driver_options(table):
    """qx-clang's own options: (spelling, kind) of each row of its option table."""
    rows = re.findall(r'^(?:DRIVER_OPTION\(\w+, (?:Dash|TwoDashes), "([^"]+)", (\w+)|SIMDGEN_(FLAG|VALUE)\(\w+, '
                      r'"([^"]+)")', table, re.M)
    options = []
    for name, kind, simdgen_kind, simdgen_name in rows:
        prefix = "--" if name.endswith("=") and name.startswith("simdgen-path") else "-"
        options.append((prefix + (name or simdgen_name),
                        kind or ("Flag" if simdgen_kind == "FLAG" else "Joined")))
    return options


def odd_tool_line(rng, tool, driver_table):
    """Arguments for one tool: a few of its options, each with an odd value as its kind takes."""
    line = []
    for _ in range(rng.randint(1, 3)):
        value = rng.choice(TOOL_VALUES)
        if tool == "qx-clang":
            name, kind = rng.choice(driver_options(driver_table))
            joined = {"Flag": None, "Joined": True, "Separate": False}.get(kind, True)
        else:
            name, joined = rng.choice(TOOL_OPTIONS[tool])
        if joined is None:
            line += [name] + ([value] if rng.random() < 0.2 and tool != "qxsim" else [])
        elif joined:
            line.append(name + value)
        else:
            line += [name, value] if rng.random() < 0.9 else [name]
    return line


# What stands at an input's place instead of a readable file of the right kind.
ODD_PATHS = ["folder", "empty", "large", "sparse", "dangling link", "link loop", "through a file", "long name", "zeros"]
LARGE_SIZE = 64 << 20


def odd_path(kind, folder, input_name, content):
    """Makes the odd input of one kind in `folder`, and returns the path to give the tool."""
    path = folder / input_name
    if kind == "folder":
        path.mkdir()
    elif kind == "empty":
        path.write_bytes(b"")
    elif kind == "large":
        # The input and then blank lines, or zeros after an object or program, past what a tool should read without
        # care. (Copies of a C program would take the C parser time that grows with the square of their number.)
        filler = b"\0" if content.startswith(b"\x7fELF") or content.startswith(b"!<arch>") else b"\n"
        path.write_bytes(content + filler * LARGE_SIZE)
    elif kind == "sparse":
        with open(path, "wb") as sparse:
            sparse.truncate(LARGE_SIZE)
    elif kind == "zeros":
        path.write_bytes(b"\0" * 4096)
    elif kind == "dangling link":
        os.symlink("no-such-file", path)
    elif kind == "link loop":
        os.symlink(input_name, path)
    elif kind == "through a file":
        path.write_bytes(content or b"x")
        return input_name + "/" + input_name
    else:
        return "d" * 300 + "/" + "n" * 5000 + input_name
    return input_name
