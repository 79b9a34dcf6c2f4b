#!/usr/bin/env python3
"""Moves each named setting of simdgen off its initial value, one at a time, and runs a few programs under it.

Every Boolean is flipped, every enumeration takes each of its other names, and every number takes a few values (0, 1,
a small and a large one). Each runs at -O2 and -O3, and the settings that both code generators read under the direct
one too.
A program must give the host's answer or be refused with a message and a status of simdgen's exit table; a wrong
answer, a signal, a hang or a caught internal fault fails the sweep. A setting that leaves every program and every
message exactly as without it is listed as having no effect here. For example

    python3 -B test/harness/settings_sweep.py --build build --jobs 3 --only 'P3OPT_' --seeds 2 --kernels s000,s271

The text and stream settings (file and routine names) are not swept: they name things rather than change the code.
With --options the same is done for the back end's own options of simdgen's option table, and with --driver for the
options that qx-clang hands on to simdgen: each flag is given, and each number takes the values above.
"""

import argparse
import collections
import hashlib
import pathlib
import re
import sys
import tempfile
import threading

import configurations
import conformance
import programs
import run_programs
import store
import tsvc

ROOT = programs.ROOT
SETTINGS = ROOT / "orx/settings/option/settings.def"
OPTIONS = ROOT / "orx/settings/option/options.def"
DRIVER_OPTIONS = ROOT / "clang/driver/options.def"
STACK_PATTERNS = ["zero", "nan", "snanf", "0xdeadbeef"]
PARSERS = ROOT / "orx/settings/option/settings.cpp"
NUMBERS = {"int": ["0", "1", "4", "1000"], "uint64_t": ["0", "1", "4", "1000"], "double": ["0", "0.5", "1000"]}
NOT_SWEPT = {"const char*", "FILE*"}
# The settings that the direct code generator reads are those of the machine-level writer that both generators share.
SHARED_WRITERS = [ROOT / "orx/emit/vom", ROOT / "orx/emit/fcg"]
SWEEP_CONFIGURATIONS = {
    "O2": configurations.CONFIGURATIONS["O2"],
    "O3": f"-O3 {configurations.EXACT}",
    "O2-direct": configurations.CONFIGURATIONS["O2-direct-vector"],
}
DEFAULT_PROGRAMS = ["integers.c", "floating.c", "loop-motion.c", "tangled-flow.c", "setjmp.c", "register-pressure.c",
                    "vector-conditions.c", "vector-reductions.c", "vector-nests.c", "calls.c", "stack.c", "variadic.c"]
DEFAULT_KERNELS = "s000,s1112,s271,s3111,s2244"
SWEEP_SECONDS = 30
# The loop reports that every compilation writes, which say nothing of how it ended.
LOOP_REPORT = re.compile(r"^simdgen: vec\( *\d+\): .*\n?", re.M)
# A fault that was caught, or assembly that does not assemble, is no refusal.
RESULT_OF_BAD_BUILD = re.compile(
    r"Internal Error|Assertion|Stack dump|PLEASE submit|Segmentation|Aborted|assembler command failed")
REFUSAL_STATUSES = {1, 3, 255}
SIMDGEN_REFUSED = re.compile(r"simdgen command failed with exit code (1|3|255) |" + programs.REFUSAL.pattern)
SIGNAL_STATUSES = range(128, 160)


def enumerations():
    """The names of each enumeration, from the parse functions, in the order in which they are compared."""
    text = PARSERS.read_text()
    parsers = re.findall(r"^void parse\((\w+)& variable, const char\* text\) {(.*?)^}", text, re.S | re.M)
    return {kind: re.findall(r"NAMED\((\w+)\)", body) for kind, body in parsers if "NAMED" in body}


def settings():
    """(name, type, initial) in table order."""
    rows = re.findall(r"^SETTING\(([^,]+), (\w+), ([^)]*)\)", SETTINGS.read_text(), re.M)
    return [(name, kind.strip(), initial.strip()) for kind, name, initial in rows]


def read_by_both_generators():
    names = set()
    for folder in SHARED_WRITERS:
        for source in folder.glob("*.[ch]*"):
            names.update(re.findall(r"\b((?:GLOB|P[123]OPT)_[a-z]\w+)", source.read_text()))
    return names


