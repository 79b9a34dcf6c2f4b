// The command line as the programs read it: response files replaced by what they hold.
#pragma once

#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/StringSaver.h"

namespace simdgen {

// Expands every @file in `Arguments`, in files too. A response file that cannot be read ends the program with status 1
// and a message that names it, rather than passing "@file" on as an input.
void expandResponseFiles(const char* ProgramName, llvm::StringSaver& Saver,
                         llvm::SmallVectorImpl<const char*>& Arguments);

}  // namespace simdgen
