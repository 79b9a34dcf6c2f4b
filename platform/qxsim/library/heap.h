// The program's heap. The bookkeeping is the host's, so a program that writes past a block cannot corrupt it.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory.h"

namespace qx {

// Vector loops may load past the end of their data, so this much after the image and after the heap is readable;
// under --strict none of it is.
constexpr uint64_t kReadableSlack = uint64_t{16} << 20;

constexpr uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Under --strict, what the program has not been given or has freed allows no access: a guard follows each block, and
// a freed block waits a while before it is used again. A new block holds kFreshPattern.
class Heap {
 public:
  static constexpr uint64_t kAlignment = 16;

  Heap(Memory& memory, uint64_t begin, uint64_t end, bool strict)
      : memory_(memory), strict_(strict), begin_(begin), top_(begin), mapped_(begin), end_(end) {}

  // These give 0 and set errno when they fail.
  uint64_t allocate(uint64_t size, uint64_t alignment = kAlignment);
  uint64_t allocate_zeros(uint64_t size, uint64_t alignment = kAlignment);
  uint64_t reallocate(uint64_t address, uint64_t size);

  void release(uint64_t address);
  bool owns(uint64_t address) const { return blocks_.count(address); }

  // For a refused access: ", 4 bytes past the end of the block of 12 bytes at 0x...", or "" outside the heap.
  std::string explain(uint64_t address) const;

 private:
  struct Block {
    uint64_t begin;  // below the address that the program has, if that had to be aligned
    uint64_t size;
    uint64_t requested = 0;
  };
  struct Freed {
    uint64_t address;
    Block block;
  };

  const Block& block_at(uint64_t address) const;
  uint64_t take(uint64_t size);

  Memory& memory_;
  const bool strict_;
  uint64_t begin_;
  uint64_t top_;
  uint64_t mapped_;
  uint64_t end_;
  std::unordered_map<uint64_t, Block> blocks_;
  std::unordered_map<uint64_t, std::vector<uint64_t>> free_by_size_;
  std::deque<Freed> quarantine_;  // under --strict, oldest first
  uint64_t quarantined_bytes_ = 0;
};

}  // namespace qx
