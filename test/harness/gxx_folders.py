"""The whole programs of GCC's C++ test folders that the host passes, run as the C folders are."""

import re

import configurations
import programs
import store
from programs import Ending, Program

# The folders, by suite; each has its own list of refusals. Their programs that are run, those that say `dg-do run`;
# of the vectoriser's folder, which runs by default, those with a main() that do not say `dg-do compile`.
FOLDERS = {
    "g++-torture": "g++.dg/torture",
    "g++-vect": "g++.dg/vect",
    "g++-opt": "g++.dg/opt",
    "g++-cpp0x": "g++.dg/cpp0x",
    "g++-cpp1y": "g++.dg/cpp1y",
    "g++-cpp1z": "g++.dg/cpp1z",
    "g++-init": "g++.dg/init",
    "g++-eh": "g++.dg/eh",
    "g++-old-deja": "g++.old-deja",
}
SUFFIXES = (".C", ".cc")
# Folders whose headers a suite's programs include by a relative path.
INCLUDED = {"g++-vect": ["gcc.dg/vect"]}

# The options of a test that say what its source means; those that tune GCC itself are left out.
LANGUAGE_OPTION = re.compile(
    r"-std=\S+|-ansi|-fwrapv|-fno-strict-aliasing|-f(un)?signed-char|-fno-builtin\S*|-D\S+|-f(no-)?exceptions|"
    r"-f(no-)?rtti|-fshort-enums|-fstrict-enums|-fno-elide-constructors|-f(no-)?aligned-new(=\d+)?|"
    r"-f(no-)?sized-deallocation|-fno-threadsafe-statics|-fms-extensions|-f(no-)?char8_t|-fopenmp-simd")
# A language that a test's selector asks for, by the standard's year, and the host's default otherwise.
STANDARD = re.compile(r"c\+\+(98|11|14|17|20|2a|23|2b)(_only|_down)?")
LATER_STANDARDS = {"17": "-std=gnu++17", "20": "-std=gnu++20", "2a": "-std=gnu++20", "23": "-std=gnu++2b",
                   "2b": "-std=gnu++2b"}
# What a test may require of the machine that QX has: vectors, and words and addresses of 32 bits at least.
MACHINE_HAS = re.compile(r"vect_\w+|int32plus|size(20|24|32)plus|alloca|cxa_atexit")
DO_RUN = re.compile(r"dg-do\s+run\b(.*)")
# The other units of a program, in its folder, for every target.
MORE_UNITS = re.compile(r'dg-additional-sources\s+"?([^"}]*?)"?\s*\}')
TARGET_SELECTOR = re.compile(r"\s*\{\s*target\b(.*)")


def selector_standard(selector):
    """The option for a selector that only names standards, "" for the default; None for any other selector."""
    words = [word for word in re.split(r"[\s{}()&|!*/]+", selector) if word]
    if not all(STANDARD.fullmatch(word) for word in words):
        return None
    for word in words:
        year = STANDARD.fullmatch(word).group(1)
        if year in LATER_STANDARDS and "!" not in selector:
            return LATER_STANDARDS[year]
        if year == "98" and not words[1:]:
            return "-std=gnu++98"
    return ""


def language_flags(text, vectoriser):
    """The options under which the host and QX build a test, or None if it is not a whole program that applies to
    every machine: one that runs on some targets only or needs a property of the machine."""
    if re.search(r"dg-do\s+(compile|link|assemble|preprocess)", text):
        return None
    standards = []
    for requirement in re.findall(r"dg-require-effective-target\s+([^\s}]+)", text):
        if not MACHINE_HAS.fullmatch(requirement):
            standards.append(selector_standard(requirement))
    ran = DO_RUN.search(text)
    if vectoriser:
        if not re.search(r"\bmain\s*\(", text):
            return None
    elif not ran:
        return None
    target = ran and TARGET_SELECTOR.match(ran.group(1))
    if target:
        standards.append(selector_standard(target.group(1)))
    if None in standards:
        return None
    words = " ".join(re.findall(r'dg-(?:additional-)?options\s+"([^"]*)"\s*\}', text)).split()
    flags = [word for word in words if LANGUAGE_OPTION.fullmatch(word)]
    if not any(flag.startswith("-std=") or flag == "-ansi" for flag in flags):
        flags += [standard for standard in standards if standard][:1]
    return flags


def units(source):
    found = MORE_UNITS.search(source.read_text(errors="replace"))
    return [source] + [source.parent / name for name in (found.group(1).split() if found else [])]


def qualify_on_host(source, flags):
    """The flags when the host passes at -O0 and -O2, with its output; None if it does not."""
    program = Program(source.stem, units(source), flags)
    endings = [programs.run_on_host(program, level) for level in ("-O0", "-O2")]
    if all(ending.status == 0 for ending in endings) and endings[0].output == endings[1].output:
        return flags, endings[0].output
    return None


def cases(options, title):
    """The folder's programs that apply and that the host passes, named by their path in the folder."""
    folder = store.unpack_from_gcc(options.store, f"gcc/testsuite/{FOLDERS[title]}")
    for included in INCLUDED.get(title, []):
        store.unpack_from_gcc(options.store, f"gcc/testsuite/{included}")
    chosen = {}
    for source in sorted(path for path in folder.rglob("*") if path.suffix in SUFFIXES):
        flags = language_flags(source.read_text(errors="replace"), title == "g++-vect")
        if flags is not None:
            chosen[source] = flags
    qualified = programs.passed_on_host(options, title, list(chosen),
                                        lambda source: qualify_on_host(source, chosen[source]),
                                        lambda source: str(source.relative_to(folder)))
    print(f"{title}: {len(chosen)} whole programs, {len(qualified)} pass on the host")
    names = [name for name in qualified if re.search(options.only, name)]
    return [(Program(name, units(folder / name), qualified[name][0]), Ending(0, qualified[name][1], ""))
            for name in names]


def check(options, title):
    """Runs the suite; its list of refusals, with the reason for each group, may be missing where there are none."""
    listed = programs.ROOT / f"test/conformance/{title}-refused.txt"
    refused = set(re.sub(r"#.*", "", listed.read_text()).split()) if listed.exists() else set()
    return programs.check(title, cases(options, title), options, lambda program, _: program.name in refused,
                          options.builder)


SUITES = {title: lambda options, title=title: check(options, title) for title in FOLDERS}
