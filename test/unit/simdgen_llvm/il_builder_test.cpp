/*
 * Drives the IL builder and the address, copy and symbol machinery around it directly, without
 * converting any LLVM instruction, and checks the outcome as text, types and object identity. A
 * fixture parses a small LLVM module, builds a module generator and a function generator over it,
 * and the tests call the builder or the address spaces of these two. Statements gather in the
 * builder's current block; the fixture reads them as a string of operation names and moves on to a
 * fresh block, so each expectation covers what was emitted since the last reading. Refusals run in
 * child processes and are matched by their message. Derived fixtures replace the module's text,
 * which must still define a function named f.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenSourceInfo.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/ParallelCopy.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/ValueRef.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/SourceMgr.h"
#include "simdgen/ILBuild/FEQuery.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "source_info/position.h"
#include "with_controller.h"
#include "internal_errors.h"

using namespace simdgen;
using namespace simdgen::ilgen;

namespace {

// A function generator that converts nothing itself: the test drives its builder.
class BuilderOnly final : public ILGenFunction {
 public:
  // Makes the blocks for all basic blocks of the function first and then goes back to the entry
  // block, so that the builder has an insertion point and any LLVM block can be entered later in
  // any order.
  BuilderOnly(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI, llvm::LoopInfo& LI)
      : ILGenFunction(M, F, TLI, LI) {
    for (const llvm::BasicBlock& BB : F) emitBasicBlock(BB);
    setCurrentBlock(F.getEntryBlock());
  }
  // Moves the builder to the block of another LLVM basic block, which lets a test place statements
  // inside a chosen loop.
  void enter(const llvm::BasicBlock& BB) { setCurrentBlock(BB); }
  // These two overrides return a scalar without a value. Nothing may rely on their result, so a
  // test has to supply its operands itself, as temporaries or constants.
  ValueRef emitConstantExpr(const llvm::ConstantExpr&) override { return ScalarValue(nullptr); }
  ValueRef emitInstruction(const llvm::Instruction&) override { return ScalarValue(nullptr); }
};

// Copies the inversion flags into a vector, so that they can be compared with a literal list. An
// entry of 1 marks an operand that is inverted: subtracted in an addition, divided by in a
// multiplication.
std::vector<int32_t> flags(const OPER* op) { return {op->inverted().begin(), op->inverted().end()}; }

// The exit and death tests match their text as a regular expression, so a message with
// parentheses, dots or bars has to be escaped first. For example hasAddressFor(val) becomes
// hasAddressFor\(val\), which matches the parentheses themselves instead of forming a group.
std::string literally(const std::string& text) {
  std::string pattern;
  // Goes through the text one character at a time and puts a backslash before those found in the
  // list of special characters. Letters, blanks and quotes pass through unchanged.
  for (char c : text)
    pattern += (std::string("^$.|?*+()[]{}\\").find(c) != std::string::npos ? "\\" : "") + std::string(1, c);
  return pattern;
}

// A failed check passes its condition wrapped as an assertion; other failures pass their message as it is.
std::string assertion(const std::string& condition) { return "Assertion \"" + condition + "\""; }

// Owns the parsed module, its loop analysis and the two generators, and gives the tests their
// helpers. The members are declared in the order of their dependencies, since C++ destroys them in
// reverse.
class TypedBuilding : public WithControllerTest {
 protected:
  // The order matters: the base fixture comes first because the module generator takes its
  // controller, the module must be parsed before it is analyzed, and the function generator takes
  // references to the module generator, the library information and the loops.
  void SetUp() override {
    WithControllerTest::SetUp();
    // The refusal tests compare the text that a child process writes before it ends, so the
    // messages of internal errors have to be shown.
    showInternalErrorMessages();
    llvm::SMDiagnostic error;
    // The target lines go in front of whatever source() returns, so derived fixtures share one
    // data layout. The virtual call reaches the derived override because SetUp runs after
    // construction.
    Module = llvm::parseAssemblyString(std::string(Target) + source(), error, Context);
    // A module that does not parse is null. The fatal assertion leaves SetUp here with the
    // parser's message, before the pointer is used, and googletest then skips the test body.
    ASSERT_TRUE(Module) << error.getMessage().str();
    llvm::Function& F = *Module->getFunction("f");
    // The loops are found from the dominator tree, so the tree has to be calculated for this
    // function before the loop analysis reads it.
    Dominators.recalculate(F);
    Loops.analyze(Dominators);
    Generator = std::make_unique<ILGenModule>(*Module, *Controller);
    Function = std::make_unique<BuilderOnly>(*Generator, F, Library, Loops);
  }

  // The layout gives i64 an alignment of 8 bytes. The expected offsets rest on it: in { i32, i64 }
  // the second member lies at byte 8 and the whole record takes 16.
  static constexpr const char* Target =
      "target datalayout = \"e-m:e-i64:64-n32:64-S128\"\ntarget triple = \"qx-unknown-linux-gnu\"\n";
  // The module, after its target.
  virtual const char* source() const {
    // The function is a nest of two loops: inner branches back to itself, and latch branches back
    // to outer. The blocks entry, next and exit lie outside both. The globals differ in shape so
    // that the address tests can step over scalars, records, arrays and arrays of arrays.
    return R"(
      @g = global i32 0
      @arr = global [8 x i64] zeroinitializer
      @rec = global { i32, i64 } zeroinitializer
      @grid = global [10 x [20 x i32]] zeroinitializer
      @row = global [4 x i32] zeroinitializer
      @half = global { i32, [4 x i16] } zeroinitializer
      @bytes = global i8 0
      define void @f(i32 %a, i1 %c) {
      entry:
        br label %next
      next:
        br label %outer
      outer:
        br label %inner
      inner:
        br i1 %c, label %inner, label %latch
      latch:
        br i1 %c, label %outer, label %exit
      exit:
        ret void
      }
    )";
  }

  // Takes the generators down in the reverse of the order in which SetUp built them: the function
  // generator refers to the module generator, and that one to the controller of the base fixture.
  // A reset on a pointer that was never filled does nothing.
  void TearDown() override {
    Function.reset();
    Generator.reset();
    WithControllerTest::TearDown();
  }

  ILBuilder& builder() { return Function->getBuilder(); }
  // Gives a new temporary on each call, with a type but no definition. It is enough for operands,
  // since the tests look at types and operations and do not run the code.
  static VALUE* temp(DataType type) { return GraphBuilder::createTemp(type); }

  // What has been inserted into the current block since the last call.
  std::string inserted() {
    // Reads the current block as a line of operation names in order, separated by blanks; an empty
    // block gives an empty string.
    ILBuilder& B = builder();
    std::string text = outline(B.getInsertBlock());
    // The block that was read keeps its statements and the builder leaves it for a new one, so the
    // next reading starts from nothing. Calling this without using the result therefore discards
    // what earlier checks emitted.
    B.setInsertAtBlockEnd(B.createBlock());
    return text;
  }

  // Declared before the module, so that it outlives it: the module's types and constants live in
  // this context.
  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> Module;
  llvm::DominatorTree Dominators;
  llvm::LoopInfo Loops;
  // Declared before the library information that is constructed from it and refers to it.
  llvm::TargetLibraryInfoImpl LibraryImpl;
  llvm::TargetLibraryInfo Library{LibraryImpl};
  std::unique_ptr<ILGenModule> Generator;
  std::unique_ptr<BuilderOnly> Function;
};

// One test, since a process opens one module.
TEST_F(TypedBuilding, OperandsComeToMatchingTypes) {
  ILBuilder& B = builder();
  // Starts in a block of its own, so the first reading does not depend on what the entry block
  // holds.
  B.setInsertAtBlockEnd(B.createBlock());

  // Conversions: the table of convertValueTo, and what is left alone.
  {
    // The operation depends on the kinds of both types: integer to floating becomes ILFLOAT,
    // floating to integer becomes FIX, and a change within integers and pointers, or between
    // floating widths, becomes CONV.
    const struct {
      DTYPE from, to;
      const char* expected;
    } cases[] = {
        {DTYPE_P64, DTYPE_SI64, "CONV:P64>SI64"}, {DTYPE_SI32, DTYPE_F64, "ILFLOAT:SI32>F64"},
        {DTYPE_F64, DTYPE_I32, "FIX:F64>I32"},    {DTYPE_F32, DTYPE_F64, "CONV:F32>F64"},
        {DTYPE_SI32, DTYPE_I8, "CONV:SI32>I8"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(B.convertValueTo(c.to, temp(c.from))->dtype, c.to);
      EXPECT_EQ(inserted(), c.expected);
    }
    VALUE* same = temp(DTYPE_SI32);
    // A value that already has the wanted type comes back as the same object, not as a copy, and
    // no value stays no value.
    EXPECT_EQ(B.convertToDType(DTYPE_SI32, same), same);
    EXPECT_EQ(B.convertToDType(DTYPE_SI32, nullptr), nullptr);
    // A constant is converted at once: -3 in 32 bits becomes a 64-bit constant that is still -3.
    // The empty reading below proves that none of the calls since the table emitted a statement.
    VALUE* folded = B.convertValueTo(DTYPE_SI64, constant::emitInteger(DTYPE_SI32, -3));
    EXPECT_EQ(constant::getAsInteger(folded), -3);
    EXPECT_EQ(folded->dtype, DTYPE_SI64);
    EXPECT_EQ(inserted(), "");
  }

  // Unification never converts a pointer, and widens to at least 32 bits.
  {
    VALUE *pointer = temp(DTYPE_P64), *offset = temp(DTYPE_SI64);
    // The operands are passed by reference and replaced by their converted values, so the caller's
    // own variables are checked afterwards. Here neither changes its type: the pointer stays a
    // pointer and the offset already has 64 bits.
    B.unifyOperands(pointer, offset);
    EXPECT_EQ(pointer->dtype, DTYPE_P64);
    EXPECT_EQ(offset->dtype, DTYPE_SI64);
    VALUE *byte = temp(DTYPE_I8), *half = temp(DTYPE_SI16);
    // Neither operand keeps its type, although the 16-bit one could hold the other: both go to
    // signed 32 bits, each with its own conversion.
    B.unifyOperands(byte, half);
    EXPECT_EQ(byte->dtype, DTYPE_SI32);
    EXPECT_EQ(half->dtype, DTYPE_SI32);
    EXPECT_EQ(B.promoteToInt32(temp(DTYPE_I16))->dtype, DTYPE_SI32);
    // One reading covers the two unified operands and the promotion after them, in the order of
    // the calls. The pointer pair before them contributes nothing.
    EXPECT_EQ(inserted(), "CONV:I8>SI32 CONV:SI16>SI32 CONV:I16>SI32");
  }

  // Bit-pattern conversions: equal widths change only the signedness, whatever type was asked for.
  {
    VALUE* pointer = temp(DTYPE_P64);
    // A pointer already counts as unsigned here and is handed back as it is, while the signed view
    // of an unsigned word needs a statement even though its width stays the same.
    EXPECT_EQ(B.asUnsigned(pointer), pointer);
    EXPECT_EQ(B.asSigned(temp(DTYPE_I32))->dtype, DTYPE_SI32);
    EXPECT_EQ(inserted(), "SEXT:I32>SI32");
    // The result type differs from the one asked for: a zero extension at equal width gives the
    // unsigned type, and a sign extension the signed one. A caller must read the type from the
    // result rather than assume its request.
    EXPECT_EQ(B.zeroExt(DTYPE_SI64, temp(DTYPE_SI64))->dtype, DTYPE_I64);
    EXPECT_EQ(B.signExt(DTYPE_I32, temp(DTYPE_I32))->dtype, DTYPE_SI32);
    EXPECT_EQ(inserted(), "ZEXT:SI64>I64 SEXT:I32>SI32");
    // The source's signedness picks the kind of extension: an unsigned word is extended with
    // zeros, and as the width really grows the result has the signed type that was asked for.
    EXPECT_EQ(B.extend(DTYPE_SI64, temp(DTYPE_I32))->dtype, DTYPE_SI64);
    EXPECT_EQ(inserted(), "ZEXT:I32>SI64");

    // trunc i64 to i1, held in 32 bits: the bit is masked; at the result type's own width no mask is needed.
    EXPECT_EQ(B.truncate(DTYPE_SI32, temp(DTYPE_SI64), 1)->dtype, DTYPE_SI32);
    EXPECT_EQ(inserted(), "ZEXT:SI64>I64 GBANDOR CONV:I64>SI32");
    // Keeping 32 bits in a 32-bit result leaves the conversion as the only statement, since
    // narrowing already drops the upper half. The source is unsigned here, so the ZEXT of the case
    // above is absent too.
    B.truncate(DTYPE_SI32, temp(DTYPE_I64), 32);
    EXPECT_EQ(inserted(), "CONV:I64>SI32");

    // The handle made on the spot does what the builder does.
    const IntegerOps ops(B);
    EXPECT_EQ(ops.truncate(DTYPE_SI32, temp(DTYPE_SI64), 1)->dtype, DTYPE_SI32);
    EXPECT_EQ(ops.emitOr(DTYPE_SI32, temp(DTYPE_SI32), temp(DTYPE_SI32))->dtype, DTYPE_SI32);
    // The first three operations come from the truncation and equal those of the builder's own
    // call above; the last one is the separate OR.
    EXPECT_EQ(inserted(), "ZEXT:SI64>I64 GBANDOR CONV:I64>SI32 GBANDOR");
    VALUE* same = temp(DTYPE_SI32);
    EXPECT_EQ(ops.convertIfNeeded(DTYPE_SI32, same), same);
    EXPECT_EQ(ops.convertIfNeeded(DTYPE_SI32, nullptr), nullptr);
    EXPECT_EQ(inserted(), "");
  }

  // Compares, selects and arithmetic.
  {
    VALUE *pointer = temp(DTYPE_P64), *word = temp(DTYPE_SI32);
    // The compare works on the pointer's type, so the word is first widened to signed 64 bits; the
    // answer is a signed 32-bit value whatever the operands were.
    const OPER* compare = B.createCompareValue(CMP_GE, pointer, word);
    EXPECT_EQ(compare->word(), operation_word(OP_REL, TC_P64, CMP_GE));
    EXPECT_EQ(compare->dest()->dtype, DTYPE_SI32);
    EXPECT_EQ(inserted(), "CONV:SI32>SI64");

    // A maximum is a select on greater-or-equal. The operands of 8 and 16 bits are unified to
    // signed 32 bits first, so both types in the operation word are SI32.
    const OPER* max = B.createMax(temp(DTYPE_SI8), temp(DTYPE_SI16));
    EXPECT_EQ(max->word(), operation_word(OP_SLCT_REL, TC_SI32, CMP_GE).with_second_type(TC_SI32));
    EXPECT_EQ(max->dest()->dtype, DTYPE_SI32);
    // The minimum differs in its comparison, less-or-equal. Both operands are already 32 bits
    // wide, so no conversion is needed.
    EXPECT_EQ(B.createMin(word, word)->word().comparison(), CMP_LE);
    // Drops the conversions that createMax left in the block.
    inserted();

    // There is no subtraction of its own: it is an addition whose second operand is inverted,
    // which the flags {0, 1} show. A check that looked at the operation alone could not tell it
    // from a sum.
    const OPER* sub = B.createSub(word, word);
    EXPECT_TRUE(sub->is(OP_GADD));
    EXPECT_EQ(flags(sub), (std::vector<int32_t>{0, 1}));
    // With the arguments false and true neither operand is inverted, so this form does not imply
    // the inversion that createSub sets.
    EXPECT_EQ(flags(B.createSubWithFlags(word, word, false, true)), (std::vector<int32_t>{0, 0}));
    // A floating quotient is a product with its second operand inverted, in the manner of the
    // subtraction. Pointers, in contrast, get a real division in their own type.
    const OPER* quotient = B.createDivide(temp(DTYPE_F64), temp(DTYPE_F64));
    EXPECT_TRUE(quotient->is(OP_GFMUL));
    EXPECT_EQ(flags(quotient), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(B.createDivide(pointer, pointer)->word(), operation_word(OP_DIV, TC_P64));
    EXPECT_EQ(B.createMultiply(word, word)->word(), operation_word(OP_GIMUL, TC_SI32));
    EXPECT_TRUE(B.createBitNot(word)->is(OP_GBXOROP));
  }

  // Shifts: only the logical right shift of 32 bits masks its amount.
  {
    // Each case is kept as a function and run in its turn, so that its statements are read
    // separately. Building the values inside the table would put all of them into one block.
    const struct {
      std::function<VALUE*()> make;
      const char* expected;
    } cases[] = {
        {[&] { return B.emitShiftRightLogical(DTYPE_I32, temp(DTYPE_I32), temp(DTYPE_SI64)); }, "GBANDOR SHIFT"},
        {[&] { return B.emitShiftRightArith(DTYPE_SI32, temp(DTYPE_SI32), temp(DTYPE_SI64)); }, "SHIFT"},
        {[&] { return B.emitShiftRightLogical(DTYPE_I64, temp(DTYPE_I64), temp(DTYPE_SI64)); }, "SHIFT"},
        {[&] { return B.insertOperationAs(DTYPE_SI32, B.createShiftRight(temp(DTYPE_SI8), temp(DTYPE_SI32), true)); },
         "ZEXT:SI8>SI32 GBANDOR SHIFT"},
        {[&] { return B.emitShiftLeft(DTYPE_SI32, temp(DTYPE_I16), temp(DTYPE_SI32)); }, "CONV:I16>SI32 SHIFT"},
    };
    for (const auto& c : cases) {
      // The returned value is of no interest here; the statements left in the block are.
      c.make();
      EXPECT_EQ(inserted(), c.expected);
    }
    VALUE* amount = temp(DTYPE_SI64);
    // createShiftRight returns the shift without inserting it, so the last statement of the block
    // is the mask. That is why the mask can be fetched from last_stat.
    const OPER* shift = B.createShiftRight(temp(DTYPE_I32), amount, true);
    const OPER* mask = B.getInsertBlock()->last_stat->oper;
    // The mask is the amount AND 31, with 31 in the amount's own type, here signed 64 bits. An
    // amount of 33, for example, would become 1.
    EXPECT_EQ(mask->operands()[0], amount);
    EXPECT_EQ(constant::getAsInteger(mask->operands()[1]), 31);
    EXPECT_EQ(mask->operands()[1]->dtype, DTYPE_SI64);
    // The shift takes the type of the shifted value, not of the amount, and is marked as logical
    // because the last argument was true.
    EXPECT_EQ(shift->word(), operation_word(OP_SHIFT, TC_I32).with_shift(SHIFT_LSR));
    inserted();
  }

  // An insertion point before a statement takes what follows in its order, whatever ends the block.
  {
    B.insertOperation(B.createRet({}));
    // Keeps the return statement at hand: it serves as the anchor before which the rest is
    // inserted, and later tells which block it lies in.
    STAT* ret = B.getInsertBlock()->last_stat;
    B.setInsertBeforeStat(ret);
    // Inserts the constants 0, 1 and 2 one after another. If each new statement went to the front
    // instead of behind the previous one, the outline would look the same; the check that the
    // first statement assigns 0 tells the two apart.
    for (int i = 0; i != 3; ++i) B.insertOperation(B.createAssignTo(DTYPE_SI32, constant::emitInteger(DTYPE_SI32, i)));
    EXPECT_EQ(outline(B.getInsertBlock()), "ASSIGN ASSIGN ASSIGN RET");
    EXPECT_EQ(constant::getAsInteger(B.getInsertBlock()->first_stat->oper->src1()), 0);

    BBLOCK* empty = B.createBlock();
    // The start of an empty block is a valid insertion point even though there is no statement to
    // stand before.
    B.setInsertAtBlockStart(empty);
    B.insertOperation(B.createRet({}));
    EXPECT_EQ(outline(empty), "RET");

    B.setInsertBeforeStat(ret);
    // The edge goes to the function's second basic block, next. The current block stays the same,
    // but the point before the return does not survive the call, so a further insertion would go
    // behind the return.
    B.addEdgeToBlock(*std::next(Module->getFunction("f")->begin()));
    EXPECT_EQ(B.getInsertBlock(), ret->bblock);
    // The insertion point is gone: the block's end is its return.
    EXPECT_EXIT(B.insertOperation(B.createRet({})), testing::ExitedWithCode(1),
                literally(assertion("!hasTerminator()")));
  }

  // What is refused, with the text that the check passes on.
  {
    // Begins a block without a terminator. Otherwise the earlier return could cause a refusal
    // before the one that is being tested.
    B.setInsertAtBlockEnd(B.createBlock());
    VALUE *word = temp(DTYPE_SI32), *unsignedWord = temp(DTYPE_I32), *pointer = temp(DTYPE_P64);
    // Kept as functions, since each call is expected to end its process and so must run inside the
    // check that catches this.
    const struct {
      std::function<void()> make;
      std::string text;
    } refused[] = {
        {[&] { B.convertValueTo(DTYPE_SI32, temp(DTYPE_C64)); }, "Cannot convert!!"},
        // A constant that does not fold is refused like a temporary, not handed back as no value.
        {[&] { B.convertValueTo(DTYPE_C64, constant::emitInteger(DTYPE_SI32, 1)); }, "Cannot convert!!"},
        {[&] { B.zeroExt(DTYPE_SI32, temp(DTYPE_I64)); },
         assertion("resty.width() >= valty.width() && resty.isInteger()")},
        {[&] { B.signExt(DTYPE_P64, temp(DTYPE_I64)); },
         assertion("resty.width() >= valty.width() && resty.isInteger()")},
        {[&] { B.extend(DTYPE_SI64, pointer); }, "Unexpected data type found"},
        {[&] { B.truncate(DTYPE_SI32, pointer, 1); }, assertion("valty.isInteger()")},
        {[&] { B.truncate(DTYPE_SI64, word, 40); }, assertion("valty.width() >= width")},
        {[&] { B.createCompareValue(CMP_EQNAN, word, word); }, "Unknown predicate."},
        {[&] { B.createMultiply(pointer, pointer); }, "Unavailable dtype found."},
        {[&] { B.createIfTrue(unsignedWord, B.createBlock(), B.createBlock(), 0.49f); },
         assertion("DataType(getValueDType(val)).isSigned(32)")},
        {[&] { B.createLogicalOr(word, unsignedWord); }, assertion("getValueDType(val1) == getValueDType(val2)")},
        {[&] { B.createLogicalAnd(unsignedWord, unsignedWord); },
         assertion("DataType(getValueDType(val1)).isSigned(32)")},
        {[&] { B.AdjustShiftOperands(SHIFT_ASHL, word, word); }, "Unknown shift kind"},
    };
    // Each call runs in a child process that has to exit with code 1 and the given text. What it
    // inserted before failing is lost with the child, so the block here is unchanged for the
    // branch that follows.
    for (const auto& c : refused) EXPECT_EXIT(c.make(), testing::ExitedWithCode(1), literally(c.text)) << c.text;

    // The signed word is accepted where the unsigned one was refused in the table. Creating the
    // branch does not insert it; the const_cast is needed because insertOperation takes an
    // operation it may change.
    const OPER* branch = B.createIfTrue(word, B.createBlock(), B.createBlock(), 0.49f);
    EXPECT_EQ(branch->word(), operation_word(OP_IF_EQT, TC_SI32, CMP_EQ));
    B.insertOperation(const_cast<OPER*>(branch));
    // Now that the block ends in a branch, a second one is refused as soon as it is created,
    // before anything tries to insert it.
    EXPECT_EXIT(B.createIfBranch(CMP_LT, word, word, B.createBlock(), B.createBlock(), 0.49f),
                testing::ExitedWithCode(1), literally(assertion("!ILB.hasTerminator()")));
  }

  // Values are copied slot by slot, and a wide constant without words is cut into its pieces when it is stored.
  {
    // The previous block ends in a branch and takes nothing more, so the copies need a new one.
    B.setInsertAtBlockEnd(B.createBlock());
    TypeConverter& types = Generator->getTypeConverter();
    auto* pair = llvm::StructType::get(Context, {llvm::Type::getInt32Ty(Context), llvm::Type::getInt64Ty(Context)});
    CompositeValue record(types.getLayout(pair));
    record.setValues({temp(DTYPE_I32), temp(DTYPE_I64)});
    // Cloning makes a value of the same shape without emitting anything. The contents move in the
    // copy that follows, with one assignment for each of the two slots.
    const ValueRef copy = record.cloneDeep(B);
    EXPECT_EQ(inserted(), "");
    ValueRef::emitCopy(B, copy, record);
    EXPECT_EQ(inserted(), "ASSIGN ASSIGN");
    // Source and destination must be of the same kind; a scalar is not filled from the first slot
    // of a record.
    EXPECT_EXIT(ValueRef::emitCopy(B, ScalarValue(temp(DTYPE_I32)), record), testing::ExitedWithCode(1),
                literally(assertion("dest.getKind() == src.getKind()")));

    // The upper 64 bits are 0x1234567890abcdef and the lower 64 bits are 7, so a swapped order of
    // the pieces would show at once.
    const auto* wide = llvm::ConstantInt::get(Context, llvm::APInt(128, "1234567890abcdef0000000000000007", 16));
    const BigIntValue bare(*wide);
    // A value made straight from a constant keeps that constant and has no words of its own until
    // it is unpacked. The pieces then come lowest first: 7, then the upper half.
    EXPECT_TRUE(bare.isExtendConstant());
    EXPECT_FALSE(bare.isMultiValue());
    const auto pieces = bare.unpackToWords(B);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(constant::getAsInteger(pieces[0]), 7);
    EXPECT_EQ(uint64_t(constant::getAsInteger(pieces[1])), 0x1234567890abcdefu);
    // In this bare form it can be neither the source nor the destination of a copy.
    EXPECT_EXIT(ValueRef::emitCopy(B, bare, bare), testing::ExitedWithCode(1),
                literally(assertion("!dest.isExtendConstant() && !src.isExtendConstant()")));
  }

  // A wide integer's words, most significant first, from and to the members of its layout, least significant first.
  // The members narrower than a word all lie in the top word, the first of them lowest.
  {
    B.setInsertAtBlockEnd(B.createBlock());
    TypeConverter& types = Generator->getTypeConverter();
    // The 120-bit integer is laid out as 64, 32, 16 and 8 bits. The top word is joined from its
    // highest member down: the 8-bit one, shifted to make room for the 16-bit one, then both
    // shifted to make room for the 32-bit one. Storing goes the other way, lowest member first.
    const struct {
      unsigned width;
      const char* load;   // the statements that join the members into the words
      const char* store;  // and those that split them again
    } cases[] = {{128, "", ""},
                 {96, "ZEXT:I32>I64", "CONV:I64>I32"},
                 {120, "ZEXT:I8>I64 SHIFT ZEXT:I16>I64 GBANDOR SHIFT ZEXT:I32>I64 GBANDOR",
                  "CONV:I64>I32 SHIFT CONV:I64>I16 SHIFT CONV:I64>I8"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.width);
      const DataLayout& layout = types.getLayout(llvm::Type::getIntNTy(Context, c.width));
      std::vector<VALUE*> members;
      // The members' number and types are taken from the layout, so the temporaries match what a
      // load from memory would deliver.
      for (unsigned i = 0; i != layout.getNumElements(); ++i)
        members.push_back(temp(layout.getCompositeElement(i).getScalarDataType()));
      BigIntValue value(layout);
      value.setMemoryValues(B, members);
      EXPECT_EQ(inserted(), c.load);
      ASSERT_EQ(value.getNumWords(), 2u);
      // Word 1 is the least significant and equals the first member, which fills it completely and
      // needs no statement. Word 0 is an untouched member at 128 bits alone; at 96 and 120 bits it
      // is a new value, widened or joined.
      EXPECT_EQ(value.getValue(1), members[0]);
      EXPECT_EQ(value.getValue(0) == members[1], c.width == 128);
      EXPECT_EQ(getValueDTYPE(value.getValue(0)).width(), 64u);
      // Splitting gives one piece for each member again. The first is still the very same value;
      // the others are compared by type, because cutting the top word makes new values for the
      // narrower widths.
      const auto pieces = value.unpackToWords(B);
      EXPECT_EQ(inserted(), c.store);
      ASSERT_EQ(pieces.size(), members.size());
      EXPECT_EQ(pieces[0], members[0]);
      for (size_t i = 1; i != pieces.size(); ++i) EXPECT_EQ(getValueDTYPE(pieces[i]), getValueDTYPE(members[i])) << i;
    }
  }

  // A wide constant's pieces: each member takes its own bits, the first member the lowest.
  {
    // At 120 bits, for example, the low word takes the last 16 hex digits, 8899aabbccddeeff, and
    // the rest, 11223344556677, is cut from its low end into 44556677, 2233 and 11.
    const struct {
      unsigned width;
      const char* value;
      std::vector<uint64_t> pieces;
    } cases[] = {
        {128, "0123456789abcdeffedcba9876543210", {0xfedcba9876543210, 0x0123456789abcdef}},
        {96, "fedcba98ffffffff00000001", {0xffffffff00000001, 0xfedcba98}},
        {120, "112233445566778899aabbccddeeff", {0x8899aabbccddeeff, 0x44556677, 0x2233, 0x11}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.width);
      const auto* cons = llvm::ConstantInt::get(Context, llvm::APInt(c.width, c.value, 16));
      llvm::SmallVector<VALUE*, 4> out;
      unpackConstant(B, out, *cons);
      ASSERT_EQ(out.size(), c.pieces.size());
      for (size_t i = 0; i != out.size(); ++i) {
        const unsigned bits = getValueDTYPE(out[i]).width();
        // The constant is read as a signed 64-bit number, so the bits above the piece's width are
        // masked off before comparing. For a 32-bit piece the mask is all ones shifted right by
        // 32, so fedcba98 compares equal even if it was read as a negative number.
        EXPECT_EQ(uint64_t(constant::getAsInteger(out[i])) & (~uint64_t{0} >> (64 - bits)), c.pieces[i]) << i;
      }
    }
  }

  // The address spaces: each is told by its kind, and the base's operations reach the concrete space's.
  {
    AddressSpace& module = Generator->getGlobalAddressSpace();
    AddressSpace& function = Function->getAddressSpace();
    EXPECT_EQ(module.getKind(), AddressSpace::Global);
    EXPECT_EQ(function.getKind(), AddressSpace::Local);
    EXPECT_EQ(&module.getModule(), Generator.get());
    EXPECT_EQ(&function.getModule(), Generator.get());
    EXPECT_EQ(&function.getFunction(), Function.get());
    // A module's space belongs to no single function, so asking it for one is refused, while
    // asking either space for its module works.
    EXPECT_EXIT(module.getFunction(), testing::ExitedWithCode(1),
                literally("No functions are generated for this address space"));

    llvm::Constant* seven = llvm::ConstantInt::get(llvm::Type::getInt32Ty(Context), 7);
    // The loop goes through pointers to the base class, so the calls have to reach the
    // implementation of each concrete space.
    for (AddressSpace* space : {&module, &function})
      EXPECT_EQ(constant::getAsInteger(space->prepareUsedValue(*seven)), 7);
    // A plain integer can be used as a value in both spaces, but neither gives it storage.
    EXPECT_EXIT(module.allocate(*seven), testing::ExitedWithCode(1), literally("Unavailable situation found!!"));
    EXPECT_EXIT(function.allocate(*seven), testing::ExitedWithCode(1), literally("Unavailable situation found!!"));

    // A function's space sees the module's globals, but holds none of them itself; nobody knows a plain number.
    const llvm::GlobalVariable* g = Module->getGlobalVariable("g");
    // Held by reference, because the next check compares addresses of objects: the function's
    // space must find this very entry and not an equal copy.
    const Address& global = module.allocate(*g);
    EXPECT_EQ(function.findAddressFor(g), &global);
    EXPECT_FALSE(function.hasAddressFor(g));
    // Looking up an unknown value gives null, whereas getAddressFor on the same value is a
    // refusal. Code that cannot be sure has to use the lookup or ask hasAddressFor first.
    EXPECT_EQ(function.findAddressFor(seven), nullptr);
    EXPECT_EXIT(function.getAddressFor(seven), testing::ExitedWithCode(1), literally(assertion("hasAddressFor(val)")));
    llvm::Function* appended = llvm::Function::Create(llvm::FunctionType::get(llvm::Type::getVoidTy(Context), false),
                                                      llvm::GlobalValue::AppendingLinkage, "appended", *Module);
    EXPECT_EXIT(module.allocate(*appended), testing::ExitedWithCode(1),
                literally("Appending linkage must not be processed here."));
  }

  // A static address is the variable's own, moved by the bytes of its constant indexes.
  {
    GlobalAddressSpace& module = Generator->getGlobalAddressSpace();
    TypeConverter& types = Generator->getTypeConverter();
    // Indicates the address of a global for the given indexes and describes it relative to the
    // variable's base. The variable is allocated on first use and found again afterwards, as
    // several cases share one global.
    auto moved = [&](const char* name, std::initializer_list<int64_t> indexes) {
      const llvm::GlobalVariable& variable = *Module->getNamedGlobal(name);
      const Address& base =
          module.hasAddressFor(&variable) ? module.getAddressFor(&variable) : module.allocate(variable);
      AddressIndicator indicator(base, types.getLayout(variable.getType()));
      bool first = true;
      for (int64_t index : indexes) {
        // The first index steps over whole pointees and is 64 bits wide. Later indexes into a
        // record choose a member and are 32 bits wide, as LLVM requires for structures; those into
        // an array stay at 64 bits.
        indicator.addIndex(first || !variable.getValueType()->isStructTy() ? constant::emitSigned64(index)
                                                                           : constant::emitSigned32(index));
        first = false;
      }
      // The result is either the base value itself or a constant sum with the base on its left and
      // the byte offset on its right. Anything else is reported as "other", which matches no
      // expectation.
      VALUE* address = indicator.getIndicatedAddress(module);
      const LTCONST* sum = VALUE_As_Ltconst(address);
      if (address == base.getAddressValue()) return std::string("base");
      if (!sum || sum->lttype != LTCONST_plus || sum->left != base.getAddressValue()) return std::string("other");
      return "base + " + std::to_string(constant::getAsInteger(sum->right));
    };
    // Index 3 over 8-byte elements gives 24 bytes. A total offset of 0 gives back the base itself,
    // not a sum with 0.
    EXPECT_EQ(moved("arr", {0, 3}), "base + 24");
    EXPECT_EQ(moved("arr", {0, 0}), "base");
    EXPECT_EQ(moved("arr", {}), "base");
    // The member index moves by the member's place, 8 after alignment, while an index of 1 on the
    // pointer moves by the whole record, 16.
    EXPECT_EQ(moved("rec", {0, 1}), "base + 8");
    EXPECT_EQ(moved("rec", {1}), "base + 16");

    // The array steps of an indicator, into two lists that are emptied first: a step along an array counts its
    // elements, a pointer step other than 0 counts whole pointees, and a zero pointer step counts nothing.
    auto subscripts = [&](const char* name, std::initializer_list<VALUE*> indexes) {
      // Finds the global without allocating it, so this relies on the steps above having allocated
      // g, arr and rec already.
      const llvm::GlobalVariable& variable = *Module->getNamedGlobal(name);
      AddressIndicator indicator(module.getAddressFor(&variable), types.getLayout(variable.getType()));
      for (VALUE* index : indexes) indicator.addIndex(index);
      // Both lists start with a stray entry, one and two long, so leftovers would show up in the
      // text or as differing lengths.
      llvm::SmallVector<VALUE*, 4> found{temp(DataType::signed64())}, strides{found[0], found[0]};
      indicator.collectArrayIndexes(*Function, found, strides);
      std::string text;
      // Writes k for an index that is the last one passed in, and a question mark for any other,
      // followed by the stride in bytes.
      for (size_t i = 0; i != found.size(); ++i)
        text += (found[i] == *(indexes.begin() + indexes.size() - 1) ? "k*" : "?*") +
                std::to_string(constant::getAsInteger(strides[i])) + " ";
      return found.size() == strides.size() ? text : "lists differ";
    };
    VALUE* k = temp(DataType::signed64());
    EXPECT_EQ(subscripts("arr", {constant::emitSigned64(0), k}), "k*8 ");
    EXPECT_EQ(subscripts("g", {k}), "k*4 ");
    EXPECT_EQ(subscripts("g", {constant::emitSigned64(0)}), "");
    // Choosing a record's member is not a step along an array, so it leaves no entry, although it
    // does move the address.
    EXPECT_EQ(subscripts("rec", {constant::emitSigned64(0), constant::emitSigned32(1)}), "");

    // Each index with its stride and the stride's type, as the array forms take them. A pointer step over whole
    // arrays joins the first array step, counted in elements; a void pointer steps over bytes.
    VALUE* i = temp(DataType::signed64());
    VALUE* j = temp(DataType::signed64());
    // Like the helper before, but it allocates the global when needed, names the three temporaries
    // and prints other values by their content. With opaque set, the variable is indicated through
    // a void pointer, whose step is one byte.
    auto steps = [&](const char* name, std::initializer_list<VALUE*> indexes, bool opaque = false) {
      const llvm::GlobalVariable& variable = *Module->getNamedGlobal(name);
      const Address& base =
          module.hasAddressFor(&variable) ? module.getAddressFor(&variable) : module.allocate(variable);
      AddressIndicator indicator(base, opaque ? types.getVoidPointerLayout() : types.getLayout(variable.getType()));
      for (VALUE* index : indexes) indicator.addIndex(index);
      llvm::SmallVector<VALUE*, 4> found, strides;
      indicator.collectArrayIndexes(*Function, found, strides);
      std::string text;
      for (size_t n = 0; n != found.size(); ++n) {
        const char* named = found[n] == i ? "i" : found[n] == j ? "j" : found[n] == k ? "k" : nullptr;
        text += (named ? std::string(named) : valueString(found[n])) + "*" +
                std::to_string(constant::getAsInteger(strides[n])) + ":" +
                (getValueDTYPE(strides[n]) == DataType::signed64() ? "SI64 " : "other ");
      }
      return text;
    };
    // One step along the outer dimension passes a row of 20 integers, 20 * 4 = 80 bytes; one along
    // the inner dimension passes 4.
    EXPECT_EQ(steps("grid", {constant::emitSigned64(0), i, j}), "i*80:SI64 j*4:SI64 ");
    // The member step to the array of i16 is left out, and the constant index 2 stays in the list
    // with the element size of 2 bytes.
    EXPECT_EQ(steps("half", {constant::emitSigned64(0), constant::emitSigned32(1), constant::emitSigned64(2)}),
              "2=0x2(SI64)*2:SI64 ");
    EXPECT_EQ(steps("bytes", {k}, /*opaque=*/true), "k*1:SI64 ");
    // Empties the block, so that the next reading shows just the addition that joins two steps.
    inserted();
    // Two whole arrays of 4 elements are 8 elements, so the joined index is j + 8 with a stride of
    // 4. It is a new value whose printed name is not fixed, so the text is compared from the star
    // on.
    const std::string joined = steps("row", {constant::emitSigned64(2), j});
    EXPECT_EQ(joined.substr(joined.find('*')), "*4:SI64 ") << "j + 4*2 by the element";
    EXPECT_EQ(inserted(), "GADD");
    const std::string alone = steps("row", {k});
    EXPECT_EQ(alone.substr(alone.find('*')), "*4:SI64 ") << "4*k by the element";
    EXPECT_EQ(inserted(), "GIMUL");
    // With a constant step the multiplication folds: 2 arrays of 4 elements make index 8, and no
    // statement is needed.
    EXPECT_EQ(steps("row", {constant::emitSigned64(2)}), "8=0x8(SI64)*4:SI64 ");

    // The bytes of constant indexes: whole pointees, then each array step by its stride, then each member's place.
    auto bytes = [&](const char* name, std::initializer_list<int64_t> indexes) {
      const llvm::GlobalVariable& variable = *Module->getNamedGlobal(name);
      AddressOffset offset(types.getLayout(variable.getType()));
      bool first = true;
      for (int64_t index : indexes) {
        offset.addIndex(first || !variable.getValueType()->isStructTy() ? constant::emitSigned64(index)
                                                                        : constant::emitSigned32(index));
        first = false;
      }
      return constant::getAsInteger(offset.emitOffsetBytes(DataType::signed64()));
    };
    // Two whole rows are 2 * 16 bytes and one element is 4, which makes 36. For the record, one
    // whole record of 16 and the second member at 8 make 24; without indexes the offset is 0.
    EXPECT_EQ(bytes("row", {2, 1}), 36);
    EXPECT_EQ(bytes("rec", {1, 1}), 24);
    EXPECT_EQ(bytes("rec", {}), 0);

    const Address& code = module.getAddressFor(&Function->getLLVMFunction());
    const DataLayout& pointer = types.getLayout(Function->getLLVMFunction().getType());
    // A function's address can be indicated as long as no index is added. A step from it is
    // refused, since a function type has no size to step by.
    EXPECT_EQ(makeAddressIndicator(code, pointer)->getIndicatedAddress(module), code.getAddressValue());
    AddressIndicatorPtr movedCode = makeAddressIndicator(code, pointer);
    movedCode->addIndex(constant::emitSigned64(1));
    EXPECT_EXIT(movedCode->getIndicatedAddress(module), testing::ExitedWithCode(1), "Internal error");
  }

  // An argument is the function's own variable; a global and the function itself are the module's.
  const llvm::Function& F = Function->getLLVMFunction();
  const llvm::Value& argument = *F.getArg(0);
  const llvm::Value& global = *Module->getNamedGlobal("g");
  EXPECT_TRUE(Function->hasLocalAddressFor(argument));
  EXPECT_TRUE(Function->hasAddressFor(argument));
  for (const llvm::Value* value : {&global, static_cast<const llvm::Value*>(&F)}) {
    EXPECT_FALSE(Function->hasLocalAddressFor(*value));
    EXPECT_TRUE(Function->hasAddressFor(*value));
  }
  // An instruction that nobody allocated, here the entry block's branch, has no address in either
  // space.
  EXPECT_FALSE(Function->hasAddressFor(*F.getEntryBlock().getTerminator()));
}

}  // namespace

