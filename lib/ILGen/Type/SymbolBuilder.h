// Turns a layout into a tree of back-end symbols in one packet.
#pragma once

#include <string>

#include "ILGen/Type/DataLayout.h"
#include "llvm/ADT/StringRef.h"
#include "symtab/linkage.h"

struct PACK;
struct VAR;

namespace simdgen::ilgen {

// An array is the one symbol of its innermost element, with the array's size and dimensions; a record has a symbol
// for each member; a pointer is a plain scalar. The top symbol gets the builder's names, and a member its parent's
// with ".elem" and its index.
class SymbolBuilder {
 public:
  SymbolBuilder(std::string userName, std::string name) : UserName(std::move(userName)), Name(std::move(name)) {}

  // Each returns the top symbol.
  VAR* createType(const DataLayout& layout, llvm::StringRef packetName) const;
  VAR* createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign, ALLOC_TYPE alloc,
                      LINFO_TYPE linkage) const;
  VAR* createVariable(const DataLayout& layout, PACK* packet) const;
  // One scalar outside any packet.
  VAR* createScalar(DataType type) const;

 private:
  std::string UserName;
  std::string Name;
};

}  // namespace simdgen::ilgen
