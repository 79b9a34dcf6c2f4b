// A growing array in pool memory, for records that cannot hold a std::vector. Copying one shares the elements.
#pragma once

#include <algorithm>

#include "util/pool.h"

template <class T>
struct pool_array {
  T* begin() const { return items; }
  T* end() const { return items + count; }
  int size() const { return count; }
  bool empty() const { return count == 0; }
  T& operator[](int index) const { return items[index]; }
  T& back() const { return items[count - 1]; }

  void push_back(T item, pool_record& pool) {
    if (count == capacity) {
      const int larger = capacity ? 2 * capacity : 4;
      items = pool_grow_array(pool, items, capacity, larger);
      capacity = larger;
    }
    items[count++] = item;
  }
  // Room for `wanted` elements without another allocation.
  void reserve(int wanted, pool_record& pool) {
    if (wanted <= capacity) return;
    items = pool_grow_array(pool, items, capacity, wanted);
    capacity = wanted;
  }
  T pop_back() { return items[--count]; }
  void erase(T* item) { count = std::copy(item + 1, end(), item) - items; }
  void clear() { count = 0; }

  T* items = nullptr;
  int count = 0;
  int capacity = 0;
};