// The function's answers to the back end: its parameters, its loops, and variables and templates of a data type.
TEST_F(TypedBuilding, FunctionAnswersTheBackEnd) {
  FunctionGenInfo& info = Function->getFunctionGenInfo();
  LocalAddressSpace& space = Function->getAddressSpace();
  // The argument already has its variable from the set-up of the function generator; the test does
  // not allocate it.
  VAR* parameter = space.getAddressFor(Module->getFunction("f")->getArg(0)).getVariableSymbol();
  EXPECT_TRUE(info.isParameter(&SymbolInfo::getSymbolInfoOf(parameter)));

  // An internal variable is known by its data type alone. Its 8 bytes follow from the 64-bit type,
  // and neither the address space nor the function's answers may take it for a parameter.
  VAR* internal = info.generateInternalVariableDataType(DataType::signed64());
  EXPECT_EQ(internal->size, 8u);
  EXPECT_FALSE(space.isParameter(internal));
  EXPECT_FALSE(info.isParameter(&SymbolInfo::getSymbolInfoOf(internal)));
  TypeConverter& types = Generator->getTypeConverter();
  // The template is the type converter's own symbol for the data type, compared by identity, so no
  // new symbol is made for it.
  EXPECT_EQ(info.generateInternalVariableTemplate(DataType::signed32()), types.getDataTypeSymbol(DataType::signed32()));

  // Only the inner loop of the nest is innermost; a block outside both, or of no LLVM block, is in none.
  ILBuilder& B = builder();
  // Enters the LLVM block with the given name and leaves a store there, because the question about
  // loops is asked of a statement. If no block has the name, the builder stays where it was.
  auto statIn = [&](const char* name) {
    for (const llvm::BasicBlock& BB : Function->getLLVMFunction())
      if (BB.getName() == name) Function->enter(BB);
    return B.insertOperation(B.createSStore(constant::emitSigned64(1), internal, /*isVolatile=*/false));
  };
  // The blocks outer and latch are in a loop, but in one that contains another, so they count as
  // not innermost, just like the entry block outside.
  for (const auto& [block, innermost] :
       {std::pair{"entry", false}, {"outer", false}, {"inner", true}, {"latch", false}})
    EXPECT_EQ(info.isStatInInnermostLoop(statIn(block)), innermost) << block;
  B.setInsertAtBlockEnd(B.createBlock());
  EXPECT_FALSE(info.isStatInInnermostLoop(
      B.insertOperation(B.createSStore(constant::emitSigned64(1), internal, /*isVolatile=*/false))));
  // A block that joins a group after the first question belongs to its LLVM block all the same.
  const llvm::BasicBlock& inner = *llvm::find_if(
      Function->getLLVMFunction(), [](const llvm::BasicBlock& BB) { return BB.getName() == "inner"; });
  Function->enter(inner);
  // A block made by createBlock while inner is entered belongs to inner, as the two checks below
  // show. One made by createBBlock belongs to no LLVM block, and the lookup gives null for it.
  BBLOCK* joined = B.createBlock();
  B.setInsertAtBlockEnd(joined);
  EXPECT_EQ(Function->findBasicBlockOf(joined), &inner);
  EXPECT_TRUE(info.isStatInInnermostLoop(
      B.insertOperation(B.createSStore(constant::emitSigned64(1), internal, /*isVolatile=*/false))));
  EXPECT_EQ(Function->findBasicBlockOf(B.createBBlock()), nullptr);

  showInternalErrorMessages();
  EXPECT_DEATH(info.generateInternalVariable(nullptr), "Unavailable situation found!!");
  EXPECT_DEATH(info.generateInternalVectorTemplate(DataType::signed32()), "Unavailable situation found!!");
  // The question makes sense for variables alone; the symbol of a type is refused rather than
  // answered with false.
  EXPECT_DEATH(info.isParameter(&types.getTypeInfoFor(llvm::Type::getInt32Ty(Context))),
               literally(assertion("syminfo->isUserVariable() || syminfo->isInternalVariable()")));
}

