#!/usr/bin/env python3
"""Feeds every tool broken and odd input and checks that each run ends with a message and a status of its tool's
exit table, or works; that no run ends with a signal or a hang; that no input is ever changed; and that a run that
fails leaves the output of an earlier one as it was.

The inputs come from the project's own programs: test/run/*.c compiled to IR, bitcode, objects and executables, then
truncated, mutated or flipped by one bit (outside the templates of inline assembly, which are output as they stand);
modules of llvm-stress-14 under the QX triple, half of them scalarized; random option lines from simdgen's option
table; assembly of nested repetitions and large reservations; and unreadable inputs, outputs onto the input, and
outputs onto a full device; funclet exception pads, record types nested up to a thousand deep, expressions and
statements nested thousands deep for qxc, objects of type void, long string literals and arrays of an element far
out for qxc, programs that write into a closed pipe or allocate until malloc fails,
devices as inputs, and outputs onto an input through qx-clang; and the valid but unusual inputs of odd_inputs.py: modules
with odd integer and vector widths, tokens, labels, callbr, musttail, landing pads, huge alignments, huge and empty
globals, aliases, ifuncs, comdats, calling conventions, address spaces, section names, odd metadata and constant
expressions nested deep; option values and named settings of odd kinds, repeated or in response files; C and C++ programs that stress qxc
and the driver; objects, archives and executables whose headers are sound but whose contents lie; and a program that
misbehaves under the simulator; calls of intrinsics with odd widths and constant operands out of range, odd inline
assembly constraints, allocations and address steps far out and odd initial values; C programs with broken pragma
clauses, asm operands that no register holds and odd bit fields and attributes; and assembly with odd directives and
symbol expressions; and the broken inputs of broken_inputs.py: modules of unusual types, assembly with wrong operands,
huge immediates, redefined labels, odd section names and very long lines, objects, archives and executables cut
short, archives whose members are no objects, odd values for the options of qxas, qxld, qxsim, qxc and qx-clang, and
inputs that are folders, empty, very large, dangling or looping links or paths through a file. A caught internal error is a failure as an uncaught one is. simdgen reads the IR and bitcode, qxas
the assembly, qxld links the objects, qxsim runs the executables, qxc, qx-clang and qx-clang++ compile the C and C++ programs. What simdgen accepts must assemble; what qxas and qxld accept must be an
object or a program. Inputs on which `opt-14 -verify` itself dies are left out. Seeded and bounded; `make
conformance` runs the default count, and

    python3 -B test/harness/robustness.py --build build --jobs 3 --count 10000 --seed 1

runs more. Every
failing run is kept, with its command line, under --keep (default build/robustness).
"""

import argparse
import collections
import concurrent.futures
import functools
import hashlib
import os
import pathlib
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

import broken_inputs
import odd_inputs
from programs import execute

ROOT = pathlib.Path(__file__).resolve().parents[2]
SECONDS = 60
VERIFIER_TRIES = 3
DEFAULT_COUNT = 600
# Past a run's own limits, a tool must say that it is out of memory rather than take the machine's. The simulator
# reserves the program's address space and is left out.
MEMORY_LIMIT = 3 << 30
# A flipped program may loop for ever: the simulator's own budget ends it first.
MAX_INSTRUCTIONS = 20_000_000

# The statuses of each tool's exit table, other than 0 (docs/user-guide.md); 74 is a write to a closed pipe. The
# simulator ends with the program's own status, or with one of its own after a message that starts with "qxsim:".
REFUSAL_STATUSES = {"simdgen": {1, 2, 3, 255}, "qxc": {1, 2, 3, 255}, "qxas": {1}, "qxld": {1}, "qx-clang": {1},
                    "qx-clang++": {1}}
SIMULATOR_STATUSES = {2, 124, 126, 132, 133, 136, 139}
WRITERS = {"simdgen", "qxc", "qxas", "qxld", "qx-clang", "qx-clang++"}
DRIVERS = {"qx-clang", "qx-clang++"}

CLEAN, SUCCESS, SIGNAL, HANG, UNEXPECTED, UNASSEMBLED, CHANGED, LOST, NAMELESS, FALSE_SUCCESS = CLASSES = (
    "refused", "success", "signal", "hang", "unexpected status", "output that does not assemble", "changed input",
    "lost old output", "message without its file", "false success")
