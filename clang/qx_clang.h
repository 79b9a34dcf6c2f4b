#pragma once

namespace clang {

/// Runs the driver or, when the first argument is "-cc1", the compiler proper. Returns the exit status.
int qxClangMain(int argc, const char** argv);

}  // namespace clang