def back_end_options():
    """The flags that only the back end reads, and its options that take a number."""
    table = OPTIONS.read_text()
    flags = re.findall(r'^OPTION\w*\(\w+, "([^"]+)", FLAG, COMPILER,', table, re.M)
    numbers = re.findall(r'^OPTION\w*\(\w+, "([^"]+)", EQUAL_JOIN, COMPILER, parse_(?:positive|nonnegative)_int_value',
                         table, re.M)
    return [(flag, "") for flag in flags] + [(option, f"={value}") for option in numbers for value in NUMBERS["int"]]


def driver_options():
    """qx-clang's flags for simdgen given to it directly, and its options with a value."""
    table = DRIVER_OPTIONS.read_text()
    flags = re.findall(r'^SIMDGEN_FLAG\(\w+, "([^"]+)"', table, re.M)
    valued = re.findall(r'^SIMDGEN_VALUE\(\w+, "([^"]+)"', table, re.M)
    return [(f"-{flag}", "") for flag in flags] + [
        (f"-{option}", value) for option in valued
        for value in (STACK_PATTERNS if option == "minit-stack=" else NUMBERS["int"])]


def other_values(kind, initial, names):
    if kind == "bool":
        return ["false" if initial == "true" else "true"]
    if kind in NUMBERS:
        return [value for value in NUMBERS[kind] if value != initial and value != initial.rstrip(".0")]
    return [name for name in names.get(kind, []) if name != initial]


class Builder:
    """Builds with the driver and keeps, per thread, how the build ended and a fingerprint of what it made."""

    def __init__(self):
        self.last = threading.local()

    def __call__(self, command, _program, folder):
        built = programs.execute(command, SWEEP_SECONDS, folder)
        made = pathlib.Path(folder, "t")
        self.last.ending = built
        self.last.fingerprint = hashlib.sha1((made.read_bytes() if made.exists() else b"") +
                                             built.errors.encode()).hexdigest()
        return built


def judged(outcome, detail, ending):
    """A build that failed is refused when simdgen said why with a status of its table, else crashed; with what it
    said, without the loop reports."""
    if ending is None or ending.status in (0, None):
        return outcome, detail
    said = LOOP_REPORT.sub("", ending.errors).strip()
    detail = said[:400] + "\n" + detail.splitlines()[-1]
    if ending.status in REFUSAL_STATUSES and said and not RESULT_OF_BAD_BUILD.search(said):
        return programs.REFUSED, detail
    return programs.CRASHED, detail


def run_case(options, builder, support, case):
    setting, value, configuration, program, expected = case
    flags = SWEEP_CONFIGURATIONS[configuration].split()
    if setting:
        flags += [f"{setting}{value}"] if options.driver else ["-msimdgen-options", f"{setting}{value}"]
    if isinstance(program, tsvc.Kernel):
        # The kernel's build is judged by what it said alone: the status is in the driver's last words.
        measured = tsvc.measure_kernel(options.build, flags, support, False, program)
        said = LOOP_REPORT.sub("", measured.detail).strip()
        if (measured.outcome == programs.CRASHED and SIMDGEN_REFUSED.search(said) and
                not RESULT_OF_BAD_BUILD.search(said)):
            return programs.REFUSED, said, None
        return measured.outcome, said, None
    builder.last.ending = builder.last.fingerprint = None
    outcome, detail = programs.run_on_qx(options.build, program, flags, expected, builder)
    return (*judged(outcome, detail, builder.last.ending), builder.last.fingerprint)


def load_programs(options):
    cases = []
    for name in options.programs.split(","):
        program = run_programs.read_program(ROOT / "test/run" / name)
        cases.append((program, programs.run_on_host(program)))
    folder = options.store / "csmith"
    folder.mkdir(exist_ok=True)
    seeds = range(options.first_seed, options.first_seed + options.seeds)
    cases += [case for case in map(lambda seed: conformance.csmith_case(folder, seed), seeds) if case]
    if options.vect:
        sample = argparse.Namespace(**{**vars(options), "every": options.vect, "only": ""})
        refused = conformance.read_list("vect-refused.txt")
        cases += [case for case in conformance.vect_cases(sample) if case[0].name not in refused]
    if options.kernels:
        options.only = "^(" + options.kernels.replace(",", "|") + ")$"
        cases += [(kernel, None) for kernel in tsvc.load_kernels(options)]
    return cases


