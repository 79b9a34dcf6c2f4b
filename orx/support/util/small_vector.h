// A growing array whose first few elements live inside it, for the short lists that a phase makes on every statement
// or loop: those never reach the heap, and a longer one moves there once, growing as a std::vector would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "util/fatal.h"

// `items_` points either at `inline_` or at a malloc block, and that pointer alone tells which, so
// whatever changes it must keep `capacity_` in step. Trivially copyable elements let memcpy and
// realloc move them, and no element needs destroying.
template <class T, int INLINE>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> && INLINE > 0);

 public:
  SmallVector() = default;
  SmallVector(std::initializer_list<T> items) { append(items.begin(), items.end()); }
  template <class Iterator>
  SmallVector(Iterator first, Iterator last) {
    append(first, last);
  }
  SmallVector(const SmallVector& other) { append(other.begin(), other.end()); }
  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) {
      // Clearing keeps the capacity, so a block that is already large enough is used again.
      clear();
      append(other.begin(), other.end());
    }
    return *this;
  }
  // A list on the heap moves by handing over its block.
  SmallVector(SmallVector&& other) noexcept { take(other); }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      // The own block is freed and the list set back to empty and inline first, because `take`
      // overwrites `items_` or copies into the inline space.
      if (!is_inline()) std::free(items_);
      items_ = reinterpret_cast<T*>(inline_);
      capacity_ = INLINE;
      count_ = 0;
      take(other);
    }
    return *this;
  }
  ~SmallVector() {
    if (!is_inline()) std::free(items_);
  }

  T* data() { return items_; }
  const T* data() const { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }
  size_t size() const { return size_t(count_); }
  bool empty() const { return count_ == 0; }
  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }
  T& back() { return items_[count_ - 1]; }
  const T& back() const { return items_[count_ - 1]; }

  // The item may be one of the list's own, which growing moves: it is copied first.
  void push_back(const T& item) {
    const T copy = item;
    if (count_ == capacity_) grow(count_ + 1);
    items_[count_++] = copy;
  }
  void pop_back() { --count_; }
  // New elements are zeroed.
  void resize(size_t size) {
    // Shrinking keeps the memory. Elements that come back are zeroed again: from 5 elements,
    // resize(2) and then resize(4) clears elements 2 and 3.
    if (int(size) > capacity_) grow(int(size));
    for (int i = count_; i < int(size); i++) items_[i] = T{};
    count_ = int(size);
  }
  void clear() { count_ = 0; }
  // The index is taken first because push_back may move the elements, which leaves `at` dangling;
  // callers go on with the returned pointer. Inserting x at index 1 of a b c appends it, a b c x,
  // and the rotation gives a x b c.
  T* insert(T* at, const T& item) {
    const int index = int(at - items_);
    push_back(item);
    std::rotate(items_ + index, items_ + count_ - 1, items_ + count_);
    return items_ + index;
  }
  T* erase(T* at) { return erase(at, at + 1); }
  // Copying forwards is right for the overlap, since `first` never lies after `last`. The capacity
  // stays as it is.
  T* erase(T* first, T* last) {
    std::copy(last, end(), first);
    count_ -= int(last - first);
    return first;
  }
  template <class Iterator>
  void append(Iterator first, Iterator last) {
    for (; first != last; ++first) push_back(*first);
  }

  friend bool operator==(const SmallVector& a, const SmallVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator!=(const SmallVector& a, const SmallVector& b) { return !(a == b); }
  // A list that is a prefix of another comes first: {1, 2} is less than {1, 2, 0}.
  friend bool operator<(const SmallVector& a, const SmallVector& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool is_inline() const { return items_ == reinterpret_cast<const T*>(inline_); }

  // Into an empty inline list; `other` is left empty.
  void take(SmallVector& other) {
    // Inline elements live inside `other` itself, so they are copied; the capacity here is already
    // INLINE.
    if (other.is_inline()) {
      std::memcpy(static_cast<void*>(items_), other.items_, other.count_ * sizeof(T));
    } else {
      // `other` points at its own inline space again, so its destructor does not free the block
      // handed over.
      items_ = std::exchange(other.items_, reinterpret_cast<T*>(other.inline_));
      capacity_ = std::exchange(other.capacity_, INLINE);
    }
    count_ = std::exchange(other.count_, 0);
  }

  void grow(int wanted) {
    // With 4 inline elements a fifth asks for 5 and gets 8, while a resize to 20 gets exactly 20.
    const int larger = std::max(wanted, 2 * capacity_);
    // Inline space never came from malloc, so realloc may only be given a heap block, whose
    // elements it carries over itself.
    T* moved = static_cast<T*>(is_inline() ? std::malloc(larger * sizeof(T))
                                           : std::realloc(items_, larger * sizeof(T)));
    if (!moved) fatal_out_of_memory("malloc");
    // This test still sees the old `items_`, so it has to come before the assignment below.
    if (is_inline()) std::memcpy(static_cast<void*>(moved), inline_, count_ * sizeof(T));
    items_ = moved;
    capacity_ = larger;
  }

  T* items_ = reinterpret_cast<T*>(inline_);
  int count_ = 0;
  int capacity_ = INLINE;
  // Raw bytes, aligned for T: only the first `count_` elements hold values.
  alignas(T) unsigned char inline_[INLINE * sizeof(T)];
};
