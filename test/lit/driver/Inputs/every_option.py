"""Passes every option of simdgen's table, and every option that the driver hands on to simdgen, with a valid value,
and reports each one that is refused or says something it should not.

usage: every_option.py REPOSITORY WORK_FOLDER

Each option is tried alone on a small routine. A row of QUIET_BUT lists what an option is meant to say; every other
option must compile the routine and say nothing."""
import os
import re
import subprocess
import sys

repository, work = sys.argv[1], sys.argv[2]

# A value that each option accepts, where the plain "8" (or "x" for a text) would not do.
VALUES = {
    "-O": "3", "-g": "1", "-gdwarf": "4", "-msched": "block", "-std": "gnu++14", "-x": "ir", "-Z": "fullmsg",
    "-q": "P2OPT_opt_level=3", "-fdiag-vector": "2", "-fdiag-inline": "2", "-fdiag-parallel": "2",
    "-minit-stack": "nanf", "-traceback": "verbose", "-mwork-vector-kind": "none", "-mno-work-vector-kind": "none",
    "-Werror": "unknown-option-errors", "-Wno-error": "unknown-option-errors", "-fcfi-sections": "eh_frame",
    "-minstruction-scheduling-level": "1", "-Wa": "-x", "-We": "-x", "-Wl": "-x", "-Wn": "-x", "-Wo": "-x",
}

# Options that need another beside them to make sense.
PARTNERS = {"-MF": ["-M"], "-MP": ["-M"], "-MT": ["-M"], "-traditional": ["-E"], "-dD": ["-E"], "-dI": ["-E"],
            "-dM": ["-E"], "-dN": ["-E"]}

# What an option says on standard error (a pattern), and whether it writes no assembly.
QUIET_BUT = {
    "-v": r"^\S*simdgen -v .*\nCompiling: f\n$",
    "-Zverbose": r"^\S*simdgen -Zverbose .*\nCompiling: f\n$",
    "-Zdump_option": r"^--sysinclude +: not specified\n(.*\n)*-x +: none\n$",
    "-fPIE": r"^simdgen: Warning: '-fPIE' is not supported and ignored\n$",
    "-fno-PIE": r"^simdgen: Warning: '-fno-PIE' is not supported and ignored\n$",
    "-fpie": r"^simdgen: Warning: '-fpie' is not supported and ignored\n$",
    "-fno-pie": r"^simdgen: Warning: '-fno-pie' is not supported and ignored\n$",
}
NO_ASSEMBLY = {"--version", "--help"}


def rows():
    table = open(os.path.join(repository, "orx/settings/option/options.def")).read()
    for name, match in re.findall(r'^OPTION\w*\(\w+, "([^"]+)", (\w+),', table, re.M):
        if match != "NO_MATCH":
            yield name, match


def arguments(name, match):
    if name == "-o":
        return []  # every run names its output
    value = VALUES.get(name, "8")
    joined = {"JOIN": "", "EQUAL_JOIN": "=", "HYPHEN_JOIN": "-", "COMMA_JOIN": ","}
    if match == "FLAG":
        own = [name]
    elif match in joined:
        own = [name + joined[match] + value]
    else:
        own = [name, value]
    return PARTNERS.get(name, []) + own


def check(command, expected, wants_assembly, output):
    if os.path.exists(output):
        os.remove(output)
    run = subprocess.run(command, cwd=work, capture_output=True, text=True)
    said = re.sub(r"(?m)^\w+: vec\( *\d+\):.*\n", "", run.stderr)  # the loop's diagnostics
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    if not re.search(expected, said):
        problems.append(f"said {said!r}")
    if wants_assembly and not (os.path.exists(output) and os.path.getsize(output) > 0):
        problems.append("wrote no assembly")
    return problems


failures = 0
tried = 0
source = os.path.join(work, "f.c")
with open(source, "w") as file:
    file.write("double a[100];\nint f(int n) { for (int i = 0; i < n; i++) a[i] = i; return n; }\n")
ir = os.path.join(work, "f.ll")
subprocess.run(["qx-clang", "-fsimdgen", "-O2", "-S", "-emit-llvm", source, "-o", ir], check=True)

for name, match in rows():
    if name == "--":
        command = ["simdgen", "-o", "f.s", "--", ir]
    else:
        command = ["simdgen"] + arguments(name, match) + [ir, "-o", "f.s"]
    tried += 1
    problems = check(command, QUIET_BUT.get(name, r"^$"), name not in NO_ASSEMBLY, os.path.join(work, "f.s"))
    if problems:
        failures += 1
        print(f"simdgen {name}: {'; '.join(problems)}")

# The driver's rows that go to simdgen, and clang's own that go with them.
driver = open(os.path.join(repository, "clang/driver/options.def")).read()
handed_on = re.findall(r'^SIMDGEN_(?:FLAG|VALUE)\(\w+, "([^"]+)"', driver, re.M)
handed_on += [identifier.replace("_", "-") for identifier in re.findall(r"^SIMDGEN_CLANG_FLAG\((\w+)\)", driver, re.M)]
for option in handed_on:
    spelling = "-" + option + (VALUES.get("-" + option[:-1], "8") if option.endswith("=") else "")
    tried += 1
    command = ["qx-clang", "-fsimdgen", "-O2", "-S", source, "-o", "g.s", spelling]
    problems = check(command, r"^$", True, os.path.join(work, "g.s"))
    jobs = subprocess.run(command + ["-###"], cwd=work, capture_output=True, text=True).stderr
    if f'"{spelling}"' not in jobs.split('simdgen" ', 1)[-1]:
        problems.append("not handed on to simdgen")
    if problems:
        failures += 1
        print(f"qx-clang {spelling}: {'; '.join(problems)}")

print(f"{tried} options tried, {failures} refused or wrong")
