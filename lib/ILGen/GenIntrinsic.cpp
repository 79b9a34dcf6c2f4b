/*
 * Converts calls of LLVM intrinsics and finds the builtins behind their declarations. For a
 * declaration, getBuiltinForIntrinsic searches a table drawn from Intrinsics.def. For a call,
 * emitIntrinsicCall drops the ignored intrinsics and gives the others to IntrinsicGenerator, which
 * emits operations in line or falls back on an ordinary call. The two sides have to agree: an
 * intrinsic listed as inline gets no builtin, so its conversion must not need one. Helpers for
 * memory builtins, program-ending builtins and loops follow.
 */
#include "ILGen/GenIntrinsic.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenCall.h"
#include "ILGen/GenEH.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "intrin/intrin.h"
#include "llvm/Analysis/LoopInfo.h"
#include "option/settings.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "symtab/frame.h"
#include "symtab/rdecl.h"

namespace Intrinsic = llvm::Intrinsic;

namespace simdgen::ilgen {

namespace {

// Accepted for the command lines that give it; nothing reads it (see emitLoopBegins).
option::internal<bool> EnableLoopBegin(
    "enable-loop-begin", llvm::cl::desc("Enable inserting loop begin at loop-header detected with llvm loop-info"));

// The three tables come from the same list; each inclusion defines just the macro whose entries it
// wants.
constexpr Intrinsic::ID IgnoredIntrinsics[] = {
#define IGNORED(id) Intrinsic::id,
#include "ILGen/Intrinsics.def"
};

// getBuiltinForIntrinsic returns null for these, so IntrinsicGenerator has to convert them without
// a callee.
constexpr Intrinsic::ID InlineIntrinsics[] = {
#define INLINE(id) Intrinsic::id,
#include "ILGen/Intrinsics.def"
};

// An empty suffix matches every overload and the first matching row wins, so a row for one type
// has to stand before a general row of the same intrinsic. A row with bfk_none accepts the
// intrinsic but names no builtin.
constexpr struct {
  Intrinsic::ID ID;
  llvm::StringLiteral Suffix;
  builtin_kind Builtin;
} BuiltinTable[] = {
#define BUILTIN(id, suffix, builtin) {Intrinsic::id, suffix, builtin},
#include "ILGen/Intrinsics.def"
};

// The vector builtins of the driver. LLVM does not know them, so they have no identifier.
constexpr llvm::StringLiteral TargetPrefix = "llvm.qx.";
constexpr llvm::StringLiteral UnknownIntrinsic = "Unknown intrinsic.";

// The source builtins take no more frames than this; each frame up is a load in the code, so a walk of billions would
// take all memory before it ran.
constexpr uint64_t MaxFramesUp = 65535;

// The count has to be a constant. It is compared as unsigned, so an i32 of -1 reads as 4294967295
// and is refused.
void checkFramesUp(const llvm::CallBase& call) {
  const auto* frames = llvm::dyn_cast<llvm::ConstantInt>(call.getArgOperand(0));
  checkSupportedIR(frames && frames->getValue().ule(MaxFramesUp), call, "The number of frames is out of range.");
}

// An intrinsic that takes metadata describes the program rather than computing in it. One with a result is left to
// its conversion, since whoever uses that result needs a value.
bool describesProgram(const llvm::Function& F) {
  // llvm.dbg.value returns nothing and takes metadata, so it is dropped; llvm.read_register takes
  // metadata too but yields a value, so it is not.
  return F.getReturnType()->isVoidTy() &&
         llvm::any_of(F.getFunctionType()->params(), [](const llvm::Type* type) { return type->isMetadataTy(); });
}

// The declarations of the two builtins that end a program. The catalogue makes a declaration once per module; one
// kept from an earlier module is made anew.
RDECL* TrapRdecl = nullptr;
RDECL* UnreachableRdecl = nullptr;

// The cached pointer is only compared with the catalogue's current one and not followed until they
// agree, since it may stem from an earlier module. The flags are set again on each new
// declaration.
Address getNoReturnBuiltinAddress(RDECL*& cache, builtin_kind builtin) {
  if (!cache || INTRIN_Cached_Routine(builtin) != cache) {
    cache = getBuiltinRdeclFor(builtin);
    cache->nr = cache->ex = true;
  }
  return Address::createFunction(cache, nullptr);
}

class IntrinsicGenerator {
 public:
  IntrinsicGenerator(ILGenFunction& F, const llvm::CallBase& call) : F(F), B(F.getBuilder()), Call(call) {}

