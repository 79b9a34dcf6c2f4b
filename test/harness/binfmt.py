"""The kernel's running of QX programs by name, for a suite whose tests start them that way: where no handler of the
kernel's binfmt_misc takes QX executables and this machine lets qx-binfmt register one, it is registered for the run
and taken back afterwards, with the mount of binfmt_misc if it had to be made. A handler that is there already, ours
or another's, is used as it stands and never replaced."""

import contextlib
import pathlib
import signal
import subprocess
import sys

FOLDER = pathlib.Path("/proc/sys/fs/binfmt_misc")
# The first bytes of a QX executable, as qx-binfmt's magic has them: 64-bit little-endian ELF of type 2 whose machine
# is "QX"; the ABI byte is 0 here.
QX_HEADER = b"\x7fELF\x02\x01\x01" + bytes(9) + b"\x02\x00QX"


def mounted():
    return any(line.split()[1:2] == [str(FOLDER)] for line in pathlib.Path("/proc/mounts").read_text().splitlines())


def entry_fields(path):
    fields = {}
    for line in path.read_text().splitlines():
        word, _, rest = line.partition(" ")
        fields[word.rstrip(":")] = rest
    fields["enabled"] = path.read_text().startswith("enabled")
    return fields


def takes_qx(fields):
    """Whether an entry of binfmt_misc matches the header of a QX executable, by its magic and mask."""
    if "magic" not in fields:
        return False  # one that matches by extension
    magic = bytes.fromhex(fields["magic"])
    mask = bytes.fromhex(fields["mask"]) if "mask" in fields else b"\xff" * len(magic)
    offset = int(fields.get("offset", "0"))
    header = QX_HEADER[offset:offset + len(magic)]
    return len(header) == len(magic) and all(h & m == b & m for h, b, m in zip(header, magic, mask))


def handlers():
    """Whether each entry that takes QX executables is enabled, by its name."""
    if not mounted():
        return {}
    return {path.name: fields["enabled"] for path in sorted(FOLDER.iterdir())
            if path.name not in ("register", "status") and takes_qx(fields := entry_fields(path))}


def kernel_runs_qx():
    return bool(mounted() and (FOLDER / "status").read_text().startswith("enabled") and any(handlers().values()))


@contextlib.contextmanager
def registered(build):
    """Yields whether the kernel runs QX programs by name inside the block."""
    if handlers():
        yield kernel_runs_qx()
        return
    tool = pathlib.Path(build) / "bin/qx-binfmt"
    was_mounted = mounted()
    if subprocess.run([tool, "register"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        yield False
        return
    # A run that is told to stop takes the registration back too.
    stopped = signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    try:
        yield kernel_runs_qx()
    finally:
        subprocess.run([tool, "unregister"], stdout=subprocess.DEVNULL, check=True)
        if not was_mounted:
            subprocess.run(["umount", FOLDER], check=True)
        signal.signal(signal.SIGTERM, stopped)
