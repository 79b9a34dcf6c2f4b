#include "util/bit_set.h"

#include <algorithm>

namespace {

constexpr int WORD_BITS = bit_set::WORD_BITS;
constexpr uint64_t ALL_ONES = ~uint64_t(0);

int words_for(int size) { return (size + WORD_BITS - 1) / WORD_BITS; }
int capacity(const bit_set* set) { return set->word_count * WORD_BITS; }
uint64_t word_or_zero(const bit_set* set, int index) { return index < set->word_count ? set->words[index] : 0; }

template <class Combine>
bool combine_into(bit_set* set, const bit_set* other, Combine combine) {
  uint64_t changed = 0;
  for (int i = 0; i < set->word_count; i++) {
    uint64_t word = combine(set->words[i], word_or_zero(other, i));
    changed |= word ^ set->words[i];
    set->words[i] = word;
  }
  return changed != 0;
}

bit_set* copy_with_room(const bit_set* set, int size, pool_record& pool) {
  bit_set* copy = BITSET_New_Empty(std::max(size, capacity(set)), pool);
  std::copy_n(set->words, set->word_count, copy->words);
  return copy;
}

}  // namespace

size_t BITSET_Bytes_For(int size) { return sizeof(bit_set) + words_for(size) * sizeof(uint64_t); }

bit_set* BITSET_New_Empty(int size, pool_record& pool) {
  return pool_new<bit_set>(pool, &pool, pool_new_array<uint64_t>(pool, words_for(size)), words_for(size));
}

bit_set* BITSET_New_Range(int low, int high, pool_record& pool) {
  bit_set* set = BITSET_New_Empty(high + 1, pool);
  BITSET_Assign_Range(set, low, high);
  return set;
}

bit_set* BITSET_New_Full(int size, pool_record& pool) { return BITSET_New_Range(0, size - 1, pool); }
bit_set* BITSET_New_Singleton(int member, pool_record& pool) { return BITSET_New_Range(member, member, pool); }
bit_set* BITSET_Copy(const bit_set* set, pool_record& pool) { return copy_with_room(set, 0, pool); }

bit_set* BITSET_New_With(const bit_set* set, int member, pool_record& pool) {
  bit_set* result = copy_with_room(set, member + 1, pool);
  BITSET_Add(result, member);
  return result;
}

bit_set* BITSET_New_Without(const bit_set* set, int member, pool_record& pool) {
  bit_set* result = BITSET_Copy(set, pool);
  BITSET_Remove(result, member);
  return result;
}

bit_set* BITSET_New_Union(const bit_set* a, const bit_set* b, pool_record& pool) {
  bit_set* result = copy_with_room(a, capacity(b), pool);
  BITSET_Unite(result, b);
  return result;
}

bit_set* BITSET_New_Intersection(const bit_set* a, const bit_set* b, pool_record& pool) {
  if (b->word_count < a->word_count) std::swap(a, b);
  bit_set* result = BITSET_Copy(a, pool);
  BITSET_Intersect(result, b);
  return result;
}

bit_set* BITSET_New_Difference(const bit_set* a, const bit_set* b, pool_record& pool) {
  bit_set* result = BITSET_Copy(a, pool);
  BITSET_Subtract(result, b);
  return result;
}

void BITSET_Grow(bit_set* set, int size) {
  if (size <= capacity(set)) return;
  set->words = pool_grow_array(*set->pool, set->words, set->word_count, words_for(size));
  set->word_count = words_for(size);
}

void BITSET_Clear(bit_set* set) { std::fill_n(set->words, set->word_count, 0); }

void BITSET_Assign_Range(bit_set* set, int low, int high) {
  BITSET_Clear(set);
  if (high < low) return;
  BITSET_Grow(set, high + 1);
  std::fill(set->words + low / WORD_BITS, set->words + high / WORD_BITS + 1, ALL_ONES);
  set->words[low / WORD_BITS] &= ALL_ONES << (low % WORD_BITS);
  set->words[high / WORD_BITS] &= ALL_ONES >> (WORD_BITS - 1 - high % WORD_BITS);
}

void BITSET_Assign_Singleton(bit_set* set, int member) { BITSET_Assign_Range(set, member, member); }

void BITSET_Fill(bit_set* set, int size) {
  if (size > 0) BITSET_Assign_Range(set, 0, size - 1);
}

void BITSET_Assign(bit_set* set, const bit_set* other) {
  BITSET_Grow(set, capacity(other));
  combine_into(set, other, [](uint64_t, uint64_t b) { return b; });
}

bool BITSET_Unite(bit_set* set, const bit_set* other) {
  BITSET_Grow(set, capacity(other));
  return combine_into(set, other, [](uint64_t a, uint64_t b) { return a | b; });
}

bool BITSET_Intersect(bit_set* set, const bit_set* other) {
  return combine_into(set, other, [](uint64_t a, uint64_t b) { return a & b; });
}

bool BITSET_Subtract(bit_set* set, const bit_set* other) {
  return combine_into(set, other, [](uint64_t a, uint64_t b) { return a & ~b; });
}

int BITSET_Next_In_Range(const bit_set* set, int from, int to) {
  to = std::min(to, capacity(set) - 1);
  if (to < from) return BITSET_NONE;
  int index = from / WORD_BITS;
  uint64_t word = set->words[index] & ALL_ONES << (from % WORD_BITS);
  while (word == 0 && index < to / WORD_BITS) word = set->words[++index];
  if (word == 0) return BITSET_NONE;
  int member = index * WORD_BITS + __builtin_ctzll(word);
  return member <= to ? member : BITSET_NONE;
}

int BITSET_Count(const bit_set* set) {
  int count = 0;
  for (int i = 0; i < set->word_count; i++) count += __builtin_popcountll(set->words[i]);
  return count;
}

bool BITSET_Contains(const bit_set* whole, const bit_set* part) {
  for (int i = 0; i < part->word_count; i++)
    if (part->words[i] & ~word_or_zero(whole, i)) return false;
  return true;
}

bool BITSET_Equal(const bit_set* a, const bit_set* b) { return BITSET_Contains(a, b) && BITSET_Contains(b, a); }

bool BITSET_Intersects(const bit_set* a, const bit_set* b) {
  for (int i = 0; i < std::min(a->word_count, b->word_count); i++)
    if (a->words[i] & b->words[i]) return true;
  return false;
}

void BITSET_Print(const bit_set* set, FILE* stream) {
  fputc('{', stream);
  const char* separator = "";
  for (int first = BITSET_First(set); first != BITSET_NONE; separator = ",") {
    int last = first;
    while (BITSET_Member(set, last + 1)) last++;
    fprintf(stream, "%s%d", separator, first);
    if (last > first) fprintf(stream, "%c%d", last == first + 1 ? ',' : ':', last);
    first = BITSET_Next_In_Range(set, last + 1);
  }
  fputc('}', stream);
}
