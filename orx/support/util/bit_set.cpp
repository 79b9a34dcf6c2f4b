#include "util/bit_set.h"

#include <algorithm>

#include "util/fatal.h"

namespace {

constexpr int WORD_BITS = bit_set::WORD_BITS;
using word_type = bit_set::word_type;
constexpr word_type ALL_ONES = ~word_type(0);
// A sparse set turns dense when it would list more words than this. Below twice as many words of room, it is dense
// from the start: the lists would take as much memory.
constexpr int MOST_LISTED_WORDS = 32;
constexpr int FIRST_LISTED_ROOM = 4;

int words_for(int size) { return (size + WORD_BITS - 1) / WORD_BITS; }
// C's division: the word of -1 is word 0, so that a range that ends below 0 still has one word.
int word_of(int number) { return number / WORD_BITS; }
bool is_sparse(const bit_set* set) { return set->word_numbers != nullptr; }
int room_in_words(const bit_set* set) { return is_sparse(set) ? set->room_words : set->word_count; }
int capacity(const bit_set* set) { return room_in_words(set) * WORD_BITS; }

// The place in a sparse set's lists of word `number`, or of the first word above it. Sets are mostly filled and read in
// ascending order, so the last listed word is looked at first.
int listed_position(const bit_set* set, int number) {
  const int count = set->word_count;
  if (count == 0 || set->word_numbers[count - 1] < number) return count;
  if (set->word_numbers[count - 1] == number) return count - 1;
  return int(std::lower_bound(set->word_numbers, set->word_numbers + count, number) - set->word_numbers);
}

word_type word_or_zero(const bit_set* set, int number) {
  if (!is_sparse(set)) return number < set->word_count ? set->words[number] : 0;
  const int at = listed_position(set, number);
  return at < set->word_count && set->word_numbers[at] == number ? set->words[at] : 0;
}

// Calls visit(number, word) for each word that the set holds, by ascending number.
template <class Visit>
void for_each_word(const bit_set* set, Visit visit) {
  for (int i = 0; i < set->word_count; i++) visit(is_sparse(set) ? set->word_numbers[i] : i, set->words[i]);
}

// A pool that forbids freeing would stop; any other takes the block back, if only to poison it.
void give_back(pool_record& pool, void* block, size_t bytes) {
  if (!pool.rules.no_free) pool.free(block, bytes);
}

// Lists are replaced rather than grown in place, since a set's pool may forbid growing a block.
void move_lists(bit_set* set, int listed_room) {
  pool_record& pool = *set->pool;
  word_type* words = pool_new_array<word_type>(pool, listed_room);
  int* numbers = pool_new_array<int>(pool, listed_room);
  std::copy_n(set->words, set->word_count, words);
  std::copy_n(set->word_numbers, set->word_count, numbers);
  give_back(pool, set->words, set->listed_room * sizeof(word_type));
  give_back(pool, set->word_numbers, set->listed_room * sizeof(int));
  set->words = words;
  set->word_numbers = numbers;
  set->listed_room = listed_room;
}

void make_dense(bit_set* set) {
  pool_record& pool = *set->pool;
  word_type* words = pool_new_array<word_type>(pool, set->room_words);
  for_each_word(set, [&](int number, word_type word) { words[number] = word; });
  give_back(pool, set->words, set->listed_room * sizeof(word_type));
  give_back(pool, set->word_numbers, set->listed_room * sizeof(int));
  set->words = words;
  set->word_count = set->room_words;
  set->word_numbers = nullptr;
  set->listed_room = set->room_words = 0;
}

// The listed word `number` of a sparse set, listed if it was not; null if the set had to turn dense for it.
word_type* listed_word(bit_set* set, int number) {
  const int at = listed_position(set, number);
  if (at < set->word_count && set->word_numbers[at] == number) return &set->words[at];
  if (set->word_count == MOST_LISTED_WORDS) {
    make_dense(set);
    return nullptr;
  }
  if (set->word_count == set->listed_room) move_lists(set, std::min(2 * set->listed_room, MOST_LISTED_WORDS));
  std::copy_backward(set->words + at, set->words + set->word_count, set->words + set->word_count + 1);
  std::copy_backward(set->word_numbers + at, set->word_numbers + set->word_count,
                     set->word_numbers + set->word_count + 1);
  set->word_count++;
  set->word_numbers[at] = number;
  set->words[at] = 0;
  return &set->words[at];
}

// ORs `word` into word `number`, which the set has room for, and tells whether that changed it.
bool unite_word(bit_set* set, int number, word_type word) {
  word_type* target = nullptr;
  if (word == 0) return false;
  if (is_sparse(set)) target = listed_word(set, number);
  if (!target) target = &set->words[number];
  const word_type before = *target;
  *target |= word;
  return *target != before;
}

// For an operation that can only take members away, and so keeps a sparse set's words where they are.
template <class Combine>
bool combine_into(bit_set* set, const bit_set* other, Combine combine) {
  word_type changed = 0;
  if (is_sparse(set) || is_sparse(other)) {
    for (int i = 0; i < set->word_count; i++) {
      word_type word = combine(set->words[i], word_or_zero(other, is_sparse(set) ? set->word_numbers[i] : i));
      changed |= word ^ set->words[i];
      set->words[i] = word;
    }
    return changed != 0;
  }
  // The words that both hold, then the rest against zero; with the arrays in locals, the compiler can take the
  // first loop several words at a time. Sets over all definitions of a long routine run to thousands of words.
  word_type* words = set->words;
  const word_type* others = other->words;
  const int shared = std::min(set->word_count, other->word_count);
  for (int i = 0; i < shared; i++) {
    const word_type word = combine(words[i], others[i]);
    changed |= word ^ words[i];
    words[i] = word;
  }
  for (int i = shared; i < set->word_count; i++) {
    const word_type word = combine(words[i], word_type(0));
    changed |= word ^ words[i];
    words[i] = word;
  }
  return changed != 0;
}

// A sparse set's copy is sparse too.
bit_set* copy_with_room(const bit_set* set, int size, pool_record& pool) {
  if (is_sparse(set)) {
    const int listed_room = std::max(set->word_count, FIRST_LISTED_ROOM);
    bit_set* copy = pool_new<bit_set>(pool, &pool, pool_new_array<word_type>(pool, listed_room), set->word_count,
                                      pool_new_array<int>(pool, listed_room), listed_room,
                                      words_for(std::max(size, capacity(set))));
    std::copy_n(set->words, set->word_count, copy->words);
    std::copy_n(set->word_numbers, set->word_count, copy->word_numbers);
    return copy;
  }
  bit_set* copy = BITSET_New_Empty(std::max(size, capacity(set)), pool);
  std::copy_n(set->words, set->word_count, copy->words);
  return copy;
}

// A dense set whose words the caller writes, every one of them.
bit_set* new_unwritten(int word_count, pool_record& pool) {
  static_assert(std::is_trivially_destructible_v<word_type>);
  word_type* words = static_cast<word_type*>(pool.allocate(word_count * sizeof(word_type)));
  return pool_new<bit_set>(pool, &pool, words, word_count);
}

// Sets the members from `low` to `high` in a set that has room for them and holds nothing else.
// When `low` and `high` share a word, the two masks leave exactly the members between them.
void fill_range(bit_set* set, int low, int high) {
  std::fill(set->words + low / WORD_BITS + 1, set->words + high / WORD_BITS + 1, ALL_ONES);
  set->words[low / WORD_BITS] = ALL_ONES << (low % WORD_BITS);
  set->words[high / WORD_BITS] &= ALL_ONES >> (WORD_BITS - 1 - high % WORD_BITS);
}

}  // namespace

