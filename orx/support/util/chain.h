// Records that are linked through their own `next` field: `for (PACK* pack : chain)`.
#pragma once

template <class T>
struct Chain {
  struct iterator {
    T* record;
    T* operator*() const { return record; }
    void operator++() { record = record->next; }
    bool operator!=(iterator other) const { return record != other.record; }
  };

  iterator begin() const { return {first}; }
  iterator end() const { return {nullptr}; }
  bool empty() const { return !first; }

  void push_front(T* record) {
    record->next = first;
    first = record;
  }

  T* first = nullptr;
};

// The chain that starts at `first`.
template <class T>
Chain<T> chain_from(T* first) {
  return {first};
}
