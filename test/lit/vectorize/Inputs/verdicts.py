"""Compares the diagnostics on standard input with the words that end the lines of a source file."""
import re
import sys

ALLOWED = {"vector": ["101"], "partial": ["102"], "scalar": ["103"], "dependent": ["102", "103"]}
path = sys.argv[1]
found = {int(line): number for number, name, line in
         re.findall(r"vec\( (10[123])\): (\S+), line (\d+):", sys.stdin.read()) if path.endswith(name)}
wrong = [f"{path}:{number}: {found.get(number, 'no verdict')}: {text}" for number, text in enumerate(open(path), 1)
         for word in re.findall(r"// (vector|partial|scalar|dependent)$", text) if found.get(number) not in ALLOWED[word]]
sys.exit("".join(wrong) or None)
