// GraphBuilder: blocks, edges, statements, and the operations that link routines.

#include "simdgen/ILBuild/GraphBuild.h"

#include "dump_graph/dump_graph.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "llvm/ADT/SmallVector.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "source_info/position.h"
#include "symtab/names.h"

namespace simdgen {

namespace {

constexpr const char* DebugType = "gengraph";

bool isUnlinked(const STAT* stat) {
  return stat && !STAT_bblock(stat) && !STAT_pred(stat) && !STAT_succ(stat);
}

#define UNLINKED_TEXT "stat != NULL && STAT_bblock(stat) == NULL && STAT_pred(stat) == NULL && STAT_succ(stat) == NULL"

// The groups whose result is their first operand slot.
bool hasResultOperand(const OPER* op) {
  return op->is(OP_SLOAD, OP_STLOAD, OP_ALOAD, OP_ATLOAD, OP_SADDR, OP_STADDR, OP_AADDR, OP_ATADDR, OP_ASSIGN,
                OP_CONV, OP_SEXT, OP_ZEXT, OP_FIX, OP_ILFLOAT, OP_NEG, OP_GADD, OP_GIMUL, OP_GFMUL, OP_DIV, OP_EQT,
                OP_REL, OP_SHIFT, OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_SLCT_EQT, OP_SLCT_REL);
}

bool hasNoResult(const OPER* op) { return op->is(OP_SSTORE, OP_STSTORE, OP_ASTORE, OP_ATSTORE, OP_ENTRY); }

using Arguments = llvm::SmallVector<call_argument, 8>;

operation_word callWord(operation_group group, argument_passing kind, bool isVolatile) {
  return operation_word(group).with_args(kind).with_saves(HYBRID_SAVES).with_volatility(getVolatility(isVolatile));
}

}  // namespace

BBLOCK* STAT_bblock(const STAT* stat) { return stat->bblock; }
STAT* STAT_pred(const STAT* stat) { return stat->prev; }
STAT* STAT_succ(const STAT* stat) { return stat->next; }

std::string bblockString(const BBLOCK* block) { return "BBLOCK" + std::to_string(block->number); }

void GraphBuilder::anchor() {}

GraphBuilder::GraphBuilder() { entry_bblocks = {}; }

BBLOCK* GraphBuilder::createBBlock() {
  BBLOCK* block = new_bblock();
  SIMDGEN_DEBUG(indentedDbgs(2) << "Create " << bblockString(block) << "\n");
  return block;
}

BBLOCK* GraphBuilder::createEntryBBlock() {
  Current = createBBlock();
  BBLOCK_Add_Entry(Current);
  return Current;
}

bool GraphBuilder::hasEdge(const BBLOCK* from, const BBLOCK* to) {
  return std::find(from->succs.begin(), from->succs.end(), to) != from->succs.end() ||
         std::find(to->preds.begin(), to->preds.end(), from) != to->preds.end();
}

void GraphBuilder::pushEdge(BBLOCK* from, BBLOCK* to) {
  SIMDGEN_ASSERT(from && to);
  SIMDGEN_ASSERT(!hasEdge(from, to));
  add_flow_edge(from, to);
}

STAT* GraphBuilder::newStat(OPER* op) {
  IL1_Set_Position(Position ? Position : UNKNOWN_POSITION);
  STAT* stat = IL1_New_Stat_Here(op);
  IL1_Link_Stat_Temps(stat);
  return stat;
}

STAT* GraphBuilder::appendStat(STAT* stat) {
  SIMDGEN_ASSERT_AS(Current, "Current != NULL");
  SIMDGEN_ASSERT_AS(isUnlinked(stat), UNLINKED_TEXT);
  SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2)
                                    << "Append STAT" << stat->number << " to " << bblockString(Current) << "\n");
  SIMDGEN_DEBUG(dump_stat(stat));
  return BBLOCK_Append_Stat(Current, stat);
}

STAT* GraphBuilder::insertStat(STAT* stat, STAT* next) {
  SIMDGEN_ASSERT_AS(next && STAT_bblock(next), "after != NULL && STAT_bblock(after) != NULL");
  SIMDGEN_ASSERT_AS(isUnlinked(stat), UNLINKED_TEXT);
  SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2)
                                    << "Insert STAT" << stat->number << " before STAT" << next->number << "\n");
  SIMDGEN_DEBUG(dump_stat(stat));
  return STAT_Insert_Before(next, stat);
}

BBLOCK* GraphBuilder::getStatBlock(const STAT* stat) { return stat->bblock; }
STAT* GraphBuilder::getFirstStat(const BBLOCK* block) { return block->first_stat; }
STAT* GraphBuilder::getLastStat(const BBLOCK* block) { return block->last_stat; }

bool GraphBuilder::isTerminatorStat(const STAT* stat) {
  return stat->oper->is(OP_RET, OP_IF_EQT, OP_IF_REL, OP_IF_CMPZ);
}

bool GraphBuilder::isCallStat(const STAT* stat) { return stat->oper->is(OP_CALL, OP_PCALL); }

