"""Builds a one-file program by running the driver's jobs one by one, keeping the front end's IR between runs; a
program of several files goes to the driver whole.

The front end takes most of the time, and many configurations differ only in what comes after it."""

import functools
import hashlib
import os
import pathlib
import shlex
import shutil
import tempfile

import programs

# What decides the IR, apart from the source and the options.
FRONT_END_FOLDERS = "clang", "platform/llvm", "platform/runtime/include"
PLACEHOLDER = "placeholder.c"


@functools.lru_cache(maxsize=None)
def jobs_of(command):
    """The driver's jobs for a command whose source is the placeholder, with all files in the current folder."""
    with tempfile.TemporaryDirectory() as folder:
        (pathlib.Path(folder) / PLACEHOLDER).touch()
        listing = programs.execute(["env", f"TMPDIR={folder}", *command, "-###"], programs.COMPILE_SECONDS, folder).errors
    jobs = [shlex.split(line.replace(folder, ".")) for line in listing.splitlines() if line.startswith(' "')]
    if not jobs:
        raise RuntimeError(listing)
    return jobs


class KeptIR:
    def __init__(self, store, build):
        self.store, self.build = store, str(build)
        store.mkdir(exist_ok=True)
        files = sorted(path for folder in FRONT_END_FOLDERS for path in (programs.ROOT / folder).rglob("*"))
        self.front_end = hashlib.sha1(b"".join(path.read_bytes() for path in files if path.is_file()))

    def place_of(self, source, jobs):
        key = self.front_end.copy()
        key.update(source.read_bytes())
        for job in jobs:
            key.update(" ".join(word for word in job if not word.startswith("./")).replace(self.build, "").encode())
        return self.store / f"{source.stem}-{key.hexdigest()}.ll"

    def __call__(self, command, program, folder):
        if len(program.sources) != 1:
            return programs.build_with_driver(command, program, folder)
        source, = program.sources
        jobs = jobs_of(tuple(PLACEHOLDER if word == source else word for word in command))
        jobs = [[str(source) if word == PLACEHOLDER else word for word in job] for job in jobs]
        front_end = [job for job in jobs if job[1] == "-cc1"]
        ir = pathlib.Path(folder, front_end[-1][front_end[-1].index("-o") + 1])
        kept = self.place_of(source, front_end)
        if kept.exists():
            ir.symlink_to(kept)
            jobs = jobs[len(front_end):]
        errors = ""
        for job in jobs:
            ending = programs.execute(job, programs.COMPILE_SECONDS, folder)
            errors = ending.errors = errors + ending.errors
            if ending.status != 0:
                break
            if job is front_end[-1]:
                scratch = kept.with_suffix(f".{os.getpid()}")
                shutil.copyfile(ir, scratch)
                scratch.rename(kept)
        return ending
