"""googletest's own tests, from Debian's package, as a new user would try them: built unmodified by googletest's CMake
for QX (qx-clang++ through the installation's tool-chain file, each test program run by ctest under qxsim --strict) and
for the host (clang++ with libc++). Every test program that passes on the host must pass on QX, unless it is listed as
refused or not applicable with its reason. The Python-driven tests start the test programs themselves, so on QX they run only where
the kernel runs QX programs: qx-binfmt registers the simulator for the run where this machine allows it, and takes it
back afterwards; where it cannot, they are counted and left out. Under --every, every Nth test program is built and
run.
"""

import json
import pathlib
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

import binfmt
import programs

SOURCE = pathlib.Path("/usr/src/googletest")
WITH_TESTS = ["-Dgtest_build_tests=ON", "-Dgmock_build_tests=ON"]
HOST = ["-DCMAKE_C_COMPILER=clang-14", "-DCMAKE_CXX_COMPILER=clang++-14", "-DCMAKE_CXX_FLAGS=-stdlib=libc++",
        "-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++"]
# The longest that one test program may take under the simulator, whose death tests start many simulators.
SECONDS = 1800


def qx_flags(build):
    return [f"--toolchain={build / 'share/qx/qx.cmake'}", f"-DCMAKE_CROSSCOMPILING_EMULATOR={build / 'bin/qxsim'};--strict"]


def configure(folder, flags):
    subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-G", "Ninja", "-Wno-dev", *WITH_TESTS, *flags], check=True,
                   stdout=subprocess.DEVNULL)


def own_command(command):
    """The test's own command: the tool-chain file puts qx-test-command and the simulator before one that names its
    program by a path, as the Python-driven tests name the interpreter."""
    if pathlib.Path(command[0]).name == "qx-test-command" and "--" in command:
        return command[command.index("--") + 1:]
    return command


def listed_tests(folder):
    """Each test's name, and whether Python drives it, from ctest's own list."""
    listing = subprocess.run(["ctest", "--test-dir", folder, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    return {test["name"]: "python" in pathlib.Path(own_command(test["command"])[0]).name
            for test in json.loads(listing.stdout)["tests"]}


def build(folder, tests, python_driven, jobs):
    """Those of the tests whose programs built. A C++ test is its own program, of its own name; the scripts run programs
    of other names, so with them everything is built, and they count as built."""
    subprocess.run(["ninja", "-C", folder, "-k", "0", f"-j{jobs}", *([] if python_driven else tests)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return {test for test in tests if test in python_driven or (folder / "googletest" / test).exists() or
            (folder / "googlemock" / test).exists()}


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


def read_list(name):
    return set(re.sub(r"#.*", "", (programs.ROOT / "test/conformance" / name).read_text()).split())


def check(options):
    folder = options.store / "googletest"
    host, qx = folder / "host", folder / "qx"
    if not (host / "build.ninja").exists():
        configure(host, HOST)
    # The QX build is made anew, as the compiler that made the last one may have changed since.
    shutil.rmtree(qx, ignore_errors=True)
    configure(qx, qx_flags(options.build))
    tests = listed_tests(qx)
    chosen = sorted(name for name in tests if re.search(options.only, name))[::options.every]
    python_driven = {name for name in chosen if tests[name]}
    not_applicable = read_list("googletest-not-applicable.txt")

    build(host, chosen, python_driven, options.jobs)
    host_passes = passing(host, chosen, options.jobs) - not_applicable
    built = build(qx, chosen, python_driven, options.jobs)
    with binfmt.registered(options.build) as runs_python:
        compared = [name for name in chosen if runs_python or not tests[name]]
        qx_passes = passing(qx, [name for name in compared if name in built], options.jobs)
    if not runs_python:
        host_passes -= python_driven
        built -= python_driven

    refused = read_list("googletest-refused.txt")
    outcomes = {}
    for name in sorted(host_passes):
        if name in qx_passes:
            outcomes[name] = programs.PASSED
        elif name in refused:
            outcomes[name] = programs.REFUSED
        elif name not in built:
            outcomes[name] = programs.CRASHED  # it does not build, with no refusal listed for it
        else:
            outcomes[name] = programs.WRONG
    for name, outcome in outcomes.items():
        if outcome in (programs.WRONG, programs.CRASHED):
            print(f"googletest: {name}: {outcome}" + ("" if name in built else " (does not build)"))
    count = {outcome: sum(1 for each in outcomes.values() if each == outcome) for outcome in programs.OUTCOMES}
    print(f"googletest: {len(chosen)} tests, {len(python_driven)} of them driven by Python"
          f"{'' if runs_python else ' and not run, as the kernel does not run QX programs (see qx-binfmt)'}; "
          f"of {len(compared)} run, {len(built)} build for QX, {len(host_passes)} pass on the host and are compared, "
          f"{len(qx_passes)} pass on QX: " + ", ".join(f"{count[outcome]} {outcome}" for outcome in programs.OUTCOMES),
          flush=True)
    return count[programs.WRONG] == 0 and count[programs.CRASHED] == 0


SUITES = {"googletest": check}
