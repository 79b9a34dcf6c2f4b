#include "ILGen/Type/TypeConverter.h"

#include <algorithm>

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Error.h"
#include "symtab/var.h"

using llvm::cast;
using llvm::dyn_cast;

namespace simdgen::ilgen {

constexpr unsigned MaxIntegerWidth = 64;

unsigned promoteIntegerWidth(unsigned width) {
  for (unsigned promoted : {8u, 16u, 32u, 64u})
    if (width <= promoted) return promoted;
  SIMDGEN_INTERNAL_ERROR("Bitwidth for integer is over 64 bit");
}

// For a multiple of 8 up to 64 bits, the widest power of two that is not above it.
unsigned getDivideWidth(unsigned width) {
  if (width > MaxIntegerWidth) return MaxIntegerWidth;
  for (unsigned piece : {64u, 32u, 16u, 8u})
    if (piece & width) return piece;
  SIMDGEN_INTERNAL_ERROR("Width cannot be divided into the orx data types");
}

void TypeLayoutEntry::setBuilder(std::unique_ptr<LayoutBuildConcept> builder) {
  SIMDGEN_ASSERT(!hasBuilder());
  Builder = std::move(builder);
}

DataLayout& TypeLayoutEntry::registerLayout(llvm::Type* type, OwnedLayout layout) {
  SIMDGEN_ASSERT(!hasLayout(type));
  Layouts.push_back(std::move(layout));
  Map[type] = Layouts.back().get();
  Created.push_back(Layouts.back().get());
  return *Layouts.back();
}

const DataLayout& TypeLayoutEntry::getLayout(llvm::Type* type) {
  if (!hasLayout(type)) Builder->build(type);
  return *Map.lookup(type);
}

namespace {

// An integer of up to 64 bits is a scalar of the next IL width, and i1 a signed 32-bit one. Where the scalar is wider
// than the integer's store size, it lies in memory as packed pieces that cover that size, so that a store leaves what
// follows it (the next member of a packed structure) alone; a wider integer is such pieces itself.
struct IntegerLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;
  bool Signed;

  DataType datatype(llvm::Type* type) const {
    const unsigned width = type->getIntegerBitWidth();
    const unsigned held = promoteIntegerWidth(width == 1 ? 32 : width);
    return Signed ? makeSigned(held) : makeUnsigned(held);
  }

  const DataLayout& build(llvm::Type* type) {
    SIMDGEN_ASSERT(type->isIntegerTy());
    const unsigned width = type->getIntegerBitWidth();
    if (width > MaxIntegerWidth) {
      if (width % 8 != 0) reportUnsupportedType(*type);
      return Table.registerLayout(type, Converter.buildPieces(type, Signed));
    }
    auto& layout = cast<ScalarLayout>(
        Table.registerLayout(type, std::make_unique<ScalarLayout>(Converter.getExtent(type), datatype(type))));
    if (width == 1) {
      layout.setMemoryLayout(Converter.findOrBuildLayout(llvm::Type::getInt8Ty(Converter.getContext()), false));
    } else if (layout.getStoreSize() != layout.getDataType().byteWidth()) {
      layout.setMemoryLayout(Converter.keepMemoryLayout(Converter.buildPieces(type, /*isSigned=*/false)));
    }
    return layout;
  }
};

struct FPLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;

  DataType datatype(llvm::Type* type) const {
    switch (type->getTypeID()) {
      case llvm::Type::HalfTyID: reportUnsupportedType(*type, "The type is not supported.");  // the IL has no F16
      case llvm::Type::FloatTyID: return makeFloat(32);
      case llvm::Type::FP128TyID: return makeFloat(128);
      case llvm::Type::DoubleTyID: return makeFloat(64);
      default: reportUnsupportedType(*type, "Unknown floating point type found.");
    }
  }

  const DataLayout& build(llvm::Type* type) {
    return Table.registerLayout(type, std::make_unique<ScalarLayout>(Converter.getExtent(type), datatype(type)));
  }
};

