#!/usr/bin/env python3
"""Runs the OpenMP programs of test/openmp with the project's OpenMP run time and compares each with its .expected.

On the host, the host compiler's build at -O0 and -O2, with threadprivate data as thread-local variables and through
the run time, is linked with the run time built for the host. For QX, each program is compiled by qx-clang -fopenmp;
once the installation has libomp.a it is linked and run under qxsim --strict, with several seeds of the switches
between threads. The environment's program runs under a table of settings and shows what it read.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PROGRAMS = HERE.parent / "openmp"
RUNTIME = HERE.parent.parent / "platform" / "runtime" / "openmp"
LEVELS = ["-O0", "-O2"]
HOST_VARIANTS = [[], ["-fnoopenmp-use-tls"]]
SEEDS = ["1", "2", "3"]

# Each setting and the lines that the environment's program must print under it.
ENVIRONMENTS = [
    ({}, ["(processors same)", "schedule 1 chunk 0", "dynamic 0", "max active levels 1", "inner team 1"]),
    ({"OMP_NUM_THREADS": "3"}, ["max threads 3 (processors other)"]),
    ({"OMP_NUM_THREADS": "3,2"}, ["max threads 3 (processors other)", "max active levels 2", "inner team 2"]),
    ({"OMP_SCHEDULE": "guided,4"}, ["schedule 3 chunk 4"]),
    ({"OMP_SCHEDULE": " monotonic:dynamic"}, ["schedule 2 monotonic chunk 0"]),
    ({"OMP_SCHEDULE": "auto,x"}, ["schedule 1 chunk 0"]),
    ({"OMP_DYNAMIC": "TRUE"}, ["dynamic 1"]),
    ({"OMP_MAX_ACTIVE_LEVELS": "3", "OMP_NUM_THREADS": "2"}, ["max active levels 3", "inner team 2"]),
    ({"OMP_NUM_THREADS": "0"}, ["(processors same)"]),
    ({"OMP_STACKSIZE": "24M"}, ["deep stack 210"]),
]


def run(command, env=None, timeout=300):
    try:
        return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def clean_environment(extra):
    env = {key: value for key, value in os.environ.items() if not key.startswith("OMP_")}
    env.update(extra)
    return env


class Checker:
    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.failures = []

    def fail(self, what, detail):
        self.failures.append(f"{what}: {detail}")

    def compare(self, what, result, expected_lines, exact):
        if result is None:
            return self.fail(what, "no answer in time")
        if result.returncode != 0:
            return self.fail(what, f"exit status {result.returncode}\n{result.stderr}")
        lines = result.stdout.splitlines()
        if exact and lines != expected_lines:
            return self.fail(what, "output differs:\n" + result.stdout)
        missing = [wanted for wanted in expected_lines if not any(wanted in line for line in lines)]
        if missing:
            self.fail(what, f"missing {missing} in\n{result.stdout}")

    def host_build(self, source, flags):
        stem = self.work / (source.stem + "".join(flags).replace("-", "_") + "_host")
        compiled = run(["clang-14", "-fopenmp", *flags, f"-I{RUNTIME / 'include'}", "-c", str(source), "-o",
                        f"{stem}.o"])
        if compiled.returncode != 0:
            return self.fail(f"{source.name} {flags}", compiled.stderr)
        linked = run(["clang-14", f"{stem}.o", str(self.build / "platform/runtime/openmp/libqxomp_host.a"),
                      "-lpthread", "-o", str(stem)])
        if linked.returncode != 0:
            return self.fail(f"{source.name} {flags}", linked.stderr)
        return [str(stem)]

    def qx_build(self, source, flags, link):
        stem = self.work / (source.stem + "".join(flags).replace("-", "_") + "_qx")
        step = [] if link else ["-c"]
        output = str(stem) if link else f"{stem}.o"
        compiled = run([str(self.build / "bin/qx-clang"), "-fsimdgen", "-fopenmp", "-fdiag-vector=0", *flags, *step,
                        str(source), "-o", output])
        if compiled.returncode != 0:
            return self.fail(f"QX {source.name} {flags}", compiled.stderr)
        if not link:
            return None
        return [[str(self.build / "bin/qxsim"), "--strict", "--schedule-seed", seed, output] for seed in SEEDS]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=pathlib.Path, required=True)
    options = parser.parse_args()
    build = options.build.resolve()
    on_qx = (build / "sysroot/opt/orx/qx/lib/libomp.a").exists()
    with tempfile.TemporaryDirectory() as work:
        checker = Checker(build, pathlib.Path(work))
        for source in sorted(PROGRAMS.glob("*.c")):
            expected = source.with_suffix(".expected")
            builds = []
            for level in LEVELS:
                for variant in HOST_VARIANTS:
                    built = checker.host_build(source, [level, *variant])
                    builds.append((f"host {source.name} {level} {variant}", [built] if built else []))
                builds.append((f"QX {source.name} {level}", checker.qx_build(source, [level], on_qx) or []))
            for what, commands in builds:
                for command in commands:
                    if expected.exists():
                        checker.compare(f"{what} {command[-2:]}", run(command, clean_environment({})),
                                        expected.read_text().splitlines(), True)
                        continue
                    for settings, lines in ENVIRONMENTS:
                        arguments = ["20"] if "OMP_STACKSIZE" in settings else []
                        checker.compare(f"{what} {command[-2:]} {settings}",
                                        run(command + arguments, clean_environment(settings)), lines, False)
        for failure in checker.failures:
            print(failure)
        if not on_qx:
            print("QX: compiled only, as the installation has no libomp.a")
        return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