FAILURES = {SIGNAL, HANG, UNEXPECTED, UNASSEMBLED, CHANGED, LOST, NAMELESS, FALSE_SUCCESS}
# A refusal with one of these on standard error is an internal fault that was caught, not a clean refusal. simdgen
# names a run without an output file with an internal error's prefix, which is its answer to that command line.
CAUGHT_FAULT = re.compile(r"Assertion|Stack dump|PLEASE submit|Internal Error(?!: Assembler source file is not specified)")
# A tool built under the sanitizers (`make sanitize`) ends with status 1 after its report, the simulator too. Memory
# still held at the exit is no fault of the run, and the leak checker is off.
SANITIZER_REPORT = re.compile(r"ERROR: \w+Sanitizer|runtime error:")
SANITIZER_OPTIONS = "detect_leaks=0"
FILE_NAME = re.compile(r"[\w./()-]+\.(o|a|s|ll|bc|c|cpp|rsp)\b")
# What an earlier run left at the output's place.
OLD_OUTPUT = b"the output of an earlier run\n"


def classify(tool, status, errors, arguments):
    if status is None:
        return HANG
    if status < 0:
        return SIGNAL
    if status == 0:
        return SUCCESS
    if tool == "qxsim":
        # The program's own status, unless the simulator stopped it and said so.
        if status in SIMULATOR_STATUSES and "qxsim:" not in errors:
            return UNEXPECTED
        faulty = re.search(r"Stack dump|PLEASE submit", errors) or SANITIZER_REPORT.search(errors)
        return UNEXPECTED if faulty else CLEAN
    # -quiet silences option messages by design, and an unknown -Z node whose name's third letter is d or f (-Zdfoo)
    # ends the run without one; the status still tells.
    silent = "-quiet" in arguments or any(re.match(r"-Z.[df]", str(argument)) for argument in arguments)
    said = errors.strip() or (status == 1 and silent)
    caught = CAUGHT_FAULT.search(errors) or SANITIZER_REPORT.search(errors)
    if status in REFUSAL_STATUSES[tool] and said and not caught:
        return CLEAN
    return UNEXPECTED


def option_spellings():
    table = (ROOT / "orx/settings/option/options.def").read_text()
    return sorted(set(re.findall(r'^OPTION\w*\(\w+, "([^"]+)"', table, re.M)) - {"unknown"})


def compile_seeds(build, folder):
    """The project's run programs as textual IR with their sources; those that do not compile are left out."""
    seeds, sources = [], []
    for source in sorted((ROOT / "test/run").glob("*.c")):
        target = folder / (source.stem + ".ll")
        compiled = execute([build / "bin/qx-clang", "-fsimdgen", "-O2", "-S", "-emit-llvm", source, "-o", target],
                           SECONDS, folder)
        if compiled.status == 0:
            seeds.append(target.read_bytes())
            sources.append(source)
    return seeds, sources


LINKED_SEEDS = 6


def link_seeds(build, sources, folder):
    """Objects and programs of the smallest run programs that end well under the simulator, and the link line."""
    objects, programs, link_line = [], [], None
    for source in sorted(sources, key=lambda path: path.stat().st_size):
        if len(programs) == LINKED_SEEDS:
            break
        made = execute([build / "bin/qx-clang", "-fsimdgen", "-O2", "-c", source, "-o", "seed.o"], SECONDS, folder)
        if made.status != 0:
            continue
        linked = execute([build / "bin/qx-clang", "-fsimdgen", "seed.o", "-o", "seed", "-lm"], SECONDS, folder)
        if linked.status != 0 or execute([build / "bin/qxsim", "--strict", "seed"], 10, folder).status != 0:
            continue
        if link_line is None:
            shown = execute([build / "bin/qx-clang", "-fsimdgen", "seed.o", "-o", "seed", "-lm", "-###"], SECONDS,
                            folder)
            link_line = shlex.split(shown.errors.strip().splitlines()[-1])
        objects.append((folder / "seed.o").read_bytes())
        programs.append((folder / "seed").read_bytes())
    return objects, programs, link_line


def assembly_seeds(build, sources, folder):
    """The assembly of the smallest run programs, as qx-clang writes it."""
    assembly = []
    for source in sorted(sources, key=lambda path: path.stat().st_size)[:LINKED_SEEDS]:
        made = execute([build / "bin/qx-clang", "-fsimdgen", "-O2", "-S", source, "-o", "seed.s"], SECONDS, folder)
        if made.status == 0:
            assembly.append((folder / "seed.s").read_bytes())
    return assembly


def module_header(seed):
    return b"\n".join(line for line in seed.splitlines() if line.startswith((b"target datalayout", b"target triple")))


TEXT_SWAPS = [(b"i32", b"i64"), (b"i64", b"i8"), (b"add", b"mul"), (b"float", b"double"), (b"load", b"store"),
              (b"icmp", b"fcmp"), (b"<4 x", b"<8 x"), (b"ptr", b"i32*"), (b"br ", b"ret "), (b"%", b"@"),
              (b"0", b"-1"), (b"1", b"4294967296"), (b"align 4", b"align 3"), (b"(", b""), (b"!", b"")]


# The template of an inline-assembly call or of module-level assembly is copied into the output as it stands: a change
# to it gives output that does not assemble, which is right for that input and hides what the run was for.
ASM_TEMPLATE = re.compile(rb'(?:^module asm\s+|\basm\s+(?:(?:sideeffect|alignstack|inteldialect|unwind)\s+)*)("[^"]*")')


