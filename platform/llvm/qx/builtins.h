// The processor's vector builtins, and the intrinsics that calls of them become.
#pragma once

#include <string>
#include <vector>

namespace llvm {

class Module;

struct QXBuiltin {
  std::string name;  ///< "__builtin_qx_vl_vld_vssl"
  std::string type;  ///< in clang's encoding of builtin types
};

const std::vector<QXBuiltin>& getQXBuiltins();

/// clang calls a builtin that it has no code for as a library function, "qx_vl_vld_vssl". This gives each such function
/// the name of its intrinsic, "llvm.qx.vl.vld.vssl".
void bindQXBuiltinsToIntrinsics(Module& module);

}  // namespace llvm