// Parallel copies come out at the insertion point as assignments, or conversions between types, each with the position
// that its listener gave it; a copy of a value to itself, and an empty set, make no statement, and a copy that no
// listener placed is refused.
TEST_F(TypedBuilding, ParallelCopiesBecomeAssignmentsAndConversions) {
  // Gives the same position to ordinary copies and to those through a spill, so every statement of
  // a set has one whichever of the two calls announces it.
  struct Placing final : ParallelCopy::Listener {
    void updateSeq(ParallelCopy::Copy& copy) override { copy.setPosition(At); }
    void updateSpill(ParallelCopy::Copy& copy) override { copy.setPosition(At); }
    POSITION* At = POSITION_Create(1, 7, "t.c");
  } placing;
  ILBuilder& B = builder();
  B.setInsertAtBlockEnd(B.createBlock());
  VALUE *a = temp(DataType::signed64()), *b = temp(DataType::signed64()), *narrow = temp(DataType::signed32());

  // The narrow copy reads a before the swap writes it; the swap costs a spill.
  ParallelCopy swap(*Function, &placing);
  // The destination comes first: a takes b, b takes a, and narrow takes a, all reading the values
  // from before the set. One valid order is narrow from a, a spill from a, a from b, b from the
  // spill, which makes one conversion and three assignments.
  swap.addCopy(a, b);
  swap.addCopy(b, a);
  swap.addCopy(narrow, a);
  swap.emit(B);
  EXPECT_EQ(inserted(), "CONV:SI64>SI32 ASSIGN ASSIGN ASSIGN");

  ParallelCopy constant(*Function, &placing);
  // The 32-bit constant 5 goes to a 64-bit destination with a plain assignment, as a constant's
  // conversion folds instead of becoming a statement.
  constant.addCopy(a, constant::emitSigned32(5));
  constant.addCopy(b, b);
  constant.emit(B);
  EXPECT_EQ(inserted(), "ASSIGN");
  // Goes through the ordered copies themselves, since the outline of the block does not show
  // positions.
  for (const auto& copy : constant.getSequence()) EXPECT_EQ(copy->getPosition(), placing.At);

  ParallelCopy none(*Function, &placing);
  none.emit(B);
  EXPECT_TRUE(none.getSequence().empty());
  EXPECT_EQ(inserted(), "");

  // Without a listener the copy can be added, but emitting it fails because it has no position.
  ParallelCopy unplaced(*Function, nullptr);
  unplaced.addCopy(a, b);
  EXPECT_DEATH(unplaced.emit(B), literally(assertion("Position")));
}

