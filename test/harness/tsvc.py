"""The TSVC kernels of GCC's test suite, with their repeat counts cut down and their set-up in a unit of its own."""

import dataclasses
import functools
import pathlib
import re
import tempfile

import configurations
import programs
import store

TOLERANCE = 0.01
LEAST_VECTORISED = 90
REPEATS = 2
QUADRATIC_KERNELS = {"s176"}  # repeated once

# Two kernels break what the default options assume, and get the option that a user would need.
MORE_FLAGS = {
    "s317": ["-mno-vector-reduction"],  # the product underflows, and where it gets stuck depends on the order
    "s424": ["-fnamed-alias"],  # a global pointer overlaps an array that the loop names
}

REPORTING_RUN = """
int repeats;
void run(test_function_t kernel, const char* name, void* arguments) {
  struct args_t kernel_arguments = {.arg_info = arguments};
  repeats = atoi(getenv("REPEATS"));
  printf("%.9g\\n", kernel(&kernel_arguments));
}
"""


@dataclasses.dataclass
class Kernel:
    name: str
    source: pathlib.Path
    lines: range  # from the loop that repeats it to main()
    checksum: float = 0

    @property
    def repeats(self):
        return 1 if self.name in QUADRATIC_KERNELS else REPEATS


@dataclasses.dataclass
class Measurement:
    outcome: str
    detail: str = ""
    vectorised: bool = False
    instructions: int = 0  # these two without the set-up
    cycles: int = 0


def split_header(text):
    """The header's declarations, and its definitions with a run() that prints the checksum."""
    text = text.replace("__attribute__((noipa))", "")
    definitions = re.sub(r"^void run\(.*?^}", lambda _: REPORTING_RUN, text, flags=re.S | re.M)
    declarations = re.sub(r"\)\s*{.*?^}", ");", text, flags=re.S | re.M)
    declarations = re.sub(r"^(__attribute__\(\(aligned|real_t\* )", r"extern \1", declarations, flags=re.M)
    return declarations + "extern int repeats;\n", definitions


def write_once(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def cut_down(original, folder):
    text, count = re.subn(r"(for \(int nl = 0; nl <)[^;]*", r"\1 repeats", original.read_text())
    assert count, f"{original} has no repeat count"
    source = folder / f"{original.stem.split('-')[-1]}.c"
    write_once(source, text)

    def line_of(phrase):
        return text[:text.index(phrase)].count("\n") + 1

    return Kernel(source.stem, source, range(line_of("nl < repeats"), line_of("int main")))


def load_kernels(options):
    """The kernels that the options choose, each with the host's checksum."""
    originals = store.unpack_from_gcc(options.store, "gcc/testsuite/gcc.dg/vect/tsvc")
    folder = options.store / "tsvc"
    folder.mkdir(exist_ok=True)
    for name, text in zip(("tsvc.h", "support.c"), split_header((originals / "tsvc.h").read_text())):
        write_once(folder / name, text)
    kernels = [cut_down(original, folder) for original in sorted(originals.glob("vect-tsvc-*.c"))]
    kernels = [kernel for kernel in kernels if re.search(options.only, kernel.name)][::options.every]

    def run_on_host(kernel):
        program = programs.Program(kernel.name, [kernel.source, folder / "support.c"])
        return float(programs.run_on_host(program, environment=[f"REPEATS={kernel.repeats}"]).output)

    def checksum(kernel):
        return store.remembered(kernel.source.with_suffix(".json"), lambda: run_on_host(kernel))

    for kernel, value in programs.in_parallel("tsvc on the host", checksum, kernels, options.jobs):
        kernel.checksum = value
    return kernels


def measure_kernel(build, flags, support, with_counters, kernel):
    command = [build / "bin/qx-clang", "-fsimdgen", "-w", "-fdiag-vector=2", *flags, *MORE_FLAGS.get(kernel.name, []),
               kernel.source, support, "-o", "t"]
    with tempfile.TemporaryDirectory() as folder:
        built = programs.execute(command, programs.COMPILE_SECONDS, folder)
        if built.status != 0:
            return Measurement(programs.CRASHED, built.errors[-400:])
        runs = [programs.execute(["env", f"REPEATS={repeats}", build / programs.QXSIM[0], *programs.QXSIM[1:],
                                  *["--stats"] * with_counters, "t"],
                                 programs.SIMULATE_SECONDS, folder) for repeats in [kernel.repeats] + [0] * with_counters]
    if any(run.status != 0 for run in runs):
        return Measurement(programs.WRONG, runs[0].errors[:400])
    checksum = float(runs[0].output)
    if checksum != kernel.checksum and not abs(checksum - kernel.checksum) <= TOLERANCE * abs(kernel.checksum):
        return Measurement(programs.WRONG, f"checksum {checksum} instead of {kernel.checksum}")

    def counter(name):
        whole, set_up = (int(re.search(rf"^{name}: (\d+)$", run.errors, re.M)[1]) for run in runs)
        return whole - set_up

    vectorised = any(line in kernel.lines for line in programs.vectorised_lines(built.errors))
    return Measurement(programs.PASSED, "", vectorised, *map(counter, ["instructions", "cycles"] * with_counters))


def measure(title, kernels, flags, options, with_counters=False):
    """Each kernel's Measurement, by name. The set-up is scalar code, so that its sums round as the host's do."""
    with tempfile.TemporaryDirectory() as folder:
        support = pathlib.Path(folder, "support.o")
        built = programs.execute([options.build / "bin/qx-clang", "-fsimdgen", "-w", "-O1", "-c", "-o", support,
                                  *configurations.SCALAR.split(), kernels[0].source.with_name("support.c")],
                                 programs.COMPILE_SECONDS, folder)
        if built.status != 0:
            raise RuntimeError(built.errors)
        work = functools.partial(measure_kernel, options.build, flags, support, with_counters)
        results = {kernel.name: result for kernel, result in programs.in_parallel(title, work, kernels, options.jobs)}
    for name, result in results.items():
        if result.outcome != programs.PASSED:
            print(f"{result.outcome.upper()} {name} ({' '.join(flags)}): {result.detail}")
    outcomes = [result.outcome for result in results.values()]
    print(f"{title}: " + ", ".join(f"{outcomes.count(outcome)} {outcome}" for outcome in programs.OUTCOMES), flush=True)
    return results


def all_passed(results):
    return all(result.outcome == programs.PASSED for result in results.values())


def check(options):
    """With the default options at -O2, under each code generator."""
    kernels = load_kernels(options)
    well = True
    for generator, flags in configurations.GENERATORS.items():
        results = measure(f"tsvc {generator}", kernels, f"-O2 {flags} {options.flags}".split(), options)
        scalar = [name for name, result in results.items() if not result.vectorised]
        print(f"tsvc {generator}: {len(results) - len(scalar)} of {len(results)} vectorised; scalar: {' '.join(scalar)}")
        is_sample = options.only or options.every > 1
        well &= all_passed(results) and bool(is_sample or len(results) - len(scalar) >= LEAST_VECTORISED)
    return well
