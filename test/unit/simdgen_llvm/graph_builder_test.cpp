#include <functional>

#include "../open_routine.h"
#include "const/value_text.h"
#include "disamb/alias.h"
#include "il/fe_hooks.h"
#include "il1/emit.h"
#include "il1/def_ref.h"
#include "option/settings.h"
#include "simdgen/ILBuild/Directive.h"
#include "simdgen/ILBuild/FEQuery.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "source_info/position.h"
#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"
#include "internal_errors.h"

using namespace simdgen;

#define EXPECT_INTERNAL_ERROR(Statement) EXPECT_EXIT(Statement, testing::ExitedWithCode(1), "Internal error")

namespace {

using GraphBuilding = OpenRoutineTest;

VALUE* temp(DataType type) { return GraphBuilder::createTemp(type); }

VAR* scalarIn(ALLOC_TYPE alloc, DataType type) {
  VAR* var = createScalarSymbol(type, type.byteWidth(), 0, type.byteWidth(), 0);
  addTopLevelChild(createPack(makeAlign(0, 8), 8, alloc, LINFO_INTERN, 0), var);
  return var;
}

// A long constant's text keeps to 999 characters, the last three of them the ellipsis.
TEST_F(GraphBuilding, LongValueTextsEndInAnEllipsis) {
  for (size_t length : {900, 998, 999, 2000}) {
    const std::string chars(length, 'x');
    const std::string full = VALUE_Text(CONST_New_String(chars.c_str(), length));
    const std::string text = valueString(CONST_New_String(chars.c_str(), length));
    if (full.size() < 999) {
      EXPECT_EQ(text, full) << length;
    } else {
      EXPECT_EQ(text.size(), 999u) << length;
      EXPECT_EQ(text, full.substr(0, 996) + "...") << length;
    }
  }
}

TEST_F(GraphBuilding, ABranchHasItsTakenEdgeFirst) {
  GraphBuilder B;
  BBLOCK *entry = B.createEntryBBlock(), *onTrue = B.createBBlock(), *onFalse = B.createBBlock();
  VALUE* x = temp(DTYPE_I64);
  STAT* branch = B.appendStat(B.newStat(B.createIfRel(CMP_LT, x, x, onTrue, onFalse, 0.49f)));
  STAT* define = B.insertStat(B.newStat(B.createAssign(x, CONST_Int(DTYPE_I64, 3))), branch);

  EXPECT_EQ(BBLOCK_First_Succ(entry), onTrue);
  EXPECT_EQ(BBLOCK_Second_Succ(entry), onFalse);
  EXPECT_TRUE(B.hasTerminator());
  EXPECT_EQ(outline(entry), "ASSIGN IF_REL");
  EXPECT_EQ(TEMP_Single_Def(x), define);
  EXPECT_EQ(branch->oper->position, UNKNOWN_POSITION);
  EXPECT_INTERNAL_ERROR(B.pushEdge(onTrue));
}

TEST_F(GraphBuilding, OperationsCarryTheirOperandsTypes) {
  GraphBuilder B;
  VALUE *index = temp(DTYPE_SI64), *stride = CONST_Int(DTYPE_SI64, 4), *pointer = temp(DTYPE_P64);
  VAR* type = scalarIn(ALLOC_TEMPLATE, DTYPE_F32);

  OPER* load = B.createATLoad(type, pointer, DTYPE_F32, {stride}, {index}, /*isVolatile=*/true);
  EXPECT_EQ(load->word(), operation_word(OP_ATLOAD, TC_F32).with_volatility(MEM_VOL).with_scale(3));
  EXPECT_EQ(load->subscript_strides()[0], stride);
  EXPECT_EQ(load->subscript_indexes()[0], index);
  EXPECT_EQ(load->subscript_lowers()[0], CONST_Int(DTYPE_SI64, 0));
  EXPECT_EQ(B.createATAddr(type, pointer, {stride}, {index}, false)->base(), pointer);

  VALUE* real = B.getResult(load);
  const OPER* select = B.createSelectRel(temp(DTYPE_F32), CMP_GE, index, index, real, real);
  EXPECT_EQ(select->word(), operation_word(OP_SLCT_REL, TC_SI64, CMP_GE).with_second_type(TC_F32));
  EXPECT_EQ(B.createFix(index, real)->word(), operation_word(OP_FIX, TC_F32).with_result_type(TC_SI64));

  OPER* call = B.createPCall(pointer, {TC_F32}, {real}, {type}, {DTYPE_F64, DTYPE_I8}, ARGS_BOTH, false);
  EXPECT_EQ(call->word(), operation_word(OP_PCALL).with_args(ARGS_BOTH).with_saves(HYBRID_SAVES));
  EXPECT_EQ(call->result_types()[1], TC_I8);
  EXPECT_EQ(B.getResult(call)->dtype, DTYPE_F64);

  EXPECT_TRUE(B.createAsm("nop", {}, {}, {}, {}, true)->is(OP_ASM));
  EXPECT_TRUE(B.createAsm("nop", {}, {}, {}, {asm_operand_flags{}}, true)->is(OP_EASM));
}

TEST_F(GraphBuilding, MismatchedOperandsAreRefused) {
  GraphBuilder B;
  B.createEntryBBlock();
  VALUE *word = temp(DTYPE_SI32), *real = temp(DTYPE_F64), *pointer = temp(DTYPE_P64);
  EXPECT_INTERNAL_ERROR(B.createSStore(word, scalarIn(ALLOC_AUTO, DTYPE_I32), false));
  EXPECT_INTERNAL_ERROR(B.createSAddr(scalarIn(ALLOC_TEMPLATE, DTYPE_I32), false));
  EXPECT_INTERNAL_ERROR(B.createIfEqt(CMP_EQ, real, real, B.createBBlock(), B.createBBlock(), 0.5f));
  EXPECT_INTERNAL_ERROR(B.createConv(word, real));
  EXPECT_INTERNAL_ERROR(B.createSExt(word, pointer));
  EXPECT_INTERNAL_ERROR(B.createGAdd(pointer, pointer, word, false, false));
}

// The checks name their condition in the IL core's terms; the first that fails is the one reported.
std::string literally(const std::string& text) {
  std::string pattern;
  for (char c : text) pattern += (std::string("^$.|?*+()[]{}\\").find(c) != std::string::npos ? "\\" : "") + std::string(1, c);
  return pattern;
}

#define EXPECT_CHECK(Statement, Text) EXPECT_EXIT(Statement, testing::ExitedWithCode(1), literally(Text))

TEST_F(GraphBuilding, EdgesStatementsAndResultsFollowTheirChecks) {
  showInternalErrorMessages();
  GraphBuilder B;
  EXPECT_CHECK(B.appendStat(B.newStat(B.createRet({}))), "Assertion \"Current != NULL\"");
  BBLOCK *a = B.createEntryBBlock(), *b = B.createBBlock(), *c = B.createBBlock();
  B.pushEdge(a, b);
  B.pushEdge(a, c);
  B.pushEdge(b, a);
  EXPECT_EQ(BBLOCK_First_Succ(a), c);
  EXPECT_EQ(BBLOCK_Second_Succ(a), b);
  EXPECT_CHECK(B.pushEdge(a, b), "Assertion \"!hasEdge(from, to)\"");
  EXPECT_FALSE(B.hasTerminator());

  STAT* ret = B.appendStat(B.newStat(B.createRet({})));
  EXPECT_TRUE(B.hasTerminator(a));
  EXPECT_EQ(ret->position, UNKNOWN_POSITION);
  EXPECT_EQ(ret->oper->position, UNKNOWN_POSITION);
  EXPECT_CHECK(B.appendStat(ret),
               "Assertion \"stat != NULL && STAT_bblock(stat) == NULL && STAT_pred(stat) == NULL && "
               "STAT_succ(stat) == NULL\"");
  EXPECT_CHECK(B.insertStat(B.newStat(B.createRet({})), B.newStat(B.createRet({}))),
               "Assertion \"after != NULL && STAT_bblock(after) != NULL\"");
  EXPECT_CHECK(B.getResult(ret->oper), "Unavailable situation found!!");
  VALUE* x = temp(DTYPE_I64);
  EXPECT_CHECK(B.getResult(B.createComb(temp(DTYPE_I128), x, x)), "Unavailable situation found!!");
  EXPECT_EQ(B.getResult(B.createCall(nullptr, {}, {}, {}, {}, ARGS_BOTH, false)), nullptr);
  EXPECT_EQ(B.getResult(B.createSStore(x, scalarIn(ALLOC_AUTO, DTYPE_I64), false)), nullptr);

  const temp_def_ref* parts = static_cast<TEMP*>(temp(DTYPE_C128))->def_ref;
  EXPECT_EQ(parts->real->dtype, DTYPE_F64);
  EXPECT_TRUE(parts->real->real);
  EXPECT_TRUE(parts->imaginary->imaginary);
}

TEST_F(GraphBuilding, MemoryOperationsCheckTheirSymbolFirst) {
  showInternalErrorMessages();
  GraphBuilder B;
  VAR *layout = scalarIn(ALLOC_TEMPLATE, DTYPE_I32), *variable = scalarIn(ALLOC_AUTO, DTYPE_I32);
  VALUE *pointer = temp(DTYPE_P64), *word = temp(DTYPE_SI32);
  EXPECT_EQ(B.createSLoad(layout, false, /*dismissable=*/true)->word(),
            operation_word(OP_SLOAD, TC_I32).with_dismissable(true));
  EXPECT_EQ(B.createALoad(variable, {}, {}, false)->word(), operation_word(OP_ALOAD, TC_I32).with_scale(3));
  EXPECT_CHECK(B.createALoad(layout, {}, {}, false), "Assertion \"isVarMemoryInstance(src)\"");
  EXPECT_CHECK(B.createSTLoad(variable, pointer, DTYPE_F64, false), "Assertion \"isVarTypeTemplate(typesym)\"");
  EXPECT_CHECK(B.createSTLoad(layout, pointer, DTYPE_F64, false), "Assertion \"SCALAR_dtype(typesym) == restype\"");
  EXPECT_CHECK(B.createSStore(word, variable, false), "Assertion \"SCALAR_dtype(dest) == getValueDType(stored)\"");
  EXPECT_CHECK(B.createAStore(word, layout, {}, {}, false), "Assertion \"isVarMemoryInstance(dest)\"");
}

TEST_F(GraphBuilding, EntriesAndCallsCheckTheirOperands) {
  showInternalErrorMessages();
  GraphBuilder B;
  VALUE *x = temp(DTYPE_I64), *word = temp(DTYPE_SI64);
  VAR *param = scalarIn(ALLOC_AUTO, DTYPE_I64), *layout = scalarIn(ALLOC_TEMPLATE, DTYPE_I64);
  STAT* entry = B.newStat(B.createEntry(nullptr, true, {TC_I64}, {x}, {param}, {TC_I64}));
  EXPECT_EQ(B.getEntryParam(entry, 0), param);
  EXPECT_CHECK(B.getReturnArg(entry), "Assertion \"STAT_part(entry, nret_cnt) == 0\"");
  EXPECT_CHECK(B.createEntry(nullptr, true, {TC_I64}, {x}, {nullptr}, {}), "Assertion \"paramvars[i] != NULL\"");
  EXPECT_CHECK(B.createPCall(word, {}, {}, {}, {}, ARGS_MEM, false),
               "Assertion \"DataType(VALUE_dtype(callee)).isPointer()\"");
  EXPECT_CHECK(B.createCall(nullptr, {TC_I64}, {x}, {param}, {}, ARGS_MEM, false),
               "Assertion \"isVarTypeTemplate(typesymbols[i])\"");
  OPER* call = B.createCall(nullptr, {TC_I64}, {x}, {layout}, {DTYPE_SI32}, ARGS_MEM, true);
  EXPECT_EQ(call->word(), operation_word(OP_CALL).with_args(ARGS_MEM).with_saves(HYBRID_SAVES).with_volatility(MEM_VOL));
  EXPECT_EQ(call->result_types()[0], TC_SI32);
  EXPECT_EQ(B.getResult(call)->dtype, DTYPE_SI32);
}

// Each value operation checks its operands' types and names the first condition that fails.
TEST_F(GraphBuilding, ValueOperationsCheckTheirOperandTypes) {
  showInternalErrorMessages();
  GraphBuilder B;
  BBLOCK* entry = B.createEntryBBlock();
  VALUE *si32 = temp(DTYPE_SI32), *i32 = temp(DTYPE_I32), *si16 = temp(DTYPE_SI16), *i64 = temp(DTYPE_I64);
  VALUE *si64 = temp(DTYPE_SI64), *f32 = temp(DTYPE_F32), *f64 = temp(DTYPE_F64), *pointer = temp(DTYPE_P64);
  VALUE *i8 = temp(DTYPE_I8), *c64 = temp(DTYPE_C64), *i128 = temp(DTYPE_I128);
  BBLOCK *t = B.createBBlock(), *f = B.createBBlock();

  // Accepted.
  B.setCurrent(B.createBBlock());
  B.createIfEqt(CMP_EQ, i64, i64, t, f, 0.49f);
  B.setCurrent(entry);
  B.createConv(i32, si32);
  B.createConv(si64, pointer);
  B.createConv(f64, f32);
  B.createSExt(si64, pointer);
  B.createShift(i8, SHIFT_LSL, i8, si32);
  B.createGAdd(pointer, pointer, si64, false, true);
  B.createComb(i128, i64, si64);
  const OPER* select = B.createSelectRel(temp(DTYPE_F64), CMP_LT, si32, si32, f64, f64);
  EXPECT_EQ(select->word().type(), TC_SI32);
  EXPECT_EQ(select->word().second_type(), TC_F64);
  const OPER* conv = B.createConv(si64, i32);
  EXPECT_EQ(conv->word().result_type(), TC_SI64);
  EXPECT_EQ(conv->word().type(), TC_I32);
  EXPECT_EQ(B.createShift(i64, SHIFT_ASHR, i64, si32)->word(), operation_word(OP_SHIFT, TC_I64).with_shift(SHIFT_ASHR));

  const struct {
    std::function<void()> make;
    const char* text;
  } refused[] = {
      {[&] { B.createIfRel(CMP_LT, si32, i32, t, f, 0.49f); }, "getValueDType(val1) == getValueDType(val2)"},
      {[&] { B.createIfEqt(CMP_EQ, si16, si16, t, f, 0.49f); },
       "DataType(cmpty).isInteger(32) || DataType(cmpty).isPtrCompatible()"},
      {[&] { B.createIfEqt(CMP_EQ, f64, f64, t, f, 0.49f); },
       "DataType(cmpty).isInteger(32) || DataType(cmpty).isPtrCompatible()"},
      {[&] { B.createSelectEqt(f64, CMP_EQ, si32, si32, f64, f32); }, "getValueDType(succ) == getValueDType(fail)"},
      {[&] { B.createSelectRel(f32, CMP_GT, si32, si32, f64, f64); }, "getValueDType(res) == getValueDType(succ)"},
      {[&] { B.createAssign(si32, i32); }, "dto == dfrom"},
      {[&] { B.createAssign(c64, temp(DTYPE_C64)); }, "DataType(dto).isScalar()"},
      {[&] { B.createConv(f64, si32); }, "DataType(dfrom).compatibleWith(dto)"},
      {[&] { B.createConv(temp(DTYPE_SI32), si32); },
       "!DataType(dfrom).hasSameBType(dto) || !DataType(dfrom).hasSameWidth(dto)"},
      {[&] { B.createConv(temp(DTYPE_F64), f64); }, "!DataType(dfrom).hasSameWidth(dto)"},
      {[&] { B.createSExt(si32, si64); }, "dto.width() >= dfrom.width()"},
      {[&] { B.createZExt(si64, f32); }, "dfrom.isInteger() || dfrom.isPointer()"},
      {[&] { B.createFix(f64, f32); }, "DataType(dto).isInteger() || DataType(dto).isPointer()"},
      {[&] { B.createFix(si32, i64); }, "Unexpected dtype found."},
      {[&] { B.createILFloat(si32, i32); }, "DataType(dto).isFloat()"},
      {[&] { B.createILFloat(f64, c64); }, "Unexpected dtype found."},
      {[&] { B.createNeg(f64, f32); }, "getValueDType(result) == getValueDType(from)"},
      {[&] { B.createNeg(si32, si32); }, "DataType(getValueDType(result)).isFloat()"},
      {[&] { B.createComb(i128, i64, si32); },
       "DataType(getValueDType(upper)) .hasSameWidth(DataType(getValueDType(lower)))"},
      {[&] { B.createComb(i64, i64, si64); },
       "DataType(getValueDType(result)).width() == DataType(getValueDType(upper)).width() + "
       "DataType(getValueDType(lower)).width()"},
      {[&] { B.createShift(i64, SHIFT_ASHL, i64, si32); }, "predicate == LSL || predicate == LSR || predicate == ASHR"},
      {[&] { B.createShift(i8, SHIFT_LSR, i8, si32); }, "getValueWidth(shifted) == 32 || getValueWidth(shifted) == 64"},
      {[&] { B.createGAdd(pointer, pointer, si32, false, false); }, "isCorrectDataTypeOperands(operand1, operand2)"},
      {[&] { B.createGIMul(si32, si32, i32); }, "isCorrectDataTypeOperands(operand1, operand2)"},
  };
  for (const auto& c : refused) {
    const std::string text = c.text;
    const bool plain = text.back() == '.';
    EXPECT_CHECK(c.make(), plain ? text : "Assertion \"" + text + "\"") << text;
  }

  // The true block comes first among the successors; a block that ends in a branch takes no other.
  B.appendStat(B.newStat(B.createIfRel(CMP_GT, si32, si32, t, f, 0.49f)));
  EXPECT_EQ(BBLOCK_First_Succ(entry), t);
  EXPECT_EQ(BBLOCK_Second_Succ(entry), f);
  EXPECT_CHECK(B.createIfEqt(CMP_EQ, si32, si32, f, t, 0.49f), "Assertion \"!hasTerminator()\"");
}

TEST_F(GraphBuilding, ArgumentsBeyondTheRegistersLieInMemory) {
  VAR* area = emitParameterArea(9, ".LP.ParameterArea.f", "V.ParameterArea.f");
  EXPECT_EQ(getParentPack(area)->size, 72u);
  EXPECT_EQ(stripInternalPrefix(area), "ParameterArea.f");
  for (unsigned index : {7, 8}) registerArgument(area, createScalarSymbol(DTYPE_I64, 8, 0, 8, 0), index, 8 * index);
  EXPECT_TRUE(getRecordChild(area, 0)->parg_block_var);
  EXPECT_FALSE(getRecordChild(area, 1)->parg_block_var);
  EXPECT_EQ(getRecordChild(area, 2), nullptr);
}

TEST_F(GraphBuilding, SymbolsTakeTheirNamesAndTheirPlace) {
  showInternalErrorMessages();
  VAR* x = createScalarSymbol(DTYPE_SI32, 4, 0, 4, 0);
  EXPECT_STREQ(setVarName(x, llvm::StringRef("x"), "V.12x_1"), "V.12x_1");
  setVarName(x, llvm::None, "V.12foo");
  EXPECT_STREQ(x->user_defined_name.c_str(), "x");
  EXPECT_EQ(stripInternalPrefix(x), "foo");
  EXPECT_EQ(getORXSymbolString(x), "symbol(scalar,SI32): V.12foo");
  VAR* record = createRecordSymbol(8, 0, 8, 0, makeAlign(0, 8));
  setVarName(record, llvm::None, "W.r");
  EXPECT_EQ(getORXSymbolString(record), "symbol(record): W.r");

  // Where the variable's address may have been taken follows from how its packet is stored.
  const std::pair<ALLOC_TYPE, bool> taken[] = {
      {ALLOC_STATIC, true}, {ALLOC_TEMPLATE, true}, {ALLOC_ESTATIC, false}, {ALLOC_AUTO, false}};
  for (const auto& [alloc, expected] : taken) {
    VAR* var = createScalarSymbol(DTYPE_I64, 8, 0, 8, 0);
    var->address_taken = !expected;
    var->address_directly_taken = true;
    PACK* pack = createPack(makeAlign(0, 8), 8, alloc, LINFO_INTERN, 0);
    addTopLevelChild(pack, var);
    EXPECT_EQ(var->address_taken, expected) << alloc;
    EXPECT_FALSE(var->address_directly_taken);
    EXPECT_EQ(getParentPack(var), pack);
  }
  EXPECT_CHECK(addTopLevelChild(createPack(makeAlign(0, 8), 8, ALLOC_KSTATIC, LINFO_INTERN, 0), x),
               "Unknown allocation kind");
  EXPECT_CHECK(createScalarSymbol(DTYPE_NONE, 4, 0, 4, 0), "Assertion \"SCALAR_dtype(newvar) != 0\"");
  EXPECT_CHECK(setDimentionInfo(x, 0, temp(DTYPE_SI64), CONST_Int(DTYPE_SI64, 3)),
               "Assertion \"isConstantValue(lbound)\"");
  EXPECT_CHECK(getRecordChild(x, 0), "Assertion \"record != NULL && VAR_type(record) == VAR_RECORD\"");
  EXPECT_CHECK(emitParameterArea(0, ".LP.ParameterArea.f", "V.ParameterArea.f"), "Assertion \"size > 0\"");

  VAR* area = emitParameterArea(3, ".LP.ParameterArea.g", "V.ParameterArea.g");
  EXPECT_EQ(area->size, 24u);
  EXPECT_EQ(getParentPack(area)->size, 24u);
  EXPECT_EQ(getParentPack(area)->alloc, ALLOC_AUTO);
  const VAR* first = createScalarSymbol(DTYPE_I64, 8, 0, 8, 0);
  VAR* second = createScalarSymbol(DTYPE_I64, 8, 0, 8, 0);
  addArgument(area, const_cast<VAR*>(first), 0);
  addArgument(area, second, 8);
  EXPECT_EQ(getRecordChild(area, 0), second);
  EXPECT_EQ(second->argument_number, VAR_NO_ARGUMENT);
}

TEST(Queries, HooksReachTheLatestObjects) {
  struct Arrays : ModuleGenInfo {
    EntityHandle Array = nullptr;
    bool isArrayType(EntityHandle type) override { return type == Array; }
    EntityHandle typePointedTo(EntityHandle) override { return Array; }
  } first, second;
  struct Parameters : FunctionGenInfo {
    bool isParameter(EntityHandle variable) override { return variable; }
  } function;
  auto* array = reinterpret_cast<fe_entity*>(&second);
  second.Array = fromEntity(array);

  SetupGenInfo(&first, &function);
  EXPECT_FALSE(FEHOOK_Is_Array_Type(array));
  SetupGenInfo(&second, &function);
  EXPECT_TRUE(FEHOOK_Is_Array_Type(FEHOOK_Type_Pointed_To(nullptr)));
  EXPECT_EQ(FEHOOK_Skip_Type_References(array), array);
  EXPECT_TRUE(ALIAS_hook(array));
  EXPECT_INTERNAL_ERROR(FEHOOK_Is_VLA_Type(array));
}

// Every hook that the back end calls reaches the query of its name, and passes its arguments and its answer through.
TEST(Queries, EachHookAsksItsOwnQuery) {
  static std::string asked;
  static fe_entity* const answer = reinterpret_cast<fe_entity*>(&asked);
  static VAR variable;
  struct Recorder : ModuleGenInfo {
#define ONE(Result, Query, Returned) \
  Result Query(EntityHandle) override { return asked = #Query, Returned; }
#define TWO(Query) \
  bool Query(EntityHandle, EntityHandle) override { return asked = #Query, true; }
    ONE(EntityHandle, skipTypeReferences, fromEntity(answer))
    ONE(bool, isFunctionType, true) ONE(bool, isVoidStarType, true) ONE(bool, isIntegerType, true)
    ONE(bool, isCharacterType, true) ONE(bool, isComplextType, true) ONE(bool, isPointerType, true)
    ONE(bool, isPtrOrRefType, true) ONE(bool, isArrayType, true) ONE(bool, isVLAType, true)
    ONE(bool, isClassStructUnionType, true) ONE(EntityHandle, arrayElementType, fromEntity(answer))
    ONE(EntityHandle, underlyingArrayElementType, fromEntity(answer)) ONE(EntityHandle, typePointedTo, fromEntity(answer))
    TWO(identicalTypes) TWO(identicalTypesIgnoringQualifiers) TWO(integralTypesTheSameExceptForSignedness)
    ONE(VAR*, getVarType, &variable) ONE(VAR*, getVarVariable, &variable) ONE(VAR*, getVarField, &variable)
    ONE(bool, isPointerPointingScalar, true)
    EntityHandle getTypeDType(DataType) override { return asked = "getTypeDType", fromEntity(answer); }
  } module;
  struct FunctionRecorder : FunctionGenInfo {
    ONE(bool, isParameter, true) ONE(VAR*, generateInternalVariable, &variable)
#undef ONE
#undef TWO
    bool isStatInInnermostLoop(STAT*) override { return asked = "isStatInInnermostLoop", true; }
    VAR* generateInternalVariableDataType(DataType) override { return asked = __func__, &variable; }
    VAR* generateInternalVariableTemplate(DataType) override { return asked = __func__, &variable; }
    VAR* generateInternalVectorTemplate(DataType) override { return asked = __func__, &variable; }
  } function;
  SetupGenInfo(&module, &function);

  fe_entity* type = reinterpret_cast<fe_entity*>(&module);
  const struct {
    std::function<bool()> ask;
    const char* query;  // none for the hook that answers itself
  } hooks[] = {
      {[&] { return fe_query_hooks.skipTypeReferences(type) == type; }, nullptr},
      {[&] { return fe_query_hooks.isFunctionType(type); }, "isFunctionType"},
      {[&] { return fe_query_hooks.isVoidStarType(type); }, "isVoidStarType"},
      {[&] { return fe_query_hooks.isIntegerType(type); }, "isIntegerType"},
      {[&] { return fe_query_hooks.isCharacterType(type); }, "isCharacterType"},
      {[&] { return fe_query_hooks.isComplextType(type); }, "isComplextType"},
      {[&] { return fe_query_hooks.isPointerType(type); }, "isPointerType"},
      {[&] { return fe_query_hooks.isPtrOrRefType(type); }, "isPtrOrRefType"},
      {[&] { return fe_query_hooks.isArrayType(type); }, "isArrayType"},
      {[&] { return fe_query_hooks.isVLAType(type); }, "isVLAType"},
      {[&] { return fe_query_hooks.isClassStructUnionType(type); }, "isClassStructUnionType"},
      {[&] { return fe_query_hooks.arrayElementType(type) == answer; }, "arrayElementType"},
      {[&] { return fe_query_hooks.underlyingArrayElementType(type) == answer; }, "underlyingArrayElementType"},
      {[&] { return fe_query_hooks.typePointedTo(type) == answer; }, "typePointedTo"},
      {[&] { return fe_query_hooks.identicalTypes(type, type); }, "identicalTypes"},
      {[&] { return fe_query_hooks.identicalTypesIgnoringQualifiers(type, type); }, "identicalTypesIgnoringQualifiers"},
      {[&] { return fe_query_hooks.integralTypesTheSameExceptForSignedness(type, type); },
       "integralTypesTheSameExceptForSignedness"},
      {[&] { return SYM_Hook_Type_Of(type) == &variable; }, "getVarType"},
      {[&] { return SYM_Hook_Field_Of(type) == &variable; }, "getVarField"},
      {[&] { return SYM_Hook_Symbol_Of(type) == &variable; }, "getVarVariable"},
      {[&] { return SYM_Hook_Entity_For(DTYPE_SI32) == answer; }, "getTypeDType"},
      {[&] { return SYM_Hook_Points_To_Scalar(type); }, "isPointerPointingScalar"},
      {[&] { return IL1_Generate_Internal_Variable(type) == &variable; }, "generateInternalVariable"},
      {[&] { return IL1_Generate_Internal_Variable_Data_Type(DTYPE_SI32) == &variable; },
       "generateInternalVariableDataType"},
      {[&] { return IL1_Generate_Internal_Variable_Template(DTYPE_SI32) == &variable; },
       "generateInternalVariableTemplate"},
      {[&] { return IL1_Generate_Internal_Vector_Template(DTYPE_SI32) == &variable; }, "generateInternalVectorTemplate"},
      {[&] { return IL1_Call_Stat_Hook(nullptr) == 1; }, "isStatInInnermostLoop"},
      {[&] { return ALIAS_hook(type); }, "isParameter"},
  };
  for (const auto& hook : hooks) {
    asked.clear();
    EXPECT_TRUE(hook.ask()) << hook.query;
    EXPECT_EQ(asked, hook.query ? hook.query : "");
  }
}

// A query that the producer leaves out ends the run, naming itself.
TEST(Queries, AQueryLeftOutNamesItself) {
  showInternalErrorMessages();
  ModuleGenInfo module;
  FunctionGenInfo function;
  SetupGenInfo(&module, &function);
  EXPECT_EXIT(FEHOOK_Is_VLA_Type(nullptr), testing::ExitedWithCode(1),
              "UnimplementedError: isVLAType is called, but not override by subclass");
  EXPECT_EXIT(IL1_Generate_Internal_Vector_Template(DTYPE_SI32), testing::ExitedWithCode(1),
              "generateInternalVectorTemplate is called, but not override by subclass");
  EXPECT_EXIT(SetupGenInfo(&module, nullptr), testing::ExitedWithCode(1), "SetupGenInfo: Assertion \"mgi && fgi\"");
}

TEST(Directives, TheTextDoesNotDependOnTheDumpSetting) {
  const Directive fresh;
  const std::string text = fresh.getText();
  EXPECT_EQ(text,
            " noadvance_gather noassoc noassume nolist_vector loopcnt(0) nomove_invariants_outer nopacked_vector"
            " novector vector_threshold(0) noverror_check novob novovertake novwork vwork_max_size(0)");
  EXPECT_FALSE(DGOPT_show_directive);
  EXPECT_EQ(fresh.getText(), text);
}

}  // namespace
