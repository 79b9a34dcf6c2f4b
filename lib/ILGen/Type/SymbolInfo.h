// What the back end's symbols stand for in the LLVM module. The back end keeps these objects in its sym_info records
// and hands them back with its queries.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "symtab/sym_info.h"

namespace llvm {
class Type;
}

namespace simdgen::ilgen {

class DataLayout;
class TypeConverter;
class TypeInfo;

// Wraps one sym_info record, which is made at the back end's current level and whose kind tells the class.
class SymbolInfo {
 public:
  SymbolInfo(const SymbolInfo&) = delete;
  SymbolInfo& operator=(const SymbolInfo&) = delete;

  static SymbolInfo& getWrapper(const sym_info* info);
  static SymbolInfo& getSymbolInfoOf(const VAR* symbol);

  bool isType() const { return Info->is_type(); }
  bool isUserVariable() const { return Info->is_user_variable(); }
  bool isInternalVariable() const { return Info->is_internal_variable(); }
  bool isField() const { return Info->kind == SYM_FIELD; }
  bool isRoutine() const { return Info->kind == SYM_ROUTINE; }

  sym_info* getInfo() const { return Info; }
  // The type of what this object stands for; a type is its own.
  TypeInfo& getTypeInfo() const;
  llvm::Type* getTypeInfoType() const;
  VAR* getCorrepondSymbol() const;

  // The member tree, and the link between a pointer and what it points to.
  void setField(const SymbolInfo& first);
  void setChild(const SymbolInfo& first);  // of a field
  void setParent(const SymbolInfo& parent);
  void setNext(const SymbolInfo& next);
  void setPointee(const SymbolInfo& pointee);

 protected:
  // A type has no type.
  SymbolInfo(sym_info_kind kind, TypeInfo* type, VAR* symbol);

 private:
  friend struct SymbolInfoDeleter;

  sym_info* Info;
  // Kept beside the record, which lives in the routine's pool: the owner of a routine's objects may outlive the pool.
  bool IsTypeObject;
};

class TypeInfo : public SymbolInfo {
 public:
  // A void or function type, which has no symbol.
  explicit TypeInfo(llvm::Type* type);
  TypeInfo(llvm::Type* type, VAR* symbol);
  static bool classof(const SymbolInfo* info) { return info->isType(); }

  llvm::Type* getType() const { return Type; }
  bool isScalar() const { return getInfo()->kind == SYM_TYPE_SCALAR; }
  bool isArray() const { return getInfo()->kind == SYM_TYPE_ARRAY; }
  bool isStruct() const { return getInfo()->kind == SYM_TYPE_STRUCT; }

 private:
  llvm::Type* Type;
};

class UserVariableInfo : public SymbolInfo {
 public:
  UserVariableInfo(TypeInfo& type, VAR* variable);
  static bool classof(const SymbolInfo* info) { return info->isUserVariable(); }
};

// A variable that the back end makes for itself. The conversion makes none.
class InternalVariableInfo : public SymbolInfo {
 public:
  InternalVariableInfo(TypeInfo& type, VAR* variable);
  static bool classof(const SymbolInfo* info) { return info->isInternalVariable(); }
};

class FieldInfo : public SymbolInfo {
 public:
  FieldInfo(TypeInfo& type, VAR* member);
  static bool classof(const SymbolInfo* info) { return info->isField(); }
};

class RoutineInfo : public SymbolInfo {
 public:
  RoutineInfo(TypeInfo& type, unsigned intrinsic, RDECL* routine);
  static bool classof(const SymbolInfo* info) { return info->isRoutine(); }
};

// The classes are told apart by their record's kind, not by a virtual table, so an owner deletes each through its
// own class, which the object itself remembers: by then the record may be gone with its routine's pool.
struct SymbolInfoDeleter {
  void operator()(SymbolInfo* info) const;
};
using SymbolInfoPtr = std::unique_ptr<SymbolInfo, SymbolInfoDeleter>;

// In the order of creation: a record before its members.
using SymbolInfoList = std::vector<SymbolInfoPtr>;

void dumpSymbolList(const SymbolInfoList& infos);

class SymbolInfoBuilder;

// Told of every object a builder makes, and of each once its members are complete.
class SymbolInfoBuildObserver {
 public:
  virtual ~SymbolInfoBuildObserver();
  virtual void notifyCreated(SymbolInfoBuilder&, const DataLayout&, SymbolInfo&) {}
  virtual void notifyPointer(SymbolInfoBuilder&, const DataLayout&, SymbolInfo&) {}
};

// The type information of an LLVM type, which the type converter keeps; the builder never makes one of its own for a
// member or a variable.
using TypeInfoMaker = std::function<TypeInfo*(llvm::Type*)>;

// Describes a symbol and all its members.
class SymbolInfoBuilder {
 public:
  SymbolInfoBuilder(SymbolInfoList& infos, TypeInfoMaker typeInfoMaker, SymbolInfoBuildObserver* observer = nullptr)
      : Infos(infos), MakeTypeInfo(std::move(typeInfoMaker)), Observer(observer) {}

  SymbolInfo& makeTypeInfo(llvm::Type* type, const DataLayout& layout, VAR* symbol);
  void registerVariable(llvm::Type* type, const DataLayout& layout, VAR* variable);
  void registerRoutine(llvm::Type* type, const DataLayout& layout, unsigned intrinsic, RDECL* routine);

 private:
  template <typename Info, typename... Args>
  Info& create(const DataLayout& layout, Args&&... args);
  TypeInfo& typeInfoOf(llvm::Type* type);
  void makeStruct(llvm::Type* type, const DataLayout& layout, SymbolInfo& info);
  void notifyPointer(const DataLayout& layout, SymbolInfo& info);

  SymbolInfoList& Infos;
  TypeInfoMaker MakeTypeInfo;
  SymbolInfoBuildObserver* Observer;
};

}  // namespace simdgen::ilgen
