// The source files of a translation unit and the kit's positions in them. Each file gets, when the preprocessor first
// enters it, one stretch of sequence numbers as long as it has lines, so that its line n is first_seq + n - 1 wherever
// it is included.
#pragma once

#include "clang/Basic/SourceManager.h"
#include "kit/il.h"
#include "llvm/ADT/DenseMap.h"

namespace qxc {

class Sources {
 public:
  explicit Sources(const clang::SourceManager& manager) : manager_(manager) {}

  // Called as the preprocessor enters the file of `location`.
  void enter(clang::SourceLocation location, clang::SrcMgr::CharacteristicKind characteristic);

  // The position of a location's expansion; 0 for one in no file (the predefines, the command line).
  kit::a_source_position position(clang::SourceLocation location) const;

 private:
  const clang::SourceManager& manager_;
  llvm::DenseMap<const clang::FileEntry*, kit::a_source_file*> files_;
};

}  // namespace qxc