// Without a block, appendStat reports the missing one.
bool GraphBuilder::hasTerminator(const BBLOCK* block) {
  return block && block->last_stat && isTerminatorStat(block->last_stat);
}

VALUE* GraphBuilder::getResult(OPER* op) {
  if (op->is(OP_CALL, OP_PCALL)) return op->results().empty() ? nullptr : op->results().front();
  if (hasNoResult(op)) return nullptr;
  if (!hasResultOperand(op)) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  return op->dest();
}

VALUE* GraphBuilder::getStatResult(const STAT* stat) { return getResult(stat->oper); }

GraphBuilder::Values GraphBuilder::getCallResults(OPER* call) {
  return {call->results().begin(), call->results().end()};
}

VALUE* GraphBuilder::createTemp(DataType type) { return IL1_New_Temp(type); }

OPER* GraphBuilder::createEntry(RDECL* routine, bool global, TypeCodes paramtypes, Values paramvals, Symbols paramvars,
                                TypeCodes rettypes) {
  SIMDGEN_ASSERT(paramtypes.size() == paramvals.size() && paramvals.size() == paramvars.size());
  Arguments parameters;
  for (size_t i = 0; i < paramvals.size(); ++i) {
    SIMDGEN_ASSERT_AS(paramvals[i], "paramvals[i] != NULL");
    SIMDGEN_ASSERT_AS(paramvars[i], "paramvars[i] != NULL");
    parameters.emplace_back(paramvals[i], paramvars[i], paramtypes[i]);
  }
  return OPER_New_Entry(operation_word(OP_ENTRY).with_global_entry(global), routine, parameters, rettypes);
}

unsigned GraphBuilder::getEntryParamCount(const STAT* entry) { return entry->oper->argument_vars().size(); }

VAR* GraphBuilder::getEntryParam(const STAT* entry, unsigned index) {
  SIMDGEN_ASSERT(index < getEntryParamCount(entry));
  return entry->oper->argument_vars()[index];
}

VAR* GraphBuilder::getReturnArg(const STAT* entry) {
  SIMDGEN_ASSERT_AS(entry->oper->result_types().empty(), "STAT_part(entry, nret_cnt) == 0");
  return getEntryParam(entry, 0);
}

OPER* GraphBuilder::createRet(Values values) { return OPER_New_Return(OP_RET, values); }

// The callee is the caller's to set.
OPER* GraphBuilder::createCallOperator(operation_word word, TypeCodes argtypes, Values argvalues, Symbols typesymbols,
                                       Types rettypes) {
  SIMDGEN_ASSERT(argtypes.size() == argvalues.size() && argvalues.size() == typesymbols.size());
  OPER* call = OPER_Create_Call(word, rettypes.size(), argvalues.size());
  for (size_t i = 0; i < rettypes.size(); ++i) {
    call->result_types()[i] = getOperand(rettypes[i]);
    call->results()[i] = createTemp(rettypes[i]);
  }
  for (size_t i = 0; i < argvalues.size(); ++i) {
    SIMDGEN_ASSERT(isVarTypeTemplate(typesymbols[i]));
    call->argument_types()[i] = argtypes[i];
    call->arguments()[i] = argvalues[i];
    call->argument_vars()[i] = typesymbols[i];
  }
  return call;
}

OPER* GraphBuilder::createCall(RDECL* routine, TypeCodes argtypes, Values argvalues, Symbols typesymbols,
                               Types rettypes, argument_passing kind, bool isVolatile) {
  OPER* call = createCallOperator(callWord(OP_CALL, kind, isVolatile), argtypes, argvalues, typesymbols, rettypes);
  call->routine() = routine;
  return call;
}

OPER* GraphBuilder::createPCall(VALUE* callee, TypeCodes argtypes, Values argvalues, Symbols typesymbols,
                                Types rettypes, argument_passing kind, bool isVolatile) {
  SIMDGEN_ASSERT_AS(getValueDType(callee).isPointer(), "DataType(VALUE_dtype(callee)).isPointer()");
  OPER* call = createCallOperator(callWord(OP_PCALL, kind, isVolatile), argtypes, argvalues, typesymbols, rettypes);
  call->callee() = callee;
  return call;
}

OPER* GraphBuilder::createLoopBegin(bool guarded) { return OPER_New_Loop_Begin(nullptr, guarded); }

OPER* GraphBuilder::createAsm(llvm::StringRef text, llvm::ArrayRef<asm_operand> inouts,
                              llvm::ArrayRef<asm_operand> outputs, llvm::ArrayRef<asm_operand> inputs,
                              llvm::ArrayRef<asm_operand_flags> clobbers, bool isVolatile) {
  const char* copy = SYMTAB_Concat(std::string_view(text));
  const bool basic = inouts.empty() && outputs.empty() && inputs.empty() && clobbers.empty();
  OPER* op = basic ? OPER_New_Asm(copy) : OPER_New_Extended_Asm(copy, inouts, outputs, inputs, clobbers);
  op->set_volatility(getVolatility(isVolatile));
  return op;
}

}  // namespace simdgen
