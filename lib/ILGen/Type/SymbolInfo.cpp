/*
 * Ties LLVM types, variables, members and routines to the back end's sym_info records, so that a
 * record or VAR coming back in a query leads to the object that describes it. Constructors make
 * the record and set the links between object, record and VAR. SymbolInfoBuilder then works
 * top-down, a symbol first and its fields recursively, and puts the objects in the caller's list,
 * which owns them. Type objects for variables and members come from the TypeInfoMaker callback,
 * while every variable gets fields of its own. The observer hears of an object on creation, before
 * its members exist, and again when they are complete.
 */
#include "ILGen/Type/SymbolInfo.h"

#include "ILGen/Type/TypeConverter.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/FEQuery.h"
#include "simdgen/ILBuild/ILBasic.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "llvm/IR/DerivedTypes.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

SymbolInfo::SymbolInfo(sym_info_kind kind, TypeInfo* type, VAR* symbol)
    : Info(SYM_New_Info(kind, toEntity(type ? type : this))), IsTypeObject(type == nullptr) {
  if (type) Info->origin = toEntity(this);
  Info->var = symbol;
  // getSymbolInfoOf follows this link, so a symbol can be looked up as soon as its object is
  // constructed.
  if (symbol) symbol->info = Info;
}

// A type's record names its object as its entity, a variable's, a member's and a routine's in their own slot. An
// internal variable's record names none.
SymbolInfo& SymbolInfo::getWrapper(const sym_info* info) {
  fe_entity* wrapper = nullptr;
  switch (info->kind) {
    case SYM_TYPE_SCALAR:
    case SYM_TYPE_ARRAY:
    case SYM_TYPE_STRUCT: wrapper = info->entity; break;
    case SYM_SCALAR:
    case SYM_ARRAY:
    case SYM_STRUCT:
    case SYM_FIELD:
    case SYM_ROUTINE: wrapper = info->origin; break;
    case SYM_INTERNAL_SCALAR:
    case SYM_INTERNAL_STRUCT:
    case SYM_PARAMETER_STRUCT:
    case SYM_CONSTANT: SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
    default: SIMDGEN_INTERNAL_ERROR("Unknown kind found.");
  }
  if (!wrapper) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  return *fromEntity(wrapper);
}

SymbolInfo& SymbolInfo::getSymbolInfoOf(const VAR* symbol) {
  SIMDGEN_ASSERT(symbol->info != nullptr);
  return getWrapper(symbol->info);
}

// Works for a type as well, whose entity is the object itself. The cast checks the kind of the
// record that the entity holds.
TypeInfo& SymbolInfo::getTypeInfo() const { return *llvm::cast<TypeInfo>(fromEntity(Info->entity)); }

llvm::Type* SymbolInfo::getTypeInfoType() const {
  SIMDGEN_ASSERT(isType());
  return getTypeInfo().getType();
}

// A routine is refused because its record is filled with an RDECL and no VAR. The result is null
// for a void or function type, which is made without a symbol.
VAR* SymbolInfo::getCorrepondSymbol() const {
  if (isRoutine()) SIMDGEN_INTERNAL_ERROR("Unknown symbol info kind found.");
  return Info->var;
}

// A scalar has no members: a type of kind scalar, a scalar variable, or a field of scalar type.
void SymbolInfo::setField(const SymbolInfo& first) {
  // A field's kind is SYM_FIELD whatever its type, so the scalar check below could not catch it;
  // setChild asks the field's type instead.
  if (isField()) return setChild(first);
  if (!isType() && !isUserVariable() && !isInternalVariable()) SIMDGEN_INTERNAL_ERROR("Symbol info has no field.");
  const bool isScalar =
      Info->kind == SYM_TYPE_SCALAR || Info->kind == SYM_SCALAR || Info->kind == SYM_INTERNAL_SCALAR;
  SIMDGEN_ASSERT_AS(!isScalar, "!isScalar()");
  Info->first_member = first.Info;
}

void SymbolInfo::setChild(const SymbolInfo& first) {
  SIMDGEN_ASSERT(!getTypeInfo().isScalar());
  Info->first_member = first.Info;
}