struct StructLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;

  [[noreturn]] DataType datatype(llvm::Type*) const { SIMDGEN_INTERNAL_ERROR("Data type is only for scalar"); }

  // Registered while still empty, so that a member that points back to the structure finds it.
  const DataLayout& build(llvm::Type* type) {
    auto& layout =
        cast<CompositeLayout>(Table.registerLayout(type, std::make_unique<CompositeLayout>(Converter.getExtent(type))));
    auto* record = cast<llvm::StructType>(type);
    if (record->isPacked()) layout.setPacked();
    if (record->isSized())
      for (llvm::Type* member : record->elements())
        layout.addElement(Converter.findOrBuildLayout(member, Converter.isSignedDefault()));
    return layout;
  }
};

struct ArrayLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;

  [[noreturn]] DataType datatype(llvm::Type*) const { SIMDGEN_INTERNAL_ERROR("Data type is only for scalar"); }

  const DataLayout& build(llvm::Type* type) {
    auto& layout =
        cast<SequenceLayout>(Table.registerLayout(type, std::make_unique<SequenceLayout>(Converter.getExtent(type))));
    layout.setElement(&Converter.findOrBuildLayout(type->getArrayElementType(), Converter.isSignedDefault()));
    layout.setBound(constant::emitSigned64(0), constant::emitSigned64(int64_t(type->getArrayNumElements()) - 1));
    return layout;
  }
};

struct PointerLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;

  DataType datatype(llvm::Type*) const { return makePointer(); }

  const DataLayout& build(llvm::Type* type) {
    if (type->isOpaquePointerTy()) reportUnsupportedType(*type, "Opaque pointers are not supported.");
    auto& layout = cast<PointerLayout>(
        Table.registerLayout(type, std::make_unique<PointerLayout>(Converter.getExtent(type), /*function=*/false)));
    llvm::Type* pointee = type->getPointerElementType();
    if (!pointee->isVoidTy()) layout.setPointTo(&Converter.findOrBuildLayout(pointee, Converter.isSignedDefault()));
    return layout;
  }
};

// A function is a code address: its parameters play no part.
struct FunctionLayoutBuild {
  TypeConverter& Converter;
  TypeLayoutEntry& Table;

  DataType datatype(llvm::Type*) const { return makePointer(); }

  const DataLayout& build(llvm::Type* type) {
    TypeExtent extent = Converter.getExtent(type->getPointerTo());
    extent.Type = type;
    return Table.registerLayout(type, std::make_unique<PointerLayout>(extent, /*function=*/true));
  }
};

template <typename Builder>
std::unique_ptr<LayoutBuildConcept> makeBuilder(Builder builder) {
  return std::make_unique<LayoutBuildModel<Builder>>(std::move(builder));
}

}  // namespace

namespace {

// Layouts, type symbols and their information outlive the function that asks for them: while one is open they are made
// at module level, and only the outermost escape returns to the function.
class ModuleScope {
 public:
  explicit ModuleScope(ILGenModule& module) : Module(module), Entered(module.enterModuleScope()) {}
  ModuleScope(const ModuleScope&) = delete;
  ~ModuleScope() { Module.leaveModuleScope(Entered); }

 private:
  ILGenModule& Module;
  const bool Entered;
};

}  // namespace

TypeConverter::TypeConverter(ILGenModule& module, bool signedDefault)
    : Module(module),
      Context(module.getContext()),
      Target(module.getLLVMModule().getDataLayout()),
      SignedDefault(signedDefault) {
  for (unsigned i = 0; i != NumTables; ++i) Tables.emplace_back(Created);
}

TypeConverter::~TypeConverter() = default;

