// Singly linked lists in pool memory: `for (BBLOCK* block : list)`.
//
// A LIST is the address of its first cell, so copying one shares the cells. Operations that make cells take the pool.
// Those that drop cells just unlink them, unless they are given the pool to free them to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "util/pool.h"

template <class T>
struct list_cell {
  T value;
  list_cell* next;
};

template <class T>
struct LIST {
  using value_type = T;

  struct iterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    list_cell<T>* cell;
    T& operator*() const { return cell->value; }
    iterator& operator++() { return cell = cell->next, *this; }
    bool operator==(iterator other) const { return cell == other.cell; }
    bool operator!=(iterator other) const { return cell != other.cell; }
  };

  iterator begin() const { return {head}; }
  iterator end() const { return {nullptr}; }
  bool empty() const { return !head; }
  T& front() const { return head->value; }
  LIST rest() const { return {head->next}; }

  list_cell<T>* head = nullptr;
};

// An element argument; it takes no part in deducing T.
template <class T>
using list_element = typename LIST<T>::value_type;

// A record of two values made from the same pools as the cells: two integers, or an address and an integer.
template <class First>
struct list_pair {
  First first;
  int32_t second;
};

inline list_pair<int32_t>* LIST_Pair_Int_Int(int32_t first, int32_t second, pool_record& pool) {
  return pool_new<list_pair<int32_t>>(pool, list_pair<int32_t>{first, second});
}

template <class T>
list_pair<T*>* LIST_Pair_Pointer_Int(T* first, int32_t second, pool_record& pool) {
  return pool_new<list_pair<T*>>(pool, list_pair<T*>{first, second});
}

// Orders for the sorts: each tells whether a must come before b.
inline bool LIST_Compare_Int_Less(int a, int b) { return a < b; }
inline bool LIST_Compare_Int_Greater(int a, int b) { return a > b; }
inline bool LIST_Compare_String_Less(const char* a, const char* b) { return strcmp(a, b) < 0; }
inline bool LIST_Compare_String_Greater(const char* a, const char* b) { return strcmp(a, b) > 0; }

// ---- Reading

template <class T>
int LIST_Length(LIST<T> list) {
  return std::distance(list.begin(), list.end());
}

// The cell `n` steps after the first; the list must be long enough.
template <class T>
list_cell<T>* LIST_Nth(LIST<T> list, int n) {
  return std::next(list.begin(), n).cell;
}

// The last cell of a list that is not empty.
template <class T>
list_cell<T>* LIST_Last(LIST<T> list) {
  while (list.head->next) list = list.rest();
  return list.head;
}

template <class T>
bool LIST_Member(LIST<T> list, list_element<T> value) {
  for (const T& member : list)
    if (member == value) return true;
  return false;
}

// Whether every value of `part` is in `whole`.
template <class T>
bool LIST_Subset(LIST<T> whole, LIST<T> part) {
  for (const T& value : part)
    if (!LIST_Member(whole, value)) return false;
  return true;
}

// ---- Building

// One cell whose value and link are for the caller to set.
template <class T>
list_cell<T>* LIST_Alloc_Cell(pool_record& pool) {
  return static_cast<list_cell<T>*>(pool_alloc(pool, sizeof(list_cell<T>)));
}

template <class T>
void LIST_Free_Cell(list_cell<T>* cell, pool_record& pool) {
  pool_delete(pool, cell);
}

template <class T>
LIST<T> LIST_Cons(list_element<T> value, LIST<T> rest, pool_record& pool) {
  return {pool_new<list_cell<T>>(pool, value, rest.head)};
}

template <class T>
LIST<T> LIST_New(T value, pool_record& pool) {
  return LIST_Cons(value, LIST<T>{}, pool);
}

template <class T>
void LIST_Push(LIST<T>& list, list_element<T> value, pool_record& pool) {
  list = LIST_Cons(value, list, pool);
}