  // A case that returns has converted the call completely. A case that breaks has only checked or
  // noted something, and the call goes on to emitScalarIntrinsic and, if that gives null, to an
  // ordinary call. Arithmetic with overflow or saturation is recognised by its class before the
  // switch.
  Result visit() {
    if (const auto* checked = llvm::dyn_cast<llvm::BinaryOpIntrinsic>(&Call)) return emitCheckedArithmetic(F, *checked);
    switch (Call.getIntrinsicID()) {
      case Intrinsic::memcpy:
      case Intrinsic::memcpy_inline: return emitMemoryIntrinsic("__builtin_memcpy");
      case Intrinsic::memmove: return emitMemoryIntrinsic("__builtin_memmove");
      case Intrinsic::memset:
      case Intrinsic::memset_element_unordered_atomic: return emitMemoryIntrinsic("__builtin_memset");
      case Intrinsic::eh_sjlj_functioncontext: return emitFunctionContext();
      case Intrinsic::frameaddress:
      case Intrinsic::returnaddress: checkFramesUp(Call); break;
      // Its operand tells a debugger which check failed; the program ends as at any other trap.
      case Intrinsic::ubsantrap: emitRoutineCall(F, getTrapBuiltinAddress(), {}); return llvm::None;
      // The module gets the routines that these builtins call.
      case Intrinsic::eh_sjlj_setjmp: P1OPT_setjmp_seen = true; break;
      case Intrinsic::eh_sjlj_longjmp: P1OPT_longjmp_seen = true; break;
      case Intrinsic::stacksave: {
        Result saved = emitCallInstruction(F, Call, /*isVolatile=*/false);
        if (saved) F.getAddressSpace().setStackSaveValue(saved->getValue());
        return saved;
      }
      // The space keeps nothing to undo; the restore is the builtin's call.
      case Intrinsic::stackrestore: F.getAddressSpace().noop(); break;
      // These only attach a hint to their first operand, which is the result: llvm.expect(%c,
      // true) is just %c.
      case Intrinsic::annotation:
      case Intrinsic::expect:
      case Intrinsic::expect_with_probability:
      case Intrinsic::ssa_copy:
      case Intrinsic::strip_invariant_group: return emitCopyOf(F, *Call.getArgOperand(0));
      default: break;
    }
    if (VALUE* result = emitScalarIntrinsic()) return ScalarValue(result);
    return emitCallInstruction(F, Call, /*isVolatile=*/false);
  }

