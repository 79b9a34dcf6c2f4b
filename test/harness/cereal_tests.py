"""The tests of cereal, the serialisation library, from Debian's package of it: its own CMake project builds them,
unchanged, for the host and, through the QX tool-chain file, for QX, and each QX program, run under the simulator,
must report what the host's does. Each test writes values of one kind through every archive of the library (binary,
portable binary, XML, JSON) into a string stream and reads them back.

The tests draw their values from std::random_device, so the number of checks made varies from run to run; what is
compared is every other line, the test cases that passed, and that no check failed."""

import os
import pathlib
import re
import shutil
import subprocess

import programs

TESTS = pathlib.Path("/usr/share/doc/libcereal-dev/tests")
HEADERS = pathlib.Path("/usr/include")
# The project's own switches: no 32-bit twin of each test (QX has no -m32) and no comparison with Boost's serialisation,
# which needs Boost; clang 14 warns of the library's deprecated copies, on the host as on QX, so no -Werror; and the
# test framework's handlers of fatal signals are left out, as they need sigaltstack, which QX lacks.
CONFIGURATION = ["-DSKIP_PORTABILITY_TEST=ON", "-DSKIP_PERFORMANCE_COMPARISON=ON", "-DBUILD_SANDBOX=OFF",
                 "-DWITH_WERROR=OFF", "-DCMAKE_CXX_STANDARD=17", "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_CXX_FLAGS=-DDOCTEST_CONFIG_NO_POSIX_SIGNALS"]
CHECKS = re.compile(r"^(\[doctest\] assertions:)\s*\d+\s*\|\s*\d+ passed", re.M)
SECONDS = 1800
# The largest test, of maps, runs 30 billion QX instructions, about the simulator's usual budget for one program.
MAX_INSTRUCTIONS = 100_000_000_000


def source_tree(store):
    """The package's tests laid out as the project's own tree: its files linked, the compressed ones expanded, and
    include/ naming the installed headers, cereal's and those of the rapidjson that Debian's cereal uses."""
    tree = store / "cereal" / "source"
    if tree.exists():
        shutil.rmtree(tree)
    for path in TESTS.rglob("*"):
        target = tree / path.relative_to(TESTS)
        if path.is_dir():
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".gz":
            with open(target.with_suffix(""), "wb") as expanded:
                subprocess.run(["gunzip", "-c", path], stdout=expanded, check=True)
        else:
            target.symlink_to(path)
    (tree / "include").mkdir()
    for library in ("cereal", "rapidjson"):
        (tree / "include" / library).symlink_to(HEADERS / library)
    return tree


def build(tree, folder, options, jobs):
    """The project's test programs, built by its own makefiles, or None with the output of the step that failed."""
    if folder.exists():
        shutil.rmtree(folder)
    for command in (["cmake", "-S", tree, "-B", folder, *CONFIGURATION, *options],
                    ["make", "-C", folder, f"-j{jobs}", "-k"]):
        done = subprocess.run([str(word) for word in command], capture_output=True, text=True, errors="replace")
        if done.returncode != 0:
            return None, done.stdout[-4000:] + done.stderr[-4000:]
    return sorted(path for path in (folder / "unittests").rglob("test_*") if path.is_file() and os.access(path, os.X_OK)), ""


# Programs whose answer on QX rests on what QX's default fast math leaves unspecified, each with its reason.
NOT_APPLICABLE = {
    "test_portable_binary_archive": "it swaps the bytes of random floats, some of which are then NaNs, and compares "
                                    "those that std::isnan passes, which fast math takes as false for every value",
}


def summary(ending):
    """What a test run must share with the host's: its status and its report, but for how many checks it made."""
    return ending.status, CHECKS.sub(r"\1 N | N passed", ending.output)


def check(options):
    if not TESTS.exists():
        raise RuntimeError(f"{TESTS} is missing: install libcereal-dev")
    tree = source_tree(options.store)
    jobs = min(options.jobs, 3)
    host, failure = build(tree, options.store / "cereal" / "host", ["-DCMAKE_CXX_COMPILER=clang++-14"], jobs)
    if host is None:
        raise RuntimeError(f"cereal's tests do not build on the host:\n{failure}")
    toolchain = options.build / "share/qx/qx.cmake"
    emulator = f"-DCMAKE_CROSSCOMPILING_EMULATOR={options.build / 'bin/qxsim'};--strict"
    qx, failure = build(tree, options.store / "cereal" / "qx", [f"--toolchain={toolchain}", emulator], jobs)
    if qx is None:
        print(f"CRASHED cereal: its tests do not build for QX:\n{failure}", flush=True)
        return False
    built = {path.name: path for path in qx}
    passed = 0
    for name, program in programs.in_parallel("cereal", lambda path: (
            programs.execute([path], SECONDS, path.parent),
            programs.execute([options.build / "bin/qxsim", "--strict", "--max-instructions", MAX_INSTRUCTIONS,
                              built[path.name]], SECONDS, path.parent) if path.name in built else None),
            host, options.jobs):
        expected, actual = program
        if name.name in NOT_APPLICABLE:
            print(f"cereal {name.name}: not applicable: {NOT_APPLICABLE[name.name]}", flush=True)
            continue
        if actual is None:
            print(f"WRONG cereal {name.name}: not built for QX", flush=True)
        elif summary(actual) != summary(expected) or expected.status != 0:
            differ = summary(expected)[1] != summary(actual)[1]
            detail = programs.first_difference(summary(expected)[1], summary(actual)[1]) if differ else \
                actual.errors[-2000:]
            print(f"WRONG cereal {name.name}: status {actual.status}: {detail}", flush=True)
        else:
            passed += 1
    applicable = [path for path in host if path.name not in NOT_APPLICABLE]
    print(f"cereal: {len(host)} test programs, {len(host) - len(applicable)} not applicable; {passed} of the "
          f"{len(applicable)} others give the host's report on QX", flush=True)
    return passed == len(applicable)


SUITES = {"cereal": check}