def template_spans(line):
    return [match.span(1) for match in ASM_TEMPLATE.finditer(line)]


def outside(spans, start, end):
    return all(end <= first or start >= last for first, last in spans)


def has_inline_asm(text):
    return ASM_TEMPLATE.search(text) is not None


def mutate_text(rng, text):
    lines = text.splitlines(keepends=True)
    for _ in range(rng.randint(1, 4)):
        how = rng.randrange(5)
        where = rng.randrange(len(lines))
        spans = template_spans(lines[where])
        if how == 0:
            del lines[where]
        elif how == 1:
            lines.insert(rng.randrange(len(lines)), lines[where])
        elif how == 2:
            old, new = rng.choice(TEXT_SWAPS)
            line = lines[where]
            for match in re.finditer(re.escape(old), line):
                if outside(spans, *match.span()):
                    lines[where] = line[:match.start()] + new + line[match.end():]
                    break
        elif how == 3:
            other = rng.randrange(len(lines))
            lines[where], lines[other] = lines[other], lines[where]
        else:
            line = bytearray(lines[where])
            free = [at for at in range(len(line)) if outside(spans, at, at + 1)]
            if free:
                line[rng.choice(free)] = rng.randrange(32, 127)
            lines[where] = bytes(line)
    return b"".join(lines)