 private:
  // Null for an intrinsic that is an ordinary call.
  VALUE* emitScalarIntrinsic() {
    switch (Call.getIntrinsicID()) {
      // The result is the place where the return address is stored, not the return address: the
      // frame address of level 0 plus a fixed offset.
      case Intrinsic::addressofreturnaddress:
        return add(callBuiltin(BFK_frame_address, {constant::emitSigned32(0)}, makePointer()),
                   constant::emitSigned64(RETURN_ADDRESS));
      case Intrinsic::eh_sjlj_lsda: return F.getEHGenerator().getLSDAAddress();
      // The type info of `catch (...)` is a null pointer and no global, so the cast gives null and
      // getTypeIDFor is asked for the null entry.
      case Intrinsic::eh_typeid_for:
        return constant::emitInteger(getResultType(), F.getEHGenerator().getTypeIDFor(
                                           llvm::dyn_cast<llvm::GlobalValue>(Call.getArgOperand(0)->stripPointerCasts())));
      // Zero is an answer that LLVM allows here: for is_constant it says that the operand is not
      // known to be constant, and for readcyclecounter that there is no counter to read.
      case Intrinsic::get_dynamic_area_offset:
      case Intrinsic::invariant_start:
      case Intrinsic::is_constant:
      case Intrinsic::readcyclecounter: return constant::emitZero(getResultType());
      case Intrinsic::objectsize: return emitUnknownSize();
      case Intrinsic::load_relative: return emitRelativeLoad();
      case Intrinsic::fmuladd: return emitMultiplyAdd();
      case Intrinsic::pow:
        // In place of the builtin the vectoriser may take roots, which give a number where pow gives a NaN.
        checkSupportedIR(Call.hasApproxFunc() && Call.hasNoNaNs(), Call,
                         "Only a pow that may be approximated is supported.");
        return nullptr;
      case Intrinsic::maximum: return emitExtreme(/*isMaximum=*/true);
      case Intrinsic::minimum: return emitExtreme(/*isMaximum=*/false);
      case Intrinsic::ctlz:
      case Intrinsic::cttz: return emitZeroCount();
      // Both read the operand as unsigned, so that a narrow negative value does not bring copies
      // of its sign bit into the count or the swapped bytes.
      case Intrinsic::bswap:
      case Intrinsic::ctpop: return callBitRoutine(readUnsigned(B, getArgument(0)), /*isSigned=*/false);
      case Intrinsic::bitreverse: return callBitRoutine(getArgument(0), /*isSigned=*/true);
      case Intrinsic::sideeffect:
      case Intrinsic::type_checked_load:
      case Intrinsic::type_test: reportUnsupportedValue(Call, UnknownIntrinsic);
      default: return nullptr;
    }
  }

  // The second operand is the source address, or the fill value for memset; stripping casts leaves
  // an integer as it is. The length is read as unsigned before it is widened, so a 32-bit length
  // of 0x80000000 stays 2 GiB and does not turn negative.
  Result emitMemoryIntrinsic(llvm::StringRef name) {
    VALUE* dest = F.prepareScalar(*Call.getArgOperand(0)->stripPointerCasts(), Call);
    VALUE* second = F.prepareScalar(*Call.getArgOperand(1)->stripPointerCasts(), Call);
    VALUE* size = B.convertToDType(makeUnsigned(64), readUnsigned(B, getArgument(2)));
    // The element-wise atomic memset is not a MemIntrinsic, so the cast gives null and the call
    // counts as not volatile.
    const auto* plain = llvm::dyn_cast<llvm::MemIntrinsic>(&Call);
    emitMemOpCall(F, name, dest, second, size, plain && plain->isVolatile());
    return llvm::None;
  }

  // refuseFunctionContext has to come first: it reports an unusable context to the user, where
  // setupFunctionContext would stop with an internal error.
  Result emitFunctionContext() {
    const auto* context = llvm::dyn_cast<llvm::AllocaInst>(Call.getArgOperand(0)->stripPointerCasts());
    checkSupportedIR(context, Call, "Argument is not an alloca insturciton.");
    refuseFunctionContext(F, *context);
    const Address* address = F.getAddressSpace().findAddressFor(context);
    SIMDGEN_ASSERT(address);
    // The set-jump goes at the end of the block where conversion now stands, and the layout is
    // that of the pointer to the context, not of the struct.
    F.getEHGenerator().setupFunctionContext(F.getCurrentExtendBlock().getExiting(), *address,
                                            F.getTypeConverter().getLayout(context->getType()));
    return llvm::None;
  }

  // The size is never worked out. If the caller asks for a minimum the answer is 0, otherwise it
  // is the largest value of the type, which for i64 means all 64 bits set.
  VALUE* emitUnknownSize() {
    const bool wantsMinimum = llvm::cast<llvm::ConstantInt>(Call.getArgOperand(1))->isOne();
    const DataType type = getResultType();
    return wantsMinimum ? constant::emitZero(type) : constant::emitLowMask(type, Call.getType()->getIntegerBitWidth());
  }