template <class T>
T LIST_Pop(LIST<T>& list, pool_record* free_to = nullptr) {
  list_cell<T>* cell = std::exchange(list.head, list.head->next);
  T value = cell->value;
  if (free_to) pool_delete(*free_to, cell);
  return value;
}

template <class T>
void LIST_Free_All(LIST<T>& list, pool_record& pool) {
  while (!list.empty()) LIST_Pop(list, &pool);
}

// Links the cells of `tail` after those of `list`; returns the joined list, which is `tail` when `list` is empty.
template <class T>
LIST<T> LIST_Concat(LIST<T> list, LIST<T> tail) {
  list_cell<T>** link = &list.head;
  while (*link) link = &(*link)->next;
  *link = tail.head;
  return list;
}

template <class T>
void LIST_Append(LIST<T>& list, list_element<T> value, pool_record& pool) {
  list = LIST_Concat(list, LIST_New<T>(value, pool));
}

// Pushes `value` unless it is there already; tells whether it did.
template <class T>
bool LIST_Add_Unique(LIST<T>& list, list_element<T> value, pool_record& pool) {
  if (LIST_Member(list, value)) return false;
  LIST_Push(list, value, pool);
  return true;
}

// `count` cells with zeroed values.
template <class T>
LIST<T> LIST_Alloc_Cells(int count, pool_record& pool) {
  LIST<T> list;
  for (int i = 0; i < count; i++) LIST_Push(list, T{}, pool);
  return list;
}

// At least one cell, linked in a circle.
template <class T>
list_cell<T>* LIST_Alloc_Ring(int count, pool_record& pool) {
  LIST<T> list = LIST_Alloc_Cells<T>(count < 1 ? 1 : count, pool);
  return LIST_Concat(list, list).head;
}

// A list that knows its last cell, for appending in constant time.
template <class T>
struct LIST_Queue {
  auto begin() const { return list.begin(); }
  auto end() const { return list.end(); }
  bool empty() const { return list.empty(); }

  LIST<T> list;
  list_cell<T>* last = nullptr;
};

template <class T>
void LIST_Queue_Init(LIST_Queue<T>& queue) {
  queue = {};
}

template <class T>
LIST<T> LIST_Queue_First(const LIST_Queue<T>& queue) {
  return queue.list;
}

// A queue of its own in the pool, for an owner that keeps only its address.
template <class T>
LIST_Queue<T>* LIST_Queue_New(pool_record& pool) {
  return pool_new<LIST_Queue<T>>(pool);
}

// Gives the queue back to the pool; its cells stay, as the list that is returned.
template <class T>
LIST<T> LIST_Queue_Free(LIST_Queue<T>* queue, pool_record& pool) {
  const LIST<T> list = queue->list;
  pool_delete(pool, queue);
  return list;
}

template <class T>
void LIST_Queue_Append_Cells(LIST_Queue<T>& queue, LIST<T> cells) {
  (queue.empty() ? queue.list.head : queue.last->next) = cells.head;
  for (list_cell<T>* cell = cells.head; cell; cell = cell->next) queue.last = cell;
}

template <class T>
void LIST_Queue_Append(LIST_Queue<T>& queue, list_element<T> value, pool_record& pool) {
  LIST_Queue_Append_Cells(queue, LIST_New<T>(value, pool));
}

template <class T>
void LIST_Queue_Append_Copy(LIST_Queue<T>& queue, LIST<T> list, pool_record& pool) {
  for (const T& value : list) LIST_Queue_Append(queue, value, pool);
}

// ---- Copying. The copying form of any in-place operation is that operation on a duplicate.

template <class T, class Predicate>
LIST<T> LIST_Filter_Copy(LIST<T> list, Predicate keep, pool_record& pool) {
  LIST_Queue<T> kept;
  for (const T& value : list)
    if (keep(value)) LIST_Queue_Append(kept, value, pool);
  return kept.list;
}