def mutate_bytes(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        data[rng.randrange(len(data))] = rng.randrange(256)
    return bytes(data)


def flip_bit(rng, data):
    data = bytearray(data)
    bit = rng.randrange(8 * len(data))
    data[bit // 8] ^= 1 << bit % 8
    return bytes(data)


REPEAT_COUNTS = [0, 1, 3, 1000, 100000, 4294967295]
REPEATED = [".byte 1", ".zero 1000", ".skip 65536", ".balign 4096", ".set x,1", ".long 0", '.ascii "abc"', "nop",
            ".uleb128 300", ".zero 4294967296", ".skip 1099511627776", ".zero 9223372036854775807"]


def nested_directives(rng):
    """Repetitions in repetitions around what adds little or much, with an .endr too few or too many now and then."""
    depth = rng.randint(1, 3)
    lines = [rng.choice([".data", ".text", ".bss", '.section .rodata,"a"'])]
    lines += [f".rept {rng.choice(REPEAT_COUNTS)}" for _ in range(depth)]
    lines += rng.sample(REPEATED, rng.randint(1, 2))
    lines += [".endr"] * (depth + rng.choice([0, 0, 0, -1, 1]))
    return ("\n".join(lines) + "\n").encode()


class Case:
    """One run of one tool: an input file's content (or a special path) and the arguments around it. `statuses`, when
    given, are the only endings that the run may have."""

    def __init__(self, kind, tool, content=None, arguments=None, input_path=None, output=None, onto_input=None,
                 statuses=None, wrapper=(), files=None, tool_options=(), odd_path=False):
        self.kind, self.tool, self.content, self.input_path = kind, tool, content, input_path
        # Options of qxas, qxld and qxsim, which go before the input; and whether the input's place holds something
        # other than a readable file, made from the content as broken_inputs.odd_path says.
        self.tool_options, self.odd_path = list(tool_options), odd_path
        self.arguments = arguments or []
        self.files = files or {}  # more inputs beside the input, such as response files
        self.statuses, self.wrapper = statuses, list(wrapper)
        self.output = output or {"simdgen": "out.s", "qxc": "out.s", "qxas": "out.o", "qxld": "a.out",
                                 "qx-clang": "out.o", "qx-clang++": "out.o"}.get(tool)
        self.onto_input = onto_input  # "same", "symbolic link" or "hard link": the output is the input


INPUT_NAMES = {"simdgen": "in.ll", "qxc": "in.c", "qxas": "in.s", "qxld": "in.o", "qxsim": "program",
               "qx-clang": "in.c", "qx-clang++": "in.cpp"}

# Programs for the simulator's own kinds: one writes into its standard output until a write fails, ignoring SIGPIPE
# when given an argument; the other allocates blocks of the size it is given until malloc fails, and prints how many.
PIPE_WRITER = rb"""#include <signal.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc > 1) signal(SIGPIPE, SIG_IGN);
  for (;;)
    if (write(1, "y\n", 2) < 0) return perror("write"), 9;
}
"""
HEAP_FILLER = rb"""#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  size_t size = strtoull(argv[1], 0, 10), blocks = 0;
  while (malloc(size)) blocks++;
  printf("%zu\n", blocks);
  return 0;
}
"""
CLOSED_PIPE = ROOT / "test/lit/driver/Inputs/closed_pipe.py"
FUNCLET_PADS = [
    "%t = cleanuppad within none []\n  cleanupret from %t unwind to caller",
    "%s = catchswitch within none [label %c] unwind to caller\nc:\n  %p = catchpad within %s [i8* null]\n"
    "  catchret from %p to label %ok",
    "%s = catchswitch within none [label %c] unwind to caller\nc:\n  %p = catchpad within %s []\n"
    "  %t = cleanuppad within %p []\n  cleanupret from %t unwind to caller",
]
PERSONALITIES = ["__CxxFrameHandler3", "__gxx_personality_v0", "__gxx_personality_sj0", "__C_specific_handler"]


def funclet_module(rng, header):
    personality = rng.choice(PERSONALITIES)
    return header + (f"\ndeclare i32 @{personality}(...)\ndeclare void @g()\n"
                     f"define void @f() personality i32 (...)* @{personality} {{\nentry:\n"
                     f"  invoke void @g() to label %ok unwind label %pad\npad:\n  {rng.choice(FUNCLET_PADS)}\n"
                     "ok:\n  ret void\n}\n").encode()


def nested_types(rng, header):
    depth = rng.randint(100, 1000)
    lines = ["%s0 = type { i32 }"] + [f"%s{i} = type {{ %s{i - 1}, i8 }}" for i in range(1, depth)]
    lines += [f"@g = global %s{depth - 1} zeroinitializer", "define i32 @main() {\n  ret i32 0\n}"]
    return header + b"\n" + "\n".join(lines).encode() + b"\n"


def nested_records(rng):
    depth = rng.randint(100, 1000)
    text = "struct s0 { int x; };\n" + "".join(f"struct s{i} {{ struct s{i - 1} a; char c; }};\n"
                                              for i in range(1, depth))
    return (text + f"struct s{depth - 1} g;\nint main(void) {{ return g.c; }}\n").encode()


def deep_source(rng):
    how = rng.randrange(4)
    if how == 0:
        return f"int main(void) {{ return {'!' * rng.randint(100, 4000)}0; }}\n".encode()
    if how == 1:
        return f"int main(void) {{ int x = 0; {'if (x < 5) ' * rng.randint(100, 10000)}x++; return x; }}\n".encode()
    if how == 2:
        terms = " + ".join(["x"] * rng.randint(100, 5000))
        return f"int main(void) {{ int x = 1; return ({terms}) & 1; }}\n".encode()
    depth = rng.randint(100, 3000)
    return f"int main(void) {{ int x = 0; {'{ ' * depth}x++;{' }' * depth} return x; }}\n".encode()


def odd_object(rng):
    """A C program that GNU C allows and a careless compiler trips on: objects of type void whose address is taken,
    a string literal far longer than a name, or an array of an element far out, whose syntax tree alone may pass the
    run's memory."""
    how = rng.randrange(3)
    if how == 0:
        qualifier = rng.choice(["", "const ", "volatile "])
        return (f"extern {qualifier}void v;\n{qualifier}void* p = &v;\n"
                f"{qualifier}void* f(void) {{ return &v; }}\nint g(void) {{ return *(int*)&v; }}\n").encode()
    if how == 1:
        text = "a" * rng.randint(1000, 200_000)
        return f'static const char s[] = "{text}";\nchar f(int i) {{ (void)"{text}"; return s[i]; }}\n'.encode()
    index = rng.choice([1 << 10, 1 << 20, 1 << 28, 1 << 31, 1 << 40])
    return f'static char* name[] = {{[{index:#x}] = "bar"}};\nchar* f(int i) {{ return name[i]; }}\n'.encode()


DEVICES = ["/dev/zero", "/dev/null", "/dev/full"]
DRIVER_STEPS = [["-c"], ["-S"], ["-S", "-emit-llvm"], ["-c", "-O2"], []]


def make_cases(rng, count, seeds, bitcode, options, objects, programs, sources, extras, assembly, only=None):
    cases = [Case("unreadable", "simdgen", input_path="."), Case("unreadable", "simdgen", input_path="missing.ll"),
             Case("unwritable", "simdgen", seeds[0], output="no/such/out.s"),
             Case("unwritable", "simdgen", seeds[0], output=".")]
    for tool, content in [("simdgen", seeds[0]), ("qxc", sources[0].read_bytes()), ("qxas", b"\t.data\n\t.byte 1\n"),
                          ("qxld", objects[0])]:
        cases.append(Case("full device", tool, content, output="/dev/full"))
        cases += [Case("output onto input", tool, content, onto_input=how)
                  for how in ("same", "symbolic link", "hard link")]
    for tool in ("simdgen", "qxc", "qxas", "qxld", "qxsim"):
        cases += [Case("device input", tool, input_path=device) for device in DEVICES]
    cases.append(Case("program memory", "qxsim", extras["heap"], arguments=[str(1 << 30)], statuses={0}))
    makers = ["truncated text", "mutated text", "truncated bitcode", "mutated bitcode", "stress", "options",
              "flipped object", "flipped executable", "nested directives", "flipped bitcode", "exception pads",
              "nesting depth", "parser depth", "closed pipe", "program memory", "device input",
              "driver output onto input", "odd objects", "odd modules", "odd option values", "stressing programs",
              "lying objects", "lying archives", "lying executables", "misbehaving program", "odd intrinsics",
              "odd C", "odd directives", "odd settings", "odd types", "broken assembly", "truncated object",
              "truncated archive", "truncated executable", "broken archive", "tool options", "odd paths"]
    if only:
        makers = [kind for kind in makers if re.search(only, kind)]
        cases = []
    plain = [number for number, seed in enumerate(seeds) if not has_inline_asm(seed)]
    settings = odd_inputs.valued_settings((ROOT / "orx/settings/option/settings.def").read_text())
    while len(cases) < count:
        kind = makers[len(cases) % len(makers)]
        pick = rng.randrange(len(seeds))
        if kind == "truncated text":
            cases.append(Case(kind, "simdgen", seeds[pick][:rng.randrange(len(seeds[pick]))]))
        elif kind == "mutated text":
            cases.append(Case(kind, "simdgen", mutate_text(rng, seeds[pick])))
        elif kind == "truncated bitcode":
            cases.append(Case(kind, "simdgen", bitcode[pick][:rng.randrange(len(bitcode[pick]))]))
        elif kind == "mutated bitcode":
            # A byte of bitcode may fall in an assembly template, which cannot be told without reading it.
            cases.append(Case(kind, "simdgen", mutate_bytes(rng, bitcode[rng.choice(plain)])))
        elif kind == "flipped bitcode":
            cases.append(Case(kind, "simdgen", flip_bit(rng, bitcode[rng.choice(plain)])))
        elif kind == "stress":
            cases.append(Case(kind, "simdgen", ("stress", rng.randrange(1 << 30), rng.randint(10, 200),
                                                module_header(seeds[0]), rng.random() < 0.5)))
        elif kind == "flipped object":
            cases.append(Case(kind, "qxld", flip_bit(rng, rng.choice(objects))))
        elif kind == "flipped executable":
            cases.append(Case(kind, "qxsim", flip_bit(rng, rng.choice(programs))))
        elif kind == "nested directives":
            cases.append(Case(kind, "qxas", nested_directives(rng)))
        elif kind == "exception pads":
            cases.append(Case(kind, "simdgen", funclet_module(rng, module_header(seeds[0])),
                              arguments=[rng.choice(["-O0", "-O2", "-O3", "-mbasic-cg"])]))
        elif kind == "nesting depth":
            if rng.random() < 0.5:
                cases.append(Case(kind, "simdgen", nested_types(rng, module_header(seeds[0]))))
            else:
                cases.append(Case(kind, "qxc", nested_records(rng)))
        elif kind == "parser depth":
            cases.append(Case(kind, "qxc", deep_source(rng)))
        elif kind == "odd objects":
            cases.append(Case(kind, "qxc", odd_object(rng), arguments=[rng.choice(["-O0", "-O2", "-mbasic-cg"])]))
        elif kind == "closed pipe":
            ignores = rng.random() < 0.5
            cases.append(Case(kind, "qxsim", extras["pipe"], arguments=["ignore"] if ignores else [],
                              statuses={9} if ignores else {128 + signal.SIGPIPE},
                              wrapper=[sys.executable, CLOSED_PIPE]))
        elif kind == "program memory":
            # No more blocks than the instruction budget lets the program count.
            size = rng.choice([1 << 16, 1 << 20, 1 << 26, 1 << 30, 1 << 40])
            limit = rng.choice([1 << 20, 1 << 24, 1 << 28])
            cases.append(Case(kind, "qxsim", extras["heap"], arguments=[str(size), "--max-heap", str(limit)],
                              statuses={0}))
        elif kind == "device input":
            cases.append(Case(kind, rng.choice(["simdgen", "qxc", "qxas", "qxld", "qxsim"]),
                              input_path=rng.choice(DEVICES)))
        elif kind == "driver output onto input":
            source = rng.random() < 0.5
            content = sources[pick].read_bytes() if source else seeds[pick]
            cases.append(Case(kind, "qx-clang", content, arguments=rng.choice(DRIVER_STEPS),
                              input_path="in.c" if source else "in.ll",
                              onto_input=rng.choice(["same", "symbolic link", "hard link"])))
        elif kind == "odd modules":
            cases.append(Case(kind, "simdgen", odd_inputs.odd_module(rng, module_header(seeds[0])),
                              arguments=[rng.choice(["-O0", "-O2", "-O3", "-mbasic-cg"])]))
        elif kind == "odd option values":
            line, files = odd_inputs.odd_option_line(rng, options)
            cases.append(Case(kind, "simdgen", seeds[pick], arguments=line, files=files))
        elif kind == "stressing programs":
            tool = rng.choice(["qxc", "qx-clang", "qx-clang++"])
            level = [rng.choice(["-O0", "-O2", "-O3"])]
            cases.append(Case(kind, tool, odd_inputs.stressing_program(rng, "c++" if tool == "qx-clang++" else "c"),
                              arguments=level if tool == "qxc" else ["-c", *level]))
        elif kind == "lying objects":
            cases.append(Case(kind, "qxld", odd_inputs.lying_object(rng, rng.choice(objects))))
        elif kind == "lying archives":
            cases.append(Case(kind, "qxld", odd_inputs.lying_archive(rng, rng.choice(objects)), input_path="in.a"))
        elif kind == "lying executables":
            cases.append(Case(kind, "qxsim", odd_inputs.lying_executable(rng, rng.choice(programs))))
        elif kind == "misbehaving program":
            cases.append(Case(kind, "qxsim", extras["misbehaving"], arguments=odd_inputs.misbehaviour(rng)))
        elif kind == "odd intrinsics":
            cases.append(Case(kind, "simdgen", odd_inputs.odd_intrinsic_module(rng, module_header(seeds[0])),
                              arguments=[rng.choice(["-O0", "-O2", "-O3", "-mbasic-cg"])]))
        elif kind == "odd C":
            tool = rng.choice(["qxc", "qx-clang"])
            level = [rng.choice(["-O0", "-O2", "-O3"])] + (["-mbasic-cg"] if rng.random() < 0.3 and tool == "qxc" else [])
            cases.append(Case(kind, tool, odd_inputs.odd_c_program(rng), arguments=level if tool == "qxc" else
                              ["-c", *level]))
        elif kind == "odd directives":
            cases.append(Case(kind, "qxas", odd_inputs.odd_directives(rng)))
        elif kind == "odd settings":
            cases.append(Case(kind, "simdgen", seeds[pick], arguments=odd_inputs.odd_setting_line(rng, settings)))
        elif kind == "odd types":
            cases.append(Case(kind, "simdgen", broken_inputs.odd_type_module(rng, module_header(seeds[0])),
                              arguments=[rng.choice(["-O0", "-O2", "-O3", "-mbasic-cg"])]))
        elif kind == "broken assembly":
            cases.append(Case(kind, "qxas", broken_inputs.broken_assembly(rng, rng.choice(assembly))))
        elif kind == "truncated object":
            cases.append(Case(kind, "qxld", broken_inputs.cut_short(rng, rng.choice(objects))))
        elif kind == "truncated archive":
            cases.append(Case(kind, "qxld", broken_inputs.cut_archive(rng, objects), input_path="in.a"))
        elif kind == "broken archive":
            cases.append(Case(kind, "qxld", broken_inputs.broken_archive(rng, objects), input_path="in.a"))
        elif kind == "truncated executable":
            cases.append(Case(kind, "qxsim", broken_inputs.cut_short(rng, rng.choice(programs))))
        elif kind == "tool options":
            tool = rng.choice(["qxas", "qxld", "qxsim", "qx-clang", "qxc"])
            content = {"qxas": rng.choice(assembly), "qxld": rng.choice(objects), "qxsim": rng.choice(programs),
                       "qx-clang": sources[pick].read_bytes(), "qxc": sources[pick].read_bytes()}[tool]
            if tool == "qxc":
                line, files = odd_inputs.odd_option_line(rng, options)
                cases.append(Case(kind, tool, content, arguments=line, files=files))
            elif tool == "qx-clang":
                cases.append(Case(kind, tool, content, arguments=["-c", *broken_inputs.odd_tool_line(
                    rng, tool, (ROOT / "clang/driver/options.def").read_text())]))
            else:
                cases.append(Case(kind, tool, content, tool_options=broken_inputs.odd_tool_line(rng, tool, "")))
        elif kind == "odd paths":
            tool = rng.choice(["simdgen", "qxc", "qxas", "qxld", "qxsim", "qx-clang"])
            content = {"simdgen": seeds[pick], "qxas": rng.choice(assembly), "qxld": rng.choice(objects),
                       "qxsim": rng.choice(programs)}.get(tool) or sources[pick].read_bytes()
            cases.append(Case(kind, tool, content, odd_path=rng.choice(broken_inputs.ODD_PATHS),
                              arguments=["-c"] if tool == "qx-clang" else []))
        else:
            line = []
            for _ in range(rng.randint(1, 4)):
                word = rng.choice(options)
                if rng.random() < 0.5:
                    word += rng.choice(["", "=", "0", "1", "-1", "99999999999", "foo", ",", "=x,y"])
                line.append(word)
                if rng.random() < 0.3:
                    line.append(rng.choice(["", "0", "x", "-o", "--"]))
            cases.append(Case(kind, "simdgen", seeds[pick], arguments=line))
    return cases[:count]


def stress_module(folder, seed, size, header, scalarize):
    """A random module under the QX triple; scalarized, more of it gets past the refusal of vector types."""
    made = execute(["llvm-stress-14", f"--seed={seed}", f"--size={size}"], SECONDS, folder)
    if made.status == 0 and scalarize:
        (folder / "stress.ll").write_text(made.output)
        made = execute(["opt-14", "-S", "-scalarizer", "-scalarize-load-store", "stress.ll"], SECONDS, folder)
    if made.status != 0:
        return None
    body = "\n".join(line for line in made.output.splitlines() if not line.startswith("target "))
    return header + b"\n" + body.encode() + b"\n"


def command_of(build, case, input_path, output, link_line):
    tool = build / "bin" / case.tool
    if case.tool == "simdgen":
        return [tool, input_path, *case.arguments, "-o", output]
    if case.tool == "qxc":
        return [tool, input_path, *case.arguments, "-o", output]
    if case.tool == "qxas":
        return [tool, *case.tool_options, input_path, "-o", output]
    if case.tool == "qxld":
        # The driver's link line, with this object for the user's and this output.
        words = list(link_line)
        words[words.index("-o") + 1] = output
        words[words.index("seed.o")] = input_path
        return words + case.tool_options
    if case.tool in DRIVERS:
        return [tool, "-fsimdgen", *case.arguments, input_path, "-o", output]
    # The program's own arguments, and the simulator's options that follow --max-heap among them.
    own = [word for word in case.arguments if word != "--max-heap"]
    heap = []
    if "--max-heap" in case.arguments:
        at = case.arguments.index("--max-heap")
        heap = case.arguments[at:at + 2]
        own = case.arguments[:at] + case.arguments[at + 2:]
    return [*case.wrapper, tool, "--strict", "--max-instructions", MAX_INSTRUCTIONS, *heap, *case.tool_options,
            input_path, *own]


@functools.lru_cache(maxsize=None)
def sanitized(tool):
    """Whether the tool was built under the sanitizers, whose shadow memory is past any limit of the data's size."""
    return b"__asan_init" in pathlib.Path(tool).resolve().read_bytes()


def limited(command, tool):
    if tool == "qxsim" or not shutil.which("prlimit") or sanitized(str(command[0])):
        return command
    return ["prlimit", f"--data={MEMORY_LIMIT}", "--", *command]


def files_in(folder):
    """The content of every plain file, by name."""
    return {path.name: hashlib.sha256(path.read_bytes()).hexdigest() for path in folder.iterdir()
            if path.is_file() and not path.is_symlink()}


def is_elf(path, kind):
    data = path.read_bytes()[:18] if path.is_file() else b""
    return data[:4] == b"\x7fELF" and int.from_bytes(data[16:18], "little") == kind


ELF_RELOCATABLE, ELF_EXECUTABLE = 1, 2


def judge_output(build, case, folder, input_path, output, verdict, errors, before):
    """The verdict once the files are seen: what changed, what stayed, and what a success made."""
    after = files_in(folder)
    exempt = None if case.onto_input else output
    changed = [name for name, digest in before.items() if name != exempt and after.get(name) != digest]
    if changed:
        return CHANGED, f"changed: {', '.join(changed)}\n" + errors
    if case.tool not in WRITERS:
        return verdict, errors
    # A message names the input, another input (an undefined symbol's), or the output that could not be written; an
    # option's names the option.
    named = input_path in errors or output in errors or FILE_NAME.search(errors)
    if verdict == CLEAN and not case.arguments and not case.tool_options and not named:
        return NAMELESS, errors
    if output.startswith("/") or case.onto_input:
        return verdict, errors
    written = folder / output
    if verdict == CLEAN and written.is_file() and written.read_bytes() != OLD_OUTPUT:
        return LOST, errors
    if verdict == SUCCESS:
        # Some options, such as --version, end a run that works without an output.
        if not written.is_file() or written.read_bytes() == OLD_OUTPUT:
            return (verdict if case.arguments or case.tool_options else FALSE_SUCCESS), errors
        if case.tool in ("simdgen", "qxc"):
            assembled = execute([build / "bin/qxas", output, "-o", "assembled.o"], SECONDS, folder)
            if assembled.status != 0:
                return UNASSEMBLED, assembled.errors
        elif not is_elf(written, ELF_RELOCATABLE if case.tool == "qxas" or "-c" in case.arguments else ELF_EXECUTABLE):
            return FALSE_SUCCESS, errors
    return verdict, errors


def run_case(build, number, case, keep, link_line):
    with tempfile.TemporaryDirectory(prefix="robust-") as name:
        folder = pathlib.Path(name)
        input_path = case.input_path
        if case.content is not None:
            content = case.content
            if isinstance(content, tuple):
                content = stress_module(folder, *content[1:])
                if content is None:
                    return number, case, "skipped", ""
            input_path = "in.bc" if "bitcode" in case.kind else case.input_path or INPUT_NAMES[case.tool]
            (folder / input_path).write_bytes(content)
            if input_path.endswith((".ll", ".bc")):
                # Inputs on which the reference verifier itself dies say nothing about us. Its reader may die on only
                # some runs of the same damaged file, as memory happens to lie, so it gets several.
                for _ in range(VERIFIER_TRIES):
                    verified = execute(["opt-14", "-verify", "-disable-output", input_path], SECONDS, folder)
                    if verified.status is None or verified.status < 0:
                        return number, case, "skipped", ""
            if case.odd_path:
                (folder / input_path).unlink()
                input_path = broken_inputs.odd_path(case.odd_path, folder, input_path, content)
            elif case.tool == "qxsim":
                os.chmod(folder / input_path, 0o755)
        for name, content in case.files.items():
            (folder / name).write_bytes(content)
        output = case.output
        if case.onto_input == "same":
            output = input_path
        elif case.onto_input:
            output = "link"
            if case.onto_input == "symbolic link":
                os.symlink(input_path, folder / output)
            else:
                os.link(folder / input_path, folder / output)
        elif output and not output.startswith("/") and "/" not in output and output != ".":
            (folder / output).write_bytes(OLD_OUTPUT)
        before = files_in(folder)
        command = command_of(build, case, input_path, output, link_line)
        ending = execute(limited(command, case.tool), SECONDS, folder)
        status, errors = ending.status, ending.errors
        verdict = classify(case.tool, status, errors, case.arguments)
        if case.statuses is not None and verdict not in (SIGNAL, HANG) and status not in case.statuses:
            verdict = UNEXPECTED
        verdict, errors = judge_output(build, case, folder, input_path, output, verdict, errors, before)
        if verdict in FAILURES:
            kept = keep / f"{number:05d}"
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(folder, kept, symlinks=True)
            (kept / "command").write_text(
                " ".join(map(str, command)) + f"\n# status {status}\n" + errors[-4000:])
        return number, case, verdict, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--count", type=int, default=DEFAULT_COUNT)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", type=pathlib.Path)
    parser.add_argument("--only", help="only the kinds of input whose names match this pattern")
    options = parser.parse_args()
    os.environ.setdefault("ASAN_OPTIONS", SANITIZER_OPTIONS)
    build = options.build.resolve()
    keep = (options.keep or build / "robustness").resolve()
    keep.mkdir(parents=True, exist_ok=True)
    rng = random.Random(options.seed)

    with tempfile.TemporaryDirectory(prefix="robust-seeds-") as name:
        folder = pathlib.Path(name)
        seeds, sources = compile_seeds(build, folder)
        bitcode = []
        for number, seed in enumerate(seeds):
            (folder / f"{number}.ll").write_bytes(seed)
            subprocess.run(["llvm-as-14", f"{number}.ll", "-o", f"{number}.bc"], cwd=folder, check=True)
            bitcode.append((folder / f"{number}.bc").read_bytes())
        objects, programs, link_line = link_seeds(build, sources, folder)
        assembly = assembly_seeds(build, sources, folder)
        extras = {}
        for name, text in (("pipe", PIPE_WRITER), ("heap", HEAP_FILLER),
                           ("misbehaving", odd_inputs.MISBEHAVING_PROGRAM)):
            (folder / f"{name}.c").write_bytes(text)
            # At -O0, where a block that is never used is still allocated.
            subprocess.run([build / "bin/qx-clang", "-fsimdgen", "-O0", f"{name}.c", "-o", name], cwd=folder,
                           check=True)
            extras[name] = (folder / name).read_bytes()
    cases = make_cases(rng, options.count, seeds, bitcode, option_spellings(), objects, programs, sources, extras,
                       assembly, options.only)

    tally = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for number, case, verdict, errors in pool.map(lambda item: run_case(build, *item, keep, link_line),
                                                      enumerate(cases)):
            tally[verdict] += 1
            by_kind[f"{case.kind} ({case.tool})"][verdict] += 1
            if verdict in FAILURES:
                last = errors.strip().splitlines()[-1:] or [""]
                print(f"{verdict}: {keep / f'{number:05d}'} ({case.kind}, {case.tool}) {last[0][:160]}", flush=True)
    for kind, counts in sorted(by_kind.items()):
        print(f"{kind:34} " + ", ".join(f"{verdict} {n}" for verdict, n in sorted(counts.items())))
    print(f"{'total':34} " + ", ".join(f"{verdict} {n}" for verdict, n in sorted(tally.items())))
    return 1 if any(tally[verdict] for verdict in FAILURES) else 0


if __name__ == "__main__":
    sys.exit(main())
