"""How each run of a program ends, for its parent: `PROGRAM ARGUMENT...` runs it once with each argument."""
import subprocess
import sys

for argument in sys.argv[2:]:
    status = subprocess.run([sys.argv[1], argument], stderr=subprocess.DEVNULL).returncode
    print(f"{argument}: " + (f"signal {-status}" if status < 0 else f"status {status}"), flush=True)
