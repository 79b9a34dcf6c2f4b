// A binary heap of record pointers, for work queues. Positions count from 1.
#pragma once

#include <algorithm>
#include <cstdint>

#include "util/pool_array.h"
#include "util/streams.h"

template <class T>
struct priority_heap {
  using comparison = bool (*)(T* a, T* b);  // whether `a` must be nearer the top than `b`
  using position_field = int* (*)(T* item);

  // In heap order, not sorted.
  T** begin() const { return items.begin(); }
  T** end() const { return items.end(); }
  int size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  T* at(int position) const { return items[position - 1]; }

  void place(T* item, int position) {
    items[position - 1] = item;
    if (position_of) *position_of(item) = position;
  }

  comparison before = nullptr;
  position_field position_of = nullptr;  // optional: spares BHEAP_Remove its search
  pool_record* pool = nullptr;
  pool_array<T*> items;
  int growth_percent = 0;
};

// The item array starts with room for `capacity` items; a full heap grows it to count x growth_percent / 100 items,
// and by at least one.
template <class T>
void BHEAP_Init(priority_heap<T>& heap, typename priority_heap<T>::comparison before, pool_record& pool, int capacity,
                int growth_percent, typename priority_heap<T>::position_field position_of = nullptr) {
  heap = {before, position_of, &pool, {}, growth_percent};
  heap.items.reserve(capacity, pool);
}

template <class T>
int BHEAP_Sift_Up(priority_heap<T>& heap, int position) {
  T* item = heap.at(position);
  for (; position > 1 && heap.before(item, heap.at(position / 2)); position /= 2)
    heap.place(heap.at(position / 2), position);
  heap.place(item, position);
  return position;
}

template <class T>
int BHEAP_Sift_Down(priority_heap<T>& heap, int position) {
  T* item = heap.at(position);
  for (int child; (child = 2 * position) <= heap.size(); position = child) {
    if (child < heap.size() && heap.before(heap.at(child + 1), heap.at(child))) child++;
    if (!heap.before(heap.at(child), item)) break;
    heap.place(heap.at(child), position);
  }
  heap.place(item, position);
  return position;
}

template <class T>
int BHEAP_Push(priority_heap<T>& heap, T* item) {
  if (heap.size() == heap.items.capacity) {
    const int count = heap.size();
    heap.items.reserve(std::max<int>(int64_t(count) * heap.growth_percent / 100, count + 1), *heap.pool);
  }
  heap.items.push_back(item, *heap.pool);
  return BHEAP_Sift_Up(heap, heap.size());
}

template <class T>
T* BHEAP_First(const priority_heap<T>& heap) {
  return heap.at(1);
}

// The last item fills the hole. It may belong above the hole or below it, never both: sifting down is tried only when
// sifting up left it in place. An item that is not in the heap leaves the heap as it was.
template <class T>
void BHEAP_Remove(priority_heap<T>& heap, T* item) {
  int position =
      heap.position_of ? *heap.position_of(item) : int(std::find(heap.begin(), heap.end(), item) - heap.begin()) + 1;
  if (position < 1 || position > heap.size() || heap.at(position) != item) return;
  T* last = heap.items.pop_back();
  if (position > heap.size()) return;
  heap.place(last, position);
  if (BHEAP_Sift_Up(heap, position) == position) BHEAP_Sift_Down(heap, position);
}

template <class T>
T* BHEAP_Pop(priority_heap<T>& heap) {
  T* top = BHEAP_First(heap);
  T* last = heap.items.pop_back();
  if (heap.empty()) return top;
  heap.place(last, 1);
  BHEAP_Sift_Down(heap, 1);
  return top;
}

template <class T>
void BHEAP_Clear(priority_heap<T>& heap) {
  heap.items.clear();
}

template <class T>
void BHEAP_Dump(const priority_heap<T>& heap) {
  auto address = [](auto pointer) { return unsigned(reinterpret_cast<uintptr_t>(pointer)); };
  fprintf(info_output_file,
          "Comparison function %x\nRealloc function %x\nSize %d\nAllocated size %d\nExpansion factor %d\n"
          "Index function %x\nHeap vector %x\n",
          address(heap.before), address(heap.pool), heap.size(), heap.items.capacity, heap.growth_percent,
          address(heap.position_of), address(heap.begin()));
  for (int position = 1; position <= heap.size(); position++)
    fprintf(info_output_file, "heap[%d] = %x\n", position, address(heap.at(position)));
}