template <class T>
LIST<T> LIST_Duplicate(LIST<T> list, pool_record& pool) {
  return LIST_Filter_Copy(
      list, [](const T&) { return true; }, pool);
}

// A copy of `list` that runs on into the cells of `tail`.
template <class T>
LIST<T> LIST_Copy_Onto(LIST<T> list, LIST<T> tail, pool_record& pool) {
  return LIST_Concat(LIST_Duplicate(list, pool), tail);
}

// Copies of the values of `list`, pushed first to last in front of `onto`, whose cells are shared.
template <class T>
LIST<T> LIST_Revappend_Copy(LIST<T> list, LIST<T> onto, pool_record& pool) {
  for (const T& value : list) LIST_Push(onto, value, pool);
  return onto;
}

template <class T>
LIST<T> LIST_Copy_Reversed(LIST<T> list, pool_record& pool) {
  return LIST_Revappend_Copy(list, LIST<T>{}, pool);
}

template <class T>
LIST<T> LIST_Copy_Append(LIST<T> list, list_element<T> value, pool_record& pool) {
  return LIST_Copy_Onto(list, LIST_New<T>(value, pool), pool);
}

template <class T>
LIST<T> LIST_Copy_Reversed_Append(LIST<T> list, list_element<T> value, pool_record& pool) {
  return LIST_Revappend_Copy(list, LIST_New<T>(value, pool), pool);
}

// The values of `b` that `a` lacks, last first, in front of the cells of `a`.
template <class T>
LIST<T> LIST_Union(LIST<T> a, LIST<T> b, pool_record& pool) {
  LIST<T> result = a;
  for (const T& value : b)
    if (!LIST_Member(a, value)) LIST_Push(result, value, pool);
  return result;
}

template <class T>
LIST<T> LIST_Intersection(LIST<T> a, LIST<T> b, pool_record& pool) {
  auto in_b = [b](const T& value) { return LIST_Member(b, value); };
  return LIST_Filter_Copy(a, in_b, pool);
}

template <class T>
LIST<T> LIST_Difference(LIST<T> a, LIST<T> b, pool_record& pool) {
  auto not_in_b = [b](const T& value) { return !LIST_Member(b, value); };
  return LIST_Filter_Copy(a, not_in_b, pool);
}

// ---- Changing in place

// Moves the cells of `list`, one by one, to the front of `onto`; returns the result.
template <class T>
LIST<T> LIST_Revappend(LIST<T> list, LIST<T> onto) {
  while (list_cell<T>* cell = list.head) {
    list = list.rest();
    cell->next = std::exchange(onto.head, cell);
  }
  return onto;
}

// Returns the reversed list, whose first cell is the one that was last (null for the empty list).
template <class T>
LIST<T> LIST_Reverse(LIST<T> list) {
  return LIST_Revappend(list, LIST<T>{});
}

// Reverses the list and links a new cell after its new last cell.
template <class T>
void LIST_Reverse_Append(LIST<T>& list, list_element<T> value, pool_record& pool) {
  list = LIST_Revappend(list, LIST_New<T>(value, pool));
}

template <class T, class Predicate>
void LIST_Filter(LIST<T>& list, Predicate keep, pool_record* free_to = nullptr) {
  for (list_cell<T>** link = &list.head; list_cell<T>* cell = *link;) {
    if (keep(cell->value)) {
      link = &cell->next;
      continue;
    }
    *link = cell->next;
    if (free_to) pool_delete(*free_to, cell);
  }
}

// Removes every occurrence.
template <class T>
void LIST_Remove(LIST<T>& list, list_element<T> value, pool_record* free_to = nullptr) {
  auto differs = [&](const T& member) { return !(member == value); };
  LIST_Filter(list, differs, free_to);
}

