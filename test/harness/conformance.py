#!/usr/bin/env python3
"""Runs outside programs, from Debian's packages, on the simulator and compares them with the host's build."""

import argparse
import re
import subprocess
import sys
import tempfile

import cereal_tests
import configurations
import gcc_run_tests
import gxx_folders
import googletest
import libstdcxx_folders
import loops
import programs
import store
import tsvc
import zlib_round_trip
from kept_ir import KeptIR
from programs import Ending, Program

LISTS = programs.ROOT / "test/conformance"
CSMITH_HOST_SECONDS = 1
DEBUG_INFO_EVERY = 10  # of the torture programs, those also compiled with debug information


def read_list(name):
    """The programs named in a list whose paragraphs are a reason, as a comment, and the programs that it covers."""
    return set(re.sub(r"#.*", "", (LISTS / name).read_text()).split())


def qualify_on_host(source, flags=()):
    """The options, `flags` and those of the language, under which the host passes at -O0 and -O2, with its output;
    None if there are none."""
    for language in (["-std=gnu89"], []):
        program = Program(source.stem, [source], [*flags, *language])
        endings = [programs.run_on_host(program, level) for level in ("-O0", "-O2")]
        if all(ending.status == 0 for ending in endings):
            return program.flags, endings[0].output
    return None


def gcc_cases(options, title, folder, sources, qualify):
    """The chosen programs of one of GCC's test folders that pass on the host, less those that do not apply, with the
    host's endings. The host's results are kept in the store."""
    qualified = programs.passed_on_host(options, title, sources, qualify)
    not_applicable = read_list(f"{title}-not-applicable.txt")
    print(f"{title}: {len(qualified)} pass on the host, {len(not_applicable & set(qualified))} of them not applicable")
    names = [name for name in qualified if name not in not_applicable and re.search(options.only, name)]
    return [(Program(name, [folder / f"{name}.c"], qualified[name][0]), Ending(0, qualified[name][1], ""))
            for name in names]


def torture(options):
    folder = store.unpack_from_gcc(options.store, "gcc/testsuite/gcc.c-torture/execute")
    cases = gcc_cases(options, "torture", folder, sorted(folder.glob("*.c")), qualify_on_host)
    refused = read_list("torture-refused.txt")
    refused_through_qxc = refused | read_list("torture-refused-qxc.txt")

    def refusal_is_listed(program, configuration):
        listed = refused_through_qxc if configuration in configurations.THROUGH_QXC else refused
        return program.name in listed

    well = programs.check("torture", cases, options, refusal_is_listed, options.builder, with_qxc=True)
    if options.configuration:
        return well
    # Debug information on a sample: the programs still run as they do without, and its readers accept it.
    sample = argparse.Namespace(**{**vars(options), "configuration": list(configurations.DEBUG_INFO)})
    return programs.check("torture", cases[::DEBUG_INFO_EVERY], sample, refusal_is_listed, options.builder) and well


# The options of a vectoriser test that say what its source means; those that tune GCC itself are left out.
LANGUAGE_OPTION = re.compile(r"-fwrapv|-fno-strict-aliasing|-std=\S+|-f(un)?signed-char|-fno-builtin\S*|-D\S+")


def language_options(source):
    text = source.read_text(errors="replace")
    words = " ".join(re.findall(r'dg-(?:additional-)?options\s+"([^"]*)"', text)).split()
    return [word for word in words if LANGUAGE_OPTION.fullmatch(word)]


def vect_cases(options):
    """GCC's tests of its own vectoriser that are whole programs: loops of every shape, checked by the programs."""
    folder = store.unpack_from_gcc(options.store, "gcc/testsuite/gcc.dg/vect")
    sources = [source for source in sorted(folder.glob("*.c"))
               if re.search(r"\bmain\s*\(", source.read_text(errors="replace"))
               and "dg-do compile" not in source.read_text(errors="replace")]
    return gcc_cases(options, "vect", folder, sources,
                     lambda source: qualify_on_host(source, [f"-I{folder}", *language_options(source)]))


def vect(options):
    refused = read_list("vect-refused.txt")
    return programs.check("vect", vect_cases(options), options, lambda program, _: program.name in refused,
                          options.builder)


def csmith_case(folder, seed):
    """The seed's program with its checksum; None if it runs long on the host."""
    source = folder / f"{seed}.c"
    program = Program(f"csmith-{seed}", [source], ["-I/usr/include/csmith"])

    def generate_and_run():
        # csmith writes platform.info into its working folder: parallel runs that share one can fail.
        with tempfile.TemporaryDirectory(prefix="csmith-") as scratch:
            subprocess.run(["csmith", "--seed", str(seed), "--output", source.resolve()], cwd=scratch, check=True)
        ending = programs.run_on_host(program, seconds=CSMITH_HOST_SECONDS)
        return ending.output if ending.status == 0 else None

    checksum = store.remembered(folder / f"{seed}.json", generate_and_run)
    return checksum and (program, Ending(0, checksum, ""))


def csmith(options):
    folder = options.store / "csmith"
    folder.mkdir(exist_ok=True)
    cases, next_seed = [], options.first_seed
    while len(cases) < options.count:
        seeds = range(next_seed, next_seed + options.count - len(cases))
        cases += [case for _, case in
                  programs.in_parallel("csmith on the host", lambda seed: csmith_case(folder, seed), seeds, options.jobs)
                  if case]
        next_seed = seeds.stop
    return programs.check("csmith", cases, options, builder=options.builder)


SUITES = {"torture": torture, "vect": vect, "csmith": csmith, "loops": loops.check, "shapes": loops.check_shapes,
          "integers": loops.check_integers, "idioms": loops.check_idioms, "everyday": loops.check_everyday,
          "kernels": loops.check_kernels, "floats": loops.check_floats, "dependences": loops.check_dependences,
          "tsvc": tsvc.check,
          "zlib": zlib_round_trip.check, **gcc_run_tests.SUITES, **gxx_folders.SUITES,
          **libstdcxx_folders.SUITES, **googletest.SUITES, **cereal_tests.SUITES}


def main():
    parser = programs.argument_parser(__doc__)
    parser.add_argument("-s", "--suite", action="append", choices=SUITES, help="default: all")
    store.add_options(parser)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=500, help="of Csmith programs")
    parser.add_argument("--loops", type=int, default=5000, help="the number of generated loops, of each suite")
    options = parser.parse_args()
    store.open_store(options)
    options.builder = KeptIR(options.store / "ir", options.build)
    return 0 if all([SUITES[name](options) for name in options.suite or SUITES]) else 1


if __name__ == "__main__":
    sys.exit(main())
