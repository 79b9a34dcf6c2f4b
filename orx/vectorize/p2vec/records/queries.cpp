// Questions about one loop that all of the vectoriser asks.
#include "p2vec/records/queries.h"

#include <algorithm>
#include <new>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "il/dominators.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2vec/records/pools.h"
#include "report/report.h"
#include "symtab/var.h"
#include "tdu/tdu.h"

namespace {

// Answers questions about blocks, values, indexes and statements from dominance, from use and
// definition links, and from the records on `loop->info`. Many answers rest on
// VEC_Only_Reaching_Stat, which leads from a use back to its definition when there is exactly one;
// a null from it makes the callers give the cautious answer. The index queries need the loop's
// list of indexes to be filled in, and the invariance queries need its set of invariant temps. At
// the end come the helpers that allocate work vector records and keep their lists.
bool runs_always_in_its_loop(const BBLOCK* block) {
  return !block->qloop || VEC_Block_Runs_Always(block->qloop, block);
}

// Whether a comparand of a later test is that of an earlier one, or a copy of it that the same definition reaches.
bool same_comparand(const STAT* earlier, const VALUE* a, const STAT* later, const VALUE* b) {
  // Follows copies back from the later test until the values match. If the earlier test reads t4
  // and the later reads t9, set by `t9 = t4`, one step makes b equal to t4 and `later` the copy.
  // The count stops the walk if copies form a cycle.
  for (int copies = 0; !VEC_Values_Equal(a, b); ++copies) {
    const STAT* copy = VEC_Only_Reaching_Stat(later, b);
    if (!copy || !copy->oper->is(OP_ASSIGN) || copies == STAT_Count()) return false;
    later = copy;
    b = copy->oper->src1();
  }
  if (!VALUE_Is_Temp(a)) return true;
  // The same temp may have been redefined between the two points, so one definition must reach
  // both. Anything other than a temp has no definition to compare.
  const STAT* definition = VEC_Only_Reaching_Stat(earlier, a);
  return definition && definition == VEC_Only_Reaching_Stat(later, b);
}

// The index whose next value a two-operand addition computes, or null.
INDEX_INFO* index_advanced_by(const QLOOP* loop, const OPER* addition) {
  if (addition->operands().size() != 2) return nullptr;
  // The constant may be on either side. The index itself must not be subtracted, so `4 - i` is
  // refused, and the constant must match the index's step in value and sign: for an index that
  // goes down by 4, `i - 4` passes and `i + 4` does not.
  const int step = VALUE_Is_Const(addition->operands()[0]) ? 0 : 1;
  INDEX_INFO* index = VEC_Index_Info_Of(loop, addition->operands()[1 - step]);
  if (!index || addition->inverted()[1 - step] || !VALUE_Is_Const(addition->operands()[step])) return nullptr;
  const bool same_step =
      VEC_Values_Equal(addition->operands()[step], index->Incr) && bool(addition->inverted()[step]) == index->Incr_Flag;
  return same_step ? index : nullptr;
}

}  // namespace

// ---- Reports and positions

void report_loop_vector_diag(const QLOOP* loop, int number, POSITION* position, const char* text) {
  REPORT_Vector_List_Diag(loop->info->list_node, number, position, text);
  REPORT_Vector_Diag(number, position, text);
}

POSITION* VEC_Loop_Position(const QLOOP* loop) {
  // The begin statement's position is preferred. Failing that, the header statement with the
  // smallest nonzero line is used; a position whose line is 0 is kept only until one with a line
  // turns up.
  if (const STAT* begin = VEC_Find_Loop_Begin_Stat(loop); begin && POSITION_Is_Known(begin->oper->position))
    return begin->oper->position;
  POSITION* first = UNKNOWN_POSITION;
  for (STAT* stat : loop->header->stats()) {
    POSITION* position = VEC_Stat_Position(stat);
    if (POSITION_Is_Unknown(position)) continue;
    const int line = VEC_Position_Line(position), first_line = VEC_Position_Line(first);
    if (first_line == 0 || (line != 0 && line < first_line)) first = position;
  }
  return first;
}

POSITION* VEC_Stat_Position(const STAT* stat) {
  return stat && stat->oper->position ? stat->oper->position : UNKNOWN_POSITION;
}

int VEC_Position_Line(const POSITION* position) { return POSITION_Get_Line(position); }

const char* VEC_Memory_Symbol_Name(const OPER* op) {
  const VAR* var = OPER_Is_Memref(op) ? OPER_Get_Memory_Variable(op) : nullptr;
  if (!var) return nullptr;
  return var->user_defined_name && *var->user_defined_name ? var->user_defined_name : var->name;
}

// ---- Loops and blocks

void VEC_Redirect_Edge(BBLOCK* from, BBLOCK* old_to, BBLOCK* new_to) {
  // Nothing happens if there is no such edge. When only the successor side of the edge is
  // recorded, that entry alone is overwritten in place, which keeps the order of the successors;
  // VEC_Same_Condition_Blocks depends on which one is first.
  if (!LIST_Member(from->succs, old_to)) return;
  if (LIST_Member(old_to->preds, from)) return redirect_flow_edge(from, old_to, new_to);
  for (BBLOCK*& succ : from->succs)
    if (succ == old_to) {
      succ = new_to;
      return;
    }
}

