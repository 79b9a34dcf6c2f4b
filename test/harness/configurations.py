"""The ways in which every program is compiled: each level, each code generator, vectoriser on and off."""

# Above -O0 the defaults change floating-point results and assume that named pointers do not overlap.
EXACT = ("-fno-fast-math -fnamed-alias -fno-associative-math -mno-vector-fma -mvector-floating-divide-instruction "
         "-mvector-sqrt-instruction -msimdgen-options -fno-reciprocal-math")
DIRECT = "-msimdgen-options -mbasic-cg"

CONFIGURATIONS = {
    "O0-direct": f"-O0 {DIRECT}",
    "O2-direct-scalar": f"-O2 {DIRECT} -mno-vector {EXACT}",
}


def add_options(parser):
    parser.add_argument("-c", "--configuration", action="append", choices=CONFIGURATIONS, help="default: all")
    parser.add_argument("--flags", default="", help="more options for qx-clang")


def chosen(options):
    """The command line's configurations, as (name, options of qx-clang)."""
    return [(name, CONFIGURATIONS[name].split() + options.flags.split())
            for name in options.configuration or CONFIGURATIONS]