// A source-information manager that does not answer for instructions stops the conversion when it is asked.
TEST_F(TypedBuilding, ASourceManagerMustAnswerForPositions) {
  // Overrides what is asked about functions and leaves the question for an instruction to the base
  // class, which must refuse it.
  struct Silent final : SourceInfoMgr {
    explicit Silent(const llvm::Module& M) : SourceInfoMgr(M) {}
    POSITION* getPositionOfDefinition(const llvm::Function&) override { return nullptr; }
    LineRange functionLines(const llvm::Function&) override { return {}; }
  };
  showInternalErrorMessages();
  const Silent manager(*Module);
  EXPECT_DEATH(manager.getPosition(&Module->getFunction("f")->getEntryBlock().front()), "Must be override");
}

namespace {

// The indicators of getelementptr chains, in both spaces.
class GEPIndicators : public TypedBuilding {
 protected:
  // The two initialized pointers give constant address expressions, one over a global and one over
  // a plain number. In the function, the chains start from an argument, from an alloca and from a
  // number turned into a pointer, which is the case without a symbol.
  const char* source() const override {
    return R"(
      @table = global [4 x [4 x i32]] zeroinitializer
      @moved = global i32* getelementptr ([4 x [4 x i32]], [4 x [4 x i32]]* @table, i64 0, i64 1, i64 2)
      @numbered = global i32* getelementptr (i32, i32* inttoptr (i64 64 to i32*), i64 3)
      define void @f([8 x i32]* %q, i64 %i) {
      entry:
        %local = alloca [4 x [4 x i32]]
        %rec = alloca { [4 x i8], i32 }
        %byArgument = getelementptr [8 x i32], [8 x i32]* %q, i64 %i, i64 2
        %inner = getelementptr [4 x [4 x i32]], [4 x [4 x i32]]* %local, i64 0, i64 1
        %outer = getelementptr [4 x i32], [4 x i32]* %inner, i64 0, i64 3
        %number = inttoptr i64 %i to [4 x i32]*
        %innerBare = getelementptr [4 x i32], [4 x i32]* %number, i64 1
        %outerBare = getelementptr [4 x i32], [4 x i32]* %innerBare, i64 0, i64 2
        %member = getelementptr { [4 x i8], i32 }, { [4 x i8], i32 }* %rec, i64 0, i32 1
        %anyByte = getelementptr { [4 x i8], i32 }, { [4 x i8], i32 }* %rec, i64 0, i32 0, i64 %i
        ret void
      }
    )";
  }