def support_object(options, folder):
    support = pathlib.Path(folder, "support.o")
    built = programs.execute([options.build / "bin/qx-clang", "-fsimdgen", "-w", "-O1", "-c", "-o", support,
                              *configurations.SCALAR.split(), options.store / "tsvc/support.c"],
                             programs.COMPILE_SECONDS, folder)
    if built.status != 0:
        sys.exit(built.errors)
    return support


def main():
    parser = programs.argument_parser(__doc__)
    store.add_options(parser)
    parser.add_argument("--settings", default="", help="only the settings whose names match this pattern")
    parser.add_argument("--options", action="store_true", help="the back end's options in place of the settings")
    parser.add_argument("--driver", action="store_true", help="qx-clang's options in place of the settings")
    parser.add_argument("--start", help="the name to begin with, to take up a sweep where it stopped")
    parser.add_argument("--programs", default=",".join(DEFAULT_PROGRAMS), help="of test/run, separated by commas")
    parser.add_argument("--first-seed", type=int, default=195000, help="of the Csmith programs")
    parser.add_argument("--seeds", type=int, default=2, help="the number of Csmith programs")
    parser.add_argument("--share", type=int, default=0, metavar="N",
                        help="each value and configuration runs N of the programs in turn, not all")
    parser.add_argument("--kernels", default=DEFAULT_KERNELS, help="TSVC kernels, separated by commas")
    parser.add_argument("--vect", type=int, default=0, metavar="N", help="every N-th of GCC's vectoriser tests too")
    options = parser.parse_args()
    programs.SIMULATE_SECONDS = SWEEP_SECONDS
    store.open_store(options)
    names = enumerations()
    if options.driver:
        swept = [(name, value) for name, value in driver_options() if re.search(options.settings, name)]
    elif options.options:
        swept = [(name, value) for name, value in back_end_options() if re.search(options.settings, name)]
    else:
        swept = [(f"-q{name}", f"={value}") for name, kind, initial in settings()
                 if kind not in NOT_SWEPT and re.search(options.settings, name)
                 for value in other_values(kind, initial, names)]
    if options.start:
        swept = swept[[name for name, _ in swept].index(options.start):]
    cases = load_programs(options)
    work = [(None, None, configuration, program, expected) for configuration in SWEEP_CONFIGURATIONS
            for program, expected in cases]
    shared = read_by_both_generators()
    runs = [(name, value, configuration) for name, value in swept for configuration in SWEEP_CONFIGURATIONS
            if configuration != "O2-direct" or name.startswith("-qGLOB_") or name[2:] in shared]
    share = options.share or len(cases)
    work += [(*run, *cases[(place * share + turn) % len(cases)])
             for place, run in enumerate(runs) for turn in range(share)]
    builder = Builder()
    counts = collections.Counter()
    baseline, fingerprints, faulty = {}, collections.defaultdict(set), []
    with tempfile.TemporaryDirectory() as folder:
        support = support_object(options, folder) if options.kernels else None
        for case, (outcome, detail, fingerprint) in programs.in_parallel(
                "settings", lambda case: run_case(options, builder, support, case), work, options.jobs):
            setting, value, configuration, program, _ = case
            if setting is None:
                baseline[configuration, program.name] = fingerprint
                if outcome != programs.PASSED:
                    sys.exit(f"{program.name} ({configuration}) fails without settings: {outcome} {detail}")
                continue
            counts[outcome] += 1
            if fingerprint is not None:
                fingerprints[setting].add(fingerprint != baseline[configuration, program.name])
            if outcome in (programs.WRONG, programs.CRASHED):
                faulty.append(setting)
            if outcome != programs.PASSED:
                print(f"{outcome.upper()} {program.name} ({configuration}) {setting}{value}: " +
                      detail.replace("\n", "\n    "), flush=True)
    unchanged = [setting for setting, changed in fingerprints.items() if changed == {False}]
    print(f"settings: {len(swept)} values of {len({name for name, _ in swept})} names, "
          f"{len(cases)} programs: " + ", ".join(f"{counts[outcome]} {outcome}" for outcome in programs.OUTCOMES))
    print(f"no effect on these programs ({len(unchanged)}): {' '.join(unchanged)}")
    return 1 if faulty else 0


if __name__ == "__main__":
    sys.exit(main())
