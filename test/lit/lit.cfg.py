import os

import lit.formats

build = lit_config.params["build"]

config.name = "simdgen"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".c", ".cpp", ".ll", ".s", ".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(build, "test", "lit")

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