  // Entries are 32-bit distances from the table's start. With the table at 1000, an offset of 8
  // reads the entry at 1008, and an entry of -200 gives the address 800. Hence both the offset and
  // the entry are widened with their sign.
  VALUE* emitRelativeLoad() {
    llvm::Type* entry = llvm::Type::getInt32Ty(Call.getContext());
    VALUE* table = getArgument(0);
    VALUE* place = add(table, widenOffset(getArgument(1), *Call.getArgOperand(1)->getType()));
    return add(table, widenOffset(emitLoad(F, entry, *indicateRawMemory(F, place, entry)).getValue(), *entry));
  }

  // LLVM lets fmuladd round once or twice, so a separate product and sum are a valid result.
  VALUE* emitMultiplyAdd() {
    VALUE *a = getArgument(0), *b = getArgument(1), *c = getArgument(2);
    return add(B.emit(B.createMultiply(a, b)), c);
  }

  // Unlike fmax and fmin, these let a NaN win and put -0 below +0.
  VALUE* emitExtreme(bool isMaximum) {
    VALUE *a = getArgument(0), *b = getArgument(1);
    // Only a NaN differs from itself. If `a` is a NaN it wins here; if only `b` is, the ordered
    // comparison is false and `b` is selected.
    VALUE* isNaN = compare(CMP_NE, a, a);
    VALUE* firstWins = B.emit(B.createLogicalOr(isNaN, compare(isMaximum ? CMP_GT : CMP_LT, a, b)));
    VALUE* winner = select(firstWins, a, b);

    // A sum of zeros is negative only if both are.
    VALUE* zero = isMaximum ? add(a, b) : B.emit(B.createNegTemp(B.emit(B.createAddWithFlags(a, b, true, true))));
    // Equal operands of which one is zero are both zeros, whatever their signs, and only then does
    // the sum replace the winner. For -0 and +0 the maximum takes their sum, +0. The minimum adds
    // the negated operands, gets +0 and negates it to -0.
    VALUE* isZero = compare(CMP_EQ, a, constant::emitNull(a->dtype));
    return select(B.emit(B.createLogicalAnd(isZero, compare(CMP_EQ, a, b))), zero, winner);
  }

  // The builtins leave the count of zero open.
  VALUE* emitZeroCount() {
    VALUE* bits = readUnsigned(B, getArgument(0));
    VALUE* count = emitRoutineCall(F, getCallee(), {bits}, DataType::signed32());
    // Operand 1 says whether a zero input may give an undefined result. If it may not, the select
    // supplies the width: cttz of an i32 zero gives 32.
    if (!llvm::cast<llvm::ConstantInt>(Call.getArgOperand(1))->isOne())
      count = select(compare(CMP_EQ, bits, constant::emitZero(bits->dtype)),
                     constant::emitSigned32(getValueWidth(bits)), count);
    return B.convertToDType(getResultType(), count);
  }

  // `isSigned` tells how the routine extends its result.
  VALUE* callBitRoutine(VALUE* bits, bool isSigned) {
    return emitRoutineCall(F, getCallee(), {bits}, DataType::makeInteger(getValueWidth(bits), isSigned));
  }

  RDECL* getCallee() { return F.getILGenModule().getAddressFor(*Call.getCalledFunction()).getDeclaration(); }
  VALUE* getArgument(unsigned number) { return F.prepareScalar(*Call.getArgOperand(number), Call); }

  // Refuses a call whose result is not a single scalar, so the conversions that use it need no
  // check of their own.
  DataType getResultType() {
    const DataLayout& layout = F.getTypeConverter().getLayout(Call.getType());
    checkSupportedIR(layout.isScalar(), Call);
    return layout.getScalarDataType();
  }

