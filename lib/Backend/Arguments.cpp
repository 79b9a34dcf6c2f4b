#include "simdgen/Backend/Arguments.h"

#include <cstdlib>

#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

namespace simdgen {

void expandResponseFiles(const char* ProgramName, llvm::StringSaver& Saver,
                         llvm::SmallVectorImpl<const char*>& Arguments) {
  llvm::cl::ExpandResponseFiles(Saver, llvm::cl::TokenizeGNUCommandLine, Arguments);
  // LLVM leaves an @file that it cannot read as it stands; what is left after "--" is a name like any other.
  for (llvm::StringRef Argument : llvm::makeArrayRef(Arguments.data(), Arguments.size()).drop_front()) {
    if (Argument == "--") break;
    if (!Argument.consume_front("@")) continue;
    const llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> File = llvm::MemoryBuffer::getFile(Argument);
    llvm::errs() << ProgramName << ": error: cannot read response file '" << Argument
                 << "': " << (File ? "it includes itself" : File.getError().message()) << '\n';
    std::exit(EXIT_FAILURE);
  }
}

}  // namespace simdgen
