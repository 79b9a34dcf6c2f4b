// Turns a layout into a tree of back-end symbols in one packet.
#pragma once

#include <string>

#include "ILGen/Type/DataLayout.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "symtab/linkage.h"

struct PACK;
struct VAR;

namespace simdgen::ilgen {

class SymbolBuilder;

// One who asks a builder for a variable and names every symbol that the builder makes for it. The holder derives from
// this with itself as the parameter and answers setSymbolName (builder, variable); a member comes after the top symbol,
// when the builder's hasTop is true.
template <typename Holder>
class SymbolHolderTraits {
 public:
  void notifySymbol(const SymbolBuilder& builder, VAR* variable) {
    static_cast<Holder&>(*this).setSymbolName(builder, variable);
  }

 protected:
  ~SymbolHolderTraits() = default;
};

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
  // The same, with every symbol named by the holder instead.
  template <typename Holder>
  VAR* createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign, ALLOC_TYPE alloc,
                      LINFO_TYPE linkage, SymbolHolderTraits<Holder>& holder) const {
    return createNamedVariable(layout, packetName, minAlign, alloc, linkage,
                               [&](VAR* variable) { holder.notifySymbol(*this, variable); });
  }
  // One scalar symbol of the layout outside any packet, named by the builder and shown to its scalar visitor.
  VAR* createScalar(const DataLayout& layout, DataType type, uint64_t size, int64_t offset, uint64_t elementSize,
                    unsigned dimensions) const;
  // Whether the top symbol of the variable being built has been made.
  bool hasTop() const { return Top != nullptr; }
  // Called with each scalar that this builder makes inside a packet, once the scalar is named and placed.
  using ScalarVisitor = llvm::function_ref<void(const DataLayout&, VAR*)>;
  SymbolBuilder& visitScalarsWith(ScalarVisitor visitor) {
    VisitScalar = visitor;
    return *this;
  }

 private:
  VAR* createNamedVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign, ALLOC_TYPE alloc,
                           LINFO_TYPE linkage, llvm::function_ref<void(VAR*)> name) const;
  VAR* build(const DataLayout& layout, PACK* packet, llvm::function_ref<void(VAR*)> name) const;

  std::string UserName;
  std::string Name;
  ScalarVisitor VisitScalar;
  mutable VAR* Top = nullptr;
};

}  // namespace simdgen::ilgen
