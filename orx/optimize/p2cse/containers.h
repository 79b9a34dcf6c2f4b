// The containers that the phase keeps its nodes in: registration arrays, the nested work stacks of its walks and the
// queue of the memory-order walk. All take their memory from pools, so a full reset drops them without a free.
#pragma once

#include <algorithm>

#include "util/fatal.h"
#include "util/pool.h"

// A growing array that keeps the order of registration: removing an element closes the gap behind it.
template <class T>
class cse_array {
 public:
  static constexpr int DEFAULT_ROOM = 1000, LEAST_ROOM = 4;

  // Forgets the old contents; their memory goes with the pool.
  void create(pool_record& pool, int room = DEFAULT_ROOM) {
    pool_ = &pool;
    room_ = room > 0 ? room : LEAST_ROOM;
    items_ = pool_new_array<T>(pool, room_);
    count_ = 0;
  }
  void clear() { count_ = 0; }
  void push_back(T item) {
    if (count_ == room_) {
      items_ = pool_grow_array(*pool_, items_, room_, 2 * room_);
      room_ *= 2;
    }
    items_[count_++] = item;
  }
  // All three tell how many they took out.
  int remove_all(T item) {
    return remove_if([&](const T& other) { return other == item; });
  }
  template <class Test>
  int remove_if(Test test) {
    T* kept = std::remove_if(begin(), end(), test);
    const int removed = end() - kept;
    count_ -= removed;
    return removed;
  }
  int remove_first(T item) {
    T* found = std::find(begin(), end(), item);
    if (found == end()) return 0;
    std::copy(found + 1, end(), found);
    --count_;
    return 1;
  }

  T* begin() const { return items_; }
  T* end() const { return items_ + count_; }
  std::reverse_iterator<T*> rbegin() const { return std::reverse_iterator<T*>(end()); }
  std::reverse_iterator<T*> rend() const { return std::reverse_iterator<T*>(begin()); }
  int size() const { return count_; }
  int room() const { return room_; }
  bool empty() const { return count_ == 0; }
  T& operator[](int index) const { return items_[index]; }
  T& back() const { return items_[count_ - 1]; }

 private:
  pool_record* pool_ = nullptr;
  T* items_ = nullptr;
  int count_ = 0, room_ = 0;
};

// Last-in-first-out stacks, opened and closed in nested fashion. The two outer levels keep their arrays from one walk
// to the next, so a walk of an ordinary block allocates nothing; a deeper level lives above a mark in a pool of its
// own, which its close gives back, so that an outer level that grows meanwhile keeps its array. When the outer level
// takes a new array or grows, the second level's cached array is given up and that level allocates afresh.
template <class T>
class cse_work_stacks {
 public:
  static constexpr int DEFAULT_ROOM = 1000, CACHED_LEVELS = 2, GROWTH = 4;

  void init(pool_record& pool, pool_record& deep_pool) {
    pool_ = &pool;
    deep_pool_ = &deep_pool;
    depth_ = 0;
    for (Cache& cache : cached_) cache = {pool_new_array<T>(pool, DEFAULT_ROOM), DEFAULT_ROOM};
  }

  void open(int requested = 0) {
    require(depth_ < MAX_DEPTH, "CSE work stacks nested too deeply.");
    const int room = requested > 0 ? requested : DEFAULT_ROOM;
    Level& level = levels_[depth_];
    level.count = 0;
    if (depth_ < CACHED_LEVELS) {
      Cache& cache = cached_[depth_];
      if (!cache.items || cache.room < room) {
        cache = {pool_new_array<T>(*pool_, room), room};
        if (depth_ == 0) cached_[1] = {};
      }
      level.items = cache.items;
      level.room = cache.room;
    } else {
      pool_save_mark(*deep_pool_, &level.mark);
      level.items = pool_new_array<T>(*deep_pool_, room);
      level.room = room;
    }
    ++depth_;
  }

  void close() {
    require(depth_ > 0, "CSE work stack closed twice.");
    --depth_;
    Level& level = levels_[depth_];
    if (depth_ < CACHED_LEVELS)
      cached_[depth_] = {level.items, level.room};
    else
      pool_restore_mark(*deep_pool_, level.mark);
  }

  void push(T item) {
    Level& level = levels_[depth_ - 1];
    if (level.count == level.room) {
      level.items = pool_grow_array(depth_ > CACHED_LEVELS ? *deep_pool_ : *pool_, level.items, level.room,
                                    GROWTH * level.room);
      level.room *= GROWTH;
      if (depth_ == 1) cached_[1] = {};
    }
    level.items[level.count++] = item;
  }
  T pop() { return levels_[depth_ - 1].items[--levels_[depth_ - 1].count]; }
  bool empty() const { return levels_[depth_ - 1].count == 0; }
  bool contains(T item) const {
    const Level& level = levels_[depth_ - 1];
    return std::find(level.items, level.items + level.count, item) != level.items + level.count;
  }
  int depth() const { return depth_; }
  int room() const { return levels_[depth_ - 1].room; }
  const T* cached(int level) const { return cached_[level].items; }

 private:
  static constexpr int MAX_DEPTH = 16;
  struct Cache {
    T* items = nullptr;
    int room = 0;
  };
  struct Level {
    T* items = nullptr;
    int count = 0, room = 0;
    pool_mark_record mark;
  };

  pool_record *pool_ = nullptr, *deep_pool_ = nullptr;
  Cache cached_[CACHED_LEVELS];
  Level levels_[MAX_DEPTH];
  int depth_ = 0;
};

// A circular first-in-first-out queue. When it fills, it doubles, and the entries in front of the head move behind
// the old end, so that they keep their turn.
template <class T>
class cse_queue {
 public:
  static constexpr int DEFAULT_ROOM = 1024;

  void open(pool_record& pool, int room = DEFAULT_ROOM) {
    pool_ = &pool;
    room_ = room;
    items_ = pool_new_array<T>(pool, room_);
    head_ = count_ = 0;
  }
  void push(T item) {
    if (count_ == room_) {
      items_ = pool_grow_array(*pool_, items_, room_, 2 * room_);
      std::copy(items_, items_ + head_, items_ + room_);
      room_ *= 2;
    }
    items_[(head_ + count_++) % room_] = item;
  }
  T pop() {
    T item = items_[head_];
    head_ = (head_ + 1) % room_;
    --count_;
    return item;
  }
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  int room() const { return room_; }

 private:
  pool_record* pool_ = nullptr;
  T* items_ = nullptr;
  int head_ = 0, count_ = 0, room_ = 0;
};
