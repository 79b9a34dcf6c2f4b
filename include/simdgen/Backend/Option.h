// The classes of the program's LLVM-style options, which are written with two dashes.
#pragma once

#include "llvm/Support/CommandLine.h"

namespace simdgen {

llvm::cl::OptionCategory& getProgramOptionCategory();

namespace option {

// Visibility and category come after the caller's modifiers, so the caller can neither show a hidden option nor move
// it out of the program's category.

template <class T, bool ExternalStorage = false, class Parser = llvm::cl::parser<T>>
class internal : public llvm::cl::opt<T, ExternalStorage, Parser> {
 public:
  template <class... Modifiers>
  explicit internal(const Modifiers&... Ms)
      : llvm::cl::opt<T, ExternalStorage, Parser>(Ms..., llvm::cl::ReallyHidden,
                                                  llvm::cl::cat(getProgramOptionCategory())) {}
  ~internal() override = default;
  using llvm::cl::opt<T, ExternalStorage, Parser>::operator=;
};

template <class T, bool ExternalStorage = false, class Parser = llvm::cl::parser<T>>
class general : public llvm::cl::opt<T, ExternalStorage, Parser> {
 public:
  template <class... Modifiers>
  explicit general(const Modifiers&... Ms)
      : llvm::cl::opt<T, ExternalStorage, Parser>(Ms..., llvm::cl::NotHidden,
                                                  llvm::cl::cat(getProgramOptionCategory())) {}
  ~general() override = default;
  using llvm::cl::opt<T, ExternalStorage, Parser>::operator=;
};

template <class T, class Storage = bool>
class internal_list : public llvm::cl::list<T, Storage> {
 public:
  template <class... Modifiers>
  explicit internal_list(const Modifiers&... Ms)
      : llvm::cl::list<T, Storage>(Ms..., llvm::cl::ReallyHidden, llvm::cl::cat(getProgramOptionCategory())) {}
  ~internal_list() override = default;
};

}  // namespace option
}  // namespace simdgen
