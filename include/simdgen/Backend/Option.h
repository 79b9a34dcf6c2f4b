// The classes of the program's LLVM-style options, which are written with two dashes.
#pragma once

#include "llvm/Support/CommandLine.h"

namespace simdgen {

llvm::cl::OptionCategory& getProgramOptionCategory();

namespace option {

// Visibility and category come after the caller's modifiers, so the caller cannot override them.
template <class Base, llvm::cl::OptionHidden Visibility>
struct categorized : Base {
  template <class... Modifiers>
  explicit categorized(const Modifiers&... Ms) : Base(Ms..., Visibility, llvm::cl::cat(getProgramOptionCategory())) {}
};

template <class T, bool ExternalStorage = false, class Parser = llvm::cl::parser<T>>
using internal = categorized<llvm::cl::opt<T, ExternalStorage, Parser>, llvm::cl::ReallyHidden>;

template <class T, bool ExternalStorage = false, class Parser = llvm::cl::parser<T>>
using general = categorized<llvm::cl::opt<T, ExternalStorage, Parser>, llvm::cl::NotHidden>;

template <class T, class Storage = bool>
using internal_list = categorized<llvm::cl::list<T, Storage>, llvm::cl::ReallyHidden>;

}  // namespace option
}  // namespace simdgen
