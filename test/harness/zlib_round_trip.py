"""zlib from GCC's source tree with a driver of ours that compresses known data and expands it again: the simulator's
run must print the host's compressed bytes, under the default options and under every configuration."""

import programs
import store

# zlib's library, without its two programs.
PROGRAMS = {"example.c", "minigzip.c"}
DRIVER = programs.ROOT / "test/conformance/zlib-round-trip.c"
# zlib works on integers alone, so the defaults, which change floating-point results, must give the host's bytes too.
DEFAULT_OPTIONS = ("-O2",)


def check(options):
    folder = store.unpack_from_gcc(options.store, "zlib")
    sources = sorted(source for source in folder.glob("*.c") if source.name not in PROGRAMS)
    program = programs.Program("zlib", [DRIVER, *sources], [f"-I{folder}"])
    expected = programs.run_on_host(program, "-O2")
    if expected.status != 0:
        raise RuntimeError(f"zlib fails on the host: {expected.errors}")
    outcome, detail = programs.run_on_qx(options.build, program, DEFAULT_OPTIONS, expected,
                                         programs.build_with_driver)
    print(f"zlib {' '.join(DEFAULT_OPTIONS)}: {outcome}" + (f": {detail}" if detail else ""), flush=True)
    return programs.check("zlib", [(program, expected)], options, with_qxc=True) and outcome == programs.PASSED
