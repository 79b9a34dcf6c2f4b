// The untyped layer through which the conversion puts a routine into the back end's flow graph.
#pragma once

#include <string>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "oper/construct.h"
#include "simdgen/ILBuild/ILBasic.h"

struct BBLOCK;

namespace simdgen {

// Whether the variable has storage of its own, or only describes a layout. One without a packet counts as both.
bool isVarMemoryInstance(const VAR* var);
bool isVarTypeTemplate(const VAR* var);

// The IL core's links of a statement and a variable's scalar type and dimension count, as the checks name them.
BBLOCK* STAT_bblock(const STAT* stat);
STAT* STAT_pred(const STAT* stat);
STAT* STAT_succ(const STAT* stat);
DataType SCALAR_dtype(const VAR* var);
unsigned VAR_ndinfo_cnt(const VAR* var);

inline volatility_kind getVolatility(bool isVolatile) { return isVolatile ? MEM_VOL : NV; }

std::string bblockString(const BBLOCK* block);

// Makes blocks, edges, temporaries and operations. A create member only builds its operation, and checks the operands'
// types without converting them: the caller wraps it with newStat and links it with appendStat or insertStat.
class GraphBuilder {
  virtual void anchor();

 public:
  using Values = llvm::ArrayRef<VALUE*>;
  using Symbols = llvm::ArrayRef<VAR*>;
  using TypeCodes = llvm::ArrayRef<operand_type_code>;
  using Types = llvm::ArrayRef<DataType>;

  // Starts a routine: its list of entry blocks is emptied.
  GraphBuilder();
  virtual ~GraphBuilder() = default;
  GraphBuilder(const GraphBuilder&) = delete;
  GraphBuilder& operator=(const GraphBuilder&) = delete;

  BBLOCK* getCurrent() const { return Current; }
  void setCurrent(BBLOCK* block) { Current = block; }
  void setPosition(POSITION* position) { Position = position; }
  void clearPosition() { Position = nullptr; }

  // Blocks and edges. A new edge comes first among the successors, and must not exist yet.
  BBLOCK* createBBlock();
  BBLOCK* createEntryBBlock();  // also makes it current
  static bool hasEdge(const BBLOCK* from, const BBLOCK* to);
  static void pushEdge(BBLOCK* from, BBLOCK* to);
  void pushEdge(BBLOCK* to) { pushEdge(Current, to); }
  void pushEdgeFrom(BBLOCK* from) { pushEdge(from, Current); }

  // Statements.
  STAT* newStat(OPER* op);
  STAT* appendStat(STAT* stat);
  STAT* insertStat(STAT* stat, STAT* next);
  static BBLOCK* getStatBlock(const STAT* stat);
  static STAT* getFirstStat(const BBLOCK* block);
  static STAT* getLastStat(const BBLOCK* block);
  static bool isEmptyBlock(const BBLOCK* block) { return !getLastStat(block); }
  static bool isTerminatorStat(const STAT* stat);
  static bool isCallStat(const STAT* stat);
  static bool hasTerminator(const BBLOCK* block);
  bool hasTerminator() const { return hasTerminator(Current); }
  // Null for a store, an entry and a call that returns nothing; of several results the first.
  static VALUE* getResult(OPER* op);
  static VALUE* getStatResult(const STAT* stat);
  static Values getCallResults(OPER* call);

  // Values.
  static VALUE* createTemp(DataType type);
  static VALUE* createTempLike(const VALUE* value) { return createTemp(getValueDType(value)); }
  static DataType getValueDType(const VALUE* value) { return getValueDTYPE(value); }
  static DataType getCommonDType(DataType a, DataType b) { return b.isPointer() ? b : a; }
  static operand_type_code getCommonOperand(DataType a, DataType b) { return getOperand(getCommonDType(a, b)); }

  // Memory. The T forms apply a type template to an address, the A forms have subscripts. Loads and addresses make
  // their own result.
  OPER* createSAddr(VAR* symbol, bool isVolatile);
  OPER* createSTAddr(VAR* typesym, VALUE* address, bool isVolatile);
  OPER* createAAddr(VAR* symbol, Values strides, Values indexes, bool isVolatile);
  OPER* createATAddr(VAR* typesym, VALUE* address, Values strides, Values indexes, bool isVolatile);
  OPER* createSLoad(VAR* src, bool isVolatile, bool dismissable = false);
  OPER* createSTLoad(VAR* typesym, VALUE* address, DataType restype, bool isVolatile, bool dismissable = false);
  OPER* createALoad(VAR* src, Values strides, Values indexes, bool isVolatile, bool dismissable = false);
  OPER* createATLoad(VAR* typesym, VALUE* address, DataType restype, Values strides, Values indexes, bool isVolatile,
                     bool dismissable = false);
  OPER* createSStore(VALUE* stored, VAR* dest, bool isVolatile);
  OPER* createSTStore(VAR* typesym, VALUE* address, VALUE* stored, bool isVolatile);
  OPER* createAStore(VALUE* stored, VAR* dest, Values strides, Values indexes, bool isVolatile);
  OPER* createATStore(VAR* typesym, VALUE* stored, VALUE* address, Values strides, Values indexes, bool isVolatile);