void SymbolInfo::setParent(const SymbolInfo& parent) {
  SIMDGEN_ASSERT(parent.getInfo());
  Info->parent = parent.Info;
}
void SymbolInfo::setNext(const SymbolInfo& next) { Info->next_member = next.Info; }

// Links both ways. The pointee has room for one back link, so when several pointers share a
// pointee, the last call decides which of them it names.
void SymbolInfo::setPointee(const SymbolInfo& pointee) {
  Info->pointed_to = pointee.Info;
  pointee.Info->pointer = Info;
}

// An integer of a width that the IL has not is a record of its pieces.
static sym_info_kind convertKind(llvm::Type* type) {
  // Such an integer must not be of scalar kind, since makeStruct attaches its pieces through
  // setField, which refuses scalars.
  if (type->isIntegerTy()) return ORXIL::isIntegerWidth(type->getIntegerBitWidth()) ? SYM_TYPE_SCALAR : SYM_TYPE_STRUCT;
  if (type->isFloatingPointTy() || type->isPointerTy() || type->isFunctionTy() || type->isVoidTy())
    return SYM_TYPE_SCALAR;
  if (type->isArrayTy()) return SYM_TYPE_ARRAY;
  if (type->isStructTy()) return SYM_TYPE_STRUCT;
  SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
}

TypeInfo::TypeInfo(llvm::Type* type) : SymbolInfo(convertKind(type), nullptr, nullptr), Type(type) {}

TypeInfo::TypeInfo(llvm::Type* type, VAR* symbol) : SymbolInfo(convertKind(type), nullptr, symbol), Type(type) {}

// The variable's kind follows its type's kind, so pointers end up as SYM_SCALAR along with
// numbers.
UserVariableInfo::UserVariableInfo(TypeInfo& type, VAR* variable)
    : SymbolInfo(type.isArray()    ? SYM_ARRAY
                 : type.isStruct() ? SYM_STRUCT
                                   : SYM_SCALAR,
                 &type, variable) {}

static sym_info_kind internalKind(const TypeInfo& type) {
  if (type.isArray()) SIMDGEN_INTERNAL_ERROR("Unexpected layout found");
  return type.isStruct() ? SYM_INTERNAL_STRUCT : SYM_INTERNAL_SCALAR;
}

// The record's own slot names the variable, not this object, so the back end never hands one back.
InternalVariableInfo::InternalVariableInfo(TypeInfo& type, VAR* variable)
    : SymbolInfo(internalKind(type), &type, variable) {
  // Has to follow the base constructor, which has just stored this object there.
  getInfo()->origin = nullptr;
}

FieldInfo::FieldInfo(TypeInfo& type, VAR* member) : SymbolInfo(SYM_FIELD, &type, member) {}

RoutineInfo::RoutineInfo(TypeInfo& type, unsigned intrinsic, RDECL* routine) : SymbolInfo(SYM_ROUTINE, &type, nullptr) {
  getInfo()->rdecl = routine;
  // The number is narrowed to 16 bits, so it must not exceed 65535.
  getInfo()->intrinsic = uint16_t(intrinsic);
  // The base constructor got no VAR and so set no back link; the routine's is set here.
  routine->info = getInfo();
}

// Only a type's object has fields of its own.
void SymbolInfoDeleter::operator()(SymbolInfo* info) const {
  if (info->IsTypeObject)
    delete static_cast<TypeInfo*>(info);
  else
    delete info;
}

void dumpSymbolList(const SymbolInfoList& infos) {
  for (const auto& info : infos) SYM_Dump_Info(info->getInfo());
}

SymbolInfoBuildObserver::~SymbolInfoBuildObserver() = default;

template <typename Info, typename... Args>
Info& SymbolInfoBuilder::create(const DataLayout& layout, Args&&... args) {
  // The list owns the object before the observer hears of it. The returned reference stays valid
  // when the list grows, because the vector moves pointers and not the objects.
  Infos.push_back(SymbolInfoPtr(new Info(std::forward<Args>(args)...)));
  auto& info = static_cast<Info&>(*Infos.back());
  if (Observer) Observer->notifyCreated(*this, layout, info);
  return info;
}

