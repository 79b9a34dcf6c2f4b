#!/usr/bin/env python3
"""Fails when a layer calls one above it: when a symbol that a higher layer's library defines is undefined in a lower
one. The includes already go one way, since each layer sees only the include roots of those below it; this holds the
calls to the same order, which an include cannot show (a declaration written by hand, or one header that declares the
functions of every layer).

    python3 -B test/harness/layer_calls.py --layers build/layers.txt

Each line of the list is a layer's name, its library (or "-" when it has no sources) and the targets that it uses.
"""

import argparse
import subprocess
import sys

# Code and data that a library defines for others to use; weak and inline definitions may be copied into any user.
STRONG_DEFINITIONS = set("TDBR")


def read_layers(lines):
    """{name: (library or None, [used targets])}"""
    layers = {}
    for line in lines:
        name, library, *uses = line.split()
        layers[name] = (None if library == "-" else library, uses)
    return layers


def symbols(library, *options):
    listing = subprocess.run(["nm", "--format=posix", *options, library], check=True, capture_output=True, text=True)
    # POSIX format: "name type [value size]", and "library[member]:" before each member.
    return [line.split()[:2] for line in listing.stdout.splitlines() if line and not line.endswith(":")]


def below(layers, name):
    """The layers that `name` may call: those that it uses, directly or through others."""
    reached, work = set(), list(layers[name][1])
    while work:
        used = work.pop()
        if used in layers and used not in reached:
            reached.add(used)
            work.extend(layers[used][1])
    return reached


def wrong_way_calls(layers):
    """(caller, callee's layers, symbol) for every symbol that a layer needs from one that it may not call."""
    defined_in = {}
    for name, (library, _) in layers.items():
        if library:
            for symbol, kind in symbols(library, "--defined-only"):
                if kind in STRONG_DEFINITIONS:
                    defined_in.setdefault(symbol, set()).add(name)
    calls = []
    for name, (library, _) in layers.items():
        if not library:
            continue
        allowed = below(layers, name) | {name}
        for symbol in sorted({symbol for symbol, _ in symbols(library, "--undefined-only")}):
            owners = defined_in.get(symbol, set())
            if owners and not owners & allowed:
                calls.append((name, sorted(owners), symbol))
    return calls


def demangled(symbol):
    return subprocess.run(["c++filt", symbol], capture_output=True, text=True).stdout.strip() or symbol


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--layers", type=argparse.FileType(), required=True, help="the list that the build writes")
    options = parser.parse_args()
    calls = wrong_way_calls(read_layers(options.layers))
    for caller, owners, symbol in calls:
        print(f"{caller} calls {demangled(symbol)}, which {' and '.join(owners)} defines above it")
    print(f"layer calls: {len(calls)} go the wrong way")
    return 1 if calls else 0


if __name__ == "__main__":
    sys.exit(main())
