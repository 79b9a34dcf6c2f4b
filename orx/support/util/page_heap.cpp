/*
 * Hands out blocks of whole pages by first fit from a free list and asks the system for more only
 * when no free block is long enough. Every block is on a chain in creation order, and free ones
 * are also on a second chain. Allocation splits a longer block and freeing joins it with free
 * neighbours, so both chains must change together.
 */
#include "util/page_heap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/fatal.h"
#include "util/numeric.h"
#include "util/poison.h"

namespace {

constexpr size_t PAGE_BYTES = 8192;
constexpr size_t SMALLEST_SYSTEM_ALLOCATION = 65536;

struct page_block;

struct links {
  page_block* previous;
  page_block* next;
};

struct page_block {
  size_t length;  // with this header
  int32_t is_free;
  links in_creation_order;
  links on_free_list;

  char* end() { return reinterpret_cast<char*>(this) + length; }
  void* area() { return this + 1; }
  size_t usable() const { return length - sizeof(page_block); }
};

template <links page_block::*LINKS>
struct block_chain {
  page_block* first = nullptr;
  page_block* last = nullptr;

  // A null `place` means the front. `forward` refers to the link being changed, so its old value
  // goes into the new block before the last line overwrites it.
  void insert_after(page_block* place, page_block* block) {
    page_block*& forward = place ? (place->*LINKS).next : first;
    block->*LINKS = {place, forward};
    (forward ? (forward->*LINKS).previous : last) = block;
    forward = block;
  }

  void remove(page_block* block) {
    auto [previous, next] = block->*LINKS;
    (previous ? (previous->*LINKS).next : first) = next;
    (next ? (next->*LINKS).previous : last) = previous;
  }
};

struct {
  block_chain<&page_block::in_creation_order> all;
  block_chain<&page_block::on_free_list> free;
} page_heap;

page_block* block_of(void* area) { return static_cast<page_block*>(area) - 1; }

page_block* make_free_block(void* address, size_t length, page_block* after, page_block* after_free) {
  ASAN_UNPOISON_MEMORY_REGION(address, sizeof(page_block));
  auto* block = static_cast<page_block*>(address);
  block->length = length;
  block->is_free = true;
  page_heap.all.insert_after(after, block);
  page_heap.free.insert_after(after_free, block);
  return block;
}

// The block returned is still on the free list; the caller takes it off.
page_block* first_fit(size_t length) {
  for (page_block* block = page_heap.free.first; block; block = block->on_free_list.next)
    if (block->length >= length) return block;
  const size_t obtained = std::max(length, SMALLEST_SYSTEM_ALLOCATION);
  return make_free_block(must_malloc(obtained), obtained, page_heap.all.last, page_heap.free.last);
}

// Neighbours in creation order may come from different system allocations, so the addresses decide.
bool can_merge(page_block* low, page_block* high) {
  return low && high && low->is_free && high->is_free && low->end() == reinterpret_cast<char*>(high);
}

void merge(page_block* low, page_block* high) {
  low->length += high->length;
  page_heap.all.remove(high);
  page_heap.free.remove(high);
}

}  // namespace

void* PAGE_Alloc(size_t bytes, size_t* usable) {
  // The bound keeps the addition and the signed rounding below from overflowing.
  if (bytes > INT64_MAX / 2) fatal_out_of_memory("malloc");
  size_t length = round_up(bytes + sizeof(page_block), PAGE_BYTES);
  page_block* block = first_fit(length);
  // With a 48-byte header, 100 bytes round up to 8192, which leaves 57344 of a fresh 65536. A rest
  // is a multiple of the page size, so a header fits in it.
  if (size_t rest = block->length - length) {
    block->length = length;
    make_free_block(block->end(), rest, block, block);
  }
  // Comes after the split, which needs this block on the free list to put the rest in its place.
  page_heap.free.remove(block);
  block->is_free = false;
  *usable = block->usable();
  ASAN_UNPOISON_MEMORY_REGION(block->area(), *usable);
  return block->area();
}

// A freed block that merges with no neighbour goes to the end of the free list; one that merges with the next takes
// its place there, and one that merges with the previous keeps that one's place.
void PAGE_Free(void* area) {
  page_block* block = block_of(area);
  ASAN_POISON_MEMORY_REGION(area, block->usable());
  // Set first, since can_merge requires both blocks to be free.
  block->is_free = true;
  auto [previous, next] = block->in_creation_order;
  bool merges_with_next = can_merge(block, next);
  page_heap.free.insert_after(merges_with_next ? next : page_heap.free.last, block);
  if (merges_with_next) merge(block, next);
  if (can_merge(previous, block)) merge(previous, block);
}

void* PAGE_Realloc(void* area, size_t bytes, size_t* usable) {
  void* moved = PAGE_Alloc(bytes, usable);
  // May read the whole old usable length, not just what the caller filled, and must precede the
  // free.
  memcpy(moved, area, std::min(block_of(area)->usable(), bytes));
  PAGE_Free(area);
  return moved;
}

bool PAGE_Is_Tail_Offset(const void* address) {
  return (reinterpret_cast<uintptr_t>(address) + sizeof(page_block)) % PAGE_BYTES == 0;
}
