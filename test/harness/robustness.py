#!/usr/bin/env python3
"""Feeds simdgen broken input and checks that every run ends with a message and a status of its exit table, or works.

The inputs come from the project's own programs: test/run/*.c compiled to IR and bitcode, then truncated and mutated
(outside the templates of inline assembly, which are output as they stand); modules of llvm-stress-14 under the QX
triple, half of them scalarized; random option lines from simdgen's option table; and a few unreadable inputs and
unwritable outputs. What simdgen accepts must assemble. Inputs on which `opt-14 -verify` itself dies are left out.
Seeded and bounded; `make conformance` runs the default count, and

    python3 -B test/harness/robustness.py --build build --jobs 3 --count 10000 --seed 1

runs more. Every failing run is kept, with its command line, under --keep (default build/robustness).
"""

import argparse
import collections
import concurrent.futures
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile

from programs import execute

ROOT = pathlib.Path(__file__).resolve().parents[2]
SECONDS = 60
VERIFIER_TRIES = 3
# The statuses of simdgen's exit table; 74 is a write to a closed pipe.
REFUSAL_STATUSES = {1, 2, 3, 255}
CLEAN, SUCCESS, SIGNAL, HANG, UNEXPECTED, UNASSEMBLED = CLASSES = (
    "refused", "success", "signal", "hang", "unexpected status", "output that does not assemble")
# A refusal with one of these on standard error is an internal fault that was caught, not a clean refusal.
CAUGHT_FAULT = re.compile(r"Assertion|Stack dump|PLEASE submit")


def classify(status, errors, arguments):
    if status is None:
        return HANG
    if status < 0:
        return SIGNAL
    if status == 0:
        return SUCCESS
    # -quiet silences option messages by design; the status still tells.
    said = errors.strip() or (status == 1 and "-quiet" in arguments)
    if status in REFUSAL_STATUSES and said and not CAUGHT_FAULT.search(errors):
        return CLEAN
    return UNEXPECTED


def option_spellings():
    table = (ROOT / "orx/settings/option/options.def").read_text()
    return sorted(set(re.findall(r'^OPTION\w*\(\w+, "([^"]+)"', table, re.M)) - {"unknown"})


def compile_seeds(build, folder):
    """The project's run programs as textual IR; those that do not compile are left out."""
    seeds = []
    for source in sorted((ROOT / "test/run").glob("*.c")):
        target = folder / (source.stem + ".ll")
        compiled = execute([build / "bin/qx-clang", "-fsimdgen", "-O2", "-S", "-emit-llvm", source, "-o", target],
                           SECONDS, folder)
        if compiled.status == 0:
            seeds.append(target.read_bytes())
    return seeds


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


class Case:
    """One run: an input file's content (or a special path) and the arguments around it."""

    def __init__(self, kind, content=None, arguments=None, input_path=None, output="out.s"):
        self.kind, self.content, self.input_path, self.output = kind, content, input_path, output
        self.arguments = arguments or []


def make_cases(rng, count, seeds, bitcode, options, folder):
    cases = []
    special = [Case("unreadable", input_path="."), Case("unreadable", input_path="missing.ll"),
               Case("unwritable", seeds[0], output="/dev/full"), Case("unwritable", seeds[0], output="no/such/out.s"),
               Case("unwritable", seeds[0], output=".")]
    cases.extend(special)
    makers = ["truncated text", "mutated text", "truncated bitcode", "mutated bitcode", "stress", "options"]
    while len(cases) < count:
        kind = makers[len(cases) % len(makers)]
        pick = rng.randrange(len(seeds))
        if kind == "truncated text":
            cases.append(Case(kind, seeds[pick][:rng.randrange(len(seeds[pick]))]))
        elif kind == "mutated text":
            cases.append(Case(kind, mutate_text(rng, seeds[pick])))
        elif kind == "truncated bitcode":
            cases.append(Case(kind, bitcode[pick][:rng.randrange(len(bitcode[pick]))]))
        elif kind == "mutated bitcode":
            # A byte of bitcode may fall in an assembly template, which cannot be told without reading it.
            plain = [number for number, seed in enumerate(seeds) if not has_inline_asm(seed)]
            cases.append(Case(kind, mutate_bytes(rng, bitcode[rng.choice(plain)])))
        elif kind == "stress":
            cases.append(Case(kind, ("stress", rng.randrange(1 << 30), rng.randint(10, 200), module_header(seeds[0]),
                                     rng.random() < 0.5)))
        else:
            line = []
            for _ in range(rng.randint(1, 4)):
                word = rng.choice(options)
                if rng.random() < 0.5:
                    word += rng.choice(["", "=", "0", "1", "-1", "99999999999", "foo", ",", "=x,y"])
                line.append(word)
                if rng.random() < 0.3:
                    line.append(rng.choice(["", "0", "x", "-o", "--"]))
            cases.append(Case(kind, seeds[pick], arguments=line))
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