  VALUE* callBuiltin(builtin_kind builtin, llvm::ArrayRef<VALUE*> arguments, DataType resultType) {
    return emitRoutineCall(F, INTRIN_Routine(builtin), arguments, resultType);
  }
  // The sign has to survive the widening: an i32 offset of -4 must stay -4 in 64 bits and not
  // become 4294967292.
  VALUE* widenOffset(VALUE* offset, const llvm::Type& type) {
    return B.convertToDType(DataType::signed64(), readSigned(B, offset, type));
  }
  VALUE* add(VALUE* a, VALUE* b) { return B.emit(B.createAdd(a, b)); }
  VALUE* compare(comparison_code code, VALUE* a, VALUE* b) { return B.emit(B.createCompareValue(code, a, b)); }
  VALUE* select(VALUE* condition, VALUE* a, VALUE* b) { return B.emit(B.createSelectIfTrue(condition, a, b)); }

  ILGenFunction& F;
  ILBuilder& B;
  const llvm::CallBase& Call;
};

}  // namespace

bool isIgnoredIntrinsic(const llvm::Function& F) {
  return describesProgram(F) || llvm::is_contained(IgnoredIntrinsics, F.getIntrinsicID());
}

// An indirect call has no called function and is never ignored.
bool isIgnoredIntrinsicCall(const llvm::CallBase& call) {
  const llvm::Function* callee = call.getCalledFunction();
  return callee && callee->isIntrinsic() && isIgnoredIntrinsic(*callee);
}

bool isInlineIntrinsic(const llvm::Function& F) { return llvm::is_contained(InlineIntrinsics, F.getIntrinsicID()); }

// The test for an intrinsic comes first, so an ordinary function gets its declaration whatever the
// tables hold.
bool needsNoDeclaration(const llvm::Function& F) {
  return F.isIntrinsic() && (isInlineIntrinsic(F) || isIgnoredIntrinsic(F));
}

// The driver's vector builtins are refused first, because LLVM gives them no identifier and they
// would otherwise pass for ordinary functions. Null means that there is no builtin to declare: an
// ordinary function, an inline or ignored intrinsic, or a row with bfk_none. An intrinsic without
// a row is reported as unsupported.
RDECL* getBuiltinForIntrinsic(const llvm::Function& F) {
  checkSupportedIR(!F.getName().startswith(TargetPrefix), F, UnknownIntrinsic);
  const Intrinsic::ID id = F.getIntrinsicID();
  if (id == Intrinsic::not_intrinsic || needsNoDeclaration(F)) return nullptr;

  // For llvm.ctpop.i32 the base name is llvm.ctpop, and skipping the dot leaves i32. For a name
  // without a suffix, substr stops at the end and gives an empty string.
  const llvm::StringRef suffix = F.getName().substr(Intrinsic::getBaseName(id).size() + 1);
  for (const auto& row : BuiltinTable)
    if (row.ID == id && (row.Suffix.empty() || row.Suffix == suffix))
      return row.Builtin == bfk_none ? nullptr : getBuiltinRdeclFor(row.Builtin);
  reportUnsupportedValue(F, UnknownIntrinsic);
}

// Cuts at the first dot only, so llvm.ctpop.i32 gives ctpop.i32, and a name without a dot gives an
// empty string.
llvm::StringRef getIntrinsicBuiltinName(const llvm::Function& F) { return F.getName().split('.').second; }

// Expects a direct call, as the callee is used without a test for null. An ignored call yields no
// value.
Result emitIntrinsicCall(ILGenFunction& F, const llvm::CallBase& call) {
  if (!isIgnoredIntrinsic(*call.getCalledFunction())) return IntrinsicGenerator(F, call).visit();
  SIMDGEN_DEBUG(indentedDbgs(2) << "Ignore intrinsic function call\n");
  return llvm::None;
}

// Only the low 16 bits are compared with bfk_none, while INTRIN_Routine gets the whole value with
// its upper bits.
RDECL* getBuiltinRdeclFor(builtin_kind builtin) {
  const builtin_kind BFK = builtin_kind(builtin & 0xffff);
  SIMDGEN_ASSERT(BFK != bfk_none);
  return INTRIN_Routine(builtin);
}

RDECL* findBuiltinRdecl(llvm::StringRef name) {
  const builtin_kind builtin = builtin_lookup(name);
  return builtin == bfk_none ? nullptr : getBuiltinRdeclFor(builtin);
}

// For names that must exist; findBuiltinRdecl is the one that may return null.
Address getBuiltin(llvm::StringRef name) {
  RDECL* RDecl = findBuiltinRdecl(name);
  SIMDGEN_ASSERT(RDecl);
  return Address::createFunction(RDecl, nullptr);
}

Address getTrapBuiltinAddress() { return getNoReturnBuiltinAddress(TrapRdecl, BFK_trap); }
Address getUnreachableBuiltinAddress() { return getNoReturnBuiltinAddress(UnreachableRdecl, BFK_unreachable); }

// The size must already be a 64-bit integer and `dest` a pointer. The second argument is promoted
// because C's memset takes its fill byte as an int. The value returned is the builtin's pointer
// result.
VALUE* emitMemOpCall(ILGenFunction& F, llvm::StringRef name, VALUE* dest, VALUE* second, VALUE* size,
                     bool isVolatile) {
  VALUE* const Dest = dest;
  VALUE* const Size = size;
  SIMDGEN_ASSERT(DataType(getValueDTYPE(Dest)).isPointer());
  SIMDGEN_ASSERT(DataType(getValueDTYPE(Size)).isInteger(64));
  return emitRoutineCall(F, getBuiltin(name), {dest, F.getBuilder().promoteToInt32(second), size}, makePointer(),
                         isVolatile);
}

VALUE* emitMemcpyCall(ILGenFunction& F, VALUE* dest, VALUE* source, VALUE* size, bool isVolatile) {
  return emitMemOpCall(F, "__builtin_memcpy", dest, source, size, isVolatile);
}

VALUE* emitMemmoveCall(ILGenFunction& F, VALUE* dest, VALUE* source, VALUE* size, bool isVolatile) {
  return emitMemOpCall(F, "__builtin_memmove", dest, source, size, isVolatile);
}

VALUE* emitMemsetCall(ILGenFunction& F, VALUE* dest, VALUE* fill, VALUE* size, bool isVolatile) {
  return emitMemOpCall(F, "__builtin_memset", dest, fill, size, isVolatile);
}

VALUE* emitAllocaCall(ILGenFunction& F, VALUE* size) {
  return emitRoutineCall(F, getBuiltin("__builtin_alloca"), {size}, makePointer());
}

// Down from the outermost loop that holds the block, through the first sub-loop that holds it each time.
bool isInInnermostLoop(ILGenFunction& F, const BBLOCK* block) {
  const llvm::BasicBlock* original = F.findBasicBlockOf(block);
  // A block that stems from no LLVM block belongs to no loop that LoopInfo knows.
  if (!original) return false;
  auto holding = [&](const auto& loops) -> const llvm::Loop* {
    const auto found = llvm::find_if(loops, [&](const llvm::Loop* loop) { return loop->contains(original); });
    return found == loops.end() ? nullptr : *found;
  };
  const llvm::Loop* loop = holding(F.getLoopInfo());
  if (!loop) return false;
  while (const llvm::Loop* inner = holding(loop->getSubLoops())) loop = inner;
  // In a loop over i that holds a loop over j, a block in the j loop gives true. One beside it in
  // the i loop gives false, as the search stops at a loop that still has a sub-loop.
  return loop->getSubLoops().empty();
}

// Iterating over LoopInfo gives the outermost loops only, so nested loops get no mark. The
// insertion point is left at the last header visited, and the caller has to set its own
// afterwards.
void emitLoopBegins(ILGenFunction& F) {
  ILBuilder& B = F.getBuilder();
  for (const llvm::Loop* loop : F.getLoopInfo()) {
    B.setInsertAtBlockStart(F.getExtendBlock(*loop->getHeader()).getEntry());
    // The loop is guarded if its header is its only exiting block, as in a plain while loop. With
    // several exiting blocks getExitingBlock gives null and the flag is false.
    B.insertOperation(B.createLoopBegin(/*guarded=*/loop->getExitingBlock() == loop->getHeader()));
  }
}

}  // namespace simdgen::ilgen