  // Looks a name up among the instructions of the entry block first, then among the globals. Any
  // name left over stands for an argument: q for the first, anything else for the second.
  const llvm::Value& value(llvm::StringRef name) const {
    for (const llvm::Instruction& I : Module->getFunction("f")->getEntryBlock())
      if (I.getName() == name) return I;
    if (const llvm::GlobalVariable* global = Module->getNamedGlobal(name)) return *global;
    return *Module->getFunction("f")->getArg(name == "q" ? 0 : 1);
  }
  const llvm::GEPOperator& gep(llvm::StringRef name) const { return llvm::cast<llvm::GEPOperator>(value(name)); }

  // The indexes of each step, "k" for the function's second argument and "?" for any other value that is no constant.
  std::string steps(const AddressIndicator& indicator) const {
    VALUE* k = Function->getArgValue(1);
    std::string text;
    // Prints one bracket for each step, its indexes separated by commas, so [0] [k,2] is a zero
    // step followed by a step with two indexes. The opening bracket as last character tells that
    // no comma is due yet.
    for (size_t n = 0; n != indicator.getNumOffsets(); ++n) {
      text += n ? " [" : "[";
      for (VALUE* index : indicator.getAddressOffset(n).getIndexes())
        text +=
            (text.back() == '[' ? "" : ",") + (index == k               ? std::string("k")
                                               : isConstantValue(index) ? std::to_string(constant::getAsInteger(index))
                                                                        : "?");
      text += "]";
    }
    return text;
  }
};

