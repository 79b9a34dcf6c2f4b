"""Builds a program for the host and for QX, runs both, and says how the QX build ended."""

import argparse
import collections
import concurrent.futures
import dataclasses
import os
import pathlib
import re
import shlex
import signal
import subprocess
import sys
import tempfile

import configurations
import store

ROOT = pathlib.Path(__file__).resolve().parents[2]
PASSED, REFUSED, WRONG, CRASHED = OUTCOMES = "passed", "refused", "wrong", "crashed"
# Under debug information only: a program that is not built without it either, whose debug information is not judged.
NOT_BUILT = "not built without -g either"
COMPILE_SECONDS = 300
SIMULATE_SECONDS = 300
# Every program runs under the simulator's strictest checks, and within a budget that ends a loop that never ends
# sooner than the clock does.
MAX_INSTRUCTIONS = 30_000_000_000
QXSIM = ["bin/qxsim", "--strict", "--max-instructions", str(MAX_INSTRUCTIONS)]
OUT_OF_INSTRUCTIONS = 124  # qxsim's status when the budget is spent

# A diagnostic for something that the system does not do; any other failure of the build is a crash. The C++
# library's headers have no suffix, and their #error is how it says what it does not have (streams, files). qxc
# takes fewer names of language standards than clang.
REFUSAL = re.compile(
    r"Unsupported llvm-ir is found!|: Restriction: |undefined symbol|^qxc: +Fatal: invalid argument to '-std'$|"
    r"(\.(c|cpp|cc|C|h)|/c\+\+/v1/[\w/.]+):\d+:\d+: (fatal )?error( #\d+)?: ", re.MULTILINE)


@dataclasses.dataclass
class Program:
    name: str
    sources: list
    flags: list = dataclasses.field(default_factory=list)  # for both builds
    qx_flags: list = dataclasses.field(default_factory=list)
    qxc_only: bool = False  # built through qxc alone

    @property
    def driver_suffix(self):
        return "++" if str(self.sources[0]).endswith((".cpp", ".cc", ".C")) else ""

    @property
    def is_c(self):
        """Whether all its units are C, which qxc needs."""
        return all(str(source).endswith(".c") for source in self.sources)


@dataclasses.dataclass
class Ending:
    status: int  # None after a timeout
    output: str
    errors: str


def execute(command, seconds, folder):
    with subprocess.Popen([str(word) for word in command], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                          start_new_session=True) as process:
        try:
            output, errors = process.communicate(timeout=seconds)
            return Ending(process.returncode, output, errors)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            return Ending(None, "", f"no end after {seconds} s")


def run_on_host(program, level="-O0", seconds=20, environment=()):
    """How the host's build ends; the compiler's ending, without a status, if it cannot be built."""
    with tempfile.TemporaryDirectory() as folder:
        compiler = f"clang{program.driver_suffix}-14"
        built = execute([compiler, level, "-w", "-ffp-contract=off", *program.flags, *program.sources, "-o", "host",
                         "-lm", "-latomic"], COMPILE_SECONDS, folder)
        if built.status != 0:
            return Ending(None, "", built.errors)
        return execute(["env", *environment, "./host"], seconds, folder)


def vectorised_lines(diagnostics):
    """The source lines of the loops that were vectorised, wholly or partly."""
    return {int(line) for line in re.findall(r"vec\( *10[12]\): [^,]*, line (\d+)", diagnostics)}


def first_difference(expected, actual):
    for number, (want, got) in enumerate(zip(expected.splitlines() + [None], actual.splitlines() + [None]), 1):
        if want != got:
            return f"line {number}: expected {want!r}, got {got!r}"
    return "the last line ends differently"


def debug_information_fault(folder):
    """What the readers of debug information find wrong in the linked program `t`, or None."""
    verified = execute(["llvm-dwarfdump-14", "--verify", "t"], COMPILE_SECONDS, folder)
    if verified.status != 0:
        found = [line for line in verified.output.splitlines() if "error" in line.lower()]
        return "llvm-dwarfdump-14 --verify: " + "\n".join(found[:8] or [verified.errors.strip()[:400]])
    dumped = execute(["readelf", "--debug-dump", "t"], COMPILE_SECONDS, folder)
    if dumped.status != 0 or dumped.errors.strip():
        return f"readelf --debug-dump: {dumped.errors.strip()[:400]}"
    return None


def build_with_driver(command, _program, folder):
    return execute(command, COMPILE_SECONDS, folder)


