// How the loop in hand treats a temp. A temp points to its record only while that loop is analysed or generated.
#pragma once

#include "const/value.h"
#include "il/flow_graph.h"

struct INDEX_INFO;
struct WORK_VECTOR;

enum VTEMP_CLASS : int32_t {
  VTEMP_NONE,         // defined in the loop, but not generated yet
  VTEMP_BROADCAST,    // defined in the loop, the same for all elements, and held in the scalar
  VTEMP_VECTOR,       // held in its vector
  VTEMP_WORK_VECTOR,  // passed from one piece of a divided loop to another
  VTEMP_INDUCTION,
  VTEMP_INVARIANT,
};

struct VTEMP_INFO {
  VTEMP_INFO* next = nullptr;
  TEMP* temp = nullptr;
  VTEMP_CLASS vtemp_class = VTEMP_NONE;
  VTEMP_CLASS packed_class = VTEMP_NONE;  // the class that PACKED_Mask_Analysis expects it to get

  // From the dependence analysis.
  bit_set* def_blocks = nullptr;  // null when the loop does not define it
  bool cond_def = false;          // some path through the loop does not define it
  bool two_cond_def = false;      // besides, it is live after the loop and defined in several blocks
  bool live_out = false;
  bool exit_two_def = false;  // live after a search loop, and defined both before and after the exit

  // The one that its class calls for.
  TEMP* vector = nullptr;
  WORK_VECTOR* work_vector = nullptr;
  INDEX_INFO* index_info = nullptr;

  // The generator's.
  TEMP* accumulated_mask = nullptr;  // the elements that were assigned in this strip
  TEMP* mask = nullptr;              // the elements that are not zero
  BBLOCK* mask_block = nullptr;      // of the scalar loop: where `mask` was made
  TEMP* mask_form = nullptr;         // `mask` again, if the elements are known to be 1 or 0

  VSTAT* group_members = nullptr;  // in a record without a temp: see VSTAT::vmem_group
};

// VTEMP_NONE for a temp without a record. Constants are invariant.
inline VTEMP_CLASS VTEMP_Class_Of(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp) return VTEMP_INVARIANT;
  return temp->vtemp_info ? temp->vtemp_info->vtemp_class : VTEMP_NONE;
}
// Null for a constant.
inline VTEMP_INFO* VTEMP_Info_Of(const VALUE* value) {
  return VALUE_Is_Temp(value) ? VALUE_As_Temp(value)->vtemp_info : nullptr;
}

// These two link the record neither to the temp nor to a loop.
VTEMP_INFO* VTEMP_Info_New(TEMP* temp);
VTEMP_INFO* VTEMP_Info_Get(TEMP* temp);  // the temp's own, if it has one
// Gives the temp a record in `loop` unless it has one, and returns the record.
VTEMP_INFO* VTEMP_Info_For(QLOOP* loop, TEMP* temp);
void VTEMP_Info_Push(QLOOP* loop, VTEMP_INFO* info);
bool VTEMP_Info_Remove(QLOOP* loop, VTEMP_INFO* info);
void VTEMP_Info_Free(VTEMP_INFO* info);

// Point the loop's temps to its records, and to none.
void VEC_Attach_Temp_Infos(QLOOP* loop);
void VEC_Detach_Temp_Infos(QLOOP* loop);
