"""Runs generated array loops under the configurations that vectorise, and counts how many really were; and generated
loops of other shapes, over integers of the whole range, of the idioms of numerical code, of the everyday loops
over records, pointers and narrow integers, and over floating-point values of every kind, under every configuration."""

import hashlib

import configurations
import dependence_loops
import everyday_loops
import float_loops
import idiom_loops
import integer_loops
import kernel_loops
import loop_generator
import loop_shapes
import programs
import store

LEAST_VECTORISED_SHARE = 0.5


def make_case(folder, seed, generator=loop_generator, title="loops"):
    text = generator.generate(seed)
    source = folder / f"{seed}-{hashlib.sha1(text.encode()).hexdigest()[:8]}.c"
    program = programs.Program(f"{title}-{seed}", [source], ["-fno-math-errno"], ["-fdiag-vector=2"])

    def run():
        source.write_text(text)
        ending = programs.run_on_host(program)
        if ending.status != 0:
            raise RuntimeError(f"{source} fails on the host: {ending.errors}")
        return ending.output

    return program, programs.Ending(0, store.remembered(source.with_suffix(".json"), run), "")


def check(options):
    folder = options.store / "loops"
    folder.mkdir(exist_ok=True)
    seeds = range(options.first_seed, options.first_seed - (-options.loops // loop_generator.LOOPS_PER_PROGRAM))
    cases = [case for _, case in
             programs.in_parallel("loops on the host", lambda seed: make_case(folder, seed), seeds, options.jobs)]
    vectorised = []

    def build_and_count(command, program, scratch):
        ending = options.builder(command, program, scratch)
        if configurations.vectorises(command):
            generated = loop_generator.loop_lines(program.sources[0].read_text())
            vectorised.append(len(generated & programs.vectorised_lines(ending.errors)))
        return ending

    well = programs.check("loop programs", cases, options, builder=build_and_count, applies=configurations.vectorises)
    compiled = len(vectorised) * loop_generator.LOOPS_PER_PROGRAM
    print(f"loops: {sum(vectorised)} of {compiled} vectorised; at least {LEAST_VECTORISED_SHARE:.0%} are wanted")
    return well and sum(vectorised) >= LEAST_VECTORISED_SHARE * compiled


def check_other(options, generator, title):
    """The loops of another generator than the array loops', under every configuration."""
    folder = options.store / title
    folder.mkdir(exist_ok=True)
    seeds = range(options.first_seed, options.first_seed - (-options.loops // generator.LOOPS))
    cases = [case for _, case in programs.in_parallel(
        f"{title} on the host", lambda seed: make_case(folder, seed, generator, title), seeds, options.jobs)]
    return programs.check(f"{title} programs", cases, options, builder=options.builder, with_qxc=True)


def check_shapes(options):
    return check_other(options, loop_shapes, "shapes")


def check_integers(options):
    return check_other(options, integer_loops, "integers")


def check_idioms(options):
    return check_other(options, idiom_loops, "idioms")


def check_everyday(options):
    return check_other(options, everyday_loops, "everyday")


def check_kernels(options):
    return check_other(options, kernel_loops, "kernels")


def check_floats(options):
    return check_other(options, float_loops, "floats")


def check_dependences(options):
    return check_other(options, dependence_loops, "dependences")
