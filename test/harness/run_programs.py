#!/usr/bin/env python3
"""Compares the programs of test/run on the simulator with the host's build: standard output and exit status.

A program may say, each on a line of its own:
    // FLAGS: options for both builds
    // QX-FLAGS: options for the QX build alone
    // WITH: more translation units, relative to its folder
    // THROUGH: qxc          only through qxc, whose front end has what it calls (the processor's vector builtins)
"""

import pathlib
import re
import sys

import configurations
import programs


def read_program(path):
    text = path.read_text()

    def words(key):
        return " ".join(re.findall(rf"^// {key}:(.*)", text, re.M)).split()

    return programs.Program(path.name, [path] + [path.parent / unit for unit in words("WITH")], words("FLAGS"),
                            words("QX-FLAGS"), "qxc" in words("THROUGH"))


def main():
    parser = programs.argument_parser(__doc__)
    parser.add_argument("sources", nargs="+", type=pathlib.Path)
    parser.add_argument("--with-qxc", action="store_true", help="the C programs through qxc too")
    parser.add_argument("--debug-info", action="store_true",
                        help="only the C programs through qxc with debug information, checked by its readers")
    options = parser.parse_args()
    cases = []
    for source in options.sources:
        program = read_program(source.resolve())
        if options.debug_info and not program.is_c:
            continue
        ending = programs.run_on_host(program)
        if ending.status is None or ending.status < 0:
            sys.exit(f"{source} fails on the host: {ending.errors}")
        cases.append((program, ending))
    if options.debug_info:
        options.configuration = options.configuration or list(configurations.DEBUG_INFO)
    return 0 if programs.check("run", cases, options, with_qxc=options.with_qxc) else 1


if __name__ == "__main__":
    sys.exit(main())
