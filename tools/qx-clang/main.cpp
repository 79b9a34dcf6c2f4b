/*
 * Hands the command line to qxClangMain and returns its result as the exit status.
 */
#include "qx_clang.h"

int main(int argc, const char** argv) { return clang::qxClangMain(argc, argv); }