bool ILG_Loop_Contains_Block(const QLOOP* loop, const BBLOCK* block) { return loop->contains(block); }

STAT* VEC_Find_Loop_Begin_Stat(const QLOOP* loop) { return QLOOP_Begin_Stat(loop); }

// A block that post-dominates the header lies on every path from there to the exit.
bool VEC_Block_Runs_Always(const QLOOP* loop, const BBLOCK* block) { return DOM_Post_Dominates(block, loop->header); }

bool VEC_Control_Equivalent(const BBLOCK* a, const BBLOCK* b) {
  // One block dominates the other and is post-dominated by it, so neither runs without the other.
  // Both orders are tried, since the caller need not know which comes first.
  return a == b || (DOM_Dominates(b, a) && DOM_Post_Dominates(a, b)) ||
         (DOM_Dominates(a, b) && DOM_Post_Dominates(b, a));
}

// The order of the tests matters. Control-equivalent blocks would also pass the dominance tests,
// so the closer relations have to be ruled out first. The answer is always exactly one flag, as
// seen from `a`: if `a` dominates `b` without being equivalent to it, the result is
// DI_DOMINATE_MASK.
dep_flag VEC_Dep_Mask_Relation(const QLOOP* loop, const BBLOCK* a, const BBLOCK* b) {
  if (VEC_Block_Runs_Always(loop, a) && VEC_Block_Runs_Always(loop, b)) return DI_NO_MASK;
  if (VEC_Control_Equivalent(a, b)) return DI_SAME_MASK;
  if (DOM_Dominates(a, b) || DOM_Post_Dominates(a, b)) return DI_DOMINATE_MASK;
  if (DOM_Dominates(b, a) || DOM_Post_Dominates(b, a)) return DI_DOMINATED_MASK;
  return DI_UNDOM_MASK;
}

// Recognises two separate branches on one condition, such as `if (x < y)` written twice, with `a`
// under the first and `b` under the second. The order of the arguments matters: the test before
// `a` must dominate the one before `b`.
bool VEC_Same_Condition_Blocks(const BBLOCK* a, const BBLOCK* b) {
  if (!P2OPT_vec_def_ref_temp_mask_check || runs_always_in_its_loop(a) || runs_always_in_its_loop(b)) return false;
  // With a single predecessor each, both blocks are entered only through their tests. Dominance
  // one way and post-dominance the other mean that the second test runs whenever the first does.
  const BBLOCK *before_a = BBLOCK_Only_Pred(a), *before_b = BBLOCK_Only_Pred(b);
  if (!before_a || !before_b || !DOM_Dominates(before_a, before_b) || !DOM_Post_Dominates(before_b, before_a))
    return false;
  // Both must be on the same side of their branches: each the first successor, or neither.
  if ((BBLOCK_First_Succ(before_a) == a) != (BBLOCK_First_Succ(before_b) == b)) return false;

  const STAT *first = before_a->last_stat, *second = before_b->last_stat;
  if (!first || !second || !first->oper->is(OP_IF_EQT, OP_IF_REL) || first->oper->word() != second->oper->word())
    return false;
  return same_comparand(first, first->oper->src1(), second, second->oper->src1()) &&
         same_comparand(first, first->oper->src2(), second, second->oper->src2());
}

// ---- Values

bool VEC_Values_Equal(const VALUE* a, const VALUE* b) {
  // Constants are compared by value, since equal ones may be different objects. Only a result of 1
  // counts as equal.
  return a == b || (VALUE_Is_Const(a) && VALUE_Is_Const(b) && CONST_Equal(a, b) == 1);
}

bool VEC_Invariant_Temp(const QLOOP* loop, const VALUE* value) {
  // Whatever is not a temp, a constant for example, counts as invariant.
  return !VALUE_Is_Temp(value) || loop->info->invariant_temps.contains(VALUE_As_Temp(value));
}

bool VEC_Single_Def_Temp(const QLOOP* loop, const VALUE* value) {
  return VALUE_Is_Temp(value) && TEMP_Set_Member(loop->info->single_def_temps, VALUE_As_Temp(value));
}

// Only a marked temp has a record, so the others need no search.
INDEX_INFO* VEC_Index_Info_Of(const QLOOP* loop, const VALUE* value) {
  if (const TEMP* temp = VALUE_As_Temp(value); !temp || !temp->vec_index) return nullptr;
  for (INDEX_INFO* index : loop->info->index_infos)
    if (index->Index_Temp == value) return index;
  return nullptr;
}

bool VEC_Index_Is_Plain(const QLOOP* loop, const VALUE* value) {
  const INDEX_INFO* index = VEC_Index_Info_Of(loop, value);
  return index && !index->conditional;
}

