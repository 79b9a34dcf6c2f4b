#pragma once

#include <string>

namespace clang {

/// The plug-in, this library, that makes a variadic function read a complex argument as its two parts, as every caller
/// passes it.
std::string variadicComplexPlugin();

}  // namespace clang
