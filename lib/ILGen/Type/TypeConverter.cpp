#include "ILGen/Type/TypeConverter.h"

#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "symtab/var.h"

using llvm::cast;
using llvm::dyn_cast;

namespace simdgen::ilgen {

namespace {

constexpr unsigned MaxIntegerWidth = 64;

unsigned promoteIntegerWidth(unsigned width) { return std::max<unsigned>(8, llvm::PowerOf2Ceil(width)); }

// The widest piece that can be cut from that many bits.
unsigned getDivideWidth(unsigned width) { return std::min<unsigned>(MaxIntegerWidth, llvm::PowerOf2Floor(width)); }

}  // namespace

TypeConverter::TypeConverter(llvm::LLVMContext& context, const llvm::DataLayout& target, bool signedDefault)
    : Context(context), Target(target), SignedDefault(signedDefault) {}

TypeConverter::~TypeConverter() = default;

const DataLayout& TypeConverter::getLayout(llvm::Type* type, bool isSigned) {
  const size_t firstNew = Layouts.size();
  const DataLayout& layout = findOrBuildLayout(type, isSigned);
  if (Layouts.size() == firstNew) return layout;

  // The new layouts are a work list: completing one adds those that it refers to, through pointers too.
  for (size_t i = firstNew; i != Layouts.size(); ++i) completeLayout(*Layouts[i]);
  emitTypeSymbols(firstNew);
  return layout;
}

const DataLayout& TypeConverter::getIntegerLayout(unsigned width, bool isSigned) {
  return getLayout(llvm::IntegerType::get(Context, width), isSigned);
}

const DataLayout& TypeConverter::getPointerLayoutTo(llvm::Type* pointee) { return getLayout(pointee->getPointerTo()); }

// LLVM has no pointer to void. To the back end's queries this one is a pointer to bytes.
const DataLayout& TypeConverter::getVoidPointerLayout() {
  if (!VoidPointer) {
    Layouts.push_back(std::make_unique<PointerLayout>(getExtent(llvm::Type::getInt8PtrTy(Context)), false));
    VoidPointer = Layouts.back().get();
    emitTypeSymbols(Layouts.size() - 1);
  }
  return *VoidPointer;
}

const DataLayout& TypeConverter::getDataTypeLayout(DataType ty) {
  SIMDGEN_ASSERT(ty.isScalar());
  if (ty.isInteger()) return getIntegerLayout(ty.width(), ty.isSigned());
  if (ty.isFloat(32)) return getLayout(llvm::Type::getFloatTy(Context));
  if (ty.isFloat(64)) return getLayout(llvm::Type::getDoubleTy(Context));
  if (ty.isFloat(128)) return getLayout(llvm::Type::getFP128Ty(Context));
  return getVoidPointerLayout();
}

TypeExtent TypeConverter::getExtent(llvm::Type* type) const {
  if (!type->isSized()) return {type, 0, 0, 1};
  return {type, Target.getTypeAllocSize(type).getKnownMinSize(), Target.getTypeStoreSize(type).getKnownMinSize(),
          unsigned(Target.getABITypeAlignment(type))};
}

// A new structure, array or pointer layout is still empty, so that a structure can reach itself.
const DataLayout& TypeConverter::findOrBuildLayout(llvm::Type* type, bool isSigned) {
  const bool otherSign = isSigned != SignedDefault && type->isIntegerTy() && !type->isIntegerTy(1);
  auto& table = otherSign ? OtherSignLayouts : DefaultLayouts;
  if (const DataLayout* known = table.lookup(type)) return *known;

  Layouts.push_back(buildLayout(type, isSigned));
  return *(table[type] = Layouts.back().get());
}

std::unique_ptr<DataLayout> TypeConverter::buildLayout(llvm::Type* type, bool isSigned) {
  switch (type->getTypeID()) {
    case llvm::Type::IntegerTyID: return buildIntegerLayout(type, isSigned);
    case llvm::Type::FloatTyID:
    case llvm::Type::DoubleTyID:
    case llvm::Type::FP128TyID:
      return std::make_unique<ScalarLayout>(getExtent(type), makeFloat(type->getScalarSizeInBits()));
    case llvm::Type::StructTyID:
      return std::make_unique<CompositeLayout>(getExtent(type), cast<llvm::StructType>(type)->isPacked());
    case llvm::Type::ArrayTyID: return std::make_unique<SequenceLayout>(getExtent(type), type->getArrayNumElements());
    case llvm::Type::PointerTyID:
      if (type->isOpaquePointerTy()) reportUnsupportedType(*type, "Opaque pointers are not supported.");
      return std::make_unique<PointerLayout>(getExtent(type), /*function=*/false);
    case llvm::Type::FunctionTyID: {
      TypeExtent extent = getExtent(type->getPointerTo());
      extent.Type = type;
      return std::make_unique<PointerLayout>(extent, /*function=*/true);
    }
    default: reportUnsupportedType(*type, "The type is not supported.");
  }
}

std::unique_ptr<DataLayout> TypeConverter::buildIntegerLayout(llvm::Type* type, bool isSigned) {
  const unsigned width = type->getIntegerBitWidth();
  if (width > MaxIntegerWidth) {
    if (width % 8 != 0) reportUnsupportedType(*type);
    return buildPieces(type, isSigned);
  }

  const DataType held = width == 1 ? DataType::signed32() : DataType::makeInteger(promoteIntegerWidth(width), isSigned);
  auto layout = std::make_unique<ScalarLayout>(getExtent(type), held);
  if (width == 1) {
    layout->setMemoryLayout(findOrBuildLayout(llvm::Type::getInt8Ty(Context), /*isSigned=*/false));
  } else if (layout->getStoreSize() != held.byteWidth()) {
    MemoryLayouts.push_back(buildPieces(type, /*isSigned=*/false));
    layout->setMemoryLayout(*MemoryLayouts.back());
  }
  return layout;
}

// The pieces cover exactly the store size: what lies behind it may be another member. Only the top one has a sign.
std::unique_ptr<DataLayout> TypeConverter::buildPieces(llvm::Type* type, bool isSigned) {
  auto layout = std::make_unique<CompositeLayout>(getExtent(type), /*packed=*/true);
  const unsigned bits = 8 * layout->getStoreSize();
  for (unsigned done = 0; done != bits;) {
    const unsigned piece = getDivideWidth(bits - done);
    layout->addElement(findOrBuildLayout(llvm::IntegerType::get(Context, piece), isSigned && done + piece == bits),
                       done / 8);
    done += piece;
  }
  return layout;
}

void TypeConverter::completeLayout(DataLayout& layout) {
  llvm::Type* type = layout.getType();
  if (type->isPointerTy()) {
    cast<PointerLayout>(layout).setPointTo(findOrBuildLayout(type->getPointerElementType(), SignedDefault));
  } else if (type->isArrayTy()) {
    cast<SequenceLayout>(layout).setElement(findOrBuildLayout(type->getArrayElementType(), SignedDefault));
  } else if (auto* record = dyn_cast<llvm::StructType>(type); record && record->isSized()) {
    const llvm::StructLayout& offsets = *Target.getStructLayout(record);
    for (unsigned i = 0; i != record->getNumElements(); ++i)
      cast<CompositeLayout>(layout).addElement(findOrBuildLayout(record->getElementType(i), SignedDefault),
                                               offsets.getElementOffset(i));
  }
}

std::string TypeConverter::constructTypeName(llvm::Type* type) {
  switch (type->getTypeID()) {
    case llvm::Type::IntegerTyID: return "i" + std::to_string(type->getIntegerBitWidth());
    case llvm::Type::FloatTyID: return "float";
    case llvm::Type::DoubleTyID: return "double";
    case llvm::Type::FP128TyID: return "fp128";
    case llvm::Type::PointerTyID: return "pointer." + constructTypeName(type->getPointerElementType());
    case llvm::Type::ArrayTyID: return "array." + std::to_string(NumArrayNames++);
    case llvm::Type::FunctionTyID: return "function." + std::to_string(NumFunctionNames++);
    case llvm::Type::StructTyID:
      if (cast<llvm::StructType>(type)->hasName()) return type->getStructName().str();
      return "struct.unnamed." + std::to_string(NumStructNames++);
    default: SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  }
}

// Alias analysis knows a type symbol by the "W." of its name.
static VAR* emitSymbol(const DataLayout& layout, const std::string& typeName) {
  VAR* symbol = SymbolBuilder(typeName, "W." + typeName).createType(layout, "T." + typeName);
  if (const auto* composite = dyn_cast<CompositeLayout>(&layout.getMemoryLayout()))
    symbol->is_packed = composite->isPacked();
  return symbol;
}

void TypeConverter::emitTypeSymbols(size_t firstLayout) {
  ModuleContext atModuleLevel;
  const auto layouts = llvm::makeArrayRef(Layouts).drop_front(firstLayout);
  for (const auto& layout : layouts)
    Symbols[layout.get()] =
        emitSymbol(*layout, layout.get() == VoidPointer ? "pointer.void" : constructTypeName(layout->getType()));
  for (const auto& layout : layouts) getTypeInfoFor(*layout);
}

VAR* TypeConverter::getSymbolFor(const DataLayout& layout) const {
  VAR* symbol = Symbols.lookup(&layout);
  SIMDGEN_ASSERT(symbol != nullptr);
  return symbol;
}

VAR* TypeConverter::getPunnedSymbolFor(const DataLayout& layout) {
  VAR*& symbol = PunnedSymbols[&layout];
  if (!symbol) {
    ModuleContext atModuleLevel;
    symbol = emitSymbol(layout, std::string("cast.") + getSymbolFor(layout)->user_defined_name.c_str());
    for (VAR* part : VAR_Tree(symbol)) part->may_alias = true;
    SymbolInfoBuilder(Infos, *this).makeTypeInfo(layout, symbol);
  }
  return symbol;
}

VAR* TypeConverter::getVectorDataTypeSymbol(DataType) { SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!"); }

TypeInfo& TypeConverter::getTypeInfoFor(const DataLayout& layout) {
  VAR* symbol = getSymbolFor(layout);
  if (!symbol->info) SymbolInfoBuilder(Infos, *this).makeTypeInfo(layout, symbol);
  return SymbolInfo::getSymbolInfoOf(symbol).getTypeInfo();
}

TypeInfo& TypeConverter::getTypeInfoFor(llvm::Type* type) {
  if (!type->isVoidTy() && !type->isFunctionTy()) return getTypeInfoFor(getLayout(type));

  TypeInfo*& info = SymbollessTypes[type];
  if (!info) {
    ModuleContext atModuleLevel;
    Infos.push_back(std::make_unique<TypeInfo>(type));
    info = &Infos.back()->getTypeInfo();
  }
  return *info;
}

}  // namespace simdgen::ilgen