TEST_F(GEPIndicators, AFunctionKeepsTheChainOverASymbol) {
  LocalAddressSpace& space = Function->getAddressSpace();
  // The allocas need their addresses before a chain can end at their symbols, and as this
  // generator converts no instructions, the test allocates them itself.
  for (const char* name : {"local", "rec"}) space.allocate(value(name));

  // Through an argument: its pointee at its value, the argument's own step, then the instruction's.
  VAR* argument = space.getAddressFor(&value("q")).getVariableSymbol();
  AddressIndicatorPtr byArgument = space.createGEPAddressIndicator(gep("byArgument"));
  EXPECT_EQ(byArgument->getBase().getVariableSymbol(), space.getPointeeAddress(argument).getVariableSymbol());
  // The base address is the argument's value itself, known when the function runs and therefore
  // dynamic. The variable of the base is the pointee's symbol, not that of the argument.
  EXPECT_EQ(byArgument->getBase().getAddressValue(), Function->getArgValue(0));
  EXPECT_TRUE(byArgument->getBase().isDynamic());
  EXPECT_EQ(steps(*byArgument), "[0] [k,2]");

  // Over an alloca, one step per getelementptr; over a pointer without a symbol the chain starts at the last one.
  AddressIndicatorPtr outer = space.createAddressIndicator(value("outer"));
  EXPECT_EQ(outer->getBase().getVariableSymbol(), space.getAddressFor(&value("local")).getVariableSymbol());
  // The chain is followed from outer through inner to the alloca, and the steps are listed from
  // the base outwards: row 1, then element 3 in it, 16 + 12 = 28 bytes in all.
  EXPECT_EQ(steps(*outer), "[0] [0,1] [0,3]");
  AddressIndicatorPtr bare = space.createAddressIndicator(value("outerBare"));
  // Without a symbol at its root the chain is not collected: the indicator starts at the value of
  // innerBare, so the [1] of that instruction does not appear.
  EXPECT_FALSE(bare->hasSymbol());
  EXPECT_EQ(steps(*bare), "[0] [0,2]");
  EXPECT_EQ(steps(*space.createAddressIndicator(value("innerBare"))), "[0] [1]");

  // A variable index into a byte array may reach any member of the record, so the symbol is not trusted.
  EXPECT_TRUE(space.createAddressIndicator(value("member"))->hasSymbol());
  AddressIndicatorPtr anyByte = space.createAddressIndicator(value("anyByte"));
  // Only the symbol is dropped; the steps still describe the same address. The constant choice of
  // a member in the same record, just before, keeps its symbol.
  EXPECT_FALSE(anyByte->hasSymbol());
  EXPECT_EQ(steps(*anyByte), "[0] [0,0,k]");
}

