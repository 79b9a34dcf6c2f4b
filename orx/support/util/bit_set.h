// Sets of the numbers of blocks, statements, temps and the like: `for (int number : *set)`.
//
// A set lives in the pool that it was made in and keeps its address when it grows; whether it may grow is the pool's
// rule. Sets of different sizes can be combined: missing words count as zero.
//
// A set is dense, one bit for each number that it has room for, unless it is made sparse: then it lists only the words
// that it has touched, by ascending word number, until there are too many, and turns dense. Many sets of one routine
// over all its temps, of which each holds a few, thus cost what they hold rather than the routine's length. Both
// forms answer alike, and have room for the same numbers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "util/pool.h"

struct bit_set;

constexpr int BITSET_NONE = -1;

// The lowest member from `from` to `to`, or BITSET_NONE.
int BITSET_Next_In_Range(const bit_set* set, int from, int to = INT32_MAX);
inline int BITSET_First(const bit_set* set) { return BITSET_Next_In_Range(set, 0); }

struct bit_set {
  static constexpr int WORD_BITS = 64;

  // Looks at the set afresh at each step, so members may be added and removed during the walk.
  struct iterator {
    const bit_set* set;
    int member;
    int operator*() const { return member; }
    void operator++() { member = BITSET_Next_In_Range(set, member + 1); }
    bool operator!=(const iterator& other) const { return member != other.member; }
  };
  iterator begin() const { return {this, BITSET_First(this)}; }
  iterator end() const { return {this, BITSET_NONE}; }

  pool_record* pool;
  uint64_t* words;
  int word_count;                 // the words held: all of a dense set's, or those that a sparse set lists
  int* word_numbers = nullptr;    // a sparse set's: the number of each listed word; null for a dense set
  int listed_room = 0;            // a sparse set's: the words that its lists have room for
  int room_words = 0;             // a sparse set's: the words that it has room for when dense
};

// Out of line, for the sparse form; the last also for a dense set that must grow.
bool BITSET_Sparse_Member(const bit_set* set, int number);
void BITSET_Sparse_Add(bit_set* set, int number);
void BITSET_Sparse_Remove(bit_set* set, int number);
void BITSET_Sparse_Add_Word(bit_set* set, int word, uint64_t bits);

// The memory that a set for the numbers below `size` takes.
size_t BITSET_Bytes_For(int size);

bit_set* BITSET_New_Empty(int size, pool_record& pool);
// Sparse while it holds few words; with the same room as BITSET_New_Empty(size, pool).
bit_set* BITSET_New_Sparse(int size, pool_record& pool);
bit_set* BITSET_New_Full(int size, pool_record& pool);
bit_set* BITSET_New_Range(int low, int high, pool_record& pool);
bit_set* BITSET_New_Singleton(int member, pool_record& pool);
bit_set* BITSET_New_With(const bit_set* set, int member, pool_record& pool);
bit_set* BITSET_New_Without(const bit_set* set, int member, pool_record& pool);
bit_set* BITSET_Copy(const bit_set* set, pool_record& pool);
bit_set* BITSET_New_Union(const bit_set* a, const bit_set* b, pool_record& pool);
bit_set* BITSET_New_Intersection(const bit_set* a, const bit_set* b, pool_record& pool);
bit_set* BITSET_New_Difference(const bit_set* a, const bit_set* b, pool_record& pool);

// Makes room for the numbers below `size`.
void BITSET_Grow(bit_set* set, int size);
void BITSET_Clear(bit_set* set);
void BITSET_Fill(bit_set* set, int size);
void BITSET_Assign(bit_set* set, const bit_set* other);
void BITSET_Assign_Range(bit_set* set, int low, int high);
void BITSET_Assign_Singleton(bit_set* set, int member);
// These three tell whether `set` changed.
bool BITSET_Unite(bit_set* set, const bit_set* other);
bool BITSET_Intersect(bit_set* set, const bit_set* other);
bool BITSET_Subtract(bit_set* set, const bit_set* other);

inline bool BITSET_Member(const bit_set* set, int number) {
  if (set->word_numbers) return BITSET_Sparse_Member(set, number);
  unsigned word = unsigned(number) / bit_set::WORD_BITS;
  return word < unsigned(set->word_count) && (set->words[word] >> (number % bit_set::WORD_BITS) & 1);
}

inline void BITSET_Add(bit_set* set, int number) {
  if (set->word_numbers) return BITSET_Sparse_Add(set, number);
  if (number / bit_set::WORD_BITS >= set->word_count) BITSET_Grow(set, number + 1);
  set->words[number / bit_set::WORD_BITS] |= uint64_t(1) << (number % bit_set::WORD_BITS);
}

inline void BITSET_Remove(bit_set* set, int number) {
  if (set->word_numbers) return BITSET_Sparse_Remove(set, number);
  if (number / bit_set::WORD_BITS < set->word_count)
    set->words[number / bit_set::WORD_BITS] &= ~(uint64_t(1) << (number % bit_set::WORD_BITS));
}

// Adds the members that `bits` marks among the numbers of word `word`, from `word * bit_set::WORD_BITS` on: for a
// caller that gathers the members of one word before it writes them.
inline void BITSET_Add_Word(bit_set* set, int word, uint64_t bits) {
  if (bits == 0) return;
  if (set->word_numbers || word >= set->word_count) return BITSET_Sparse_Add_Word(set, word, bits);
  set->words[word] |= bits;
}

inline bool BITSET_Is_Empty(const bit_set* set) { return BITSET_First(set) == BITSET_NONE; }
int BITSET_Count(const bit_set* set);
bool BITSET_Equal(const bit_set* a, const bit_set* b);
// Whether every member of `part` is in `whole`.
bool BITSET_Contains(const bit_set* whole, const bit_set* part);
bool BITSET_Intersects(const bit_set* a, const bit_set* b);

// Prints runs, as in {0:2,5,7,8}.
void BITSET_Print(const bit_set* set, FILE* stream);
