/*
 * Holds the command line's debug switches and the streams that trace output goes to. Debug and
 * DebugTypes store their values in ordinary variables, so debugEnabled can be tested without the
 * option object.
 */
#include "simdgen/Backend/Debug.h"

#include "simdgen/Backend/Option.h"

namespace cl = llvm::cl;

namespace simdgen {

// Built on the first call, so options in other files can use it whatever the order of static
// initialisation.
cl::OptionCategory& getProgramOptionCategory() {
  static cl::OptionCategory Category("simdgen Options");
  return Category;
}

bool debugEnabled = false;
// Must stand above the option bound to it, as statics within a file are initialised in order.
static std::vector<std::string> debugTypes;

static option::internal<bool, true> Debug("Zdebug", cl::desc("Enable all debug codes"), cl::location(debugEnabled));
static option::internal<bool> AllDebugTypes("Zdebug-all-types", cl::desc("Enable all debug codes for all debug types"));
static option::internal_list<std::string, std::vector<std::string>> DebugTypes(
    "Zdebug-types",
    cl::desc("Enable codes for the specified debug types. Debug types can be specfieid by comma separated strings"),
    cl::value_desc("<debug type>"), cl::ZeroOrMore, cl::ValueRequired, cl::CommaSeparated, cl::location(debugTypes));

// Matches whole names, and does not look at debugEnabled.
bool isDebugTypeEnabled(llvm::StringRef Type) { return AllDebugTypes || llvm::is_contained(debugTypes, Type); }

llvm::raw_ostream& indentedOuts(unsigned Indent) { return llvm::outs().indent(Indent); }
llvm::raw_ostream& indentedErrs(unsigned Indent) { return llvm::errs().indent(Indent); }
llvm::raw_ostream& indentedDbgs(unsigned Indent) { return indentedErrs(Indent); }

}  // namespace simdgen
