import glob
import os

import lit.formats

build = lit_config.params["build"]

config.name = "simdgen"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".c", ".cpp", ".ll", ".s", ".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)
# lit keeps the times of a suite's tests in a file of its exec root, and rewrites it at the end of each run. CTest runs the
# folders at once, each as a run of its own (`-Dfolder=`), so each has an exec root of its own: with a shared one, a run
# that reads the file while another writes it fails to start.
config.test_exec_root = os.path.join(build, "test", "lit")
if "folder" in lit_config.params:
    config.test_exec_root = os.path.join(config.test_exec_root, lit_config.params["folder"])

# Our programs, then FileCheck, not, split-file and the host's clang.
config.environment["PATH"] = os.pathsep.join(
    [os.path.join(build, "bin"), lit_config.params["llvm_bin"], os.environ["PATH"]])
# A coverage build's programs write their counts where the caller said, under lit's tests too.
if "LLVM_PROFILE_FILE" in os.environ:
    config.environment["LLVM_PROFILE_FILE"] = os.environ["LLVM_PROFILE_FILE"]
config.substitutions.append(("%build", build))
# Every program that a test runs runs under the simulator's strict checks, wherever the command stands.
config.substitutions.append((r"(?<![\w/.-])qxsim(?= )", "qxsim --strict"))
# `%exits 3 command` succeeds when the command ends with exactly that status.
config.substitutions.append(("%exits", "sh -c 'want=$1; shift; \"$@\"; test $? -eq $want' exits"))

# GCC's sources, from Debian's package, hold outside projects with their own build files: zlib among them.
gcc_sources = glob.glob("/usr/src/gcc-12/gcc-12*.tar.xz")
if gcc_sources:
    config.available_features.add("gcc-12-source")
    config.substitutions.append(("%gcc_sources", gcc_sources[0]))

# Mount and user namespaces of one's own, in which a test may unmount the kernel's binfmt_misc or register with a
# binfmt_misc that no other program sees.
if os.system("unshare -m true 2>/dev/null && unshare -Urm true 2>/dev/null") == 0:
    config.available_features.add("mount-namespaces")
