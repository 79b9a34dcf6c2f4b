#!/usr/bin/env python3
"""Runs the C run tests of GCC's OpenMP library (Debian's gcc-12-source) with the project's OpenMP run time on the host.

Each test is compiled once by clang-14 -fopenmp and linked twice: with clang's own run time, and with this tree's,
built for the host. A test counts when it passes with clang's; it then passes or fails with ours, and each failure
is listed with its cause: one that does not compile or link lacks a part of OpenMP that the run time does not have
and is refused; one that runs and fails is wrong and fails the run, unless clang's run time fails it too when it is run
again (a race in the test or in clang's code, which no run time can mend): that one is listed and not counted. Under --qx each test that passes with clang's run time is also compiled by qx-clang -fopenmp
and run under qxsim --strict, once the installation has the run time. Tests of offloading to devices, and those that
take more sources, are left out.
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

# Tests that do not say what they test here, with the reason.
NOT_APPLICABLE = {
    "reduction-8.c": "clang 14 updates one of the reduced array sections in the shared array, not in the thread's copy, "
                     "so that it fails now and then with any run time",
    "reduction-15.c": "clang 14 gets the reductions of array sections that start past the first element wrong with "
                      "three threads or more, with any run time",
}

# How often a test that fails with ours is run again with clang's run time before it counts as wrong.
RERUNS = 5


def run(command, timeout=60, env=None):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None


def try_on_qx(source, work, build):
    stem = work / source.parent.name / f"{source.stem}.qx"
    compiled = run([str(build / "bin/qx-clang"), "-fsimdgen", "-fopenmp", "-O2", "-w", "-fdiag-vector=0", str(source),
                    "-lm", "-o", str(stem)], timeout=300)
    if not compiled or compiled.returncode != 0:
        errors = compiled.stderr if compiled else "timeout"
        missing = sorted(set(re.findall(r"undefined symbol '([^']+)'", errors)))
        if missing:
            return f"not linked: {' '.join(missing)}"
        first = next((line for line in errors.splitlines() if "error:" in line), errors.strip()[:160])
        return f"not compiled: {first[first.find('error:'):][:160]}"
    env = {key: value for key, value in os.environ.items() if not key.startswith("OMP_")}
    ran = run([str(build / "bin/qxsim"), "--strict", str(stem)], timeout=300, env=env)
    if ran is None:
        return "timeout"
    return "passed" if ran.returncode == 0 else f"status {ran.returncode}: {ran.stderr.strip()[-160:]}"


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
    if endings[0] == "passed" and endings[1] != "passed" and not endings[1].startswith("not "):
        for _ in range(RERUNS):
            again = run([f"{stem}.clang"], timeout=60, env=env)
            if again is None or again.returncode != 0:
                return source, "passed now and then", endings[1]
    return source, endings[0], endings[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--qx", action="store_true", help="also on QX, those that pass with clang's run time")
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
            if source.name not in NOT_APPLICABLE and not DEVICE.search(source.read_text(errors="replace")):
                sources.append(source)
    work = options.store / "openmp-suite"
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        results = list(pool.map(lambda source: try_test(source, work, runtime), sources))
    for source, clang, ours in results:
        if clang == "passed now and then":
            print(f"NOT COUNTED {source.parent.name}/{source.name}: {ours} with ours, and it fails with clang's too")
    counted = [(source, ours) for source, clang, ours in results if clang == "passed"]
    failed = [(source, ours) for source, ours in counted if ours != "passed"]
    wrong = [source for source, ours in failed if not ours.startswith("not ")]
    for source, ours in failed:
        print(f"FAILED {source.parent.name}/{source.name}: {ours}")
    print(f"openmp suite: {len(sources)} tried, {len(counted)} pass with clang's run time; with ours "
          f"{len(counted) - len(failed)} passed, {len(failed) - len(wrong)} refused, {len(wrong)} wrong")
    if not options.qx or not (options.build / "sysroot/opt/orx/qx/lib/libomp.a").exists():
        if options.qx:
            print("QX: the installation has no OpenMP run time yet")
        return 1 if wrong else 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        on_qx = list(pool.map(lambda item: (item[0], try_on_qx(item[0], work, options.build)), counted))
    qx_failed = [(source, ending) for source, ending in on_qx if ending != "passed"]
    qx_wrong = [source for source, ending in qx_failed if not ending.startswith("not ")]
    for source, ending in qx_failed:
        print(f"QX FAILED {source.parent.name}/{source.name}: {ending}")
    print(f"openmp suite on QX: of {len(on_qx)}, {len(on_qx) - len(qx_failed)} passed, "
          f"{len(qx_failed) - len(qx_wrong)} refused, {len(qx_wrong)} wrong")
    return 1 if wrong or qx_wrong else 0


if __name__ == "__main__":
    sys.exit(main())
