"""GCC's other folders of run tests: the whole programs that its test directives let a machine like QX run, chosen
and qualified on the host as GCC's own test drivers would, then run under every configuration."""

import re

import programs
import store
from configurations import THROUGH_QXC
from programs import Program

TESTSUITE = "gcc/testsuite"
# The effective targets that QX has; a program that requires any other is not one of its tests.
QX_HAS = {
    "alloca", "c99_runtime", "double64", "double64plus", "exceptions", "float32", "float32_runtime", "float64",
    "float64_runtime", "float32x", "float32x_runtime", "hard_float", "indirect_jumps", "inf", "inff", "int128",
    "int32", "int32plus", "label_values", "large_double", "large_long_double", "lp64", "mempcpy", "non_bionic",
    "nonlocal_goto", "ptr32plus", "ptr_eq_long", "return_address", "scheduling", "size20plus", "size32plus",
    "stdint_types", "store_merge", "sync_char_short", "sync_int_long", "sync_long_long", "sync_long_long_runtime",
    "weak_undefined", "wchar",
}
# What GCC's vectoriser can do for a target (vect_*) limits what it checks, not what runs, as in the vectoriser suite.
VECTORISER = re.compile(r"vect_\w+")
# The other requirements that QX meets; those of the others (ifuncs, stack checks, profiling) it does not.
QX_MEETS = {"alias", "weak", "visibility", "named-sections"}
DIRECTIVE = re.compile(r"\{\s*dg-([\w-]+)\s*(.*?)\s*\}\s*(?:\*/|$)", re.MULTILINE)


def directives(text):
    """The (name, arguments) of each directive, the name without "dg-"."""
    return DIRECTIVE.findall(text)


def runs_on_qx(source, runs_by_default):
    """Whether the directives make `source` a run test that applies to QX: run on every target, and asking only for
    what QX has."""
    text = source.read_text(errors="replace")
    if not re.search(r"\bmain\s*\(", text):
        return False
    found = directives(text)
    actions = [arguments for name, arguments in found if name == "do"]
    if not (any(re.fullmatch(r"run", action) for action in actions) or (runs_by_default and not actions)):
        return False
    for name, arguments in found:
        target = arguments.split()[0] if arguments else ""
        if name == "require-effective-target" and not (target in QX_HAS or VECTORISER.fullmatch(target)):
            return False
        if name.startswith("require-") and name != "require-effective-target" and name[8:] not in QX_MEETS:
            return False
    return True


def additional_sources(source):
    text = source.read_text(errors="replace")
    return [source.parent / name for name in
            " ".join(arguments for name, arguments in directives(text) if name == "additional-sources").split()]


def language_options(source):
    """The options of the test's directives that say what its source means, less those for some targets only."""
    from conformance import LANGUAGE_OPTION  # which registers these suites

    words = " ".join(re.fullmatch(r'"([^"]*)"', arguments).group(1)
                     for name, arguments in directives(source.read_text(errors="replace"))
                     if name in ("options", "additional-options") and re.fullmatch(r'"[^"]*"', arguments)).split()
    return [word for word in words if LANGUAGE_OPTION.fullmatch(word)]


def qualify_on_host(source):
    """The options of the test's language under which the host passes at -O0 and -O2, with its output; None if there
    are none. Without a standard of its own, a test is written for GCC's default and tried under the old one after."""
    flags = [f"-I{source.parent}", *language_options(source)]
    sources = [source, *additional_sources(source)]
    tried = [[]] if any(flag.startswith("-std=") for flag in flags) else [[], ["-std=gnu89"]]
    for language in tried:
        program = Program(source.stem, sources, [*flags, *language])
        endings = [programs.run_on_host(program, level) for level in ("-O0", "-O2")]
        if all(ending.status == 0 for ending in endings):
            return program.flags, endings[0].output
    return None


def run_tests(title, member, runs_by_default):
    def check(options):
        from conformance import gcc_cases, read_list  # which registers these suites

        folder = store.unpack_from_gcc(options.store, f"{TESTSUITE}/{member}")
        sources = [source for source in sorted(folder.glob("*.c")) if runs_on_qx(source, runs_by_default)]
        cases = gcc_cases(options, title, folder, sources, qualify_on_host)
        cases = [(Program(program.name, [program.sources[0], *additional_sources(program.sources[0])], program.flags),
                  ending) for program, ending in cases]
        refused = read_list(f"{title}-refused.txt")
        refused_through_qxc = refused | read_list(f"{title}-refused-qxc.txt")

        def refusal_is_listed(program, configuration):
            return program.name in (refused_through_qxc if configuration in THROUGH_QXC else refused)

        return programs.check(title, cases, options, refusal_is_listed, options.builder, with_qxc=True)
    return check


# In gcc.dg and its torture folder a test runs only where it says so; in the others every test runs.
SUITES = {
    "dg-torture": run_tests("dg-torture", "gcc.dg/torture", runs_by_default=False),
    "ieee": run_tests("ieee", "gcc.c-torture/execute/ieee", runs_by_default=True),
    "vect-complex": run_tests("vect-complex", "gcc.dg/vect/complex", runs_by_default=True),
    "dg": run_tests("dg", "gcc.dg", runs_by_default=False),
}
