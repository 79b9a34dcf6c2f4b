"""The run tests of GCC's C++ library, from its folders of the library's parts, that the host passes with libc++.

They are written for GCC's library, so only those that build and pass on the host with libc++ and with a VERIFY of
our own (libstdcxx/testsuite_hooks.h) are run; each runs under one configuration in turn unless --spread says more,
as they are many and are about the library more than about the compiler.
"""

import copy
import pathlib
import re

import programs
import store
from programs import Ending, Program

FOLDERS = ["18_support", "19_diagnostics", "20_util", "21_strings", "22_locale", "23_containers", "24_iterators",
           "25_algorithms", "26_numerics", "27_io", "28_regex", "30_threads"]
HOOKS = pathlib.Path(__file__).resolve().parent / "libstdcxx"
# A test that is not a whole program run, or that needs what only GCC's library or a target of GCC's has.
NOT_RUN = re.compile(r"dg-do\s+(compile|link|assemble|preprocess)|dg-error|dg-(require|xfail)-\S*|"
                     r"\{\s*xfail\b|dg-additional-sources")
STANDARD = re.compile(r"-std=\S+")
SELECTED_STANDARD = re.compile(r"\{\s*(?:target|dg-do\s+run\s+\{\s*target)\s+c\+\+(\d\d|2a|2b)\b")
# What the tests of threads ask of the target, which QX has: the requirement is dropped and -pthread added. The
# standards that they ask for are below the one that a test gets by default.
THREADS = "30_threads"
THREAD_REQUIREMENTS = re.compile(r"\{\s*dg-require-(?:gthreads|gthreads-timed|sleep|sched-yield|nprocs|cstdint|"
                                 r"atomic-builtins|effective-target\s+(?:pthread|c\+\+11|c\+\+14|c\+\+17))"
                                 r"\s*(?:\"\")?\s*\}")
LATER = {"20": "-std=gnu++20", "2a": "-std=gnu++20", "23": "-std=gnu++2b", "2b": "-std=gnu++2b"}


def language_flags(text, of_threads=False):
    """The options of a test that applies, or None."""
    if of_threads:
        text = THREAD_REQUIREMENTS.sub("", text)
    if NOT_RUN.search(text):
        return None
    options = " ".join(re.findall(r'dg-options\s+"([^"]*)"\s*\}', text))
    standard = STANDARD.search(options)
    selected = SELECTED_STANDARD.search(text)
    flags = [standard.group(0) if standard else LATER.get(selected.group(1) if selected else "", "-std=gnu++17")]
    return flags + ["-stdlib=libc++", f"-I{HOOKS}", "-Wno-deprecated-declarations"] + (["-pthread"] if of_threads else [])


def qualify_on_host(source, flags):
    ending = programs.run_on_host(Program(source.stem, [source], flags))
    return (flags, ending.output) if ending.status == 0 else None


def cases(options):
    suite = store.unpack_from_gcc(options.store, "libstdc++-v3/testsuite")
    chosen = {}
    for folder in FOLDERS:
        for source in sorted((suite / folder).rglob("*.cc")):
            flags = language_flags(source.read_text(errors="replace"), folder == THREADS)
            if flags is not None:
                chosen[source] = flags
    qualified = programs.passed_on_host(options, "libstdc++", list(chosen),
                                        lambda source: qualify_on_host(source, chosen[source]),
                                        lambda source: str(source.relative_to(suite)))
    print(f"libstdc++: {len(chosen)} whole programs, {len(qualified)} pass on the host")
    not_applicable = read_list("libstdc++-not-applicable.txt")
    names = [name for name in qualified if re.search(options.only, name) and name not in not_applicable]
    return [(Program(name, [suite / name], qualified[name][0]), Ending(0, qualified[name][1], "")) for name in names]


def read_list(name):
    return set(re.sub(r"#.*", "", (programs.ROOT / "test/conformance" / name).read_text()).split())


def check(options):
    refused = read_list("libstdc++-refused.txt")
    spread = copy.copy(options)
    spread.spread = options.spread or 1
    return programs.check("libstdc++", cases(options), spread, lambda program, _: program.name in refused,
                          options.builder)


SUITES = {"libstdc++": check}
