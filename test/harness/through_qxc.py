"""Builds a C program with qxc in place of the driver's clang and simdgen jobs, and the driver's own jobs for the rest.

qx-clang tells which options the back end gets and how the QX assembler and linker are run; qxc then compiles each
source straight to the assembly file that simdgen would have written."""

import shlex

import programs
from kept_ir import jobs_of

# What the parser must see of the command line; the rest is for the back end or the driver.
PARSER_OPTIONS = "-D", "-U", "-I", "-std="
# What qxc must see of the command line although the driver does not hand it to the back end.
QXC_OPTIONS = ("-g", "-fopenmp", "-fsigned-char", "-fno-signed-char", "-funsigned-char", "-fno-unsigned-char")


def back_end_options(simdgen_job, ir):
    """The options of a simdgen job, without its input, output and input language."""
    options, words = [], iter(simdgen_job[1:])
    for word in words:
        if word in ("-o", "-x"):
            next(words)
        elif word != ir:
            options.append(word)
    return options


def qxc_jobs(build, command, parser_options):
    """The driver's jobs for `command`, each pair of a clang and a simdgen job replaced by one qxc job."""
    jobs, replaced = [], []
    for job in jobs_of(tuple(map(str, command))):
        if job[1:2] == ["-cc1"]:
            replaced.append(job)
        elif replaced and job[0].endswith("/simdgen"):
            compile_job = replaced.pop()
            ir = compile_job[compile_job.index("-o") + 1]
            assembly = job[job.index("-o") + 1]
            jobs.append([build / "bin/qxc", *back_end_options(job, ir), *parser_options, compile_job[-1],
                         "-o", assembly])
        else:
            jobs.append(job)
    if replaced:
        raise RuntimeError(f"no back-end job follows {replaced}")
    return jobs


def qxc_flags(command):
    return [str(word) for word in command if str(word).startswith(PARSER_OPTIONS) or str(word) in QXC_OPTIONS]


class QxcRepeat:
    """The jobs that build a program through qxc, as a shell line; worked out only when it is shown."""

    def __init__(self, build, command):
        self.build, self.command = build, command

    def __str__(self):
        jobs = qxc_jobs(self.build, self.command, qxc_flags(self.command))
        return " && ".join(shlex.join(map(str, job)) for job in jobs)


def build_through_qxc(build):
    def builder(command, program, folder):
        if not program.is_c:
            raise RuntimeError(f"qxc compiles C alone, not {program.name}")
        flags = qxc_flags(command)
        ending, errors = None, ""
        for job in qxc_jobs(build, command, flags):
            ending = programs.execute(job, programs.COMPILE_SECONDS, folder)
            errors = ending.errors = errors + ending.errors
            if ending.status != 0:
                # The job to repeat goes first, since the report shows only the start of the messages.
                ending.errors = f"{shlex.join(map(str, job))}\n{errors}"
                break
        return ending

    builder.repeat = lambda command: QxcRepeat(build, command)
    return builder
