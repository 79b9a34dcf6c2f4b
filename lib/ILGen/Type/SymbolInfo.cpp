#include "ILGen/Type/SymbolInfo.h"

#include "ILGen/Type/TypeConverter.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/FEQuery.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

SymbolInfo::SymbolInfo(sym_info_kind kind, TypeInfo* type, VAR* symbol)
    : Info(SYM_New_Info(kind, toEntity(type ? type : this))) {
  if (type) Info->origin = toEntity(this);
  Info->var = symbol;
  if (symbol) symbol->info = Info;
}

SymbolInfo& SymbolInfo::getWrapper(const sym_info* info) {
  fe_entity* wrapper = info->is_type() ? info->entity : info->origin;
  if (!wrapper) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  return *fromEntity(wrapper);
}

SymbolInfo& SymbolInfo::getSymbolInfoOf(const VAR* symbol) {
  SIMDGEN_ASSERT(symbol->info != nullptr);
  return getWrapper(symbol->info);
}

TypeInfo& SymbolInfo::getTypeInfo() const { return *llvm::cast<TypeInfo>(fromEntity(Info->entity)); }

llvm::Type* SymbolInfo::getTypeInfoType() const {
  SIMDGEN_ASSERT(isType());
  return getTypeInfo().getType();
}

VAR* SymbolInfo::getCorrepondSymbol() const {
  if (isRoutine()) SIMDGEN_INTERNAL_ERROR("Unknown symbol info kind found.");
  return Info->var;
}

void SymbolInfo::setField(const SymbolInfo& first) {
  if (isRoutine() || getTypeInfo().isScalar()) SIMDGEN_INTERNAL_ERROR("Symbol info has no field.");
  Info->first_member = first.Info;
}

void SymbolInfo::setParent(const SymbolInfo& parent) { Info->parent = parent.Info; }
void SymbolInfo::setNext(const SymbolInfo& next) { Info->next_member = next.Info; }

void SymbolInfo::setPointee(const SymbolInfo& pointee) {
  Info->pointed_to = pointee.Info;
  pointee.Info->pointer = Info;
}

static sym_info_kind convertKind(const DataLayout& layout) {
  if (layout.isSequence()) return SYM_TYPE_ARRAY;
  return layout.getMemoryLayout().isComposite() ? SYM_TYPE_STRUCT : SYM_TYPE_SCALAR;
}

TypeInfo::TypeInfo(llvm::Type* type) : SymbolInfo(SYM_TYPE_SCALAR, nullptr, nullptr), Type(type) {}

TypeInfo::TypeInfo(const DataLayout& layout, VAR* symbol)
    : SymbolInfo(convertKind(layout), nullptr, symbol), Type(layout.getType()) {}

UserVariableInfo::UserVariableInfo(TypeInfo& type, VAR* variable)
    : SymbolInfo(type.isArray()    ? SYM_ARRAY
                 : type.isStruct() ? SYM_STRUCT
                                   : SYM_SCALAR,
                 &type, variable) {}

FieldInfo::FieldInfo(TypeInfo& type, VAR* member) : SymbolInfo(SYM_FIELD, &type, member) {}

RoutineInfo::RoutineInfo(TypeInfo& type, RDECL* routine) : SymbolInfo(SYM_ROUTINE, &type, nullptr) {
  getInfo()->rdecl = routine;
  routine->info = getInfo();
}

void dumpSymbolList(const SymbolInfoList& infos) {
  for (const auto& info : infos) SYM_Dump_Info(info->getInfo());
}

template <typename Info, typename... Args>
Info& SymbolInfoBuilder::create(Args&&... args) {
  Infos.push_back(std::make_unique<Info>(std::forward<Args>(args)...));
  return static_cast<Info&>(*Infos.back());
}

SymbolInfo& SymbolInfoBuilder::makeTypeInfo(const DataLayout& layout, VAR* symbol) {
  TypeInfo& info = create<TypeInfo>(layout, symbol);
  makeStruct(layout, info);
  return info;
}

void SymbolInfoBuilder::registerVariable(const DataLayout& layout, VAR* variable) {
  makeStruct(layout, create<UserVariableInfo>(Types.getTypeInfoFor(layout), variable));
}

void SymbolInfoBuilder::registerRoutine(const DataLayout& pointerLayout, RDECL* routine) {
  create<RoutineInfo>(Types.getTypeInfoFor(pointerLayout), routine);
}

void SymbolInfoBuilder::makeStruct(const DataLayout& layout, SymbolInfo& info) {
  const auto* array = llvm::dyn_cast<SequenceLayout>(&layout);
  const DataLayout& record = (array ? array->getInnermostElementLayout() : layout).getMemoryLayout();

  SymbolInfo* previous = nullptr;
  unsigned index = 0;
  for (VAR* member = info.getCorrepondSymbol()->members; member; member = member->next) {
    const DataLayout& memberLayout = record.getCompositeElement(index++);
    FieldInfo& field = create<FieldInfo>(Types.getTypeInfoFor(memberLayout), member);
    field.setParent(info);
    if (previous)
      previous->setNext(field);
    else
      info.setField(field);
    makeStruct(memberLayout, field);
    previous = &field;
  }
}

}  // namespace simdgen::ilgen
