// The registries of storage. They give each LLVM value that names memory its back-end symbol, and say where a pointer
// points. The module has one space, and each function one whose lookups fall back on the module's.
#pragma once

#include <deque>
#include <string>

#include "ILGen/Address/Address.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/SymbolInfo.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/Optional.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "symtab/linkage.h"

struct PACK;

namespace llvm {
class AllocaInst;
class Argument;
class Constant;
class Function;
class GEPOperator;
class GlobalAlias;
class GlobalValue;
class GlobalVariable;
class Instruction;
class LoadInst;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

class ConstantStorage;
class ILGenModule;

// The concrete space is told by its kind, so that the hot lookups need no virtual call.
class AddressSpace : public SymbolHolderTraits<AddressSpace> {
 public:
  enum AddressSpaceKind : uint32_t { Global = 0, Local = 1 };

  AddressSpace(const AddressSpace&) = delete;
  AddressSpace& operator=(const AddressSpace&) = delete;

  AddressSpaceKind getKind() const { return Kind; }
  ILGenModule& getModule() const;
  ILGenFunction& getFunction();
  const SymbolInfoList& getSymbolInfos() const { return Infos; }

  // These two see this space only.
  bool hasAddressFor(const llvm::Value* val) const { return Addresses.count(val); }
  const Address& getAddressFor(const llvm::Value* val) const;
  // Also asks the module's space. Null when neither knows the value.
  const Address* findAddressFor(const llvm::Value* val) const;

  // The address of the template that stands for what a pointer symbol points to: the first two in this space only,
  // the last also in the module's.
  bool hasPointee(const VAR* pointer) const { return Pointees.count(pointer); }
  const Address& getPointeeAddress(const VAR* pointer) const;
  const Address* findPointeeAddress(const VAR* pointer) const;

  // These three go to the module's or the function's form, by kind.
  // The storage of a global value in the module's space, of an argument or an alloca in a function's.
  const Address& allocate(const llvm::Value& value);
  // The object that a pointer value points to.
  AddressIndicatorPtr createAddressIndicator(const llvm::Value& pointer);
  // The IL value of an operand; a function's space may insert the statements that compute it.
  VALUE* prepareUsedValue(const llvm::Value& value);
  // The IL value of a getelementptr index: signed, of 64 bits.
  VALUE* prepareIndex(const llvm::Value& index);

  // What a getelementptr points to: the object of its base with one more step, or the base's value with one step when
  // the base names no object. A module's indicator is static, a function's dynamic.
  AddressIndicatorPtr createGEPAddressIndicator(const llvm::GEPOperator& gep);

 protected:
  AddressSpace(TypeConverter& types, ConstantStorage& constants, AddressSpaceKind kind, AddressSpace* parent)
      : Types(types), Constants(constants), Kind(kind), Parent(parent) {}
  ~AddressSpace() = default;

  template <typename Operation>
  decltype(auto) dispatch(Operation&& operation) const;

  // Keeps the address as the value's and describes its symbol, unless that has its description already: a variable
  // as an object of the type and layout, a function as a routine of the type.
  const Address& registerAddress(const llvm::Value& val, llvm::Type* type, const Address& address,
                                 const DataLayout& layout);
  // Describes the variable, and with each pointer in it the template that stands for what the pointer points to.
  void describeVariable(llvm::Type* type, const DataLayout& layout, VAR* variable);
  void describeVariable(const DataLayout& layout, VAR* variable) {
    describeVariable(layout.getType(), layout, variable);
  }

  // Every variable of a space is made by one of these, so that each pointer scalar in it gets its pointee template
  // while the tree is built. The top symbol takes the names written before by writeNames.
  void writeNames(llvm::StringRef userName, llvm::StringRef variableName);
  VAR* createVariable(const DataLayout& layout, llvm::StringRef packetName, uint64_t minAlign, ALLOC_TYPE alloc,
                      LINFO_TYPE linkage);
  VAR* createVariable(const DataLayout& layout, PACK* packet);
  VAR* createScalar(const DataLayout& layout, DataType type, uint64_t size, int64_t offset, uint64_t elementSize,
                    unsigned dimensions);

