// Sets of the numbers of blocks, statements, temps and the like: `for (int number : *set)`.
//
// A set lives in the pool that it was made in and keeps its address when it grows; whether it may grow is the pool's
// rule. Sets of different sizes can be combined: missing words count as zero.
//
// A set is a count of 32-bit words and the words: number n is bit n % 32 of word n / 32, and the set has room for the
// numbers below 32 times its word count. A set made for the numbers below n has (n + 31) / 32 words; an operation
// that must hold a number past its words grows it to that number's word, through its pool.
//
// A set is dense, one word for each word that it has room for, unless it is made sparse: then it lists only the words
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
  using word_type = uint32_t;
  static constexpr int WORD_BITS = 32;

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
  word_type* words;
  int word_count;               // the words held: all of a dense set's, or those that a sparse set lists
  int* word_numbers = nullptr;  // a sparse set's: the number of each listed word; null for a dense set
  int listed_room = 0;          // a sparse set's: the words that its lists have room for
  int room_words = 0;           // a sparse set's: the words that it has room for when dense
};

// Out of line, for the sparse form; the last also for a dense set that must grow.
bool BITSET_Sparse_Member(const bit_set* set, int number);
void BITSET_Sparse_Add(bit_set* set, int number);
void BITSET_Sparse_Remove(bit_set* set, int number);
void BITSET_Sparse_Add_Word(bit_set* set, int word, bit_set::word_type bits);

// The bytes of a set for the numbers below `size`: its count and its words.
size_t BITSET_Bytes_For(int size);
// Four times the set's word count, plus one.
size_t BITSET_Byte_Count_Plus_One(const bit_set* set);
// The index of the lowest set bit of a word that is not zero.
int BITSET_Lowest_Bit(bit_set::word_type word);
// Stops with "Internal bitset error.": where a set was made with all the room that it needs, growing it is a fault.
[[noreturn]] void BITSET_Error();

// Its words hold whatever the pool gave; the caller writes every one of them.
bit_set* BITSET_New_Raw(int size, pool_record& pool);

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

// Gives the set `word_count` words, the new ones clear; never shrinks it.
void BITSET_Grow(bit_set* set, int word_count);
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
  if (number / bit_set::WORD_BITS >= set->word_count) BITSET_Grow(set, number / bit_set::WORD_BITS + 1);
  set->words[number / bit_set::WORD_BITS] |= bit_set::word_type(1) << (number % bit_set::WORD_BITS);
}

inline void BITSET_Remove(bit_set* set, int number) {
  if (set->word_numbers) return BITSET_Sparse_Remove(set, number);
  if (number / bit_set::WORD_BITS < set->word_count)
    set->words[number / bit_set::WORD_BITS] &= ~(bit_set::word_type(1) << (number % bit_set::WORD_BITS));
}

// Adds the members that `bits` marks among the numbers of word `word`, from `word * bit_set::WORD_BITS` on: for a
// caller that gathers the members of one word before it writes them.
inline void BITSET_Add_Word(bit_set* set, int word, bit_set::word_type bits) {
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

// The sets of one kind of numbered object in one pool: each operation above for the object's numbers and the pool,
// with room for every object that `count()` says exists, named `<FAMILY>_Add` and so on. An operation that takes an
// object takes its number. The operations: New_Full and Fill (every object), New_Raw (words not cleared), New_Empty,
// Clear, New_Singleton, Assign_Singleton, Copy, Assign, New_Difference, Subtract, New_Without, Remove,
// New_Intersection, Intersect, New_Union, Unite, New_With and Add.
// BITSET_FAMILY with each operation's name given in full, in the order of the list above.
#define BITSET_NAMED_FAMILY(OBJECT, count, pool, New_Full, Fill, New_Raw, New_Empty, Clear, New_Singleton,             \
                            Assign_Singleton, Copy, Assign, New_Difference, Subtract, New_Without, Remove,             \
                            New_Intersection, Intersect, New_Union, Unite, New_With, Add)                              \
  inline bit_set* New_Full() { return BITSET_New_Full(count(), pool); }                                                \
  inline void Fill(bit_set* set) { BITSET_Fill(set, count()); }                                                        \
  inline bit_set* New_Raw(int size = count()) { return BITSET_New_Raw(size, pool); }                                   \
  inline bit_set* New_Empty(int size = count()) { return BITSET_New_Empty(size, pool); }                               \
  inline void Clear(bit_set* set) { BITSET_Clear(set); }                                                               \
  inline bit_set* New_Singleton(const OBJECT* object) { return BITSET_New_Singleton(object->number, pool); }           \
  inline void Assign_Singleton(bit_set* set, const OBJECT* object) { BITSET_Assign_Singleton(set, object->number); }   \
  inline bit_set* Copy(const bit_set* set) { return BITSET_Copy(set, pool); }                                          \
  inline void Assign(bit_set* set, const bit_set* other) { BITSET_Assign(set, other); }                                \
  inline bit_set* New_Difference(const bit_set* a, const bit_set* b) { return BITSET_New_Difference(a, b, pool); }     \
  inline bool Subtract(bit_set* set, const bit_set* other) { return BITSET_Subtract(set, other); }                     \
  inline bit_set* New_Without(const bit_set* set, const OBJECT* object) {                                              \
    return BITSET_New_Without(set, object->number, pool);                                                              \
  }                                                                                                                    \
  inline void Remove(bit_set* set, const OBJECT* object) { BITSET_Remove(set, object->number); }                       \
  inline bit_set* New_Intersection(const bit_set* a, const bit_set* b) { return BITSET_New_Intersection(a, b, pool); } \
  inline bool Intersect(bit_set* set, const bit_set* other) { return BITSET_Intersect(set, other); }                   \
  inline bit_set* New_Union(const bit_set* a, const bit_set* b) { return BITSET_New_Union(a, b, pool); }               \
  inline bool Unite(bit_set* set, const bit_set* other) { return BITSET_Unite(set, other); }                           \
  inline bit_set* New_With(const bit_set* set, const OBJECT* object) {                                                 \
    return BITSET_New_With(set, object->number, pool);                                                                 \
  }                                                                                                                    \
  inline void Add(bit_set* set, const OBJECT* object) { BITSET_Add(set, object->number); }

#define BITSET_FAMILY(FAMILY, OBJECT, count, pool)                                                                 \
  BITSET_NAMED_FAMILY(OBJECT, count, pool, FAMILY##_New_Full, FAMILY##_Fill, FAMILY##_New_Raw, FAMILY##_New_Empty, \
                      FAMILY##_Clear, FAMILY##_New_Singleton, FAMILY##_Assign_Singleton, FAMILY##_Copy,            \
                      FAMILY##_Assign, FAMILY##_New_Difference, FAMILY##_Subtract, FAMILY##_New_Without,           \
                      FAMILY##_Remove, FAMILY##_New_Intersection, FAMILY##_Intersect, FAMILY##_New_Union,          \
                      FAMILY##_Unite, FAMILY##_New_With, FAMILY##_Add)
