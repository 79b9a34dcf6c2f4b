// Lists of elements under small whole-number keys, all kept in one array.
//
// A phase that wants a short list for each temp or block would otherwise make thousands of little vectors on every
// run; here the elements are added as pairs and sorted by key once, each key's elements in the order they came.
#pragma once

#include <utility>
#include <vector>

#include "util/span.h"

template <class T>
class GroupedLists {
 public:
  // Most keys get an element or two, so room for one each spares the added list nearly all of its regrowths.
  explicit GroupedLists(int keys) : starts_(keys + 1) { added_.reserve(keys); }

  void add(int key, T element) { added_.emplace_back(key, element); }

  // Ends the adding: from here on the lists can be read.
  void group() {
    for (const auto& [key, element] : added_) ++starts_[key + 1];
    for (size_t key = 1; key < starts_.size(); key++) starts_[key] += starts_[key - 1];
    elements_.resize(added_.size());
    // Each key's start moves on as its elements are placed, and ends at the next key's start.
    for (const auto& [key, element] : added_) elements_[starts_[key]++] = element;
    for (size_t key = starts_.size() - 1; key > 0; key--) starts_[key] = starts_[key - 1];
    starts_[0] = 0;
    added_ = {};
  }

  Span<const T> operator[](int key) const {
    return {elements_.data() + starts_[key], size_t(starts_[key + 1] - starts_[key])};
  }

 private:
  std::vector<int> starts_;  // of each key's elements, and after the last key its end
  std::vector<std::pair<int, T>> added_;
  std::vector<T> elements_;
};