def run_on_qx(build, program, flags, expected, builder):
    """The outcome and, unless it passed, what happened and how to repeat it."""
    command = [build / f"bin/qx-clang{program.driver_suffix}", "-fsimdgen", "-w", *flags, *program.flags,
               *program.qx_flags, *program.sources, "-o", "t"]
    # A builder that runs other commands than the driver's says how to repeat them.
    repeat = getattr(builder, "repeat", lambda words: shlex.join(map(str, words)))(command)
    with tempfile.TemporaryDirectory() as folder:
        built = builder(command, program, folder)
        if built.status != 0 and "-g" in map(str, flags):
            without = [word for word in command if str(word) != "-g"]
            if builder(without, program, folder).status != 0:
                return NOT_BUILT, ""
        if built.status != 0:
            return REFUSED if REFUSAL.search(built.errors) else CRASHED, f"{built.errors.strip()[:400]}\n{repeat}"
        fault = debug_information_fault(folder) if "-g" in map(str, flags) else None
        ran = execute([build / QXSIM[0], *QXSIM[1:], "t"], SIMULATE_SECONDS, folder)
    if fault:
        return WRONG, f"{fault}\n{repeat}"
    if ran.status != expected.status:
        # A program that never ends hangs, whether the budget or the clock stops it.
        hung = ran.status is None or ran.status == OUT_OF_INSTRUCTIONS
        return CRASHED if hung else WRONG, f"status {ran.status} instead of {expected.status}: " \
                                           f"{ran.errors.strip()[:400]}\n{repeat}"
    if ran.output != expected.output:
        return WRONG, f"{first_difference(expected.output, ran.output)}\n{repeat}"
    return PASSED, ""


def argument_parser(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", type=lambda path: pathlib.Path(path).resolve(), default=ROOT / "build")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    configurations.add_options(parser)
    return parser


def in_parallel(title, work, items, jobs):
    """Yields (item, work(item)) in order, showing progress."""
    every = 1 if sys.stdout.isatty() else max(len(items) // 4, 100)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for done, result in enumerate(zip(items, pool.map(work, items)), 1):
            if done % every == 0:
                print(f"{title}: {done} of {len(items)}", end="\r" if every == 1 else "\n", flush=True)
            yield result


def passed_on_host(options, title, sources, qualify, name=lambda source: source.stem):
    """By name, what `qualify` gives for the sources that it passes on the host, kept in the store. Under `--every` a
    sample is taken first, so that the host builds no more programs than are run."""
    sample = sources[::options.every]
    remembered = f"{title}-host.json" if options.every == 1 else f"{title}-host-every-{options.every}.json"
    return store.remembered(options.store / remembered, lambda: {
        name(source): result for source, result in in_parallel(f"{title} on the host", qualify, sample, options.jobs)
        if result
    })


def check(title, cases, options, refusal_is_listed=lambda program, configuration: False, builder=build_with_driver,
          applies=lambda flags: True, with_qxc=False, with_debug_info=False):
    """Runs each (program, host's ending) under the chosen configurations; tells whether all is well.

    The configurations through qxc, when asked for, build the C programs alone; the others leave out what only qxc
    builds."""
    from through_qxc import build_through_qxc  # which builds on this module

    well = True
    chosen = [(name, flags) for name, flags in configurations.chosen(options, with_qxc, with_debug_info)
              if applies(flags) or options.configuration]
    for name, flags in chosen:
        counts = collections.Counter()
        through_qxc = name in configurations.THROUGH_QXC
        build = build_through_qxc(options.build) if through_qxc else builder
        spread = configurations.spread_over(cases, [name for name, _ in chosen], name, options.spread)
        chosen_cases = [case for case in spread if (case[0].is_c if through_qxc else not case[0].qxc_only)]

        def run(case):
            return run_on_qx(options.build, case[0], flags, case[1], build)

        for (program, _), (outcome, detail) in in_parallel(f"{title} {name}", run, chosen_cases, options.jobs):
            counts[outcome] += 1
            if outcome not in (PASSED, NOT_BUILT) and not (outcome == REFUSED and refusal_is_listed(program, name)):
                well = False
                print(f"{outcome.upper()} {program.name} ({name}): " + detail.replace("\n", "\n    "), flush=True)
        shown = OUTCOMES + ((NOT_BUILT,) if counts[NOT_BUILT] else ())
        print(f"{title} {name}: " + ", ".join(f"{counts[outcome]} {outcome}" for outcome in shown), flush=True)
    return well
