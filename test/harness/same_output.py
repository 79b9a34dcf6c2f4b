#!/usr/bin/env python3
"""Compiles each program twice, apart in what must not matter, and checks that both runs write the same bytes.

The two runs differ in their working folder (unless debug information names it), in the environment, in the folder
for temporary files and in address-space randomisation, which the second turns off. Each is compiled to assembly by
qx-clang at several levels, by simdgen alone from the first run's IR, and by qxc. What the compilers say on standard
error and their statuses must be the same too, so a program that is refused is refused alike.

    python3 -B test/harness/same_output.py --build build --jobs 3 test/run/*.c test/run/*.cpp --torture 10

also takes every tenth torture program (unpacked into the conformance store).
"""

import argparse
import itertools
import os
import pathlib
import re
import sys
import tempfile

import configurations
import programs
import run_programs
import store

MODES = {
    "qx-clang -O0": ["qx-clang", "-fsimdgen", "-O0"],
    "qx-clang -O2": ["qx-clang", "-fsimdgen", "-O2"],
    "qx-clang -O3 packed": ["qx-clang", "-fsimdgen", "-O3", "-mvector-packed"],
    "qx-clang -O2 direct": ["qx-clang", "-fsimdgen", "-O2", *configurations.DIRECT.split()],
    "qx-clang -g -O2": ["qx-clang", "-fsimdgen", "-g", "-O2"],
    "simdgen -O2": ["simdgen", "-O2"],
    "qxc -O2": ["qxc", "-O2"],
    "qxc -g -O2": ["qxc", "-g", "-O2"],
}
FIRST_FOLDER, SECOND_FOLDER = "a", "second-working-folder"
# Only the second run sees these.
MORE_ENVIRONMENT = {"SIMDGEN_UNUSED_SETTING": "x" * 300, "LC_ALL": "C", "MALLOC_PERTURB_": "165"}


DRIVER_TEMPORARY = re.compile(r"(<folder>/tmp/[\w.+-]+)-[0-9a-f]{6}\.(ll|s|bc|o)\b")

def compile_once(build, mode, source, folder, second, program_flags):
    """What one run wrote: its assembly, or None, with its status and messages."""
    tool, *flags = MODES[mode]
    temporary = folder / "tmp"
    temporary.mkdir(exist_ok=True)
    if tool == "simdgen":
        source = folder.parent / f"{source.stem}.ll"
        flags += ["-x", "ir"]
    elif tool == "qx-clang":
        flags += [*program_flags, "-w", "-S"]
        tool += "++" if source.suffix == ".cpp" else ""
    command = [build / "bin" / tool, *flags, source, "-o", "t.s"]
    environment = ["env", f"TMPDIR={temporary}"]
    if second:
        environment = ["setarch", "-R", *environment, *(f"{key}={value}" for key, value in MORE_ENVIRONMENT.items())]
    ending = programs.execute([*environment, *command], programs.COMPILE_SECONDS, folder)
    output = folder / "t.s"
    written = output.read_bytes() if output.exists() else None
    output.unlink(missing_ok=True)
    # The driver names its temporary files at random, and simdgen's messages name the file that it read.
    errors = DRIVER_TEMPORARY.sub(r"\1-<random>.\2", ending.errors.replace(str(folder), "<folder>"))
    return written, ending.status, errors


def compare(build, source):
    """What differs between the two runs of each mode, as lines."""
    faults = []
    # A program of test/run is built with the options that it asks for, such as its language standard.
    program = run_programs.read_program(source)
    program_flags = program.flags + program.qx_flags
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        # simdgen alone reads the IR that qx-clang made of the program.
        ir = programs.execute([build / f"bin/qx-clang{program.driver_suffix}", "-fsimdgen", "-O2", *program_flags,
                               "-w", "-S", "-emit-llvm", source, "-o",
                               scratch / f"{source.stem}.ll"], programs.COMPILE_SECONDS, scratch)
        for mode, tool in MODES.items():
            if tool[0] == "simdgen" and ir.status != 0 or tool[0] == "qxc" and source.suffix != ".c":
                continue
            names_its_folder = "-g" in tool
            runs = []
            for second, name in enumerate((FIRST_FOLDER, FIRST_FOLDER if names_its_folder else SECOND_FOLDER)):
                folder = scratch / f"{name}-{second}" if not names_its_folder else scratch / name
                folder.mkdir(exist_ok=True)
                runs.append(compile_once(build, mode, source, folder, second, program_flags))
            (first_bytes, first_status, first_errors), (second_bytes, second_status, second_errors) = runs
            if first_status != second_status or first_errors != second_errors:
                faults.append(f"{source} ({mode}): statuses {first_status} and {second_status} or messages differ")
            elif first_bytes != second_bytes:
                line = next(number for number, (one, other) in enumerate(
                    itertools.zip_longest((first_bytes or b"").splitlines(), (second_bytes or b"").splitlines()), 1)
                    if one != other)
                faults.append(f"{source} ({mode}): the assembly differs from line {line}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=lambda path: pathlib.Path(path).resolve(), default=programs.ROOT / "build")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--torture", type=int, metavar="N", help="every Nth torture program too")
    store.add_options(parser)
    parser.add_argument("sources", nargs="*", type=lambda path: pathlib.Path(path).resolve())
    options = parser.parse_args()
    sources = list(options.sources)
    if options.torture:
        store.open_store(options)
        folder = store.unpack_from_gcc(options.store, "gcc/testsuite/gcc.c-torture/execute")
        sources += sorted(folder.glob("*.c"))[::options.torture]
    faults = [fault for _, found in programs.in_parallel("same output", lambda source: compare(options.build, source),
                                                         sources, options.jobs) for fault in found]
    print("\n".join(faults))
    print(f"same output: {len(sources)} programs, {len(MODES)} ways, {len(faults)} differ")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
