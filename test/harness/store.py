"""The folder that keeps outside programs, unpacked or generated, and what the host made of them."""

import glob
import json
import pathlib
import subprocess


def add_options(parser):
    parser.add_argument("--store", type=pathlib.Path, help="for the programs and the host's results")
    parser.add_argument("--only", default="", help="only the programs whose names match this pattern")
    parser.add_argument("--every", type=int, default=1, help="only every Nth torture program or TSVC kernel")


def open_store(options):
    options.store = (options.store or options.build / "conformance").resolve()
    options.store.mkdir(parents=True, exist_ok=True)


def unpack_from_gcc(store, member):
    """The folder `member` of GCC's source tree, unpacked once."""
    folder = store / "gcc" / member
    done = folder / ".unpacked"
    if not done.exists():
        (store / "gcc").mkdir(parents=True, exist_ok=True)
        subprocess.run(["tar", "-xf", glob.glob("/usr/src/gcc-12/gcc-12*.tar.xz")[0], "-C", store / "gcc",
                        "--strip-components=1", "--wildcards", f"*/{member}/*"], check=True)
        done.touch()
    return folder


def remembered(path, compute):
    """The result of `compute`, kept as JSON."""
    if not path.exists():
        result = compute()
        scratch = path.with_suffix(f".{id(result)}")
        scratch.write_text(json.dumps(result))
        scratch.rename(path)
    return json.loads(path.read_text())
