#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "p2mem/p2mem.h"
#include "p3mem/p3mem.h"
#include "util/poison.h"
#include "util/bit_set.h"
#include "util/grouped_lists.h"
#include "util/hash_table.h"
#include "util/list.h"
#include "util/page_heap.h"
#include "util/pool_allocator.h"
#include "util/priority_heap.h"
#include "util/slot_table.h"
#include "util/small_vector.h"
#include "util/text.h"

using testing::ExitedWithCode;
using ints = std::vector<int>;

TEST(Exits, PrintOneLineAndChooseTheStatus) {
  EXPECT_EXIT(internal_error(nullptr), ExitedWithCode(1), "^simdgen: Internal Error.\n$");
  EXPECT_EXIT(limit_exit("full"), ExitedWithCode(255), "^simdgen: Limit: full\n$");
  EXPECT_EXIT(restriction_exit("no"), ExitedWithCode(1), "^simdgen: Restriction: no\n$");
  EXPECT_EXIT(fatal_exit("Bad", "fopen", "f", 0), ExitedWithCode(3), "^simdgen:   Fatal: Bad: fopen .errno=0.: f\n$");
  EXPECT_EXIT(fatal_exit("Bad", "fopen", nullptr, NO_ERRNO), ExitedWithCode(3), "^simdgen:   Fatal: Bad: fopen\n$");
  EXPECT_EXIT(fatal_out_of_memory("malloc"), ExitedWithCode(3),
              "^simdgen:   Fatal: Insufficient memory was available.: malloc\n$");
}

TEST(Numeric, SignsAndExtremes) {
  EXPECT_EQ(mod_floor(-7, 3), 2);
  EXPECT_EQ(mod_floor(7, -3), -2);
  EXPECT_EQ(mod_floor(INT64_MIN, -1), 0);
  EXPECT_EQ(lcm_long(-4, 6), 12);
  EXPECT_EQ(gcd_long(0, 0), 0);
  EXPECT_EQ(alignment_of_offset(12, 8), 4);
  EXPECT_EQ(alignment_of_offset(-12, 8), 4);
  EXPECT_EQ(alignment_of_offset(0, 8), 8);
  EXPECT_EQ(alignment_of_offset(16, 8), 8);
  EXPECT_EQ(alignment_of_offset(16, 12), 4);
}

TEST(PageHeap, MergesFreedNeighbours) {
  size_t usable;
  void* first = PAGE_Alloc(8144, &usable);
  EXPECT_EQ(usable, 8144u);
  void* second = PAGE_Alloc(8145, &usable);
  EXPECT_EQ(usable, 16384u - 48);
  PAGE_Free(first);
  PAGE_Free(second);
  EXPECT_EQ(PAGE_Alloc(3 * 8192 - 48, &usable), first);
}

// A block freed between two in use goes to the end of the free list, behind the rest of its system allocation, so
// that the first fit is another block.
TEST(PageHeap, PutsAFreedBlockLast) {
  size_t usable;
  void* blocks[4];
  for (void*& block : blocks) block = PAGE_Alloc(8000, &usable);
  PAGE_Free(blocks[2]);
  void* again = PAGE_Alloc(8000, &usable);
  EXPECT_NE(again, blocks[2]);
  for (void* block : {again, blocks[0], blocks[1], blocks[3]}) PAGE_Free(block);
}

TEST(Pool, ReusesFreedAndRewoundMemory) {
  scoped_pool pool(FREE_LIST_POOL);
  void* first = pool.allocate(129);
  pool.free(first, 129);
  EXPECT_EQ(pool.allocate(200), first);

  pool_mark_record mark;
  pool_save_mark(pool, &mark);
  void* marked = pool.allocate(8);
  pool.allocate(100000);
  pool.free(marked, 8);
  pool_restore_mark(pool, mark);
  EXPECT_EQ(pool.allocate(8), marked);
  EXPECT_NE(pool.allocate(8), marked);

  // A pool at its start gives the empty mark, which rewinds it to the start.
  scoped_pool fresh;
  pool_save_mark(fresh, &mark);
  EXPECT_EQ(mark.chunk, nullptr);
  void* start = fresh.allocate(8);
  pool_rewind(fresh);
  pool_save_mark(fresh, &mark);
  EXPECT_EQ(mark.chunk, nullptr);
  fresh.allocate(100000);
  pool_restore_mark(fresh, mark);
  EXPECT_EQ(fresh.allocate(8), start);
}

// Each size up to 128 bytes has a free list of its own, shared by the sizes that round to it; above that a list holds
// a power of two. The blocks that allocate hands out are those that pool_alloc would.
TEST(Pool, FreeListsAreChosenBySizeClass) {
  scoped_pool pool(FREE_LIST_POOL);
  struct Case {
    size_t freed, asked;
    bool reused;
  };
  for (const auto& [freed, asked, reused] : {Case{8, 0, true}, Case{8, 1, true}, Case{8, 9, false}, Case{16, 9, true},
                                             Case{128, 121, true}, Case{128, 120, false}, Case{128, 129, false},
                                             Case{256, 129, true}, Case{512, 257, true}, Case{512, 256, false}}) {
    void* block = pool.allocate(freed);
    pool.free(block, freed);
    void* again = pool.allocate(asked);
    EXPECT_EQ(again == block, reused) << freed << " then " << asked;
    EXPECT_EQ(pool_alloc(pool, freed) == block, !reused) << freed << " then " << asked;
    pool_rewind(pool);
  }
}

// A first chunk is one page block with room for the request; rewinding refills the chunks in order before the heap is
// asked again, and a block at the top grows and shrinks in place.
TEST(Pool, ChunksAreReusedInOrderAndTheTopBlockResizesInPlace) {
  scoped_pool bump;
  char* first = static_cast<char*>(bump.allocate(8));
  EXPECT_EQ(bump.limit - first, 8192 - 48 - 16);
  char* second = static_cast<char*>(bump.allocate(8128));
  EXPECT_EQ(pool_rewind(bump), first);
  EXPECT_EQ(bump.allocate(8128), first);
  EXPECT_EQ(bump.allocate(8), second);

  scoped_pool pool(FREE_LIST_POOL);

  void* grown = pool.allocate(16);
  EXPECT_EQ(pool_realloc(pool, grown, 16, 64), grown);
  EXPECT_EQ(pool_realloc(pool, grown, 64, 8), grown);
  EXPECT_EQ(pool.allocate(8), static_cast<char*>(grown) + 8);

  for (auto [rounded, size] : {std::pair<size_t, size_t>{136, 256}, {256, 256}, {264, 512}, {1024, 1024}, {1032, 2048}})
    EXPECT_EQ(pool_large_class(pool, rounded), size) << rounded;
  void** head;
  pool_large_class(pool, 200, &head);
  void* block = pool.allocate(200);
  pool.free(block, 200);
  EXPECT_EQ(*head, block);

  // 32 small lists by 4 bytes and 24 large ones, the last of 2^31 bytes; a block above that is on no list.
  EXPECT_EQ(std::size(pool.small_free_lists) + std::size(pool.large_free_lists), 56u);
  pool_large_class(pool, size_t{1} << 31, &head);
  EXPECT_EQ(head, &pool.large_free_lists[23]);
  EXPECT_EQ(pool_large_class(pool, (size_t{1} << 31) + 8, &head), (size_t{1} << 31) + 8);
  EXPECT_EQ(head, nullptr);
  pool.free(pool.allocate(8), 8);
  EXPECT_NE(pool.small_free_lists[1], nullptr);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature) && __has_feature(address_sanitizer)