  // Comparisons. A branch also adds the edges from the current block to its two targets, which must differ.
  OPER* createEqt(VALUE* result, comparison_code predicate, VALUE* val1, VALUE* val2);
  OPER* createRel(VALUE* result, comparison_code predicate, VALUE* val1, VALUE* val2);
  OPER* createIfEqt(comparison_code predicate, VALUE* val1, VALUE* val2, BBLOCK* onTrue, BBLOCK* onFalse,
                    float probability);
  OPER* createIfRel(comparison_code predicate, VALUE* val1, VALUE* val2, BBLOCK* onTrue, BBLOCK* onFalse,
                    float probability);
  OPER* createSelectEqt(VALUE* res, comparison_code predicate, VALUE* val1, VALUE* val2, VALUE* succ, VALUE* fail);
  OPER* createSelectRel(VALUE* res, comparison_code predicate, VALUE* val1, VALUE* val2, VALUE* succ, VALUE* fail);

  // Copies and conversions.
  OPER* createAssign(VALUE* to, VALUE* from);
  OPER* createConv(VALUE* to, VALUE* from);
  OPER* createSExt(VALUE* to, VALUE* from);
  OPER* createZExt(VALUE* to, VALUE* from);
  OPER* createFix(VALUE* to, VALUE* from);
  OPER* createILFloat(VALUE* to, VALUE* from);

  // Arithmetic. A flag makes GADD subtract its operand and GFMUL divide by it.
  OPER* createNeg(VALUE* result, VALUE* from);
  OPER* createComb(VALUE* result, VALUE* upper, VALUE* lower);
  OPER* createShift(VALUE* result, shift_kind predicate, VALUE* shifted, VALUE* amount);
  OPER* createDiv(VALUE* result, VALUE* first, VALUE* second);
  OPER* createGIMul(VALUE* result, VALUE* first, VALUE* second);
  OPER* createGBXorOp(VALUE* result, VALUE* first, VALUE* second);
  OPER* createGAdd(VALUE* result, VALUE* first, VALUE* second, bool invertFirst, bool invertSecond);
  OPER* createGFMul(VALUE* result, VALUE* first, VALUE* second, bool invertFirst, bool invertSecond);
  OPER* createGAndOr(VALUE* result, logic_kind choice, VALUE* first, VALUE* second, bool invertFirst,
                     bool invertSecond);
  OPER* createGBAndOr(VALUE* result, logic_kind choice, VALUE* first, VALUE* second, bool invertFirst,
                      bool invertSecond);

  // Entries, returns and calls. A call makes one temporary for each return type.
  OPER* createEntry(RDECL* routine, bool global, TypeCodes paramtypes, Values paramvals, Symbols paramvars,
                    TypeCodes rettypes);
  static unsigned getEntryParamCount(const STAT* entry);
  static VAR* getEntryParam(const STAT* entry, unsigned index);
  // The hidden first parameter of a routine that returns through memory.
  static VAR* getReturnArg(const STAT* entry);
  OPER* createRet(Values values);
  OPER* createCall(RDECL* routine, TypeCodes argtypes, Values argvalues, Symbols typesymbols, Types rettypes,
                   argument_passing kind, bool isVolatile);
  OPER* createPCall(VALUE* callee, TypeCodes argtypes, Values argvalues, Symbols typesymbols, Types rettypes,
                    argument_passing kind, bool isVolatile);

  // A call-shaped operation with its arguments and a new temporary per return type; the callee is the caller's to set.
  static OPER* createCallOperator(operation_word word, TypeCodes argtypes, Values argvalues, Symbols typesymbols,
                                  Types rettypes);

  OPER* createLoopBegin(bool guarded);
  OPER* createAsm(llvm::StringRef text, llvm::ArrayRef<asm_operand> inouts, llvm::ArrayRef<asm_operand> outputs,
                  llvm::ArrayRef<asm_operand> inputs, llvm::ArrayRef<asm_operand_flags> clobbers, bool isVolatile);

 private:
  BBLOCK* Current = nullptr;
  POSITION* Position = nullptr;
};

}  // namespace simdgen
