"""googletest's own tests, from Debian's package, as a new user would try them: built unmodified by googletest's CMake
for QX (qx-clang++ through the installation's tool-chain file, each test program run by ctest under qxsim --strict) and
for the host (clang++ with libc++). Every test program that passes on the host must pass on QX, unless it is listed as
refused with its reason. The Python-driven tests start the test programs themselves, so on QX they run only where
qx-binfmt has the kernel run QX programs; otherwise they are counted and left out. Under --every, every Nth test
program is built and run.
"""

import json
import pathlib
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

import programs

SOURCE = pathlib.Path("/usr/src/googletest")
WITH_TESTS = ["-Dgtest_build_tests=ON", "-Dgmock_build_tests=ON"]
HOST = ["-DCMAKE_C_COMPILER=clang-14", "-DCMAKE_CXX_COMPILER=clang++-14", "-DCMAKE_CXX_FLAGS=-stdlib=libc++",
        "-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++"]
BINFMT_ENTRY = pathlib.Path("/proc/sys/fs/binfmt_misc/qx")
# The longest that one test program may take under the simulator, whose death tests start many simulators.
SECONDS = 1800


def qx_flags(build):
    return [f"--toolchain={build / 'share/qx/qx.cmake'}", f"-DCMAKE_CROSSCOMPILING_EMULATOR={build / 'bin/qxsim'};--strict"]


def configure(folder, flags):
    subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-G", "Ninja", "-Wno-dev", *WITH_TESTS, *flags], check=True,
                   stdout=subprocess.DEVNULL)


def listed_tests(folder):
    """Each test's name, and whether Python drives it, from ctest's own list."""
    listing = subprocess.run(["ctest", "--test-dir", folder, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    return {test["name"]: "python" in pathlib.Path(test["command"][0]).name
            for test in json.loads(listing.stdout)["tests"]}


def program_of(name, python_driven):
    """The ninja target of a test: its own program, or the one that its script runs."""
    return f"{name}_" if python_driven else name


def build(folder, targets, jobs):
    """The targets that built; the others failed to."""
    subprocess.run(["ninja", "-C", folder, "-k", "0", f"-j{jobs}", *targets], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return {target for target in targets if (folder / "googletest" / target).exists() or
            (folder / "googlemock" / target).exists()}


def passing(folder, names, jobs):
    """Those of the tests that ctest passes."""
    if not names:
        return set()
    report = folder / "ctest-report.xml"
    pattern = "^(" + "|".join(re.escape(name) for name in names) + ")$"
    subprocess.run(["ctest", "--test-dir", folder, f"-j{jobs}", "--timeout", str(SECONDS), "-R", pattern,
                    "--output-junit", report], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cases = ElementTree.parse(report).getroot().iter("testcase")
    return {case.get("name") for case in cases if case.get("status") == "run"}


def refused_list():
    return set(re.sub(r"#.*", "", (programs.ROOT / "test/conformance/googletest-refused.txt").read_text()).split())


def check(options):
    folder = options.store / "googletest"
    host, qx = folder / "host", folder / "qx"
    if not (host / "build.ninja").exists():
        configure(host, HOST)
    # The QX build is made anew, as the compiler that made the last one may have changed since.
    shutil.rmtree(qx, ignore_errors=True)
    configure(qx, qx_flags(options.build))
    tests = listed_tests(qx)
    runs_python = BINFMT_ENTRY.exists() and BINFMT_ENTRY.read_text().startswith("enabled")
    chosen = sorted(name for name in tests if re.search(options.only, name))[::options.every]
    python_driven = [name for name in chosen if tests[name]]
    compared = [name for name in chosen if runs_python or not tests[name]]
    targets = {name: program_of(name, tests[name]) for name in compared}

    build(host, sorted(set(targets.values())), options.jobs)
    host_passes = passing(host, compared, options.jobs)
    built = build(qx, sorted(set(targets.values())), options.jobs)
    qx_passes = passing(qx, [name for name in compared if targets[name] in built], options.jobs)

    refused = refused_list()
    outcomes = {}
    for name in sorted(host_passes):
        if name in qx_passes:
            outcomes[name] = programs.PASSED
        elif name in refused:
            outcomes[name] = programs.REFUSED
        elif targets[name] not in built:
            outcomes[name] = programs.CRASHED  # it does not build, with no refusal listed for it
        else:
            outcomes[name] = programs.WRONG
    for name, outcome in outcomes.items():
        if outcome in (programs.WRONG, programs.CRASHED):
            print(f"googletest: {name}: {outcome}" + (" (does not build)" if targets[name] not in built else ""))
    count = {outcome: sum(1 for each in outcomes.values() if each == outcome) for outcome in programs.OUTCOMES}
    programs_built = sum(1 for name in compared if targets[name] in built)
    print(f"googletest: {len(chosen)} tests, {len(python_driven)} driven by Python"
          f"{'' if runs_python else ' (not run: the kernel does not run QX programs, see qx-binfmt)'}; "
          f"of {len(compared)} run, {programs_built} build for QX, {len(host_passes)} pass on the host, "
          f"{len(qx_passes)} on QX; " + ", ".join(f"{count[outcome]} {outcome}" for outcome in programs.OUTCOMES),
          flush=True)
    return count[programs.WRONG] == 0 and count[programs.CRASHED] == 0


SUITES = {"googletest": check}
