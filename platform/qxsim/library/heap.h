// The program's heap. The bookkeeping is the host's, so a program that writes past a block cannot corrupt it.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/memory.h"

namespace qx {

// Vector loops may load past the end of their data, so this much after the image and after the heap is readable.
constexpr uint64_t kReadableSlack = uint64_t{16} << 20;

constexpr uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

class Heap {
 public:
  static constexpr uint64_t kAlignment = 16;

  Heap(Memory& memory, uint64_t begin, uint64_t end) : memory_(memory), top_(begin), mapped_(begin), end_(end) {}

  // These give 0 and set errno when they fail.
  uint64_t allocate(uint64_t size, uint64_t alignment = kAlignment);
  uint64_t allocate_zeros(uint64_t size, uint64_t alignment = kAlignment);
  uint64_t reallocate(uint64_t address, uint64_t size);

  void release(uint64_t address);
  bool owns(uint64_t address) const { return blocks_.count(address); }

 private:
  struct Block {
    uint64_t begin;  // below the address that the program has, if that had to be aligned
    uint64_t size;
  };

  const Block& block_at(uint64_t address) const;
  uint64_t take(uint64_t size);

  Memory& memory_;
  uint64_t top_;
  uint64_t mapped_;
  uint64_t end_;
  std::unordered_map<uint64_t, Block> blocks_;
  std::unordered_map<uint64_t, std::vector<uint64_t>> free_by_size_;
};

}  // namespace qx
