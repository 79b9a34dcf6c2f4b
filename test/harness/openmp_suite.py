#!/usr/bin/env python3
"""Runs the C run tests of GCC's OpenMP library (Debian's gcc-12-source) with the project's OpenMP run time on the host.

Each test is compiled once by clang-14 -fopenmp and linked twice: with clang's own run time, and with this tree's,
built for the host. A test counts when it passes with clang's; it then passes or fails with ours, and each failure
is listed with its cause. Tests of offloading to devices, and those that take more sources, are left out.
"""

import argparse
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys

import store

FOLDERS = ["libgomp/testsuite/libgomp.c", "libgomp/testsuite/libgomp.c-c++-common"]
DEVICE = re.compile(r"#\s*pragma\s+omp\s+(target|teams|declare\s+target|requires)|omp_target_|acc_|dg-additional-sources"
                    r"|dg-do (compile|link)|dg-require-effective-target|dg-shouldfail|-fopenacc")


def run(command, timeout=60, env=None):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None


def try_test(source, work, runtime):
    stem = work / source.parent.name / source.stem
    stem.parent.mkdir(parents=True, exist_ok=True)
    compiled = run(["clang-14", "-fopenmp", "-O2", "-w", "-c", str(source), "-o", f"{stem}.o"])
    if not compiled or compiled.returncode != 0:
        return source, "not compiled", ""
    endings = []
    for name, link in (("clang", ["-fopenmp"]), ("ours", [str(runtime), "-lpthread"])):
        linked = run(["clang-14", f"{stem}.o", *link, "-lm", "-o", f"{stem}.{name}"])
        if not linked or linked.returncode != 0:
            missing = sorted(set(re.findall(r"undefined reference to `([^']+)'", linked.stderr if linked else "")))
            endings.append(f"not linked: {' '.join(missing)}")
            continue
        env = {key: value for key, value in os.environ.items() if not key.startswith("OMP_")}
        ran = run([f"{stem}.{name}"], timeout=60, env=env)
        endings.append("timeout" if ran is None else "passed" if ran.returncode == 0 else f"status {ran.returncode}")
    return source, endings[0], endings[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--jobs", type=int, default=3)
    store.add_options(parser)
    options = parser.parse_args()
    options.build = options.build.resolve()
    store.open_store(options)
    runtime = options.build / "platform/runtime/openmp/libqxomp_host.a"
    sources = []
    for folder in FOLDERS:
        for source in sorted(store.unpack_from_gcc(options.store, folder).glob("*.c")):
            if options.only and not re.search(options.only, source.name):
                continue
            if not DEVICE.search(source.read_text(errors="replace")):
                sources.append(source)
    work = options.store / "openmp-suite"
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        results = list(pool.map(lambda source: try_test(source, work, runtime), sources))
    counted = [(source, ours) for source, clang, ours in results if clang == "passed"]
    failed = [(source, ours) for source, ours in counted if ours != "passed"]
    for source, ours in failed:
        print(f"FAILED {source.parent.name}/{source.name}: {ours}")
    print(f"openmp suite: {len(sources)} tried, {len(counted)} pass with clang's run time; with ours "
          f"{len(counted) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