TEST(Pool, PoisonsWhatItTakesBack) {
  auto poisoned = [](void* block) { return __asan_address_is_poisoned(block) != 0; };
  scoped_pool pool(FREE_LIST_POOL);
  char* freed = static_cast<char*>(pool.allocate(24));
  char* kept = static_cast<char*>(pool.allocate(24));
  EXPECT_FALSE(poisoned(freed) || poisoned(freed + 23) || poisoned(kept));
  EXPECT_TRUE(poisoned(kept + 24)) << "above the top";
  pool.free(freed, 24);
  EXPECT_TRUE(poisoned(freed) && poisoned(freed + 16));
  EXPECT_EQ(pool.allocate(20), freed);
  EXPECT_FALSE(poisoned(freed + 16));

  pool_mark_record mark;
  pool_save_mark(pool, &mark);
  char* rewound = static_cast<char*>(pool.allocate(8));
  char* far = static_cast<char*>(pool.allocate(100000));
  pool_restore_mark(pool, mark);
  EXPECT_TRUE(poisoned(rewound) && poisoned(far) && poisoned(far + 99999));
  EXPECT_FALSE(poisoned(kept));
  pool_release(pool);
  EXPECT_TRUE(poisoned(kept));

  // The only block of a pool without free lists grows by moving its chunk.
  scoped_pool bump;
  char* only = static_cast<char*>(bump.allocate(8));
  only = static_cast<char*>(bump.reallocate(only, 8, 1 << 20));
  EXPECT_FALSE(poisoned(only + (1 << 20) - 1));
  EXPECT_TRUE(poisoned(only + (1 << 20)));
  only = static_cast<char*>(bump.reallocate(only, 1 << 20, 16));
  EXPECT_TRUE(poisoned(only + 16));
  // Without free lists, a block that is given back or left behind by growing is poisoned all the same.
  char* given_back = static_cast<char*>(bump.allocate(24));
  char* left_behind = static_cast<char*>(bump.allocate(8));
  bump.allocate(8);
  bump.free(given_back, 24);
  EXPECT_TRUE(poisoned(given_back) && poisoned(given_back + 23));
  char* grown = static_cast<char*>(bump.reallocate(left_behind, 8, 64));
  EXPECT_TRUE(grown != left_behind && poisoned(left_behind) && !poisoned(grown + 63));
}

// A sparse set replaces its lists as they fill and when it turns dense, in the pools that it is made in.
TEST(Pool, PoisonsTheListsThatASparseSetOutgrows) {
  auto poisoned = [](const void* block) { return __asan_address_is_poisoned(block) != 0; };
  for (pool_rules rules : {BUMP_POOL, FREE_LIST_POOL, pool_rules{false, "No realloc.", nullptr}}) {
    scoped_pool pool(rules);
    bit_set* set = BITSET_New_Sparse(64 * 200, pool);
    BITSET_Add(set, 0);
    const uint64_t* first_words = set->words;
    const int* first_numbers = set->word_numbers;
    for (int word = 1; word <= 4; word++) BITSET_Add(set, 64 * word + 1);
    EXPECT_TRUE(poisoned(first_words) && poisoned(first_numbers));
    EXPECT_FALSE(poisoned(set->words + 4) || poisoned(set->word_numbers + 4));

    for (int word = 5; word < 32; word++) BITSET_Add(set, 64 * word + 1);
    const uint64_t* last_words = set->words;
    const int* last_numbers = set->word_numbers;
    BITSET_Add(set, 64 * 150);
    ASSERT_EQ(set->word_numbers, nullptr) << "the set should have turned dense";
    EXPECT_TRUE(poisoned(last_words) && poisoned(last_numbers + 31));
    EXPECT_FALSE(poisoned(set->words) || poisoned(set->words + 199));
    EXPECT_EQ(BITSET_Count(set), 33);
  }
}

// Poisoned is not enough: the sanitizer must stop a program that reads a record its pool has taken back.
TEST(Pool, TouchingWhatItTookBackIsReported) {
  auto read = [](volatile char* block) { return *block; };
  EXPECT_DEATH(
      {
        scoped_pool pool(FREE_LIST_POOL);
        char* freed = static_cast<char*>(pool.allocate(24));
        pool.free(freed, 24);
        read(freed + 8);
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        scoped_pool pool;
        char* released = static_cast<char*>(pool.allocate(64));
        pool_release(pool);
        read(released);
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        p2mem_begin_analysis_pools(64, 8, 32);
        char* set = static_cast<char*>(TEMP_live_set_pool.allocate(16));
        p2mem_end_analysis_pools();
        read(set);
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        p2mem_begin_analysis_pools(64 * 200, 8, 32);
        bit_set* live = BITSET_New_Sparse(64 * 200, TEMP_live_set_pool);
        char* outgrown = reinterpret_cast<char*>(live->words);
        for (int word = 0; word <= 4; word++) BITSET_Add(live, 64 * word);
        read(outgrown);
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        char* heap = static_cast<char*>(P3MEM_Work_Pool.allocate(40));
        pool_rewind(P3MEM_Work_Pool);
        read(heap + 39);
      },
      "use-after-poison");
}
#endif

TEST(Pool, GrowingBlocksKeepTheirContents) {
  for (pool_rules rules : {BUMP_POOL, FREE_LIST_POOL}) {
    for (int arrays : {1, 2}) {
      scoped_pool pool(rules);
      std::vector<pool_array<int>> grown(arrays);
      for (int i = 0; i < 20000; i++) grown[i % arrays].push_back(i, pool);
      for (int i = 0; i < 20000; i++) ASSERT_EQ(grown[i % arrays][i / arrays], i);
    }
  }
}

TEST(Pool, RulesStopWhatTheyForbid) {
  bit_set* set = BITSET_New_Empty(64, BBLOCK_dom_set_pool);
  BITSET_Add(set, 63);
  EXPECT_EXIT(BITSET_Add(set, 100), ExitedWithCode(1), "No realloc for BBLOCK_dom_set_pool.");
  LIST<int> list = LIST_New(1, TDEF_using_list_pool);
  EXPECT_EXIT(LIST_Free_All(list, TDEF_using_list_pool), ExitedWithCode(1), "No free for TDEF_using_list_pool.");
  // The same rules through the pools' operations by name.
  EXPECT_EXIT(p2mem_no_free_IVS_pool(p2mem_alloc_IVS_pool(16), 16), ExitedWithCode(1), "No free for IVS_pool.");
  EXPECT_EXIT(p2mem_no_realloc_TEMP_live_set_pool(nullptr, 8, 16), ExitedWithCode(1),
              "No realloc for TEMP_live_set_pool.");
  EXPECT_EXIT(p3mem_No_Alloc(16), ExitedWithCode(1), "p3mem_No_Alloc called.");
}