const DataLayout& TypeConverter::getLayout(llvm::Type* type, bool isSigned) {
  const size_t firstNew = Created.size();
  const DataLayout& layout = findOrBuildLayout(type, isSigned);
  if (Created.size() == firstNew) return layout;

  for (size_t i = firstNew; i != Created.size(); ++i) settleLayout(const_cast<DataLayout&>(*Created[i]));
  emitTypeSymbols(type, layout);
  // A layout built on the way that the walk from the requested one does not reach still needs its symbol.
  for (size_t i = firstNew; i != Created.size(); ++i) emitTypeSymbols(Created[i]->getType(), *Created[i]);
  for (size_t i = firstNew; i != Created.size(); ++i) makeSymbolInfo(Created[i]->getType(), *Created[i]);
  return layout;
}

const DataLayout& TypeConverter::getIntegerLayout(unsigned width, bool isSigned) {
  return getLayout(llvm::IntegerType::get(Context, width), isSigned);
}

const DataLayout& TypeConverter::getPointerLayoutTo(llvm::Type* pointee) { return getLayout(pointee->getPointerTo()); }

// LLVM has no pointer to void. To the back end's queries this one is a pointer to bytes.
const DataLayout& TypeConverter::getVoidPointerLayout() {
  if (!VoidPointer) {
    VoidPointer = std::make_unique<PointerLayout>(getExtent(llvm::Type::getInt8PtrTy(Context)), false);
    Created.push_back(VoidPointer.get());
    emitTypeSymbols(VoidPointer->getType(), *VoidPointer);
    makeSymbolInfo(VoidPointer->getType(), *VoidPointer);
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

// LLVM counts a type's size in bits, in 64 of them: past 2^61 bytes the count wraps and the size it gives is wrong.
// An element or member is measured when its own layout is built; here only how many of them there are.
constexpr uint64_t MaxTypeBytes = (uint64_t{1} << 61) - 1;

bool hasMeasurableSize(const llvm::DataLayout& target, llvm::Type* type) {
  if (auto* array = dyn_cast<llvm::ArrayType>(type)) {
    const uint64_t element = target.getTypeAllocSize(array->getElementType()).getKnownMinSize();
    return element == 0 || array->getNumElements() <= MaxTypeBytes / element;
  }
  if (auto* record = dyn_cast<llvm::StructType>(type)) {
    // A member's padding is less than its alignment.
    uint64_t total = 0;
    for (llvm::Type* member : record->elements()) {
      const uint64_t bytes = target.getTypeAllocSize(member).getKnownMinSize() + target.getABITypeAlignment(member);
      if (bytes > MaxTypeBytes - total) return false;
      total += bytes;
    }
  }
  return true;
}

TypeExtent TypeConverter::getExtent(llvm::Type* type) const {
  if (!type->isSized()) return {type, 0, 0, 1};
  if (!hasMeasurableSize(Target, type)) reportUnsupportedType(*type, "The type is too large.");
  return {type, Target.getTypeAllocSize(type).getKnownMinSize(), Target.getTypeStoreSize(type).getKnownMinSize(),
          unsigned(Target.getABITypeAlignment(type))};
}

TypeLayoutEntry& TypeConverter::selectHolder(llvm::Type* type, bool isSigned) {
  if (type->isIntegerTy()) {
    if (type->isIntegerTy(1)) isSigned = true;
    const TableIndex index = isSigned == SignedDefault ? DefaultIntegers : OtherIntegers;
    TypeLayoutEntry& table = Tables[index];
    if (!table.hasBuilder())
      table.setBuilder(makeBuilder(IntegerLayoutBuild{*this, table, index == DefaultIntegers ? SignedDefault : !SignedDefault}));
    return table;
  }
  auto holder = [&](TableIndex index, auto builder) -> TypeLayoutEntry& {
    TypeLayoutEntry& table = Tables[index];
    if (!table.hasBuilder()) table.setBuilder(makeBuilder(decltype(builder){*this, table}));
    return table;
  };
  if (type->isFloatingPointTy()) return holder(Floats, FPLayoutBuild{*this, Tables[Floats]});
  if (type->isPointerTy()) return holder(Pointers, PointerLayoutBuild{*this, Tables[Pointers]});
  if (type->isStructTy()) return holder(Structs, StructLayoutBuild{*this, Tables[Structs]});
  if (type->isArrayTy()) return holder(Arrays, ArrayLayoutBuild{*this, Tables[Arrays]});
  if (type->isFunctionTy()) return holder(Functions, FunctionLayoutBuild{*this, Tables[Functions]});
  // A valid module may hold such a type in memory: it is refused as input, not reported as our fault.
  reportUnsupportedType(*type, "Unavailable situation found!!");
}

// Array bounds are constants of the module, so building happens at module level.
const DataLayout& TypeConverter::findOrBuildLayout(llvm::Type* type, bool isSigned) {
  TypeLayoutEntry& table = selectHolder(type, isSigned);
  if (table.hasLayout(type)) return table.getLayout(type);
  ModuleScope atModuleLevel(Module);
  return table.getLayout(type);
}

OwnedLayout TypeConverter::buildPieces(llvm::Type* type, bool isSigned) {
  auto layout = std::make_unique<CompositeLayout>(getExtent(type));
  layout->setPacked();
  const unsigned bits = 8 * layout->getStoreSize();
  for (unsigned done = 0; done != bits;) {
    const unsigned piece = getDivideWidth(bits - done);
    layout->addElement(findOrBuildLayout(llvm::IntegerType::get(Context, piece), isSigned && done + piece == bits));
    done += piece;
  }
  return layout;
}

const DataLayout& TypeConverter::keepMemoryLayout(OwnedLayout layout) {
  MemoryLayouts.push_back(std::move(layout));
  return *MemoryLayouts.back();
}

// Members first, since a structure is placed by its members' widths and alignments. LLVM placed the IR's addresses,
// so where the rule of the layouts would put a member or the end elsewhere, LLVM's figures are kept.
void TypeConverter::settleLayout(DataLayout& layout) {
  if (!Settled.insert(&layout).second) return;
  if (&layout.getMemoryLayout() != &layout) settleLayout(const_cast<DataLayout&>(layout.getMemoryLayout()));
  if (auto* sequence = dyn_cast<SequenceLayout>(&layout))
    settleLayout(const_cast<DataLayout&>(sequence->getElementLayout()));
  auto* composite = dyn_cast<CompositeLayout>(&layout);
  if (composite)
    for (unsigned i = 0; i != composite->size(); ++i) settleLayout(const_cast<DataLayout&>(composite->getElement(i)));

  const TypeExtent& ir = layout.getIRExtent();
  auto* record = dyn_cast<llvm::StructType>(layout.getType());
  if (composite && record && record->isSized()) {
    const llvm::StructLayout& offsets = *Target.getStructLayout(record);
    llvm::SmallVector<uint64_t, 8> irOffsets;
    bool differs = false;
    for (unsigned i = 0; i != composite->size(); ++i) {
      irOffsets.push_back(offsets.getElementOffset(i));
      differs |= irOffsets.back() != uint64_t(composite->getOffset(i));
    }
    if (differs) composite->keepIROffsets(irOffsets);
  }
  if (layout.getByteWidth() != ir.AllocSize || layout.getAlign() != ir.Align) layout.keepIRExtent();
}

std::string TypeConverter::constructTypeName(llvm::Type* type) {
  switch (type->getTypeID()) {
    case llvm::Type::VoidTyID: return "void";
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
VAR* TypeConverter::createTypeSymbol(const DataLayout& layout, const std::string& typeName) {
  TypeName = typeName;
  PacketName = "T." + typeName;
  VariableName = "W." + typeName;
  VAR* symbol = Builder.createType(layout, PacketName);
  if (const auto* composite = dyn_cast<CompositeLayout>(&layout.getMemoryLayout()))
    symbol->is_packed = composite->isPacked();
  return symbol;
}

// LLVM has no pointer to void, so that one is named apart from the pointer to bytes that stands in for it.
VAR* TypeConverter::emitSymbol(const DataLayout& layout, llvm::Type* type) {
  ModuleScope atModuleLevel(Module);
  SIMDGEN_ASSERT(!Symbols.count(&layout));
  VAR* symbol = createTypeSymbol(layout, &layout == VoidPointer.get() ? "pointer.void" : constructTypeName(type));
  Symbols[&layout] = symbol;
  return symbol;
}

void TypeConverter::setSymbolName(VAR* symbol, const SymbolBuilder<TypeConverter>& builder) {
  if (!builder.hasTop())
    setVarName(symbol, llvm::StringRef(TypeName), VariableName);
  else
    nameMemberAfterParent(symbol, builder.getParent(), builder.getMemberIndex());
}

// A layout gets its symbol before what it points to, its members in order and its element, so the counters in the
// names follow that order. A layout that has its symbol ends the walk, which ends cycles. The walk goes as deep as
// the types nest.
VAR* TypeConverter::emitTypeSymbols(llvm::Type* type, const DataLayout& layout) {
  if (VAR* known = Symbols.lookup(&layout)) return known;
  VAR* symbol = emitSymbol(layout, type);
  if (const auto* pointer = dyn_cast<PointerLayout>(&layout)) {
    if (!pointer->isFunctionPointer() && pointer->getPointedLayout())
      emitTypeSymbols(type->getPointerElementType(), *pointer->getPointedLayout());
  } else if (const auto* sequence = dyn_cast<SequenceLayout>(&layout)) {
    emitTypeSymbols(type->getArrayElementType(), sequence->getElementLayout());
  } else if (const auto* composite = dyn_cast<CompositeLayout>(&layout.getMemoryLayout())) {
    for (unsigned i = 0; i != composite->size(); ++i) {
      const DataLayout& member = composite->getElement(i);
      emitTypeSymbols(type->isIntegerTy() ? llvm::IntegerType::get(Context, member.getBitWidth())
                                          : type->getStructElementType(i),
                      member);
    }
  }
  return symbol;
}

VAR* TypeConverter::getSymbolFor(const DataLayout& layout) const {
  VAR* symbol = Symbols.lookup(&layout);
  SIMDGEN_ASSERT(symbol != nullptr);
  return symbol;
}

VAR* TypeConverter::getPunnedSymbolFor(const DataLayout& layout) {
  VAR*& symbol = PunnedSymbols[&layout];
  if (!symbol) {
    ModuleScope atModuleLevel(Module);
    symbol = createTypeSymbol(layout, std::string("cast.") + getSymbolFor(layout)->user_defined_name.c_str());
    for (VAR* part : VAR_Tree(symbol)) part->may_alias = true;
    SymbolInfoBuilder(Infos, getTypeInfoMaker()).makeTypeInfo(layout.getType(), layout, symbol);
  }
  return symbol;
}

VAR* TypeConverter::getVectorDataTypeSymbol(DataType) { SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!"); }

void TypeConverter::makeSymbolInfo(llvm::Type* type, const DataLayout& layout) {
  ModuleScope atModuleLevel(Module);
  VAR* symbol = getSymbolFor(layout);
  if (!symbol->info) SymbolInfoBuilder(Infos, getTypeInfoMaker()).makeTypeInfo(type, layout, symbol);
}

TypeInfo& TypeConverter::getTypeInfoFor(const DataLayout& layout) {
  makeSymbolInfo(layout.getType(), layout);
  return SymbolInfo::getSymbolInfoOf(getSymbolFor(layout)).getTypeInfo();
}

TypeInfo& TypeConverter::getTypeInfoFor(llvm::Type* type) {
  if (!type->isVoidTy() && !type->isFunctionTy()) return getTypeInfoFor(getLayout(type));

  TypeInfo*& info = SymbollessTypes[type];
  if (!info) {
    ModuleScope atModuleLevel(Module);
    Infos.push_back(SymbolInfoPtr(new TypeInfo(type)));
    info = &Infos.back()->getTypeInfo();
  }
  return *info;
}

}  // namespace simdgen::ilgen