TypeInfo& SymbolInfoBuilder::typeInfoOf(llvm::Type* type) {
  TypeInfo* found = MakeTypeInfo(type);
  SIMDGEN_ASSERT(found);
  return *found;
}

void SymbolInfoBuilder::notifyPointer(const DataLayout& layout, SymbolInfo& info) {
  if (Observer) Observer->notifyPointer(*this, layout, info);
}

SymbolInfo& SymbolInfoBuilder::makeTypeInfo(llvm::Type* type, const DataLayout& layout, VAR* symbol) {
  // Construction sets symbol->info before any member is visited. A structure that reaches itself
  // through a pointer member therefore finds its information already there when asked for again,
  // and the recursion ends.
  TypeInfo& info = create<TypeInfo>(layout, type, symbol);
  makeStruct(type, layout, info);
  notifyPointer(layout, info);
  return info;
}

void SymbolInfoBuilder::registerVariable(llvm::Type* type, const DataLayout& layout, VAR* variable) {
  // The type's information is fetched before the variable's object is made, so type objects that
  // this adds to the list come ahead of the variable.
  UserVariableInfo& info = create<UserVariableInfo>(layout, typeInfoOf(type), variable);
  makeStruct(type, layout, info);
  notifyPointer(layout, info);
}

// A routine's members are not described.
void SymbolInfoBuilder::registerRoutine(llvm::Type* type, const DataLayout& layout, unsigned intrinsic,
                                        RDECL* routine) {
  notifyPointer(layout, create<RoutineInfo>(layout, typeInfoOf(type), intrinsic, routine));
}

// An array has the members of its innermost element. The members of a wide integer are its pieces, each an integer of
// its own width.
void SymbolInfoBuilder::makeStruct(llvm::Type* type, const DataLayout& layout, SymbolInfo& info) {
  const DataLayout* record = &layout;
  // For [4 x [3 x {i32, float}]] both the type and the layout step down to the structure, and the
  // array gets two fields, not twelve times two.
  if (type->isArrayTy()) {
    while (type->isArrayTy()) type = type->getArrayElementType();
    record = &llvm::cast<SequenceLayout>(layout).getInnermostElementLayout();
  }
  // An odd-sized integer is a scalar that lies in memory as pieces.
  record = &record->getMemoryLayout();
  // Plain scalars and pointers end the recursion here. An i24 goes on: its value is a 32-bit
  // scalar, but its three bytes in memory are a 16-bit and an 8-bit piece, so it gets two fields,
  // i16 and i8.
  if (!record->isComposite()) return;

  VAR* symbol = info.getCorrepondSymbol();
  SymbolInfo* previous = nullptr;
  for (unsigned i = 0; i != record->getNumElements(); ++i) {
    const DataLayout& memberLayout = record->getCompositeElement(i);
    llvm::Type* memberType = nullptr;
    if (type->isStructTy())
      memberType = type->getStructElementType(i);
    else if (type->isIntegerTy())
      memberType = llvm::IntegerType::get(type->getContext(), memberLayout.getBitWidth());
    else
      SIMDGEN_INTERNAL_ERROR("Unexpect composite type.");
    // The VAR tree must have a child for each element of the layout, in the same order, as the two
    // are matched by index alone.
    VAR* child = getRecordChild(symbol, i);
    SIMDGEN_ASSERT(child);

    FieldInfo& field = create<FieldInfo>(memberLayout, typeInfoOf(memberType), child);
    field.setParent(info);
    if (previous)
      previous->setNext(field);
    else
      info.setField(field);
    // The field's own members are finished before it is announced, so the observer's notifyPointer
    // calls run from the innermost fields outwards, while notifyCreated runs from the outside in.
    makeStruct(memberType, memberLayout, field);
    notifyPointer(memberLayout, field);
    // Found again through the child's record, whose origin the field's constructor set. The next
    // round hangs its field on this one; the first field was hung on the parent by setField.
    previous = &SymbolInfo::getSymbolInfoOf(child);
  }
}

}  // namespace simdgen::ilgen