// The count word, then the words.
size_t BITSET_Bytes_For(int size) { return sizeof(word_type) * (words_for(size) + 1); }

size_t BITSET_Byte_Count_Plus_One(const bit_set* set) { return sizeof(word_type) * room_in_words(set) + 1; }

// The bit-parallel population count: sums of pairs, of nibbles, of bytes, then of the four bytes.
static int population(word_type word) {
  word = word - (word >> 1 & 0x55555555u);
  word = (word & 0x33333333u) + (word >> 2 & 0x33333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0fu;
  return int((word * 0x01010101u) >> 24);
}

// word ^ (word - 1) sets the lowest set bit and every bit below it.
int BITSET_Lowest_Bit(word_type word) { return population(word ^ (word - 1)) - 1; }

void BITSET_Error() { internal_error("Internal bitset error."); }

bit_set* BITSET_New_Raw(int size, pool_record& pool) { return new_unwritten(words_for(size), pool); }

bit_set* BITSET_New_Empty(int size, pool_record& pool) {
  return pool_new<bit_set>(pool, &pool, pool_new_array<word_type>(pool, words_for(size)), words_for(size));
}

bit_set* BITSET_New_Sparse(int size, pool_record& pool) {
  if (words_for(size) < 2 * MOST_LISTED_WORDS) return BITSET_New_Empty(size, pool);
  return pool_new<bit_set>(pool, &pool, pool_new_array<word_type>(pool, FIRST_LISTED_ROOM), 0,
                           pool_new_array<int>(pool, FIRST_LISTED_ROOM), FIRST_LISTED_ROOM, words_for(size));
}

// The new sets below are made with the words that they need, and then filled by the operation in place, which must not
// find that it has to grow them.
static bit_set* without_growth(bit_set* set, int word_count) {
  if (room_in_words(set) < word_count) BITSET_Error();
  return set;
}

bit_set* BITSET_New_Range(int low, int high, pool_record& pool) {
  bit_set* set = without_growth(new_unwritten(word_of(high) + 1, pool), word_of(high) + 1);
  BITSET_Assign_Range(set, low, high);
  return set;
}

bit_set* BITSET_New_Full(int size, pool_record& pool) {
  bit_set* set = without_growth(BITSET_New_Raw(size, pool), words_for(size));
  if (size > 0) BITSET_Fill(set, size);
  return set;
}

bit_set* BITSET_New_Singleton(int member, pool_record& pool) {
  bit_set* set = without_growth(new_unwritten(word_of(member) + 1, pool), word_of(member) + 1);
  BITSET_Assign_Singleton(set, member);
  return set;
}

bit_set* BITSET_Copy(const bit_set* set, pool_record& pool) {
  if (is_sparse(set)) return copy_with_room(set, 0, pool);
  bit_set* copy = new_unwritten(set->word_count, pool);
  std::copy_n(set->words, set->word_count, copy->words);
  return copy;
}

bit_set* BITSET_New_With(const bit_set* set, int member, pool_record& pool) {
  bit_set* result = without_growth(copy_with_room(set, member + 1, pool), word_of(member) + 1);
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
  if (capacity(b) < capacity(a)) std::swap(a, b);
  bit_set* result = BITSET_Copy(a, pool);
  BITSET_Intersect(result, b);
  return result;
}

bit_set* BITSET_New_Difference(const bit_set* a, const bit_set* b, pool_record& pool) {
  bit_set* result = BITSET_Copy(a, pool);
  BITSET_Subtract(result, b);
  return result;
}

void BITSET_Grow(bit_set* set, int word_count) {
  if (word_count <= room_in_words(set)) return;
  if (is_sparse(set)) {
    if (set->pool->rules.no_realloc) internal_error(set->pool->rules.no_realloc);
    set->room_words = word_count;
    return;
  }
  set->words = pool_grow_array(*set->pool, set->words, set->word_count, word_count);
  set->word_count = word_count;
}

void BITSET_Clear(bit_set* set) {
  if (is_sparse(set)) set->word_count = 0;
  std::fill_n(set->words, set->word_count, 0);
}

void BITSET_Assign_Range(bit_set* set, int low, int high) {
  BITSET_Clear(set);
  if (high < low) return;
  BITSET_Grow(set, word_of(high) + 1);
  if (is_sparse(set)) make_dense(set);
  fill_range(set, low, high);
}

void BITSET_Assign_Singleton(bit_set* set, int member) { BITSET_Assign_Range(set, member, member); }

void BITSET_Fill(bit_set* set, int size) {
  if (size > 0) BITSET_Assign_Range(set, 0, size - 1);
}

void BITSET_Assign(bit_set* set, const bit_set* other) {
  BITSET_Grow(set, room_in_words(other));
  if (!is_sparse(set) && !is_sparse(other)) {
    combine_into(set, other, [](word_type, word_type b) { return b; });
    return;
  }
  BITSET_Clear(set);
  BITSET_Unite(set, other);
}

bool BITSET_Unite(bit_set* set, const bit_set* other) {
  BITSET_Grow(set, room_in_words(other));
  if (is_sparse(set) && !is_sparse(other)) make_dense(set);
  if (!is_sparse(other)) return combine_into(set, other, [](word_type a, word_type b) { return a | b; });
  bool changed = false;
  for_each_word(other, [&](int number, word_type word) { changed |= unite_word(set, number, word); });
  return changed;
}

bool BITSET_Intersect(bit_set* set, const bit_set* other) {
  return combine_into(set, other, [](word_type a, word_type b) { return a & b; });
}

bool BITSET_Subtract(bit_set* set, const bit_set* other) {
  return combine_into(set, other, [](word_type a, word_type b) { return a & ~b; });
}

int BITSET_Next_In_Range(const bit_set* set, int from, int to) {
  to = std::min(to, capacity(set) - 1);
  if (to < from) return BITSET_NONE;
  if (is_sparse(set)) {
    for (int at = listed_position(set, from / WORD_BITS); at < set->word_count; at++) {
      const int number = set->word_numbers[at];
      if (number > to / WORD_BITS) return BITSET_NONE;
      const word_type word = set->words[at] & (number == from / WORD_BITS ? ALL_ONES << (from % WORD_BITS) : ALL_ONES);
      if (word == 0) continue;
      const int member = number * WORD_BITS + BITSET_Lowest_Bit(word);
      return member <= to ? member : BITSET_NONE;
    }
    return BITSET_NONE;
  }
  // A walk over a set of few members among many passes mostly over empty words, so it looks at four at a time.
  const word_type* words = set->words;
  const int last = to / WORD_BITS;
  int index = from / WORD_BITS;
  word_type word = words[index] & ALL_ONES << (from % WORD_BITS);
  auto next_four_empty = [&] {
    return (words[index + 1] | words[index + 2] | words[index + 3] | words[index + 4]) == 0;
  };
  while (word == 0 && index + 4 <= last && next_four_empty()) index += 4;
  while (word == 0 && index < last) word = words[++index];
  if (word == 0) return BITSET_NONE;
  int member = index * WORD_BITS + BITSET_Lowest_Bit(word);
  return member <= to ? member : BITSET_NONE;
}

int BITSET_Count(const bit_set* set) {
  int count = 0;
  for (int i = 0; i < set->word_count; i++) count += population(set->words[i]);
  return count;
}

bool BITSET_Contains(const bit_set* whole, const bit_set* part) {
  bool contained = true;
  for_each_word(part, [&](int number, word_type word) { contained = contained && !(word & ~word_or_zero(whole, number)); });
  return contained;
}

bool BITSET_Equal(const bit_set* a, const bit_set* b) { return BITSET_Contains(a, b) && BITSET_Contains(b, a); }

bool BITSET_Intersects(const bit_set* a, const bit_set* b) {
  if (is_sparse(b)) std::swap(a, b);
  if (is_sparse(a)) {
    bool meet = false;
    for_each_word(a, [&](int number, word_type word) { meet = meet || (word & word_or_zero(b, number)); });
    return meet;
  }
  for (int i = 0; i < std::min(a->word_count, b->word_count); i++)
    if (a->words[i] & b->words[i]) return true;
  return false;
}

bool BITSET_Sparse_Member(const bit_set* set, int number) {
  return number >= 0 && (word_or_zero(set, number / WORD_BITS) >> (number % WORD_BITS) & 1);
}

void BITSET_Sparse_Add(bit_set* set, int number) {
  if (number / WORD_BITS >= set->room_words) BITSET_Grow(set, word_of(number) + 1);
  unite_word(set, number / WORD_BITS, word_type(1) << (number % WORD_BITS));
}

void BITSET_Sparse_Add_Word(bit_set* set, int word, word_type bits) {
  if (bits == 0) return;
  if (word >= room_in_words(set)) BITSET_Grow(set, word + 1);
  unite_word(set, word, bits);
}

void BITSET_Sparse_Remove(bit_set* set, int number) {
  const int at = listed_position(set, number / WORD_BITS);
  if (at < set->word_count && set->word_numbers[at] == number / WORD_BITS)
    set->words[at] &= ~(word_type(1) << (number % WORD_BITS));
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
