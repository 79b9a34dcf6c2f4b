// Converts the constant operands of a function's instructions.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/HandleLLVM/ConstantVisitor.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

// Dispatches on the kind of an LLVM constant and builds a ValueRef for it: numbers become shared
// module-level constants, while addresses and constant expressions may put statements into the
// open function. prepareUsedConstantValue makes a short-lived generator for one constant, and
// ILGenFunction::emitConstant takes the single value out of the result. Structs recurse through
// constant::emit, one value per member. The ILGenFunction members at the end are what a
// ConstantStorage filled by a function generator forwards to.
class FunctionConstantGenerator;

}  // namespace

namespace constant {

// One IL value for a constant that is a single scalar.
static VALUE* emit(FunctionConstantGenerator& G, const llvm::Constant& C);
// An address stays symbolic; any other expression becomes the statements of its instruction, unfolded.
static ValueRef emitConstExpr(FunctionConstantGenerator& G, const llvm::ConstantExpr& E);

}  // namespace constant

namespace {

class FunctionConstantGenerator : public ConstantVisitor<FunctionConstantGenerator, ValueRef> {
 public:
  FunctionConstantGenerator(ILGenFunction& F, bool isVolatile)
      : F(F), Space(F.getAddressSpace()), Types(F.getTypeConverter()), Volatile(isVolatile) {}

  ValueRef visitGlobalValue(const llvm::GlobalValue& C) {
    // An address must already be registered for the global; none is created on demand here.
    checkSupportedIR(Space.findAddressFor(&C), C);
    return emitAddress(C);
  }

  ValueRef visitConstantExpr(const llvm::ConstantExpr& C) { return constant::emitConstExpr(*this, C); }

  ValueRef visitConstantInt(const llvm::ConstantInt& C) {
    const DataLayout& layout = Types.getLayout(C.getType());
    if (layout.isScalar()) return ScalarValue(constant::emitConstantInt(Types, C));
    return BigIntValue(layout, C);
  }

  ValueRef visitConstantFP(const llvm::ConstantFP& C) { return ScalarValue(constant::emitConstantFP(Types, C)); }

  ValueRef visitConstantPointerNull(const llvm::ConstantPointerNull&) {
    return ScalarValue(constant::emitZero(makePointer()));
  }

  ValueRef visitUndefValue(const llvm::UndefValue& C) {
    if (Types.getLayout(C.getType()).isScalar()) return ScalarValue(F.emitUndefValue(C));
    // A wide undef integer becomes zero, so its words come from visitConstantInt. An undef struct
    // is built member by member, and each scalar member comes back here to take the branch above.
    return C.getType()->isIntegerTy() ? visit(*llvm::Constant::getNullValue(C.getType())) : visitConstant(C);
  }

  ValueRef visitConstant(const llvm::Constant& C) {
    // Only structs are built from members; an array or vector that gets here is reported as
    // unsupported.
    checkSupportedIR(C.getType()->isStructTy(), C);
    CompositeValue members(Types.getLayout(C.getType()));
    for (unsigned i = 0; i != members.getNumValues(); ++i)
      members.setValue(i, constant::emit(*this, *C.getAggregateElement(i)));
    return ValueRef(std::move(members));
  }

  ValueRef emitAddress(const llvm::Constant& C) {
    return ScalarValue(emitIndicatedAddress(Space, *Space.createAddressIndicator(C), Volatile));
  }
  ILGenFunction& getFunction() const { return F; }

 private:

  ILGenFunction& F;
  LocalAddressSpace& Space;
  TypeConverter& Types;
  // Read only by emitAddress; numbers ignore it.
  bool Volatile;
};

}  // namespace

namespace constant {

// Members go back to the generator of the whole constant, so an address inside a struct keeps the
// same volatile flag.
static VALUE* emit(FunctionConstantGenerator& G, const llvm::Constant& C) {
  VALUE* Result = G.visit(C).getValue();
  SIMDGEN_ASSERT(Result);
  return Result;
}

static ValueRef emitConstExpr(FunctionConstantGenerator& G, const llvm::ConstantExpr& E) {
  // A getelementptr needs the generator's address space and volatile flag, so it goes back to the
  // generator; the function handles the other opcodes.
  if (E.getOpcode() == llvm::Instruction::GetElementPtr) return G.emitAddress(E);
  return G.getFunction().emitConstantExpr(E);
}

}  // namespace constant

ValueRef prepareUsedConstantValue(ILGenFunction& F, const llvm::Constant& C, bool isVolatile) {
  return FunctionConstantGenerator(F, isVolatile).visit(C);
}

VALUE* ILGenFunction::emitConstant(const llvm::Constant& C) { return prepareUsedConstantValue(*this, C).getValue(); }

// A temporary that nothing defines could have bits above the width of an integer like i1.
VALUE* ILGenFunction::emitUndefValue(const llvm::Value& V) {
  const DataLayout& layout = getTypeConverter().getLayout(V.getType());
  if (!layout.isScalar()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  const DataType type = layout.getScalarDataType();
  // An i7 in a wider type has spare bits and gets zero, which keeps them clear. An i32 held in 32
  // bits has none and gets the undefined temporary.
  const bool hasSpareBits = V.getType()->isIntegerTy() && !V.getType()->isIntegerTy(type.width());
  return hasSpareBits ? constant::emitZero(type) : emitUndefScalar(type);
}

VALUE* ILGenFunction::emitUndefScalar(DataType dt) { return GraphBuilder::createTemp(dt); }

VALUE* ILGenFunction::emitSymbolAddress(VAR* symbol) {
  ILBuilder& B = getBuilder();
  return B.emit(B.createSAddr(symbol, /*isVolatile=*/false));
}

VALUE* ILGenFunction::emitFunctionAddress(RDECL* routine) {
  ILBuilder& B = getBuilder();
  // The routine's address is a load-time constant made at module level; the assignment gives this
  // function a pointer value of its own.
  return B.emit(B.createAssignTo(makePointer(), constant::emitFunctionAddressConstant(routine)));
}

VALUE* ILGenFunction::emitAddressConversion(DataType dt, VALUE* address) {
  SIMDGEN_ASSERT_AS(DataType(getValueDTYPE(address)).isPointer(), "DataType(VALUE_dtype(val)).isPointer()");
  ILBuilder& B = getBuilder();
  return B.insertOperationAs(dt, B.createConvTo(dt, address));
}

}  // namespace simdgen::ilgen