def run_case(build, number, case, keep):
    with tempfile.TemporaryDirectory(prefix="robust-") as name:
        folder = pathlib.Path(name)
        input_path = case.input_path
        if case.content is not None:
            content = case.content
            if isinstance(content, tuple):
                content = stress_module(folder, *content[1:])
                if content is None:
                    return number, case, "skipped", ""
            input_path = "in.bc" if "bitcode" in case.kind else "in.ll"
            (folder / input_path).write_bytes(content)
            # Inputs on which the reference verifier itself dies say nothing about us. Its reader may die on only
            # some runs of the same damaged file, as memory happens to lie, so it gets several.
            for _ in range(VERIFIER_TRIES):
                verified = execute(["opt-14", "-verify", "-disable-output", input_path], SECONDS, folder)
                if verified.status is None or verified.status < 0:
                    return number, case, "skipped", ""
        command = [build / "bin/simdgen", input_path, *case.arguments, "-o", case.output]
        ending = execute(command, SECONDS, folder)
        status, errors = ending.status, ending.errors
        verdict = classify(status, errors, case.arguments)
        if verdict == SUCCESS and case.output == "out.s" and (folder / "out.s").exists():
            assembled = execute([build / "bin/qxas", "out.s", "-o", "out.o"], SECONDS, folder)
            if assembled.status != 0:
                verdict, errors = UNASSEMBLED, assembled.errors
        if verdict not in (CLEAN, SUCCESS):
            kept = keep / f"{number:05d}"
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(folder, kept)
            (kept / "command").write_text(
                " ".join(map(str, command)) + f"\n# status {status}\n" + errors[-4000:])
        return number, case, verdict, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", type=pathlib.Path)
    options = parser.parse_args()
    build = options.build.resolve()
    keep = (options.keep or build / "robustness").resolve()
    keep.mkdir(parents=True, exist_ok=True)
    rng = random.Random(options.seed)

    with tempfile.TemporaryDirectory(prefix="robust-seeds-") as name:
        folder = pathlib.Path(name)
        seeds = compile_seeds(build, folder)
        bitcode = []
        for number, seed in enumerate(seeds):
            (folder / f"{number}.ll").write_bytes(seed)
            subprocess.run(["llvm-as-14", f"{number}.ll", "-o", f"{number}.bc"], cwd=folder, check=True)
            bitcode.append((folder / f"{number}.bc").read_bytes())
    cases = make_cases(rng, options.count, seeds, bitcode, option_spellings(), folder)

    tally = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for number, case, verdict, errors in pool.map(lambda item: run_case(build, *item, keep), enumerate(cases)):
            tally[verdict] += 1
            by_kind[case.kind][verdict] += 1
            if verdict not in (CLEAN, SUCCESS, "skipped"):
                last = errors.strip().splitlines()[-1:] or [""]
                print(f"{verdict}: {keep / f'{number:05d}'} ({case.kind}) {last[0][:160]}", flush=True)
    for kind, counts in sorted(by_kind.items()):
        print(f"{kind:18} " + ", ".join(f"{verdict} {n}" for verdict, n in sorted(counts.items())))
    print("total              " + ", ".join(f"{verdict} {n}" for verdict, n in sorted(tally.items())))
    return 1 if any(tally[verdict] for verdict in (SIGNAL, HANG, UNEXPECTED, UNASSEMBLED)) else 0


if __name__ == "__main__":
    sys.exit(main())
