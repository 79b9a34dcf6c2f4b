// The QX target of LLVM. The installed library knows no such architecture, so it is registered from outside.
#pragma once

#include <string>

namespace llvm {

class Target;
class Triple;

inline constexpr char QXDataLayout[] =
    "e-m:e-i64:64-n32:64-S128-v64:64:64-v128:64:64-v256:64:64-v512:64:64-v1024:64:64-v2048:64:64-v4096:64:64-"
    "v8192:64:64-v16384:64:64";

/// The module's list of the variables that its main source file defines, each entry !{!"name", i32 line}. The front
/// end writes it, as a module without full debug information tells nothing of where a variable is, and the compiler
/// marks each variable's data with its line, which a message of the assembler then names.
inline constexpr char QXVariableLinesMetadata[] = "qx.variable.lines";

/// `Triple::getArch` answers `UnknownArch` for QX, as for any misspelt name; only this tells them apart.
bool isQXTriple(const Triple& triple);

/// Registers the target "qx", its target machine and its machine-code layer. May be called more than once.
void initializeQXTarget();

/// `TargetRegistry::lookupTarget`, except that the QX target does not answer for the other unknown architectures.
const Target* lookupTargetExactly(const std::string& triple, std::string& error);

}  // namespace llvm