template <class T>
void LIST_Intersect(LIST<T>& list, LIST<T> other, pool_record* free_to = nullptr) {
  auto in_other = [other](const T& value) { return LIST_Member(other, value); };
  LIST_Filter(list, in_other, free_to);
}

template <class T>
void LIST_Subtract(LIST<T>& list, LIST<T> other, pool_record* free_to = nullptr) {
  auto not_in_other = [other](const T& value) { return !LIST_Member(other, value); };
  LIST_Filter(list, not_in_other, free_to);
}

// As LIST_Union, but with the cells of `other`.
template <class T>
void LIST_Union_Move(LIST<T>& list, LIST<T> other, pool_record* free_to = nullptr) {
  LIST_Subtract(other, list, free_to);
  list = LIST_Revappend(other, list);
}

// Keeps the first occurrence of each value. The kept cells gather in reverse, each value tested against those kept
// so far, and are turned round at the end; the first cell is always kept, so the list keeps its head.
template <class T>
LIST<T> LIST_Unique(LIST<T> list, pool_record* free_to = nullptr) {
  LIST<T> kept;
  while (list_cell<T>* cell = list.head) {
    list = list.rest();
    if (!LIST_Member(kept, cell->value))
      cell->next = std::exchange(kept.head, cell);
    else if (free_to)
      pool_delete(*free_to, cell);
  }
  return LIST_Reverse(kept);
}

template <class T>
void LIST_Substitute(LIST<T> list, list_element<T> old_value, list_element<T> new_value) {
  for (T& value : list)
    if (value == old_value) value = new_value;
}

template <class T>
LIST<T> LIST_Remove_Copy(LIST<T> list, list_element<T> value, pool_record& pool) {
  auto differs = [&](const T& member) { return !(member == value); };
  return LIST_Filter_Copy(list, differs, pool);
}

template <class T>
LIST<T> LIST_Unique_Copy(LIST<T> list, pool_record& pool) {
  LIST<T> copy = LIST_Duplicate(list, pool);
  LIST_Unique(copy, &pool);
  return copy;
}

template <class T>
LIST<T> LIST_Substitute_Copy(LIST<T> list, list_element<T> old_value, list_element<T> new_value, pool_record& pool) {
  LIST<T> copy = LIST_Duplicate(list, pool);
  LIST_Substitute(copy, old_value, new_value);
  return copy;
}

// Merges two sorted lists; among equals those of `first` come first.
template <class T, class Before>
LIST<T> LIST_Merge(LIST<T> first, LIST<T> second, Before before) {
  LIST<T> merged;
  list_cell<T>** link = &merged.head;
  while (!first.empty() && !second.empty()) {
    LIST<T>& source = before(second.front(), first.front()) ? second : first;
    *link = std::exchange(source.head, source.head->next);
    link = &(*link)->next;
  }
  *link = first.empty() ? second.head : first.head;
  return merged;
}

// Takes up to 2^order cells off the front of `work`, sorted.
template <class T, class Before>
LIST<T> LIST_Sort_Take(LIST<T>& work, int order, Before before) {
  if (work.empty()) return {};
  if (order == 0) return {std::exchange(work.head, std::exchange(work.head->next, nullptr))};
  LIST<T> first = LIST_Sort_Take(work, order - 1, before);
  return LIST_Merge(first, LIST_Sort_Take(work, order - 1, before), before);
}

// A stable sort.
template <class T, class Before>
void LIST_Sort(LIST<T>& list, Before before) {
  LIST<T> work = list;
  list = LIST_Sort_Take(work, 0, before);
  for (int order = 0; !work.empty(); order++) list = LIST_Merge(list, LIST_Sort_Take(work, order, before), before);
}

template <class T, class Before>
LIST<T> LIST_Sort_Copy(LIST<T> list, Before before, pool_record& pool) {
  LIST<T> copy = LIST_Duplicate(list, pool);
  LIST_Sort(copy, before);
  return copy;
}

#include "util/list_forms.h"
