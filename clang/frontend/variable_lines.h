#pragma once

#include <memory>

namespace clang {

class CodeGenAction;
class FrontendAction;

/// Wraps the action that generates the module so that the module also lists the line of each variable that the main
/// source file defines: without full debug information it would not tell where a variable is, and the assembler's
/// message about a variable's data is to name its line. `generating` is the action's code generation, which may be
/// the action itself; it must outlive the wrapper.
std::unique_ptr<FrontendAction> recordVariableLines(std::unique_ptr<FrontendAction> action, CodeGenAction& generating);

}  // namespace clang
