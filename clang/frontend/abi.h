#pragma once

namespace clang {

class CodeGenerator;

/// Makes `generator` follow the QX calling convention. To be called before it has seen a declaration.
void useQXABI(CodeGenerator& generator);

}  // namespace clang