TEST_F(GEPIndicators, AModuleIndicatesConstantsStatically) {
  GlobalAddressSpace& space = Generator->getGlobalAddressSpace();
  const llvm::GlobalVariable& table = *Module->getNamedGlobal("table");
  // Allocates the table unless the module already did, so that the test does not depend on when
  // globals get their addresses.
  const Address& address = space.hasAddressFor(&table) ? space.getAddressFor(&table) : space.allocate(table);

  AddressIndicatorPtr whole = space.createAddressIndicator(table);
  // Compares the objects themselves: the indicator must refer to the entry in the address space
  // and not to a copy of it.
  EXPECT_EQ(&whole->getBase(), &address);
  EXPECT_EQ(steps(*whole), "[0]");
  // The initializer of the pointer global is the constant expression under test; its indexes 0, 1
  // and 2 follow the zero step of the base.
  const auto& moved = *llvm::cast<llvm::Constant>(Module->getNamedGlobal("moved")->getInitializer());
  AddressIndicatorPtr step = space.createAddressIndicator(moved);
  EXPECT_EQ(&step->getBase(), &address);
  EXPECT_EQ(steps(*step), "[0] [0,1,2]");
  const auto& numbered = *llvm::cast<llvm::Constant>(Module->getNamedGlobal("numbered")->getInitializer());
  AddressIndicatorPtr bare = space.createAddressIndicator(numbered);
  // A number has no symbol behind it, yet it is known before the program runs, so this base is not
  // dynamic, unlike that of an argument.
  EXPECT_FALSE(bare->hasSymbol());
  EXPECT_FALSE(bare->getBase().isDynamic());
  EXPECT_EQ(steps(*bare), "[0] [3]");

  // An argument exists only inside a function, so the module's space refuses it. A null pointer is
  // a constant, but not one of the kinds this space can indicate, and is refused with a different
  // text.
  EXPECT_EXIT(space.createAddressIndicator(value("q")), testing::ExitedWithCode(1),
              literally("Unexpected value for address indication"));
  EXPECT_EXIT(space.createAddressIndicator(*llvm::ConstantPointerNull::get(table.getType())),
              testing::ExitedWithCode(1), literally("Unexpected constant for address indication"));
}

