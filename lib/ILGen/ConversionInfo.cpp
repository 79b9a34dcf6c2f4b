/*
 * Answers the back end's queries about types, symbols and statements from LLVM types and the state
 * of the conversion. A type query turns its handle into a TypeInfo or the LLVM type behind it, and
 * a query that yields another type goes back through the TypeConverter to that type's handle.
 * Queries about parameters, loops and temporaries need one function's address space and blocks, so
 * they have an object of their own. Both objects keep only references, so the module or function
 * given to a factory must outlive the result.
 */
#include "ILGen/ConversionInfo.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/Analysis/LoopInfo.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/GraphBuild.h"

namespace simdgen::ilgen {

namespace {

llvm::Type* typeOf(EntityHandle type) { return type->getTypeInfoType(); }

class ModuleConvertInfo final : public ModuleGenInfo {
 public:
  explicit ModuleConvertInfo(ILGenModule& M) : M(M) {}

  // An LLVM type has no typedef or reference layer to strip, so the handle is already the final
  // one.
  EntityHandle skipTypeReferences(EntityHandle type) override { return type; }
  bool isFunctionType(EntityHandle type) override { return typeOf(type)->isFunctionTy(); }
  bool isVoidStarType(EntityHandle type) override {
    llvm::Type* pointer = typeOf(type);
    return pointer->isPointerTy() && pointer->getPointerElementType()->isVoidTy();
  }
  bool isIntegerType(EntityHandle type) override { return typeOf(type)->isIntegerTy(); }
  // Any i8 counts, whatever its source type was; signedness cannot be told from the LLVM type.
  bool isCharacterType(EntityHandle type) override { return typeOf(type)->isIntegerTy(8); }
  bool isComplextType(EntityHandle) override { return false; }
  bool isPointerType(EntityHandle type) override { return typeOf(type)->isPointerTy(); }
  bool isPtrOrRefType(EntityHandle type) override { return isPointerType(type); }
  bool isArrayType(EntityHandle type) override { return type->getTypeInfo().isArray(); }
  bool isVLAType(EntityHandle) override { SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!"); }
  bool isClassStructUnionType(EntityHandle type) override { return type->getTypeInfo().isStruct(); }
  bool isPointerPointingScalar(EntityHandle) override { return false; }

  // The check asks the TypeInfo but the element comes from the LLVM type, so the two must agree on
  // what an array is.
  EntityHandle arrayElementType(EntityHandle type) override {
    SIMDGEN_ASSERT(isArrayType(type));
    return &types().getTypeInfoFor(typeOf(type)->getArrayElementType());
  }
  // Peels one dimension per round: [2 x [3 x float]] gives [3 x float], then float. A type that is
  // no array comes back unchanged.
  EntityHandle underlyingArrayElementType(EntityHandle type) override {
    while (isArrayType(type)) type = arrayElementType(type);
    return type;
  }
  EntityHandle typePointedTo(EntityHandle type) override {
    SIMDGEN_ASSERT(isPointerType(type));
    return &types().getTypeInfoFor(typeOf(type)->getPointerElementType());
  }

  // Not by handle: every pointee variable has a TypeInfo of its own, and yet `double* p` may point to a double. By
  // handle, a store to a double variable would be moved past a load through such a pointer.
  bool identicalTypes(EntityHandle a, EntityHandle b) override { return typeOf(a) == typeOf(b); }
  // LLVM types carry no const or volatile, so there is nothing to ignore.
  bool identicalTypesIgnoringQualifiers(EntityHandle a, EntityHandle b) override { return identicalTypes(a, b); }
  bool integralTypesTheSameExceptForSignedness(EntityHandle a, EntityHandle b) override {
    // LLVM integers have no sign, so the width decides: i32 matches i32 but not i64. Both kinds
    // are checked first because only an integer type has a bit width to read.
    return isIntegerType(a) && isIntegerType(b) && typeOf(a)->getIntegerBitWidth() == typeOf(b)->getIntegerBitWidth();
  }

  // This getter and the two after it read the same symbol field and differ in the kind of handle
  // they assert, so a caller must know the kind beforehand.
  VAR* getVarType(EntityHandle syminfo) override {
    SIMDGEN_ASSERT(syminfo->isType());
    return syminfo->getCorrepondSymbol();
  }
  VAR* getVarVariable(EntityHandle syminfo) override {
    SIMDGEN_ASSERT(syminfo->isUserVariable());
    return syminfo->getCorrepondSymbol();
  }
  VAR* getVarField(EntityHandle syminfo) override {
    SIMDGEN_ASSERT(syminfo->isField());
    return syminfo->getCorrepondSymbol();
  }
  // The handle of the type symbol that the data type has, which is that of its layout.
  EntityHandle getTypeDType(DataType type) override { return &types().getTypeInfoFor(types().getDataTypeLayout(type)); }

 private:
  // Looked up at each query, so constructing the object needs nothing from the module but its
  // reference.
  TypeConverter& types() const { return M.getTypeConverter(); }

  ILGenModule& M;
};

class FunctionConvertInfo final : public FunctionGenInfo {
 public:
  explicit FunctionConvertInfo(ILGenFunction& F) : F(F), Types(F.getTypeConverter()) {}

  bool isParameter(EntityHandle syminfo) override {
    SIMDGEN_ASSERT(syminfo->isUserVariable() || syminfo->isInternalVariable());
    return F.getAddressSpace().isParameter(syminfo->getCorrepondSymbol());
  }

  // The answer depends on the block alone, so statements of one block share it.
  bool isStatInInnermostLoop(STAT* stat) override {
    return isInInnermostLoop(F, GraphBuilder::getStatBlock(stat));
  }

  VAR* generateInternalVariable(EntityHandle) override { SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!"); }
  // Allocates storage in the function's address space, whereas the two template queries below only
  // hand out the symbol of a type.
  VAR* generateInternalVariableDataType(DataType type) override {
    return F.getAddressSpace().allocateTemporary(Types.getDataTypeLayout(type));
  }
  VAR* generateInternalVariableTemplate(DataType type) override { return Types.getDataTypeSymbol(type); }
  VAR* generateInternalVectorTemplate(DataType type) override { return Types.getVectorDataTypeSymbol(type); }

 private:
  ILGenFunction& F;
  TypeConverter& Types;
};

}  // namespace

std::unique_ptr<ModuleGenInfo> createModuleConvertInfo(ILGenModule& M) {
  return std::make_unique<ModuleConvertInfo>(M);
}

std::unique_ptr<FunctionGenInfo> createFunctionConvertInfo(ILGenFunction& F) {
  return std::make_unique<FunctionConvertInfo>(F);
}

}  // namespace simdgen::ilgen
