// The conversion's door to the back end's source files, positions and listings.
#pragma once

#include "llvm/ADT/StringRef.h"

struct POSITION;
struct POSITION_FILE;

namespace simdgen {

// Each runs once in a process. The main file becomes file number 1.
const POSITION_FILE* InitializeModule(llvm::StringRef mainFile);
void InitializeDiagnostics(unsigned lineCount);

const POSITION_FILE* registerSourceFile(llvm::StringRef file);
void emitSourceFileDirectives();
// A routine begins: its diagnostics are kept from here, and its listing sections written when it ends. A relative file
// name is read from the directory, when one is given.
void setFunctionSourceLineRange(llvm::StringRef name, llvm::StringRef file, unsigned firstLine, unsigned lastLine,
                                llvm::StringRef directory = {});
void cleanUpSourceInfos();

// Gives noSourcePosition() until the module is initialised. The listed line is the one that shows the position in its
// routine's listing: its own line, that of the call that inlined it, or 0 outside the routine's file.
POSITION* createSourcePosition(llvm::StringRef file, unsigned column, unsigned line, unsigned listedLine);
POSITION* noSourcePosition();
void clearSourcePosition();
void dumpSourcePosition(POSITION* position);

}  // namespace simdgen
