// Sets of temps that live as long as a loop's analysis: bit sets over temp numbers, taken from TEMP_vec_set_pool.
// The pool does not let a set grow, so each is made with room for every temp that exists when it is made.
#pragma once

#include "const/temp_set.h"
#include "p2mem/p2mem.h"

inline bit_set* TEMP_Vec_Set_New_Full() { return BITSET_New_Full(TEMP_Count() + 1, TEMP_vec_set_pool); }
inline void TEMP_Vec_Set_Fill(bit_set* set) { BITSET_Fill(set, TEMP_Count() + 1); }
// Its members are to be assigned before it is read.
inline bit_set* TEMP_Vec_Set_New_Raw() { return BITSET_New_Empty(TEMP_Count(), TEMP_vec_set_pool); }
inline void TEMP_Vec_Set_Clear(bit_set* set) { BITSET_Clear(set); }
inline bit_set* TEMP_Vec_Set_New_Empty() { return BITSET_New_Empty(TEMP_Count(), TEMP_vec_set_pool); }
inline bit_set* TEMP_Vec_Set_New_Singleton(const TEMP* temp) {
  bit_set* set = TEMP_Vec_Set_New_Empty();
  BITSET_Add(set, temp->number);
  return set;
}
inline void TEMP_Vec_Set_Assign_Singleton(bit_set* set, const TEMP* temp) {
  BITSET_Assign_Singleton(set, temp->number);
}
inline bit_set* TEMP_Vec_Set_Copy(const bit_set* set) { return BITSET_Copy(set, TEMP_vec_set_pool); }
inline void TEMP_Vec_Set_Assign(bit_set* set, const bit_set* other) { BITSET_Assign(set, other); }
inline bit_set* TEMP_Vec_Set_New_Difference(const bit_set* a, const bit_set* b) {
  return BITSET_New_Difference(a, b, TEMP_vec_set_pool);
}
inline bool TEMP_Vec_Set_Subtract(bit_set* set, const bit_set* other) { return BITSET_Subtract(set, other); }
inline bit_set* TEMP_Vec_Set_New_Without(const bit_set* set, const TEMP* temp) {
  return BITSET_New_Without(set, temp->number, TEMP_vec_set_pool);
}
inline void TEMP_Vec_Set_Remove(bit_set* set, const TEMP* temp) { BITSET_Remove(set, temp->number); }
inline bit_set* TEMP_Vec_Set_New_Intersection(const bit_set* a, const bit_set* b) {
  return BITSET_New_Intersection(a, b, TEMP_vec_set_pool);
}
inline bool TEMP_Vec_Set_Intersect(bit_set* set, const bit_set* other) { return BITSET_Intersect(set, other); }
inline bit_set* TEMP_Vec_Set_New_Union(const bit_set* a, const bit_set* b) {
  return BITSET_New_Union(a, b, TEMP_vec_set_pool);
}
inline bool TEMP_Vec_Set_Unite(bit_set* set, const bit_set* other) { return BITSET_Unite(set, other); }
inline bit_set* TEMP_Vec_Set_New_With(const bit_set* set, const TEMP* temp) {
  return BITSET_New_With(set, temp->number, TEMP_vec_set_pool);
}
inline void TEMP_Vec_Set_Add(bit_set* set, const TEMP* temp) { BITSET_Add(set, temp->number); }
