// The int and the pointer form of each list operation, under its own name, for code that works with one kind of cell.
//
// Each is the template of list.h for cells of that kind. An in-place form takes the list and returns its new head; a
// freeing form hands the cells that it drops back to the pool; push and pop change the list they are given.
#pragma once

#include <cstdint>
#include <utility>

#include "util/list.h"

// ---- Making cells

inline LIST<int32_t> LIST_New_Int(int32_t value, pool_record& pool) { return LIST_New(value, pool); }
template <class T>
LIST<T*> LIST_New_Pointer(T* value, pool_record& pool) {
  return LIST_New<T*>(value, pool);
}

// A cell of a list whose pool is named at each use rather than bound once, such as the flow graph's.
template <class T>
LIST<T> LIST_New_In_Pool(T value, pool_record& pool) {
  return LIST_New(value, pool);
}

// Cons and Prepend are twins.
inline LIST<int32_t> LIST_Cons_Int(int32_t value, LIST<int32_t> list, pool_record& pool) {
  return LIST_Cons(value, list, pool);
}
inline LIST<int32_t> LIST_Prepend_Int(int32_t value, LIST<int32_t> list, pool_record& pool) {
  return LIST_Cons(value, list, pool);
}
template <class T>
LIST<T*> LIST_Cons_Pointer(list_element<T*> value, LIST<T*> list, pool_record& pool) {
  return LIST_Cons(value, list, pool);
}
template <class T>
LIST<T*> LIST_Prepend_Pointer(list_element<T*> value, LIST<T*> list, pool_record& pool) {
  return LIST_Cons(value, list, pool);
}

// ---- Push, pop and queues: these change the list or queue that they are given

inline void LIST_Push_Int(LIST<int32_t>& head, int32_t value, pool_record& pool) { LIST_Push(head, value, pool); }
template <class T>
void LIST_Push_Pointer(LIST<T*>& head, list_element<T*> value, pool_record& pool) {
  LIST_Push(head, value, pool);
}

inline int32_t LIST_Pop_Int(LIST<int32_t>& head) { return LIST_Pop(head); }
template <class T>
T* LIST_Pop_Pointer(LIST<T*>& head) {
  return LIST_Pop(head);
}

inline int32_t LIST_Pop_Free_Int(LIST<int32_t>& head, pool_record& pool) { return LIST_Pop(head, &pool); }
template <class T>
T* LIST_Pop_Free_Pointer(LIST<T*>& head, pool_record& pool) {
  return LIST_Pop(head, &pool);
}

inline void LIST_Queue_Append_Int(LIST_Queue<int32_t>& queue, int32_t value, pool_record& pool) {
  LIST_Queue_Append(queue, value, pool);
}
template <class T>
void LIST_Queue_Append_Pointer(LIST_Queue<T*>& queue, list_element<T*> value, pool_record& pool) {
  LIST_Queue_Append(queue, value, pool);
}

// The next sorted run of up to 2^order cells, taken off the front of the sort's work list.
template <class Before>
LIST<int32_t> LIST_Sort_Take_Int(LIST<int32_t>& work, int order, Before before) {
  return LIST_Sort_Take(work, order, before);
}
template <class T, class Before>
LIST<T*> LIST_Sort_Take_Pointer(LIST<T*>& work, int order, Before before) {
  return LIST_Sort_Take(work, order, before);
}

// ---- The forms that answer what their template answers (the copies, merge, membership), and the in-place forms,
// whose template changes the list where it is held. `body` is written once, over `list` and `arguments`.

#define LIST_TYPED_FORMS(int_name, pointer_name, body)          \
  template <class... Arguments>                                 \
  auto int_name(LIST<int32_t> list, Arguments&&... arguments) { \
    body                                                        \
  }                                                             \
  template <class T, class... Arguments>                        \
  auto pointer_name(LIST<T*> list, Arguments&&... arguments) {  \
    body                                                        \
  }
#define LIST_ANSWERING_FORMS(int_name, pointer_name, operation) \
  LIST_TYPED_FORMS(int_name, pointer_name, return operation(list, std::forward<Arguments>(arguments)...);)
#define LIST_IN_PLACE_FORMS(int_name, pointer_name, operation) \
  LIST_TYPED_FORMS(int_name, pointer_name, operation(list, std::forward<Arguments>(arguments)...); return list;)