// The module's symbols: linkage, visibility and constness in the back end's terms.
class ModuleSymbols : public TypedBuilding {
 protected:
  // Each declaration stands for one combination of linkage, visibility, constness or alignment
  // that the tables below look up by name. The function f is also needed by the fixture's set-up.
  const char* source() const override {
    return R"(
      @defined = global i32 1
      @declared = external global i32
      @hidden = hidden global i32 1
      @internal = internal global i32 1
      @once = linkonce_odr global i32 1
      @shared = common global i32 0
      @maybe = extern_weak global i32
      @numbers = constant [2 x i32] [i32 1, i32 2]
      @addresses = constant i32* @defined
      @onceConstant = linkonce_odr constant i32 1
      @threadConstant = thread_local constant i32 1
      @aligned = global i32 0, align 16
      @alias = weak hidden alias i32, i32* @defined
      @call = alias void (), void ()* @f
      define void @f() { ret void }
      define internal void @local() { ret void }
      define weak void @_Z4weaki(i32) { ret void }
      declare void @exit() noreturn
    )";
  }

  // Allocates the variable on first use and returns the packet of its symbol, which holds the
  // linkage and visibility. Repeated calls find the same packet, which the alias check relies on.
  PACK* packet(const char* name) {
    GlobalAddressSpace& space = Generator->getGlobalAddressSpace();
    const llvm::GlobalVariable& variable = *Module->getNamedGlobal(name);
    if (!space.hasAddressFor(&variable)) space.allocate(variable);
    return space.getAddressFor(&variable).getVariableSymbol()->pack;
  }
  // Looks up any global value, not just functions, so it also serves for an alias of a function.
  RDECL* routine(const char* name) {
    GlobalAddressSpace& space = Generator->getGlobalAddressSpace();
    const llvm::GlobalValue& global = *Module->getNamedValue(name);
    if (!space.hasAddressFor(&global)) space.allocate(global);
    return space.getAddressFor(&global).getDeclaration();
  }
};

TEST_F(ModuleSymbols, VariablesTakeLinkageVisibilityAndConstness) {
  // Read-only data takes more than a constant: of the four constants here just numbers qualifies.
  // The one holding an address, the linkonce one and the thread-local one do not.
  const struct {
    const char* name;
    LINFO_TYPE linfo;
    VISIBILITY visibility;
    bool weak, rodata, thread;
  } rows[] = {
      {"defined", LINFO_DEFINED, VISIBILITY_DEFAULT, false, false, false},
      {"declared", LINFO_EXTERN, VISIBILITY_DEFAULT, false, false, false},
      {"hidden", LINFO_DEFINED, VISIBILITY_HIDDEN, false, false, false},
      {"internal", LINFO_INTERN, VISIBILITY_NONE, false, false, false},
      {"once", LINFO_DEFINED, VISIBILITY_DEFAULT, true, false, false},
      {"shared", LINFO_COMMON, VISIBILITY_DEFAULT, false, false, false},
      {"maybe", LINFO_EXTERN, VISIBILITY_DEFAULT, true, false, false},
      {"numbers", LINFO_DEFINED, VISIBILITY_DEFAULT, false, true, false},
      {"addresses", LINFO_DEFINED, VISIBILITY_DEFAULT, false, false, false},
      {"onceConstant", LINFO_DEFINED, VISIBILITY_DEFAULT, true, false, false},
      {"threadConstant", LINFO_DEFINED, VISIBILITY_DEFAULT, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PACK* pack = packet(row.name);
    EXPECT_STREQ(pack->name, row.name);
    EXPECT_EQ(pack->alloc, ALLOC_STATIC);
    EXPECT_EQ(pack->linfo, row.linfo);
    EXPECT_EQ(pack->visibility, row.visibility);
    EXPECT_EQ(pack->weak, row.weak);
    EXPECT_EQ(pack->rodata, row.rodata);
    EXPECT_EQ(pack->thread, row.thread);
    const VAR* top =
        Generator->getGlobalAddressSpace().getAddressFor(Module->getNamedGlobal(row.name)).getVariableSymbol();
    // Constness on the variable follows LLVM's flag directly, so a constant that is kept out of
    // read-only data is still marked constant here.
    EXPECT_EQ(top->has_const, Module->getNamedGlobal(row.name)->isConstant());
    // The variable's name carries the prefix V. while its packet keeps the plain name, so the two
    // must not be exchanged when looking for a symbol.
    EXPECT_EQ(std::string(top->name), std::string("V.") + row.name);
  }
  EXPECT_EQ(packet("aligned")->align.modulus, 16);

  // An alias is a second variable in its aliasee's packet, under a name of the aliasee's packet; a weak one is valid.
  GlobalAddressSpace& space = Generator->getGlobalAddressSpace();
  PACK* defined = packet("defined");
  // No allocation is made here for the alias: it already has an address at this point, and
  // getAddressFor would refuse it otherwise.
  VAR* alias = space.getAddressFor(Module->getNamedAlias("alias")).getVariableSymbol();
  EXPECT_EQ(alias->pack, defined);
  EXPECT_TRUE(alias->is_gnu_alias);
  EXPECT_STREQ(alias->name, "V.alias");
  // A fatal check, because the lines after it read through this pointer.
  ASSERT_TRUE(defined->aliases);
  EXPECT_STREQ(defined->aliases->name, "alias");
  EXPECT_EQ(defined->aliases->visibility, VISIBILITY_HIDDEN);
  EXPECT_TRUE(defined->aliases->global);
  EXPECT_TRUE(defined->aliases->weak);
}

TEST_F(ModuleSymbols, RoutinesTakeLinkageVisibilityAndNames) {
  RDECL* f = routine("f");
  // An ordinary definition is external and not weak, and it may return; the flag for a routine
  // that does not return is set for exit below.
  EXPECT_TRUE(f->ex && !f->we && f->al && !f->nr);
  EXPECT_EQ(f->visibility, VISIBILITY_DEFAULT);
  EXPECT_STREQ(f->user_defined_name, "f");
  RDECL* local = routine("local");
  // LLVM gives a local symbol default visibility, which a routine keeps.
  EXPECT_FALSE(local->ex);
  EXPECT_EQ(local->visibility, VISIBILITY_DEFAULT);
  RDECL* weak = routine("_Z4weaki");
  EXPECT_TRUE(weak->ex && weak->we);
  // The name is demangled for the user: _Z4weaki is the Itanium form of weak(int). A name that is
  // not mangled, like f, stays as it is.
  EXPECT_STREQ(weak->user_defined_name, "weak(int)");
  EXPECT_TRUE(routine("exit")->nr);
  // Unlike an alias of a variable, which shares its aliasee's packet, an alias of a function has a
  // declaration of its own that points to the aliased one.
  RDECL* call = routine("call");
  EXPECT_STREQ(call->name, "call");
  EXPECT_EQ(call->aliased, f);
}

}  // namespace