  // The builder's hooks. A top symbol is named by the buffers, a member after its record.
  void setSymbolName(VAR* symbol, const SymbolBuilder<AddressSpace>& builder);
  // Gives a new pointer scalar its pointee, up to the depth that the settings allow. A pointer to a function or to
  // nothing gets none. The pointee's own pointers are visited in turn, one level deeper, which also ends the walk over
  // a type that points to itself.
  void visitScalarSymbol(const DataLayout& layout, VAR* symbol);
  const Address& allocatePointee(const DataLayout& pointee, VAR* pointer);
  // The pointee template of a pointer symbol of this space or the module's; null when it has none.
  VAR* findPointeeSymbol(const VAR* pointer) const;

  TypeConverter& Types;
  ConstantStorage& Constants;
  SymbolInfoList Infos;

 private:
  friend class LocalAddressSpace;
  friend class SymbolBuilder<AddressSpace>;

  AddressSpaceKind Kind;
  AddressSpace* Parent;
  std::deque<Address> OwnedAddresses;
  llvm::DenseMap<const llvm::Value*, const Address*> Addresses;
  std::deque<Address> PointeeAddresses;
  llvm::DenseMap<const VAR*, const Address*> Pointees;
  // The nesting level of the pointee being made; -1 while a variable of the space itself is.
  int PointeeDepth = -1;
  SymbolBuilder<AddressSpace> Builder{*this};
  // The names of the top symbol of the variable being made, and of its packet.
  std::string UserName, VariableName, PacketName;
};

// How one global value is allocated: its linkage, visibility, thread-locality and constness in the back end's terms.
class VariableInfo {
 public:
  // A local symbol has no visibility of its own.
  enum VisibilityCode : int32_t {
    NoVisibility = VISIBILITY_NONE,
    HiddenVisibility = VISIBILITY_HIDDEN,
    ProtectedVisibility = VISIBILITY_PROTECTED,
    DefaultVisibility = VISIBILITY_DEFAULT,
  };

  VariableInfo(const llvm::GlobalValue& global, bool HasInit);
  void applyTo(PACK* packet) const;

  ALLOC_TYPE AllocClass = ALLOC_TYPE(-1);
  LINFO_TYPE LoaderInfo = LINFO_TYPE(-1);
  int32_t Visibility = -1;
  bool Weak = false;
  bool ThreadLocal = false;
  bool ReadOnly = false;  // may go to read-only data
  llvm::Optional<llvm::StringRef> Section;
};

class GlobalAddressSpace final : public AddressSpace {
 public:
  GlobalAddressSpace(ILGenModule& M, TypeConverter& types, ConstantStorage& constants)
      : AddressSpace(types, constants, Global, nullptr), M(M) {}
  static bool classof(const AddressSpace* space) { return space->getKind() == Global; }

  ILGenModule& getOwner() const { return M; }

  // A function, a global variable or an alias.
  const Address& allocate(const llvm::Value& value);
  const Address& allocate(const llvm::Function& function);
  const Address& allocate(const llvm::GlobalVariable& variable);
  // The aliased object has been allocated.
  const Address& allocate(const llvm::GlobalAlias& alias);

  // For a constant pointer.
  AddressIndicatorPtr createAddressIndicator(const llvm::Value& value);
  // Before the index that an indicator without one gets.
  AddressIndicatorPtr createAddressIndicatorImpl(const llvm::Constant& constant);
  // Constants only.
  VALUE* prepareUsedValue(const llvm::Value& value);
  // A constant integer only, as a static address has no room for a computed one.
  VALUE* prepareIndex(const llvm::Value& index);

 private:
  const Address& registerRoutine(const llvm::GlobalValue& global, const llvm::Function& body, RDECL* declaration);
  const Address& registerVariable(const llvm::GlobalValue& global, const DataLayout& layout, VAR* symbol);
  unsigned getDefinitionLine(const llvm::GlobalVariable& variable);

