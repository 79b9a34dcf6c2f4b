// Questions about one loop that all of the vectoriser asks, and its way of reporting on a loop.
#pragma once

#include "p2vec/records/qloop_info.h"
#include "report/messages.h"

// ---- Reports and positions

// Raises a diagnostic, and notes it in the loop's entry of the vectorisation list.
void report_loop_vector_diag(const QLOOP* loop, int number, POSITION* position, const char* text = nullptr);

POSITION* VEC_Loop_Position(const QLOOP* loop);
POSITION* VEC_Stat_Position(const STAT* stat);
inline POSITION* VEC_Vstat_Position(const VSTAT* vstat) { return VEC_Stat_Position(vstat->stat); }
// 0 when it is not known.
int VEC_Position_Line(const POSITION* position);
// As the user wrote it; null for an operation without a variable.
const char* VEC_Memory_Symbol_Name(const OPER* op);

// ---- Loops and blocks

STAT* VEC_Find_Loop_Begin_Stat(const QLOOP* loop);
// Moves the first edge from `from` to `old_to` onto `new_to`, in its place among the successors. Without such an edge
// nothing changes; an edge that `old_to` does not list as a predecessor gives `new_to` none either.
void VEC_Redirect_Edge(BBLOCK* from, BBLOCK* old_to, BBLOCK* new_to);
bool ILG_Loop_Contains_Block(const QLOOP* loop, const BBLOCK* block);
// In a search loop, that is not so for the blocks behind the exit.
bool VEC_Block_Runs_Always(const QLOOP* loop, const BBLOCK* block);
bool VEC_Control_Equivalent(const BBLOCK* a, const BBLOCK* b);
// One of DI_MASK_RELATIONS.
dep_flag VEC_Dep_Mask_Relation(const QLOOP* loop, const BBLOCK* a, const BBLOCK* b);
// Whether two successive tests of the same condition lead to the blocks.
bool VEC_Same_Condition_Blocks(const BBLOCK* a, const BBLOCK* b);

// ---- Values, by their records in the loop in hand

bool VEC_Values_Equal(const VALUE* a, const VALUE* b);
inline bool VEC_Is_Invariant_Kind(const TEMP* temp) { return VTEMP_Class_Of(temp) == VTEMP_INVARIANT; }
// Anything but a temp is invariant.
inline bool VEC_Is_Invariant(const VALUE* value) { return VTEMP_Class_Of(value) == VTEMP_INVARIANT; }
inline bool VEC_Is_Induction(const VALUE* value) { return VTEMP_Class_Of(value) == VTEMP_INDUCTION; }
// The same for all elements, as far as the loop has been generated.
inline bool VEC_Is_Uniform(const VALUE* value) {
  return VEC_Is_Invariant(value) || VTEMP_Class_Of(value) == VTEMP_BROADCAST;
}

// ---- Values, by the sets and indexes of any loop

// Constants are invariant too, and so is no value at all.
bool VEC_Invariant_Temp(const QLOOP* loop, const VALUE* value);
bool VEC_Single_Def_Temp(const QLOOP* loop, const VALUE* value);

// Null when the value is no index of the loop.
INDEX_INFO* VEC_Index_Info_Of(const QLOOP* loop, const VALUE* value);
inline bool VEC_Is_Index_Temp(const QLOOP* loop, const VALUE* value) { return VEC_Index_Info_Of(loop, value); }
inline bool VEC_Is_Index_Value(const QLOOP* loop, const VALUE* value) {
  return VALUE_Is_Temp(value) && VEC_Is_Index_Temp(loop, value);
}
bool VEC_Index_Is_Plain(const QLOOP* loop, const VALUE* value);

// The index that `reader` sees in `value`: itself, or through `*definition`, which copies or converts it or adds its
// increment. Null for any other value.
INDEX_INFO* VEC_Index_Value_Of(const QLOOP* loop, const VALUE* value, const STAT* reader, STAT** definition);
// The index that the closing test compares, perhaps converted; or null.
INDEX_INFO* VEC_Closing_Index_Info(const QLOOP* loop);
TEMP* VEC_Conv_Source_Of(const STAT* reader, const VALUE* value);

// ---- Statements

TUSE* VEC_Use_Of_Value(const STAT* stat, const VALUE* value);
// The statement of the one definition that reaches the use of `value` in `reader`; or null.
STAT* VEC_Only_Reaching_Stat(const STAT* reader, const VALUE* value);
inline bool VEC_Is_Fence(const STAT* stat) { return stat->oper->is(OP_DERIV_FENCE, OP_DERIV_ASSIGN); }

// The parts whose sum is the address of a memory operation: `for (VALUE* part : VEC_Address_Parts(op))`.
class VEC_Address_Parts {
 public:
  explicit VEC_Address_Parts(const OPER* op) {
    for (slot_id slot : {SLOT_base, SLOT_offset, SLOT_array_displacement})
      if (VALUE* part = op->value_in(slot)) parts_[count_++] = part;
  }
  VALUE* const* begin() const { return parts_; }
  VALUE* const* end() const { return parts_ + count_; }

 private:
  VALUE* parts_[3];
  int count_ = 0;
};

bool VEC_Address_Invariant(const QLOOP* loop, const VSTAT* vstat);
bool VEC_Stat_Address_Invariant(const VSTAT* vstat);  // in the loop in hand
// A call of an intrinsic that has a vector form.
bool VEC_Call_Is_Vectorisable(const STAT* call);

// ---- Lists of work vectors, in the memory of the nest in hand

// What the work-vector records and their lists' cells are made of.
void* VEC_Alloc_Callback(size_t size);
WORK_VECTOR* VEC_New_List_Record();
// Once each; those with the larger elements come first, so that each is aligned.
void VEC_List_Add(LIST<WORK_VECTOR*>& list, WORK_VECTOR* work_vector);
