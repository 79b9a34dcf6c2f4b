"""Runs a command under each of a range of address-space limits, in KiB, and says which runs neither succeeded nor
stopped with status 3 and the out-of-memory message that names the input. Where the memory runs out depends on the
limit: the back end's own heap, LLVM's and the C++ library's containers must all end the run in the same way.

usage: under_memory_limits.py FIRST LAST STEP INPUT -- COMMAND..."""
import resource
import subprocess
import sys

first, last, step, name = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
command = sys.argv[sys.argv.index("--") + 1:]
faults = 0
for limit in range(first, last + 1, step):
    def limited(limit=limit):
        resource.setrlimit(resource.RLIMIT_AS, (limit * 1024, limit * 1024))
    run = subprocess.run(command, preexec_fn=limited, capture_output=True, text=True)
    # Under the lowest limits the system's loader cannot map the tool's shared libraries: it never ran.
    if run.returncode == 127 and "error while loading shared libraries" in run.stderr:
        continue
    reported = run.returncode == 3 and "Insufficient memory was available." in run.stderr and name in run.stderr
    if run.returncode != 0 and not reported:
        faults += 1
        print(f"{limit} KiB: status {run.returncode}: {run.stderr.strip().splitlines()[:1]}")
print(f"{faults} runs ended otherwise")
sys.exit(1 if faults else 0)
