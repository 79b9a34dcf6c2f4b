/*
 * Passes source files, line ranges and positions on to the POSITION, REPORT and IL1 interfaces.
 * InitializeModule and InitializeDiagnostics are each meant to run once, which two flags in this
 * namespace and their assertions watch over. The module flag also steers createSourcePosition, so
 * InitializeModule has to come before any position that is to carry a line.
 */
#include "simdgen/ILBuild/SourceInfo.h"

#include "il1/emit.h"
#include "report/listing.h"
#include "report/report.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "source_info/position.h"
#include "vom/directives.h"

namespace simdgen {

namespace {

constexpr const char* DebugType = "gensrcinfo";

bool ModuleInitialized = false;
bool DiagInitialized = false;

}  // namespace

const POSITION_FILE* InitializeModule(llvm::StringRef mainFile) {
  SIMDGEN_ASSERT(!ModuleInitialized);
  ModuleInitialized = true;
  return POSITION_Register_Module_File(mainFile);
}

void InitializeDiagnostics(unsigned lineCount) {
  SIMDGEN_ASSERT(!DiagInitialized);
  SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "Number of source lines: " << lineCount << "\n");
  // The listing is opened with the line count, so the count must be known before diagnostics
  // start.
  REPORT_Open_Listing(lineCount);
  DiagInitialized = true;
}

const POSITION_FILE* registerSourceFile(llvm::StringRef file) { return POSITION_Register_File(file); }

void emitSourceFileDirectives() { POSITION_Emit_File_Directives(); }

void setFunctionSourceLineRange(llvm::StringRef name, llvm::StringRef file, unsigned firstLine, unsigned lastLine,
                                llvm::StringRef directory) {
  SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2)
                                    << "Function source line range: {" << firstLine << ", " << lastLine << "}\n");
  // A StringRef need not end in a terminator, and the report takes C strings. The copies are named
  // locals so that their characters live until the call below has returned.
  const std::string routineName = name.str(), fileName = file.str(), directoryName = directory.str();
  REPORT_Routine_Begin({routineName.c_str(), fileName.c_str(), static_cast<int>(firstLine), static_cast<int>(lastLine),
                        false, directoryName.c_str()});
}

void cleanUpSourceInfos() { SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "Clean up all source infromations\n"); }

POSITION* createSourcePosition(llvm::StringRef file, unsigned column, unsigned line, unsigned listedLine) {
  // Without a registered module file there is nothing to attach a position to, so the caller gets
  // the unknown position, the same one that noSourcePosition returns, and never null from this
  // path.
  if (!ModuleInitialized) return noSourcePosition();
  // The column comes before the line, here as in the parameters; both are unsigned, so the
  // compiler would accept them swapped.
  POSITION* position = POSITION_Create(column, line, file, listedLine);
  SIMDGEN_DEBUG_TYPE(DebugType, {
    indentedDbgs(2) << "Create ";
    dumpSourcePosition(position);
    indentedDbgs() << "\n";
  });
  return position;
}

POSITION* noSourcePosition() { return UNKNOWN_POSITION; }
// This sets a null position, which is a different value from the UNKNOWN_POSITION that
// noSourcePosition hands out.
void clearSourcePosition() { IL1_Set_Position(nullptr); }
void dumpSourcePosition(POSITION* position) { POSITION_Dump(position); }

}  // namespace simdgen