  ILGenModule& M;
  // By variable name, read from the module when first asked.
  llvm::Optional<llvm::StringMap<unsigned>> DefinitionLines;
};

class LocalAddressSpace final : public AddressSpace {
 public:
  // F need only know its module generator and its LLVM function yet.
  LocalAddressSpace(ILGenFunction& F, TypeConverter& types, ConstantStorage& constants);
  static bool classof(const AddressSpace* space) { return space->getKind() == Local; }

  ILGenFunction& getOwner() const { return F; }

  // An argument or an alloca; nothing else has storage of its own in a function.
  const Address& allocate(const llvm::Value& value);
  // The variable that receives an argument. Pointers to it are not made: the argument's value is loaded from it once.
  const Address& allocate(const llvm::Argument& argument);
  // Inserts the run-time allocation of an alloca that is not static.
  const Address& allocateAlloca(const llvm::AllocaInst& alloca);
  bool isParameter(const VAR* symbol) const;

  // Variables that stand for no LLVM value. An empty name is replaced by a generated one.
  VAR* allocateLocalVariable(const DataLayout& layout, llvm::StringRef name, uint64_t minAlign);
  Address allocateLocalAddress(const DataLayout& layout, llvm::StringRef name, uint64_t minAlign) {
    return Address::createDynamic(allocateLocalVariable(layout, name, minAlign));
  }
  VAR* allocateTemporary(const DataLayout& layout);
  // The copy that a call passes for its by-value argument argNo; minAlign is what the call's attribute asks.
  Address allocateByValArgument(const DataLayout& layout, unsigned argNo, uint64_t minAlign = 1);
  // A new variable of the pointee's layout, for a value that has to pass through memory.
  AddressIndicatorPtr allocateDisposableVariable(const DataLayout& layout);

  // May insert statements: those of operands that are not converted yet, and the widening of indexes.
  AddressIndicatorPtr createAddressIndicator(const llvm::Value& pointer);
  VALUE* prepareUsedValue(const llvm::Value& V);
  // Widens an index, which may insert statements.
  VALUE* prepareIndex(const llvm::Value& index);
  // What an argument points to: its pointee variable, at the argument's value.
  AddressIndicatorPtr createAddressIndicatorImpl(const llvm::Argument& argument);
  // A pointer-valued instruction, and a constant expression once it is made an instruction: an alloca, a
  // getelementptr, a bit cast, or any other, loads with the symbol of what they read.
  AddressIndicatorPtr createAddressIndicatorImpl(const llvm::Instruction& I);

  // The stack-save builtin's result. Nothing reads it: a stack restore is a call of its own.
  void setStackSaveValue(VALUE* value) { StackSaveValue = value; }
  VALUE* getStackSaveValue() const { return StackSaveValue; }
  void noop() {}

 private:
  std::string getVariableName(llvm::StringRef name) const;
  // Allocates an object of `count` elements at run time and stores its address into the variable `pointer`.
  Address emitDynamicAlloca(const Address& pointer, const DataLayout& pointerLayout, const DataLayout& element,
                            VALUE* count, uint64_t minAlign);
  AddressIndicatorPtr createNamedIndicator(const llvm::Value& pointer);
  AddressIndicatorPtr indicateAlloca(const llvm::AllocaInst& alloca, const Address& address);
  AddressIndicatorPtr createOpaqueIndicator(const llvm::Value& pointer, bool punned);
  VAR* findLoadedPointee(const llvm::LoadInst& load);

  ILGenFunction& F;
  std::vector<const VAR*> Parameters;
  // The variables of allocas that keep a pointer parameter, as unoptimised code keeps each parameter in memory and
  // optimised code one whose address is taken.
  llvm::DenseSet<const VAR*> ParameterSlots;
  uint64_t NumAllocas = 0;
  uint64_t NumUnnamed = 0;
  uint64_t NumArguments = 0;
  VALUE* StackSaveValue = nullptr;
};

}  // namespace simdgen::ilgen
