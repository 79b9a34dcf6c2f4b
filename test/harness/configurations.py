"""The ways in which every program is compiled: each level, each code generator, vectoriser on and off."""

# Above -O0 the defaults change floating-point results and assume that named pointers do not overlap.
EXACT = ("-fno-fast-math -fnamed-alias -fno-associative-math -mno-vector-fma -mvector-floating-divide-instruction "
         "-mvector-sqrt-instruction -msimdgen-options -fno-reciprocal-math "
         "-msimdgen-options -fno-folding-self-division")
DIRECT = "-msimdgen-options -mbasic-cg"
GENERATORS = {"direct": DIRECT, "scheduler": ""}
SCALAR = f"{DIRECT} -mno-vector {EXACT}"
VECTOR = f"{DIRECT} {EXACT}"
# clang leaves its IR as at -O0, so that the back end's own phases have all the work to do.
RAW_IR = "-Xclang -O0"
RARE_PHASES = ("-fcse-after-vectorization -msimdgen-options -mcond-move-if -msimdgen-options -qP2OPT_peephole_cse=true "
               "-msimdgen-options -qP2OPT_peephole_aggressive_outerloop=true")

CONFIGURATIONS = {
    "O0": "-O0",
    "O2": f"-O2 {EXACT}",
    "O2-block": f"-O2 -msched-block {EXACT}",
    "O2-interblock": f"-O2 -msched-interblock {EXACT}",
    "O3-packed": f"-O3 -mvector-packed {EXACT}",
    "O0-direct": f"-O0 {DIRECT}",
    "O1-direct-scalar": f"-O1 {SCALAR}",
    "O2-direct-scalar": f"-O2 {SCALAR}",
    "O3-direct-scalar": f"-O3 {SCALAR}",
    "O2-raw-direct-scalar": f"-O2 {RAW_IR} {SCALAR}",
    "O2-rare-direct-scalar": f"-O2 {RARE_PHASES} {SCALAR}",
    "O1-direct-vector": f"-O1 {VECTOR}",
    "O2-direct-vector": f"-O2 {VECTOR}",
    "O3-direct-packed": f"-O3 -mvector-packed {VECTOR}",
    "O2-raw-direct-vector": f"-O2 {RAW_IR} {VECTOR}",
    # C through qxc, the stand-in front end, in place of clang: the back end gets the options that qx-clang gives it.
    "qxc-O0": "-O0",
    "qxc-O2": f"-O2 {EXACT}",
}
# C through qxc with debug information: the program runs as it does without, and the usual readers accept what is
# written about it. These run only where asked for, over test/run and a sample of the torture programs.
DEBUG_INFO = {"qxc-g-O0": "-g -O0", "qxc-g-O2": f"-g -O2 {EXACT}"}
CONFIGURATIONS.update(DEBUG_INFO)
THROUGH_QXC = {"qxc-O0", "qxc-O2", *DEBUG_INFO}


def add_options(parser):
    parser.add_argument("-c", "--configuration", action="append", choices=CONFIGURATIONS, help="default: all")
    parser.add_argument("--flags", default="", help="more options for qx-clang")
    parser.add_argument("--spread", type=int, default=0, metavar="N",
                        help="each program under N of the chosen configurations in turn, not under all")


def chosen(options, with_qxc=True, with_debug_info=False):
    """The command line's configurations, as (name, options of qx-clang). Without a choice on the command line, those
    through qxc only `with_qxc`, and those with debug information only `with_debug_info`."""
    names = options.configuration or [
        name for name in CONFIGURATIONS
        if (name in DEBUG_INFO and with_debug_info) or
        (name not in DEBUG_INFO and (with_qxc or name not in THROUGH_QXC))]
    return [(name, CONFIGURATIONS[name].split() + options.flags.split()) for name in names]


def vectorises(flags):
    level = next(flag for flag in map(str, flags) if flag.startswith("-O"))
    return level != "-O0" and "-mno-vector" not in flags


def spread_over(cases, names, name, spread):
    """The cases that configuration `name` runs: all, or when spread over `names`, each case under the `spread`
    configurations that follow its position in turn."""
    if not spread:
        return cases
    place = names.index(name)
    return [case for position, case in enumerate(cases) if (place - position) % len(names) < spread]