// Accepts the index itself, or a temp computed from it in the reader's own block by a copy, a
// conversion or one more step. For an index i that steps by 1, a read of `t = i + 1` gives the
// record of i and sets `definition` to that addition. A null `definition` with a record means that
// the value is the index itself; callers must look at it to know which value they have.
INDEX_INFO* VEC_Index_Value_Of(const QLOOP* loop, const VALUE* value, const STAT* reader, STAT** definition) {
  *definition = nullptr;
  if (INDEX_INFO* index = VEC_Index_Info_Of(loop, value)) return index;
  STAT* stat = P2OPT_vec_enable_conv_compare ? VEC_Only_Reaching_Stat(reader, value) : nullptr;
  // A definition in another block is refused, even if it is the only one that reaches the reader.
  if (!stat || stat->bblock != reader->bblock) return nullptr;

  INDEX_INFO* index = nullptr;
  if (stat->oper->is(OP_ASSIGN, OP_CONV)) index = VEC_Index_Info_Of(loop, stat->oper->src1());
  if (stat->oper->is(OP_GADD)) index = index_advanced_by(loop, stat->oper);
  if (index) *definition = stat;
  return index;
}

INDEX_INFO* VEC_Closing_Index_Info(const QLOOP* loop) {
  const STAT* test = loop->info->closing_test();
  const VALUE *x = test->oper->src1(), *y = test->oper->src2();
  // If both comparands are indexes, the one nearer the front of the loop's list is returned.
  auto either = [&](const VALUE* a, const VALUE* b) -> INDEX_INFO* {
    for (INDEX_INFO* index : loop->info->index_infos)
      if (index->Index_Temp == a || index->Index_Temp == b) return index;
    return nullptr;
  };
  INDEX_INFO* index = either(x, y);
  // Only when neither comparand is an index are they traced through a conversion, as when the test
  // compares a widened copy of the index.
  return index ? index : either(VEC_Conv_Source_Of(test, x), VEC_Conv_Source_Of(test, y));
}

TEMP* VEC_Conv_Source_Of(const STAT* reader, const VALUE* value) {
  const STAT* stat = VEC_Only_Reaching_Stat(reader, value);
  if (!stat || stat->bblock != reader->bblock || !stat->oper->is(OP_CONV)) return nullptr;
  return VALUE_As_Temp(stat->oper->src1());
}

// ---- Statements

TUSE* VEC_Use_Of_Value(const STAT* stat, const VALUE* value) {
  for (TUSE* use : stat->tuses)
    if (use->value() == value) return use;
  return nullptr;
}

// Null covers several cases: the statement does not read the value, or no single definition
// reaches it.
STAT* VEC_Only_Reaching_Stat(const STAT* reader, const VALUE* value) {
  const TUSE* use = VEC_Use_Of_Value(reader, value);
  const TDEF* def = use ? TUSE_Only_Def(use) : nullptr;
  return def ? def->stat : nullptr;
}

// Invariance is judged against the given loop, whereas VEC_Stat_Address_Invariant asks
// VEC_Is_Invariant, which is given no loop. In both, an address without parts counts as invariant.
bool VEC_Address_Invariant(const QLOOP* loop, const VSTAT* vstat) {
  const VEC_Address_Parts parts(vstat->oper());
  return std::all_of(parts.begin(), parts.end(), [&](VALUE* part) { return VEC_Invariant_Temp(loop, part); });
}

bool VEC_Stat_Address_Invariant(const VSTAT* vstat) {
  const VEC_Address_Parts parts(vstat->oper());
  return std::all_of(parts.begin(), parts.end(), VEC_Is_Invariant);
}

bool VEC_Call_Is_Vectorisable(const STAT* call) {
  const builtin_kind builtin = INTRIN_Kind(STAT_Callee(call));
  // The check against bfk_none comes before the question about a vector variant, so that question
  // is put only for a recognised builtin.
  return call->oper->is(OP_TCALL) && builtin != bfk_none && INTRIN_Has_Vector_Variant(builtin);
}

void* VEC_Alloc_Callback(size_t size) { return VEC_Pools().per_loop.allocate(size); }

// The pool hands out raw memory, so the record is constructed in place. It goes when the pool does
// and must not be deleted.
WORK_VECTOR* VEC_New_List_Record() { return new (VEC_Alloc_Callback(sizeof(WORK_VECTOR))) WORK_VECTOR{}; }

// Keeps the 8-byte vectors ahead of the 4-byte ones without sorting: adding sizes 4, 8, 4 gives 8,
// 4, 4. The 8-byte ones therefore stand in reverse order of arrival, and the 4-byte ones in order.
// Adding a vector twice changes nothing.
void VEC_List_Add(LIST<WORK_VECTOR*>& list, WORK_VECTOR* work_vector) {
  constexpr int word_size = 4;
  if (LIST_Member(list, work_vector)) return;
  if (work_vector->size > word_size)
    LIST_Push(list, work_vector, VEC_Pools().per_loop);
  else
    LIST_Append(list, work_vector, VEC_Pools().per_loop);
}