LIST_ANSWERING_FORMS(LIST_Copy_Append_Int, LIST_Copy_Append_Pointer, LIST_Copy_Append)
LIST_ANSWERING_FORMS(LIST_Copy_Reversed_Append_Int, LIST_Copy_Reversed_Append_Pointer, LIST_Copy_Reversed_Append)
LIST_ANSWERING_FORMS(LIST_Sort_Copy_Int, LIST_Sort_Copy_Pointer, LIST_Sort_Copy)
LIST_ANSWERING_FORMS(LIST_Merge_Int, LIST_Merge_Pointer, LIST_Merge)
LIST_ANSWERING_FORMS(LIST_Member_Int, LIST_Member_Pointer, LIST_Member)
LIST_ANSWERING_FORMS(LIST_Subset_Int, LIST_Subset_Pointer, LIST_Subset)
LIST_ANSWERING_FORMS(LIST_Union_Int, LIST_Union_Pointer, LIST_Union)
LIST_ANSWERING_FORMS(LIST_Intersection_Int, LIST_Intersection_Pointer, LIST_Intersection)
LIST_ANSWERING_FORMS(LIST_Difference_Int, LIST_Difference_Pointer, LIST_Difference)
LIST_ANSWERING_FORMS(LIST_Remove_Copy_Int, LIST_Remove_Copy_Pointer, LIST_Remove_Copy)
LIST_ANSWERING_FORMS(LIST_Filter_Copy_Int, LIST_Filter_Copy_Pointer, LIST_Filter_Copy)
LIST_ANSWERING_FORMS(LIST_Unique_Copy_Int, LIST_Unique_Copy_Pointer, LIST_Unique_Copy)
LIST_ANSWERING_FORMS(LIST_Unique_Int, LIST_Unique_Pointer, LIST_Unique)
LIST_ANSWERING_FORMS(LIST_Substitute_Copy_Int, LIST_Substitute_Copy_Pointer, LIST_Substitute_Copy)

LIST_IN_PLACE_FORMS(LIST_Append_Int, LIST_Append_Pointer, LIST_Append)
LIST_IN_PLACE_FORMS(LIST_Reverse_Append_Int, LIST_Reverse_Append_Pointer, LIST_Reverse_Append)
LIST_IN_PLACE_FORMS(LIST_Sort_Int, LIST_Sort_Pointer, LIST_Sort)
LIST_IN_PLACE_FORMS(LIST_Add_Unique_Int, LIST_Add_Unique_Pointer, LIST_Add_Unique)
LIST_IN_PLACE_FORMS(LIST_Union_Move_Int, LIST_Union_Move_Pointer, LIST_Union_Move)
LIST_IN_PLACE_FORMS(LIST_Intersect_Int, LIST_Intersect_Pointer, LIST_Intersect)
LIST_IN_PLACE_FORMS(LIST_Subtract_Int, LIST_Subtract_Pointer, LIST_Subtract)
LIST_IN_PLACE_FORMS(LIST_Remove_Int, LIST_Remove_Pointer, LIST_Remove)
LIST_IN_PLACE_FORMS(LIST_Filter_Int, LIST_Filter_Pointer, LIST_Filter)
LIST_IN_PLACE_FORMS(LIST_Substitute_Int, LIST_Substitute_Pointer, LIST_Substitute)

// ---- The freeing forms: the in-place ones, given the pool to free the dropped cells to

#define LIST_FREEING_FORMS(int_name, pointer_name, int_in_place, pointer_in_place)     \
  template <class Argument>                                                            \
  LIST<int32_t> int_name(LIST<int32_t> list, Argument&& argument, pool_record& pool) { \
    return int_in_place(list, std::forward<Argument>(argument), &pool);                \
  }                                                                                    \
  template <class T, class Argument>                                                   \
  LIST<T*> pointer_name(LIST<T*> list, Argument&& argument, pool_record& pool) {       \
    return pointer_in_place(list, std::forward<Argument>(argument), &pool);            \
  }

LIST_FREEING_FORMS(LIST_Union_Free_Int, LIST_Union_Free_Pointer, LIST_Union_Move_Int, LIST_Union_Move_Pointer)
LIST_FREEING_FORMS(LIST_Intersect_Free_Int, LIST_Intersect_Free_Pointer, LIST_Intersect_Int, LIST_Intersect_Pointer)
LIST_FREEING_FORMS(LIST_Subtract_Free_Int, LIST_Subtract_Free_Pointer, LIST_Subtract_Int, LIST_Subtract_Pointer)
LIST_FREEING_FORMS(LIST_Remove_Free_Int, LIST_Remove_Free_Pointer, LIST_Remove_Int, LIST_Remove_Pointer)
LIST_FREEING_FORMS(LIST_Filter_Free_Int, LIST_Filter_Free_Pointer, LIST_Filter_Int, LIST_Filter_Pointer)

inline LIST<int32_t> LIST_Unique_Free_Int(LIST<int32_t> list, pool_record& pool) { return LIST_Unique(list, &pool); }
template <class T>
LIST<T*> LIST_Unique_Free_Pointer(LIST<T*> list, pool_record& pool) {
  return LIST_Unique(list, &pool);
}

#undef LIST_TYPED_FORMS
#undef LIST_ANSWERING_FORMS
#undef LIST_IN_PLACE_FORMS
#undef LIST_FREEING_FORMS