// A pool with free lists reuses what is given back and keeps what a block held when it grows.
TEST(Pool, NamedOperationsForwardToTheirPool) {
  pool_init(CSE_entry_pool);
  void* entry = p2mem_alloc_CSE_entry_pool(24);
  p2mem_free_CSE_entry_pool(entry, 24);
  EXPECT_EQ(p2mem_alloc_CSE_entry_pool(24), entry);
  static_cast<int*>(entry)[5] = 7;
  auto* grown = static_cast<int*>(p2mem_realloc_CSE_entry_pool(entry, 24, 4096));
  grown[1023] = 5;
  EXPECT_EQ(grown[5], 7);
  pool_release(CSE_entry_pool);

  pool_init(TEMP_live_set_pool, 1024);
  auto* words = static_cast<uint32_t*>(p2mem_alloc_TEMP_live_set_pool(64));
  words[15] = 1;
  EXPECT_NE(p2mem_alloc_TEMP_live_set_pool(64), words);
  pool_release(TEMP_live_set_pool);
}

static std::string text_of(const bit_set* set) {
  testing::internal::CaptureStdout();
  BITSET_Print(set, stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(BitSet, CombinesSetsOfDifferentSizes) {
  scoped_pool pool;
  bit_set* small = BITSET_New_Range(3, 5, pool);
  bit_set* large = BITSET_New_With(BITSET_New_Range(63, 64, pool), 5, pool);
  EXPECT_EQ(text_of(BITSET_New_Union(small, large, pool)), "{3:5,63,64}");
  EXPECT_EQ(text_of(BITSET_New_Intersection(large, small, pool)), "{5}");
  EXPECT_EQ(text_of(BITSET_New_Difference(large, small, pool)), "{63,64}");
  EXPECT_EQ(text_of(BITSET_New_Full(0, pool)), "{}");
  EXPECT_EQ(text_of(BITSET_New_Without(large, 63, pool)), "{5,64}");
  EXPECT_EQ(text_of(BITSET_New_Without(small, 1000, pool)), "{3:5}");
  EXPECT_EQ(text_of(BITSET_New_Singleton(200, pool)), "{200}");
  EXPECT_EQ(BITSET_Next_In_Range(large, 6, 62), BITSET_NONE);
  EXPECT_FALSE(BITSET_Contains(small, large));

  // In place, past the words that the other set holds: a longer set loses its upper words to an intersection.
  bit_set* wide = BITSET_Copy(large, pool);
  EXPECT_TRUE(BITSET_Intersect(wide, small));
  EXPECT_FALSE(BITSET_Intersect(wide, small));
  EXPECT_EQ(text_of(wide), "{5}");
  EXPECT_FALSE(BITSET_Subtract(wide, BITSET_New_Range(64, 1000, pool)));
  EXPECT_TRUE(BITSET_Subtract(wide, large));
  EXPECT_TRUE(BITSET_Is_Empty(wide));

  BITSET_Assign(large, small);
  EXPECT_TRUE(BITSET_Equal(large, small));
  EXPECT_FALSE(BITSET_Unite(small, large));
  BITSET_Add(small, 1000);
  EXPECT_EQ(BITSET_Count(small), 4);
}

// A set has 32-bit words: its room, its growth and the bytes that it reports follow from its word count.
TEST(BitSet, WordCountsFollowTheWordsNeeded) {
  scoped_pool pool;
  const struct {
    bit_set* set;
    int words;
  } made[] = {
      {BITSET_New_Empty(0, pool), 0},        {BITSET_New_Full(0, pool), 0},          {BITSET_New_Raw(33, pool), 2},
      {BITSET_New_Empty(32, pool), 1},       {BITSET_New_Range(5, 3, pool), 1},      {BITSET_New_Range(3, 5, pool), 1},
      {BITSET_New_Singleton(64, pool), 3},   {BITSET_New_Full(65, pool), 3},         {BITSET_New_Range(0, 31, pool), 1},
      {BITSET_New_With(BITSET_New_Empty(96, pool), 1, pool), 3},
      {BITSET_New_With(BITSET_New_Empty(1, pool), 40, pool), 2},
      {BITSET_New_Union(BITSET_New_Empty(1, pool), BITSET_New_Empty(70, pool), pool), 3},
      {BITSET_New_Intersection(BITSET_New_Empty(1, pool), BITSET_New_Empty(70, pool), pool), 1},
      {BITSET_New_Difference(BITSET_New_Empty(70, pool), BITSET_New_Empty(1, pool), pool), 3},
  };
  for (const auto& [set, words] : made) EXPECT_EQ(BITSET_Byte_Count_Plus_One(set), size_t(4 * words + 1)) << words;
  EXPECT_EQ(BITSET_Bytes_For(0), 4u);
  EXPECT_EQ(BITSET_Bytes_For(33), 12u);
  EXPECT_EQ(text_of(BITSET_New_Range(3, 5, pool)), "{3:5}");
  EXPECT_EQ(text_of(BITSET_New_Range(5, 3, pool)), "{}");

  bit_set* one_word = BITSET_New_Empty(32, pool);
  EXPECT_FALSE(BITSET_Member(one_word, 40));
  BITSET_Remove(one_word, 40);
  EXPECT_EQ(BITSET_Byte_Count_Plus_One(one_word), 5u);
  BITSET_Add(one_word, 40);
  EXPECT_EQ(BITSET_Byte_Count_Plus_One(one_word), 9u);

  BITSET_Assign_Range(one_word, 30, 33);
  EXPECT_EQ(one_word->words[0], 0xc0000000u);
  EXPECT_EQ(one_word->words[1], 0x3u);
  BITSET_Assign_Range(one_word, 9, 1);
  EXPECT_TRUE(BITSET_Is_Empty(one_word));
  EXPECT_EQ(BITSET_Byte_Count_Plus_One(one_word), 9u) << "a set never shrinks";
  BITSET_Fill(one_word, 3);
  BITSET_Fill(one_word, 0);
  EXPECT_EQ(text_of(one_word), "{0:2}");

  // Only the set's own words are looked at, whatever the end of the range asks.
  bit_set* two_words = BITSET_New_Full(64, pool);
  EXPECT_EQ(BITSET_Next_In_Range(two_words, 10, 1000), 10);
  EXPECT_EQ(BITSET_Next_In_Range(two_words, 64, 1000), BITSET_NONE);
  EXPECT_EQ(BITSET_First(BITSET_New_Empty(0, pool)), BITSET_NONE);

  // Equal and Contains read a longer set's extra words against zero.
  bit_set* short_set = BITSET_New_Singleton(4, pool);
  bit_set* long_set = BITSET_New_With(BITSET_New_Empty(64, pool), 4, pool);
  EXPECT_TRUE(BITSET_Equal(short_set, long_set) && BITSET_Equal(long_set, short_set));
  EXPECT_TRUE(BITSET_Contains(short_set, long_set));
  BITSET_Add(long_set, 63);
  EXPECT_FALSE(BITSET_Contains(short_set, long_set));
  EXPECT_EQ(text_of(BITSET_New_Union(BITSET_New_Singleton(31, pool), BITSET_New_Singleton(32, pool), pool)), "{31,32}");
}

TEST(BitSet, CountsAndLowestBitsByTheBitParallelSums) {
  scoped_pool pool;
  for (uint32_t word : {1u, 2u, 0x80000000u, 0x00010000u, 0xfffffff0u, 0x12345678u}) {
    EXPECT_EQ(BITSET_Lowest_Bit(word), __builtin_ctz(word)) << word;
    bit_set* set = BITSET_New_Empty(64, pool);
    set->words[1] = word;
    EXPECT_EQ(BITSET_Count(set), __builtin_popcount(word)) << word;
    EXPECT_EQ(BITSET_First(set), 32 + __builtin_ctz(word));
  }
  EXPECT_EXIT(BITSET_Error(), ExitedWithCode(1), "Internal bitset error.");
}

// A sparse set must answer as a dense one of the same room does, before and after it turns dense, whichever of the
// two forms is on either side of an operation.
TEST(BitSet, SparseSetsAnswerAsDenseOnes) {
  constexpr int ROOM = 64 * 200;
  for (pool_rules rules : {BUMP_POOL, FREE_LIST_POOL}) {
    scoped_pool pool(rules);
    std::mt19937 random(7);
    auto number = [&] { return int(random() % 3 == 0 ? random() % 96 : random() % ROOM); };
    for (int members : {3, 20, 60, 400}) {
      bit_set *sparse = BITSET_New_Sparse(ROOM, pool), *dense = BITSET_New_Empty(ROOM, pool);
      bit_set *other_sparse = BITSET_New_Sparse(ROOM, pool), *other_dense = BITSET_New_Empty(ROOM, pool);
      for (int i = 0; i < members; i++) {
        const int added = number(), removed = number(), other = number();
        BITSET_Add(sparse, added), BITSET_Add(dense, added);
        if (i % 3 == 0) BITSET_Remove(sparse, removed), BITSET_Remove(dense, removed);
        BITSET_Add(other_sparse, other), BITSET_Add(other_dense, other);
        if (i % 2 == 0) BITSET_Add(other_sparse, added), BITSET_Add(other_dense, added);
      }
      ASSERT_EQ(text_of(sparse), text_of(dense));
      for (int probe = 0; probe < 300; probe++) {
        const int from = number(), to = from + int(random() % 200);
        ASSERT_EQ(BITSET_Member(sparse, from), BITSET_Member(dense, from));
        ASSERT_EQ(BITSET_Next_In_Range(sparse, from, to), BITSET_Next_In_Range(dense, from, to));
      }
      EXPECT_EQ(BITSET_Count(sparse), BITSET_Count(dense));
      EXPECT_EQ(BITSET_Intersects(sparse, other_dense), BITSET_Intersects(dense, other_sparse));
      EXPECT_EQ(BITSET_Contains(other_sparse, sparse), BITSET_Contains(other_dense, dense));

      const auto combined = [&](auto combine) {
        bit_set *a = BITSET_New_Sparse(ROOM, pool), *b = BITSET_New_Sparse(ROOM, pool);
        bit_set *c = BITSET_Copy(dense, pool), *d = BITSET_Copy(dense, pool);
        BITSET_Assign(a, sparse), BITSET_Assign(b, sparse);
        const bool changes[] = {combine(a, other_sparse), combine(b, other_dense), combine(c, other_sparse),
                                combine(d, other_dense)};
        for (const bit_set* set : {a, b, c}) EXPECT_EQ(text_of(set), text_of(d));
        for (bool changed : changes) EXPECT_EQ(changed, changes[3]);
        EXPECT_TRUE(BITSET_Equal(a, d) && BITSET_Equal(d, a));
      };
      combined([](bit_set* set, const bit_set* other) { return BITSET_Unite(set, other); });
      combined([](bit_set* set, const bit_set* other) { return BITSET_Intersect(set, other); });
      combined([](bit_set* set, const bit_set* other) { return BITSET_Subtract(set, other); });
      EXPECT_EQ(text_of(BITSET_New_Union(sparse, other_sparse, pool)), text_of(BITSET_New_Union(dense, other_dense, pool)));
      EXPECT_EQ(text_of(BITSET_New_Without(sparse, 5, pool)), text_of(BITSET_New_Without(dense, 5, pool)));
      const std::string before = text_of(sparse);
      bit_set *sparse_copy = BITSET_Copy(sparse, pool), *dense_copy = BITSET_Copy(dense, pool);
      for (int added : {5, ROOM - 1, 64 * 7}) BITSET_Add(sparse_copy, added), BITSET_Add(dense_copy, added);
      EXPECT_EQ(text_of(sparse_copy), text_of(dense_copy));
      EXPECT_EQ(text_of(sparse), before);

      BITSET_Clear(sparse);
      EXPECT_TRUE(BITSET_Is_Empty(sparse));
      BITSET_Assign_Range(sparse, 70, 5000);
      EXPECT_EQ(text_of(sparse), "{70:5000}");
    }
  }
}

// A word of members, added at once, must land as its members added one by one do: in either form, as a sparse set
// turns dense, and past the room of a set whose pool lets it grow.
TEST(BitSet, AWordAddsAsItsMembersDo) {
  constexpr int ROOM = 64 * 200;
  scoped_pool pool;
  std::mt19937_64 random(11);
  bit_set *sparse = BITSET_New_Sparse(ROOM, pool), *dense = BITSET_New_Empty(ROOM, pool);
  bit_set* one_by_one = BITSET_New_Empty(ROOM, pool);
  for (int i = 0; i < 80; i++) {
    const int word = i == 79 ? 300 : int(random() % 200);
    // Two draws together: about a quarter of the bits set.
    const uint64_t draw = random();
    const uint64_t bits = i % 10 == 0 ? 0 : draw & random();
    BITSET_Add_Word(sparse, word, bits);
    BITSET_Add_Word(dense, word, bits);
    for (int bit = 0; bit < bit_set::WORD_BITS; bit++)
      if (bits >> bit & 1) BITSET_Add(one_by_one, word * bit_set::WORD_BITS + bit);
    ASSERT_EQ(text_of(sparse), text_of(one_by_one));
    ASSERT_EQ(text_of(dense), text_of(one_by_one));
  }
}

// Growing past its room is the pool's rule for a sparse set too, though its lists are replaced as it fills.
TEST(BitSet, SparseSetsKeepTheirPoolsRules) {
  bit_set* set = BITSET_New_Sparse(64 * 100, BBLOCK_dom_set_pool);
  for (int member = 0; member < 64 * 100; member += 64 * 3) BITSET_Add(set, member);
  EXPECT_EQ(BITSET_Count(set), 34);
  EXPECT_EXIT(BITSET_Add(set, 64 * 100), ExitedWithCode(1), "No realloc for BBLOCK_dom_set_pool.");
  scoped_pool growing;
  bit_set* grown = BITSET_New_Sparse(64 * 100, growing);
  BITSET_Add(grown, 1);
  BITSET_Add(grown, 64 * 300);
  EXPECT_EQ(text_of(grown), "{1,19200}");
}

TEST(List, KeepsTheOrderOfItsValues) {
  scoped_pool pool(FREE_LIST_POOL);
  auto make = [&](const ints& values) {
    LIST_Queue<int> queue;
    for (int value : values) LIST_Queue_Append(queue, value, pool);
    return queue.list;
  };
  auto values = [](LIST<int> list) { return ints(list.begin(), list.end()); };

  EXPECT_EQ(values(LIST_Union(make({1, 2}), make({3, 1, 4}), pool)), (ints{4, 3, 1, 2}));
  EXPECT_EQ(values(LIST_Difference(make({1, 2, 3}), make({2}), pool)), (ints{1, 3}));

  LIST<int> list = make({1, 2, 1, 3, 2});
  LIST_Unique(list, &pool);
  list = LIST_Reverse(list);
  LIST_Union_Move(list, make({2, 9}), &pool);
  EXPECT_EQ(values(list), (ints{9, 3, 2, 1}));

  list = make({31, 12, 35, 10, 20, 33, 11});
  LIST_Sort(list, [](int a, int b) { return a / 10 < b / 10; });
  EXPECT_EQ(values(list), (ints{12, 10, 11, 20, 31, 35, 33}));
}

// The copying forms leave their input alone, and share only the tail they are given.
TEST(List, CopiesAndTheirInPlaceTwins) {
  scoped_pool pool(FREE_LIST_POOL);
  LIST_Queue<int> queue;
  LIST_Queue_Init(queue);
  for (int value : {3, 1, 2, 1}) LIST_Queue_Append(queue, value, pool);
  const LIST<int> input = LIST_Queue_First(queue);
  auto values = [](LIST<int> list) { return ints(list.begin(), list.end()); };

  EXPECT_EQ(values(LIST_Copy_Append(input, 7, pool)), (ints{3, 1, 2, 1, 7}));
  EXPECT_EQ(values(LIST_Copy_Reversed_Append(input, 7, pool)), (ints{1, 2, 1, 3, 7}));
  const LIST<int> onto = LIST_New(9, pool);
  const LIST<int> pushed = LIST_Revappend_Copy(input, onto, pool);
  EXPECT_EQ(values(pushed), (ints{1, 2, 1, 3, 9}));
  EXPECT_EQ(LIST_Nth(pushed, 4), onto.head);
  EXPECT_EQ(LIST_Last(pushed), onto.head);
  EXPECT_EQ(values(LIST_Sort_Copy(input, LIST_Compare_Int_Less, pool)), (ints{1, 1, 2, 3}));
  EXPECT_EQ(values(LIST_Sort_Copy(input, LIST_Compare_Int_Greater, pool)), (ints{3, 2, 1, 1}));
  EXPECT_EQ(values(LIST_Remove_Copy(input, 1, pool)), (ints{3, 2}));
  EXPECT_EQ(values(LIST_Unique_Copy(input, pool)), (ints{3, 1, 2}));
  EXPECT_EQ(values(LIST_Substitute_Copy(input, 1, 5, pool)), (ints{3, 5, 2, 5}));
  EXPECT_EQ(values(input), (ints{3, 1, 2, 1}));

  LIST<int> list = LIST_Duplicate(input, pool);
  list_cell<int>* last = &*std::next(list.begin(), 3).cell;
  list = LIST_Reverse(list);
  EXPECT_EQ(list.head, last);
  EXPECT_EQ(LIST_Reverse(LIST<int>{}).head, nullptr);
  LIST_Reverse_Append(list, 8, pool);
  EXPECT_EQ(values(list), (ints{3, 1, 2, 1, 8}));

  const list_pair<int32_t>* numbers = LIST_Pair_Int_Int(4, 5, pool);
  const list_pair<const char*>* named = LIST_Pair_Pointer_Int("b", 6, pool);
  EXPECT_EQ(numbers->first + numbers->second, 9);
  EXPECT_TRUE(LIST_Compare_String_Less("a", named->first) && LIST_Compare_String_Greater("c", named->first));

  list_cell<int>* cell = LIST_Alloc_Cell<int>(pool);
  LIST_Free_Cell(cell, pool);
  EXPECT_EQ(LIST_Alloc_Cell<int>(pool), cell);

  // The named forms: a freed cell is the next one made.
  LIST<int> twice = LIST_Prepend_Int(4, LIST_New_Int(4, pool), pool);
  list_cell<int>* dropped = twice.head->next;
  twice = LIST_Unique_Free_Int(twice, pool);
  EXPECT_EQ(values(twice), (ints{4}));
  EXPECT_EQ(LIST_New_Int(0, pool).head, dropped);
  const char* names[] = {"b", "a"};
  LIST<const char*> texts = LIST_Cons_Pointer(names[0], LIST_New_Pointer(names[1], pool), pool);
  texts = LIST_Sort_Pointer(texts, LIST_Compare_String_Less);
  EXPECT_STREQ(texts.front(), "a");
  EXPECT_TRUE(LIST_Member_Pointer(texts, names[0]));
}

// The int and pointer forms return the new head of the list that they change.
TEST(List, NamedFormsReturnTheirListsNewHead) {
  scoped_pool pool(FREE_LIST_POOL);
  auto make = [&](const ints& values) {
    LIST<int32_t> list;
    for (int value : values) list = LIST_Append_Int(list, value, pool);
    return list;
  };
  auto values = [](LIST<int32_t> list) { return ints(list.begin(), list.end()); };

  EXPECT_EQ(values(LIST_Sort_Int(make({3, 1, 2}), LIST_Compare_Int_Less)), (ints{1, 2, 3}));
  EXPECT_EQ(values(LIST_Unique_Int(make({1, 2, 1, 3, 2}))), (ints{1, 2, 3}));
  EXPECT_EQ(values(LIST_Remove_Int(make({1, 2, 1}), 1)), (ints{2}));
  EXPECT_EQ(values(LIST_Filter_Free_Int(
                make({1, 2, 3, 4}), [](int32_t n) { return n % 2 == 0; }, pool)),
            (ints{2, 4}));
  EXPECT_EQ(values(LIST_Subtract_Int(make({1, 2, 3}), make({1, 3}))), (ints{2}));
  EXPECT_EQ(values(LIST_Intersect_Free_Int(make({1, 2, 3}), make({3, 1}), pool)), (ints{1, 3}));
  EXPECT_EQ(values(LIST_Reverse_Append_Int(make({1, 2}), 3, pool)), (ints{2, 1, 3}));
  EXPECT_EQ(values(LIST_Add_Unique_Int(make({1}), 2, pool)), (ints{2, 1}));
  EXPECT_EQ(values(LIST_Add_Unique_Int(make({1}), 1, pool)), (ints{1}));
  EXPECT_EQ(values(LIST_Substitute_Int(make({1, 2, 1}), 1, 7)), (ints{7, 2, 7}));
  EXPECT_TRUE(LIST_Subset_Int(make({1, 2}), LIST<int32_t>{}));
  EXPECT_FALSE(LIST_Subset_Int(LIST<int32_t>{}, make({1})));

  // The union keeps the first list's own cells as its tail.
  int a, b, c, d;
  LIST<int*> first = LIST_Cons_Pointer(&a, LIST_New_Pointer(&b, pool), pool);
  LIST<int*> second = LIST_Cons_Pointer(&c, LIST_Cons_Pointer(&a, LIST_New_Pointer(&d, pool), pool), pool);
  LIST<int*> both = LIST_Union_Pointer(first, second, pool);
  EXPECT_EQ((std::vector<int*>(both.begin(), both.end())), (std::vector<int*>{&d, &c, &a, &b}));
  EXPECT_EQ(LIST_Nth(both, 2), first.head);
  both = LIST_Remove_Free_Pointer(LIST_Append_Pointer(both, &c, pool), &c, pool);
  EXPECT_EQ((std::vector<int*>(both.begin(), both.end())), (std::vector<int*>{&d, &a, &b}));

  LIST<int32_t> tail = LIST_New_In_Pool(5, pool);
  EXPECT_EQ(LIST_Concat(LIST<int32_t>{}, tail).head, tail.head);
  list_cell<int32_t>* ring = LIST_Alloc_Ring<int32_t>(1, pool);
  EXPECT_EQ(ring->next, ring);
  LIST_Queue<int32_t> queue;
  LIST_Queue_Append_Int(queue, 4, pool);
  list_cell<int32_t>* last = queue.last;
  LIST_Queue_Append_Cells(queue, LIST<int32_t>{});
  EXPECT_EQ(queue.last, last);
  LIST<int32_t> stack = LIST_Queue_First(queue);
  LIST_Push_Int(stack, 3, pool);
  EXPECT_EQ(LIST_Pop_Free_Int(stack, pool), 3);
  EXPECT_EQ(LIST_Pop_Int(stack), 4);
  EXPECT_TRUE(stack.empty());
}

TEST(List, AQueueOfItsOwnGivesBackItsRoomAndLeavesItsCells) {
  scoped_pool pool(FREE_LIST_POOL);
  LIST_Queue<int>* queue = LIST_Queue_New<int>(pool);
  EXPECT_TRUE(queue->empty());
  for (int value : {1, 2, 3}) LIST_Queue_Append(*queue, value, pool);
  const LIST<int> list = LIST_Queue_Free(queue, pool);
  EXPECT_EQ(ints(list.begin(), list.end()), (ints{1, 2, 3}));
  EXPECT_EQ(LIST_Queue_New<int>(pool), queue);
}

TEST(GroupedLists, KeepTheOrderOfEachKeysElements) {
  GroupedLists<int> lists(4);
  for (auto [key, element] : {std::pair{2, 20}, {0, 1}, {2, 21}, {3, 30}, {0, 2}, {2, 22}}) lists.add(key, element);
  lists.group();
  auto values = [&](int key) { return ints(lists[key].begin(), lists[key].end()); };
  EXPECT_EQ(values(0), (ints{1, 2}));
  EXPECT_EQ(values(1), ints{});
  EXPECT_EQ(values(2), (ints{20, 21, 22}));
  EXPECT_EQ(values(3), ints{30});
}

// Crossing from the inline room to the heap, and back through a copy, keeps every element in its place.
TEST(SmallVector, KeepsItsElementsAcrossTheMoveToTheHeap) {
  SmallVector<int, 2> vector{1, 2};
  const int* inline_data = vector.data();
  for (int i = 3; i <= 9; i++) vector.push_back(i);
  EXPECT_NE(vector.data(), inline_data);
  vector.insert(vector.begin(), 0);
  vector.erase(vector.begin() + 4);
  vector.pop_back();
  EXPECT_EQ(ints(vector.begin(), vector.end()), (ints{0, 1, 2, 3, 5, 6, 7, 8}));

  SmallVector<int, 2> copy;
  copy.push_back(42);
  copy = vector;
  EXPECT_EQ(ints(copy.begin(), copy.end()), ints(vector.begin(), vector.end()));
  copy.clear();
  copy.insert(copy.end(), 7);
  EXPECT_EQ(ints(copy.begin(), copy.end()), ints{7});
  EXPECT_EQ(vector.size(), 8u);

  SmallVector<int, 2> moved = std::move(vector);
  // A vector that has been moved from is left empty, ready for reuse.
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_TRUE(vector.empty());
  EXPECT_EQ(ints(moved.begin(), moved.end()), (ints{0, 1, 2, 3, 5, 6, 7, 8}));
  moved.resize(2);
  vector = std::move(moved);
  vector.resize(3);
  EXPECT_EQ(ints(vector.begin(), vector.end()), (ints{0, 1, 0}));
}

// The table's nodes and buckets come from the pool, and those it gives back are taken again.
TEST(PoolHashMap, TakesItsNodesFromThePool) {
  scoped_pool pool{FREE_LIST_POOL};
  {
    pool_hash_map<int, int> squares{pool_hash_map<int, int>::allocator_type(pool)};
    for (int i = 0; i < 100; i++) squares[i] = i * i;
    EXPECT_NE(pool.first_chunk, nullptr);
    for (int i = 0; i < 100; i += 2) squares.erase(i);
    const char* top = pool.top;
    for (int i = 0; i < 100; i += 2) squares[i] = -i;
    EXPECT_EQ(pool.top, top);
    EXPECT_EQ(squares.size(), 100u);
    EXPECT_EQ(squares[7], 49);
    EXPECT_EQ(squares[8], -8);
  }
  EXPECT_NE(pool.first_chunk, nullptr);
}

struct numbered {
  int value = 0;
  int number = -1;
};

std::vector<numbered> numbered_objects(int n) {
  std::vector<numbered> objects(n);
  for (int i = 0; i < n; i++) objects[i].value = 10 + i;
  return objects;
}

void add(slot_table<numbered>& table, numbered& object) { slot_table_add(table, &object, &numbered::number); }

slot_table<numbered> filled_table(pool_record& pool, int capacity, std::vector<numbered>& objects) {
  slot_table<numbered> table;
  slot_table_init(table, capacity, pool);
  for (numbered& object : objects) add(table, object);
  return table;
}

// Every free entry links to the next free slot, the free head is the first, and the count matches the used entries.
void expect_free_list(const slot_table<numbered>& table, ints free_slots) {
  ints seen;
  for (int slot = table.free_head; slot < table.capacity; slot = table.entries[slot].next_free) {
    EXPECT_EQ(table[slot], nullptr) << slot;
    seen.push_back(slot);
  }
  EXPECT_EQ(seen, free_slots);
  EXPECT_EQ(table.count, table.capacity - int(free_slots.size()));
}

// Adding A, B and C, removing B and adding D gives D number 1; removing A and compacting moves D and C to the front.
TEST(SlotTable, ReusesAndCompactsNumbers) {
  scoped_pool pool;
  slot_table<numbered> table;
  slot_table_init(table, 2, pool);
  auto objects = numbered_objects(4);
  for (int i = 0; i < 3; i++) add(table, objects[i]);
  EXPECT_EQ(objects[2].number, 2);
  slot_table_remove(table, 1);
  add(table, objects[3]);
  EXPECT_EQ(objects[3].number, 1);
  slot_table_remove(table, 0);
  expect_free_list(table, {0});

  ints seen;
  for (numbered* object : table.members(BITSET_New_Full(9, pool))) seen.push_back(object->value);
  slot_table_compact(table);
  for (numbered* object : table) seen.push_back(object->value);
  EXPECT_EQ(seen, (ints{13, 12, 13, 12}));
  EXPECT_EQ(table.last_used, 1);
  EXPECT_EQ(table.free_head, 2);
  EXPECT_EQ(objects[3].number, 1);  // the owner renumbers after a compaction
  for (int slot = 0; slot < 2; slot++) EXPECT_EQ(table.entries[slot].next_free, slot + 1);
  expect_free_list(table, {2});
  add(table, objects[0]);
  EXPECT_EQ(objects[0].number, 2);
}

// Compacting a table with no used slot, or with no slots at all, changes nothing.
TEST(SlotTable, CompactingAnEmptyTableChangesNothing) {
  scoped_pool pool;
  auto objects = numbered_objects(3);
  slot_table<numbered> table = filled_table(pool, 4, objects);
  for (int slot : {0, 2, 1}) slot_table_remove(table, slot);
  slot_table_compact(table);
  EXPECT_EQ(table.last_used, 2);
  expect_free_list(table, {1, 2, 0, 3});

  slot_table<numbered> none;
  slot_table_init(none, 0, pool);
  slot_table_compact(none);
  EXPECT_EQ(none.free_head, 0);
  EXPECT_EQ(none.last_used, -1);
}

// A full table grows by its own percentage; one that the percentage would not grow (1 slot at 150 %) gains a slot.
TEST(SlotTable, GrowsByItsPercentage) {
  auto objects = numbered_objects(8);
  for (auto [start, growth, capacities] : {std::tuple{2, 150, ints{2, 2, 3, 4, 6, 6}},
                                           {2, 200, ints{2, 2, 4, 4, 8, 8}},
                                           {1, 150, ints{1, 2, 3, 4, 6, 6}}}) {
    scoped_pool pool;
    slot_table<numbered> table;
    slot_table_init(table, start, pool, growth);
    ints seen;
    for (int i = 0; i < 6; i++) {
      add(table, objects[i]);
      EXPECT_EQ(objects[i].number, i);
      seen.push_back(table.capacity);
    }
    EXPECT_EQ(seen, capacities) << growth;
    EXPECT_EQ(table[5], &objects[5]);
    ints unused;
    for (int slot = 6; slot < table.capacity; slot++) unused.push_back(slot);
    expect_free_list(table, unused);
  }
}

// Freed numbers come back last freed first, and then the numbers go on past the highest, also where the table must
// grow for them.
TEST(SlotTable, GivesFreedNumbersBackLastFirst) {
  scoped_pool pool;
  slot_table<numbered> table;
  slot_table_init(table, 4, pool);
  auto objects = numbered_objects(64);
  for (int i = 0; i < 40; i++) add(table, objects[i]);
  for (int slot = 0; slot < 40; slot += 2) slot_table_remove(table, slot);
  slot_table_remove(table, 39);
  EXPECT_EQ(table.count, 19);
  EXPECT_EQ(table[0], nullptr);
  add(table, objects[39]);
  EXPECT_EQ(objects[39].number, 39);
  for (int slot = 38; slot >= 0; slot -= 2) {
    add(table, objects[slot]);
    EXPECT_EQ(objects[slot].number, slot);
  }
  for (int i = 40; i < 64; i++) {
    add(table, objects[i]);
    EXPECT_EQ(objects[i].number, i);
  }
  for (int i = 0; i < 64; i++) EXPECT_EQ(table[i], &objects[i]);
}

// After a reset the numbers come from 0 up, past the old highest and past the capacity, whatever order the slots were
// freed in.
TEST(SlotTable, ResetGivesNumbersFromZeroAgain) {
  scoped_pool pool;
  slot_table<numbered> table;
  slot_table_init(table, 4, pool);
  auto objects = numbered_objects(12);
  for (int round = 0; round < 3; round++) {
    const int used = 2 + 3 * round;  // fits, then grows the table, then overflows it again
    for (int i = 0; i < used; i++) add(table, objects[i]);
    slot_table_remove(table, 1);
    slot_table_remove(table, 0);
    slot_table_reset(table);
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.free_head, 0);
    for (numbered* object : table) ADD_FAILURE() << "a reset table still holds " << object->value;
  }
  for (int i = 0; i < 12; i++) {
    add(table, objects[i]);
    EXPECT_EQ(objects[i].number, i);
  }
}

// After a compaction the numbers go on from the count, up past the old highest and past the capacity, and the gaps
// freed before it are not handed out again.
TEST(SlotTable, CompactionGivesTheNumbersAfterTheCountNext) {
  scoped_pool pool;
  slot_table<numbered> table;
  slot_table_init(table, 4, pool);
  auto objects = numbered_objects(32);
  int next = 0;
  for (int round = 0; round < 3; round++) {
    while (table.size() < 3 + 3 * round) add(table, objects[next++]);  // fits, then grows the table
    slot_table_remove(table, table.size() - 1);
    slot_table_remove(table, 1);
    slot_table_compact(table);
    EXPECT_EQ(table.size(), table.count);
    EXPECT_EQ(table.free_head, table.count);
  }
  const int count = table.count;
  for (int i = 0; i < 12; i++) {
    add(table, objects[next]);
    EXPECT_EQ(objects[next++].number, count + i);
  }
}

// A table moved to fresh memory keeps its objects and hands out its freed numbers in the same order.
TEST(SlotTable, ShrinkingKeepsTheFreeList) {
  scoped_pool pool;
  auto objects = numbered_objects(8);
  slot_table<numbered> table = filled_table(pool, 2, objects);
  slot_table_remove(table, 2);
  slot_table_remove(table, 5);
  slot_table_shrink_alone(table);
  EXPECT_EQ(table.capacity, 8);
  expect_free_list(table, {5, 2});
  EXPECT_EQ(table[7], &objects[7]);
}

TEST(PriorityHeap, PopsInOrderAfterRemovals) {
  struct item {
    int key, position;
  };
  scoped_pool pool;
  priority_heap<item> heap;
  BHEAP_Init(
      heap, [](item* a, item* b) { return a->key < b->key; }, pool, 0, 150, [](item* i) { return &i->position; });
  std::minstd_rand random;
  std::vector<item> items(200);
  std::multiset<int> expected;
  for (item& i : items) {
    i.key = random() % 50;
    BHEAP_Push(heap, &i);
  }
  for (size_t i = 0; i < items.size(); i += 2) {
    BHEAP_Remove(heap, &items[i]);
    BHEAP_Remove(heap, &items[i]);
    expected.insert(items[i + 1].key);
  }
  for (int key : expected) ASSERT_EQ(BHEAP_Pop(heap)->key, key);
  EXPECT_TRUE(heap.empty());
}

// The last item refills the top and sinks only past items that must be above it, so equal items do not keep the
// order in which they came.
TEST(PriorityHeap, GrowsByItsPercentageAndMovesItemsOnlyWhenTheyMust) {
  struct item {
    int key;
    char name;
  };
  scoped_pool pool;
  priority_heap<item> heap;
  BHEAP_Init(
      heap, [](item* a, item* b) { return a->key < b->key; }, pool, 1, 200);
  item items[] = {{5, 'a'}, {3, 'b'}, {8, 'c'}, {1, 'd'}, {4, 'e'}};
  std::vector<int> capacities;
  for (item& i : items) {
    BHEAP_Push(heap, &i);
    capacities.push_back(heap.items.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
  std::string keys;
  while (!heap.empty()) keys += char('0' + BHEAP_Pop(heap)->key);
  EXPECT_EQ(keys, "13458");

  item equal[] = {{7, 'a'}, {7, 'b'}, {7, 'c'}};
  for (item& i : equal) BHEAP_Push(heap, &i);
  std::string names;
  while (!heap.empty()) names += BHEAP_Pop(heap)->name;
  EXPECT_EQ(names, "acb");

  item ranked[] = {{1, 'a'}, {2, 'b'}, {3, 'c'}, {4, 'd'}, {5, 'e'}, {6, 'f'}, {7, 'g'}};
  for (item& i : ranked) BHEAP_Push(heap, &i);
  BHEAP_Remove(heap, &ranked[3]);  // g refills d's place, a leaf, and stays there
  BHEAP_Remove(heap, &ranked[1]);  // f refills b's place and sinks below e
  names.clear();
  for (item* i : heap) names += i->name;
  EXPECT_EQ(names, "aecgf");
  item stranger = {0, 'z'};
  BHEAP_Remove(heap, &stranger);
  EXPECT_EQ(heap.size(), 5);
}

TEST(HashTable, GrowsReplacesAndDeletes) {
  scoped_pool pool(FREE_LIST_POOL);
  hash_table<int, int> table;
  HASH_Create(table, 10, pool, pool);
  for (int key = -13; key < 13; key++) HASH_Insert(table, key, key * 2);
  EXPECT_EQ(table.bucket_count, 41);
  HASH_Insert(table, -5, 7);
  EXPECT_EQ(table.entry_count, 26);
  int value = 0;
  EXPECT_EQ(HASH_Lookup(table, -5, &value), 1);
  EXPECT_EQ(value, 7);
  HASH_Delete(table, 3);
  EXPECT_EQ(HASH_Lookup(table, 3, &value), 0);
  EXPECT_EQ(HASH_Lookup(table, 3), nullptr);
  EXPECT_EXIT(HASH_Delete(table, 3), ExitedWithCode(1), "key not in table");

  testing::internal::CaptureStderr();
  HASH_Dump_Stats(table);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(0, 16)\n(1, 25)\n"), std::string::npos);
}

TEST(HashTable, BucketCountsArePrimes) {
  scoped_pool pool;
  hash_table<int, int> table;
  for (const auto& [size, buckets] : {std::pair{0, 103}, {10, 13}, {13, 13}, {100, 101}, {1000, 1009}}) {
    HASH_Create(table, size, pool, pool);
    EXPECT_EQ(table.bucket_count, buckets) << size;
  }
  const auto is_prime = [](int n) {
    for (int d = 2; d * d <= n; d++)
      if (n % d == 0) return false;
    return true;
  };
  for (int n = 14, expected = 17; n < 200000; n++) {
    if (expected < n)
      for (expected = n; !is_prime(expected);) expected++;
    ASSERT_EQ(HASH_Next_Prime(n), expected) << n;
  }
}

TEST(HashTable, HashesAndComparisons) {
  EXPECT_EQ(HASH_String_Hash(""), 0);
  EXPECT_EQ(HASH_String_Hash("ab"), 'a' + 'b');
  EXPECT_EQ(HASH_String_Hash("\xff"), 255);
  EXPECT_EQ(HASH_Identity(0x123456789abcdef0u), int(0x9abcdef0u));
  const struct { uintptr_t Key; uint32_t Hash; } pointers[] = {
      {0x0, 0x0}, {0x12345678, 0x12262e}, {0xabcdef0123456789, 0x12366ee}};
  for (const auto& row : pointers)
    EXPECT_EQ(uint32_t(HASH_Pointer_Hash(reinterpret_cast<const void*>(row.Key))), row.Hash) << row.Key;
  int a = 0, b = 0;
  EXPECT_EQ(HASH_Equal_Pointer(&a, &a), 1);
  EXPECT_EQ(HASH_Equal_Pointer(&a, &b), 0);
  EXPECT_EQ(HASH_Equal_Int(-1, -1), 1);
  EXPECT_EQ(HASH_Equal_Int(1, 2), 0);
  char text[] = "key";
  EXPECT_EQ(HASH_String_Equal(text, "key"), 1);
  EXPECT_EQ(HASH_String_Equal(text, "kez"), 0);
}

// The bounded formatter keeps to its own rules: where they are those of the C library, it writes what snprintf writes;
// an unknown conversion is dropped, a lone "%" at the end writes nothing, and floating digits past the 18th are 0.
TEST(Text, BoundedFormatterFollowsItsRules) {
  auto formatted = [](auto... arguments) {
    char buffer[256];
    char* end = buf_printf(buffer, buffer + sizeof buffer, arguments...);
    return std::string(buffer, end);
  };
  EXPECT_EQ(formatted("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
  EXPECT_EQ(formatted("%x %#X %#x %#o %o", 255, 255, 0, 8, 0), "ff 0XFF 0 010 0");
  EXPECT_EQ(formatted("%lx %ld %lu", int64_t(0x123456789a), INT64_MIN, UINT64_MAX),
            "123456789a -9223372036854775808 18446744073709551615");
  EXPECT_EQ(formatted("[%.0d][%d][%.3d][%+d][% d]", 0, 0, 7, 5, 5), "[][0][007][+5][ 5]");
  EXPECT_EQ(formatted("%y|%.2s|%c%%|%*d|%-*d|%", "abcdef", 'q', 4, 1, 3, 2), "y|ab|q%|   1|2  |");
  EXPECT_EQ(formatted("%.3f %.0f %#.0f %e %E %g %G", 3.14159, 2.5, 2.0, 12345.678, 0.00012, 0.0001, 1e-5),
            "3.142 2 2. 1.234568e+04 1.200000E-04 0.0001 1E-05");
  EXPECT_EQ(formatted("%g %g %g %#g %.0g %g", 100000.0, 1000000.0, 0.0, 1.5, 7.0, -2.5), "100000 1e+06 0 1.50000 7 -2.5");
  // The double nearest this is 123456789012345683968; ecvt gives the C library's 17 digits at most.
  EXPECT_EQ(formatted("%.0f", 123456789012345678901.0), "123456789012345683000");
  EXPECT_EQ(formatted("%.20e", 1.0 / 3), "3.33333333333333300000e-01");
  EXPECT_EQ(formatted("%f %e", 1.0 / 0.0, -1.0 / 0.0), "inf -inf");

  const char* formats[] = {"%d", "%8.3f", "%-10.2e", "%+g", "%#x", "%012.4f", "%.10g", "%G", "%5.1f", "%e"};
  for (const char* format : formats)
    for (double value : {0.0, 1.0, -1.5, 123.456, 1e-7, 6.02e13, -9.875}) {
      char expected[128];
      if (format[1] == 'd' || format[2] == 'x')
        snprintf(expected, sizeof expected, format, int(value));
      else
        snprintf(expected, sizeof expected, format, value);
      const std::string ours = format[1] == 'd' || format[2] == 'x' ? formatted(format, int(value))
                                                                       : formatted(format, value);
      EXPECT_EQ(ours, expected) << format << " " << value;
    }
}

TEST(Text, BoundedBuffersFillUpAndGrowingTextsDoNot) {
  char buffer[5] = "....";
  char* end = buffer + 4;
  char* position = buf_append_int(buffer, end, -42);
  EXPECT_STREQ(buffer, "-42");
  EXPECT_EQ(buf_printf(position, end, "%s", "xyz"), end);
  EXPECT_STREQ(buffer, "-42x");
  EXPECT_EQ(format_text("%5000d|", 1).size(), 5001u);

  EXPECT_EQ(buf_append_char(position, end, 'A'), end);
  char one[1];
  EXPECT_EQ(buf_append_char(one, one + 1, 'A'), one + 1);
  EXPECT_EQ(one[0], 'A');
  EXPECT_EQ(buf_append_string(end, end, "d"), end);
  EXPECT_EQ(buf_append_char(buffer, end, '\0'), buffer);
  EXPECT_EQ(buffer[0], '\0');

  std::string numbers = "=";
  for (int64_t n : {int64_t(0), int64_t(9), int64_t(10), int64_t(99), int64_t(100), int64_t(-7), INT64_MIN, INT64_MAX})
    append_decimal(numbers += ' ', n);
  EXPECT_EQ(numbers, "= 0 9 10 99 100 -7 -9223372036854775808 9223372036854775807");
}
