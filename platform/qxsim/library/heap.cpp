#include "library/heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx {
namespace {

constexpr uint64_t kGrowth = 1 << 20;

// Four sizes to each power of two: a freed block is reused whole, and at most a fifth of it is wasted.
uint64_t size_class(uint64_t size) {
  uint64_t step = Heap::kAlignment;
  while (step * 8 < size) step *= 2;
  return std::max(align_up(size, step), step);
}

}  // namespace

uint64_t Heap::take(uint64_t size) {
  if (std::vector<uint64_t>& unused = free_by_size_[size]; !unused.empty()) {
    uint64_t begin = unused.back();
    unused.pop_back();
    return begin;
  }
  if (size > end_ - top_) return 0;
  top_ += size;
  if (top_ > mapped_) {
    uint64_t growth = align_up(top_ - mapped_, kGrowth);
    memory_.map(mapped_, growth, kRead | kWrite);
    mapped_ += growth;
    memory_.map(mapped_, kReadableSlack, kRead);
  }
  return top_ - size;
}

uint64_t Heap::allocate(uint64_t size, uint64_t alignment) {
  if (alignment == 0 || alignment & (alignment - 1)) {
    errno = EINVAL;
    return 0;
  }
  Block block{};
  if (size < end_ && alignment < end_) {
    block.size = size_class(alignment > kAlignment ? size + alignment : size);
    block.begin = take(block.size);
  }
  if (!block.begin) {
    errno = ENOMEM;
    return 0;
  }
  uint64_t address = align_up(block.begin, alignment);
  blocks_[address] = block;
  return address;
}

uint64_t Heap::allocate_zeros(uint64_t size, uint64_t alignment) {
  uint64_t never_used = top_;
  uint64_t address = allocate(size, alignment);
  if (address && address < never_used) std::memset(memory_.at(address, size, kWrite), 0, size);
  return address;
}

uint64_t Heap::reallocate(uint64_t address, uint64_t size) {
  if (!address) return allocate(size);
  const Block& block = block_at(address);
  uint64_t room = block.begin + block.size - address;
  if (size == 0) {
    release(address);
    return 0;
  }
  if (size <= room) return address;
  uint64_t moved = allocate(size);
  if (moved) {
    std::memcpy(memory_.at(moved, room, kWrite), memory_.at(address, room, kRead), room);
    release(address);
  }
  return moved;
}

void Heap::release(uint64_t address) {
  if (!address) return;
  const Block& block = block_at(address);
  free_by_size_[block.size].push_back(block.begin);
  blocks_.erase(address);
}

const Heap::Block& Heap::block_at(uint64_t address) const {
  auto found = blocks_.find(address);
  if (found == blocks_.end()) throw Fault(hex(address) + " is not a live block of the heap");
  return found->second;
}

}  // namespace qx
