"""Runs a command whose standard input begins as an ELF file and never ends, and ends with its status."""

import subprocess
import sys

command = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE)
block = b"\0" * (1 << 16)
try:
    command.stdin.write(b"\x7fELF")
    while command.poll() is None:
        command.stdin.write(block)
except BrokenPipeError:
    pass
sys.exit(command.wait())
