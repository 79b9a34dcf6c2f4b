// Moves the metadata of LLVM's text ahead of the functions before the text is read.
//
// LLVM writes all metadata after the last function. Read in that order, every node that an instruction names is not yet
// defined, and the reader keeps a temporary node for it, with a list of all its users, until its definition comes: for
// an alias tag or a scope that thousands of loads and stores share, that list is as long as they are many. In a large
// module with line tables this bookkeeping is larger than the module itself and makes the peak memory of the whole
// compilation. Top-level entities may come in any order, so the same module is read when the definitions come first,
// and then each node is defined when it is first named.
#pragma once

#include <cstddef>
#include <memory>

#include "llvm/ADT/StringRef.h"

namespace llvm {
class MemoryBuffer;
class WritableMemoryBuffer;
}  // namespace llvm

namespace simdgen {

class MetadataFirst {
 public:
  // Only a tail of whole lines that define nodes, or are empty, moves: before the first function definition.
  explicit MetadataFirst(llvm::StringRef text);

  bool movesAnything() const { return Tail != llvm::StringRef::npos; }

  // A copy of the text with the tail moved; the copy keeps the text's name. Only when something moves.
  std::unique_ptr<llvm::WritableMemoryBuffer> apply(const llvm::MemoryBuffer& text) const;
  // Puts a copy made by apply back in the text's order, so that a diagnostic names the lines of the file.
  void undo(llvm::WritableMemoryBuffer& moved) const;

 private:
  size_t FirstFunction = llvm::StringRef::npos;
  size_t Tail = llvm::StringRef::npos;
};

}  // namespace simdgen
