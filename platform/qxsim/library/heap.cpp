#include "library/heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/machine.h"

namespace qx {
namespace {

constexpr uint64_t kGrowth = 1 << 20;

// Under --strict: how much freed memory waits before it is used again.
constexpr uint64_t kQuarantine = uint64_t{64} << 20;

// Under --strict, the guard after a block. A vector loop that runs one strip too far goes up to a strip past the end,
// and a strip is no longer than the block nor than the longest vector of 8-byte lanes: a guard of that length catches
// it where a shorter one would let its lanes fall on the next block, which allows them.
constexpr uint64_t kLeastGuard = 32;
constexpr uint64_t kLongestStrip = uint64_t{kMaxLength} * 8;

uint64_t guard(uint64_t size) { return std::clamp(size, kLeastGuard, kLongestStrip); }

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
    if (strict_) memory_.forbid(mapped_, growth);
    mapped_ += growth;
    if (!strict_) memory_.map(mapped_, kReadableSlack, kRead);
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
    block.size = size_class((alignment > kAlignment ? size + alignment : size) + (strict_ ? guard(size) : 0));
    block.begin = take(block.size);
  }
  if (!block.begin) {
    errno = ENOMEM;
    return 0;
  }
  uint64_t address = align_up(block.begin, alignment);
  block.requested = size;
  blocks_[address] = block;
  if (strict_) {
    memory_.allow(address, size);
    fill_fresh(memory_.at(address, size, kWrite), address, size);
  }
  return address;
}

uint64_t Heap::allocate_zeros(uint64_t size, uint64_t alignment) {
  uint64_t never_used = top_;
  uint64_t address = allocate(size, alignment);
  if (address && (address < never_used || strict_)) std::memset(memory_.at(address, size, kWrite), 0, size);
  return address;
}

uint64_t Heap::reallocate(uint64_t address, uint64_t size) {
  if (!address) return allocate(size);
  const Block& block = block_at(address);
  // A checked heap always moves the block, so that the old address goes stale at once.
  uint64_t room = strict_ ? std::min(block.requested, size) : block.begin + block.size - address;
  if (size == 0) {
    release(address);
    return 0;
  }
  if (size <= room && !strict_) return address;
  uint64_t moved = allocate(size);
  if (moved) {
    std::memcpy(memory_.at(moved, room, kWrite), memory_.at(address, room, kRead), room);
    release(address);
  }
  return moved;
}

void Heap::release(uint64_t address) {
  if (!address) return;
  const Block block = block_at(address);
  blocks_.erase(address);
  if (!strict_) return free_by_size_[block.size].push_back(block.begin);
  memory_.forbid(address, block.requested);
  quarantine_.push_back({address, block});
  for (quarantined_bytes_ += block.size; quarantined_bytes_ > kQuarantine; quarantine_.pop_front()) {
    const Block& oldest = quarantine_.front().block;
    free_by_size_[oldest.size].push_back(oldest.begin);
    quarantined_bytes_ -= oldest.size;
  }
}

const Heap::Block& Heap::block_at(uint64_t address) const {
  auto found = blocks_.find(address);
  if (found != blocks_.end()) return found->second;
  for (const Freed& freed : quarantine_)
    if (freed.address == address) throw Fault(hex(address) + " is a block of the heap that has been freed");
  throw Fault(hex(address) + " is not a live block of the heap");
}

std::string Heap::explain(uint64_t address) const {
  auto describe = [](uint64_t at, const Block& block) {
    return "the block of " + std::to_string(block.requested) + " bytes at " + hex(at);
  };
  for (const auto& [at, block] : blocks_) {
    if (address < block.begin || address >= block.begin + block.size) continue;
    if (address < at) return ", before " + describe(at, block);
    const uint64_t beyond = address - at - block.requested;
    return (beyond ? ", " + std::to_string(beyond) + " bytes past the end of " : ", just past the end of ") +
           describe(at, block);
  }
  for (const Freed& freed : quarantine_)
    if (address >= freed.block.begin && address < freed.block.begin + freed.block.size)
      return ", in " + describe(freed.address, freed.block) + ", which has been freed";
  if (address >= begin_ && address < mapped_) return ", in the heap outside every block";
  if (address >= mapped_ && address < mapped_ + kReadableSlack) return ", past the end of the heap at " + hex(mapped_);
  return "";
}

}  // namespace qx
