// The named pools behave as their tables say: which operations reuse, grow or stop.
#include <gtest/gtest.h>

#include <cstring>

#include "p2mem/p2mem.h"
#include "p3mem/p3mem.h"

namespace {

// LISTS marks an operation that works with the free lists, BUMP an alloc that does not take from
// them, GROW a realloc that leaves no moved block on them, and STUB one that stops the program
// with a message. For the named pools only LISTS under alloc and STUB under the other two change
// what is expected.
enum kind { LISTS, BUMP, GROW, STUB, NONE };

struct p2mem_row {
  const char* name;
  pool_record* pool;
  kind alloc, realloc, free;
};

// One token gives both the text and the address, so a row's name cannot drift from its pool; the
// expected messages are built from that text.
#define ROW(name, alloc, realloc, free) {#name, &name, alloc, realloc, free}
const p2mem_row p2mem_rows[] = {
    ROW(TDEF_defining_list_pool, BUMP, NONE, STUB),  ROW(TDEF_using_list_pool, BUMP, NONE, STUB),
    ROW(CSE_EXPR_table_pool, BUMP, GROW, NONE),      ROW(CSE_hash_table_pool_1, BUMP, GROW, NONE),
    ROW(CSE_hash_table_pool_2, BUMP, GROW, NONE),    ROW(CSE_PACK_table_pool, BUMP, GROW, NONE),
    ROW(CSE_slot_table_pool, BUMP, GROW, NONE),      ROW(CSE_entry_pool, LISTS, LISTS, LISTS),
    ROW(IVR_pool, BUMP, NONE, STUB),                 ROW(IVS_pool, BUMP, NONE, STUB),
    ROW(DE_table_pool_a, BUMP, GROW, NONE),          ROW(DE_table_pool_b, BUMP, GROW, NONE),
    ROW(DE_entry_pool, LISTS, NONE, LISTS),          ROW(STAT_number_table_pool, BUMP, GROW, NONE),
    ROW(STAT_temp_set_pool, BUMP, STUB, NONE),       ROW(BBLOCK_number_table_pool, BUMP, GROW, NONE),
    ROW(BBLOCK_dom_set_pool, BUMP, STUB, NONE),      ROW(BBLOCK_qloop_set_pool, BUMP, STUB, NONE),
    ROW(BBLOCK_work_set_pool, BUMP, STUB, NONE),     ROW(BBLOCK_temp_set_pool, BUMP, STUB, NONE),
    ROW(TEMP_number_table_pool, BUMP, GROW, NONE),   ROW(TEMP_live_set_pool, BUMP, STUB, NONE),
    ROW(TEMP_temp_set_pool, BUMP, STUB, NONE),       ROW(TEMP_vec_set_pool, BUMP, STUB, NONE),
    ROW(SEL_table_pool, BUMP, GROW, NONE),           ROW(TDU_table_pool, BUMP, GROW, NONE),
    ROW(TDEF_rtc_set_pool, BUMP, STUB, NONE),        ROW(TDEF_temp_set_pool, BUMP, STUB, NONE),
    ROW(TUSE_temp_set_pool, BUMP, STUB, NONE),       ROW(spare_table_pool, BUMP, GROW, NONE),
};
#undef ROW

// Whether a block given back to the pool's free list comes out of `alloc` again.
bool reuses(void* (*alloc)(size_t), pool_record& pool) {
  void* block = alloc(24);
  // The pool is called directly because an interface's own free may be a stub.
  pool_free(pool, block, 24);
  return alloc(24) == block;
}

// Whether a block that `realloc` moves is left on the free list.
bool grows_with_free_lists(void* (*realloc)(void*, size_t, size_t), pool_record& pool) {
  void* block = pool_alloc_nofree(pool, 16);
  // A second block on top keeps the first from growing in place, so that realloc has to move it.
  pool_alloc_nofree(pool, 16);
  static_cast<char*>(block)[15] = 'x';
  char* moved = static_cast<char*>(realloc(block, 16, 64));
  EXPECT_NE(moved, block);
  EXPECT_EQ(moved[15], 'x');
  // Asks the pool itself, since an interface that grows without free lists has an alloc that would
  // not look there.
  return pool_alloc(pool, 16) == block;
}

}  // namespace

TEST(PoolTables, OptimiserPoolsFollowTheirRules) {
  ASSERT_EQ(std::size(p2mem_rows), 30u);
  for (const p2mem_row& row : p2mem_rows) {
    const pool_rules& rules = row.pool->rules;
    EXPECT_EQ(rules.uses_free_lists, row.alloc == LISTS) << row.name;
    std::string no_realloc = std::string("No realloc for ") + row.name + ".";
    std::string no_free = std::string("No free for ") + row.name + ".";
    // A null message is read as empty text, because a null pointer cannot be compared with a
    // string.
    EXPECT_EQ(rules.no_realloc ? rules.no_realloc : "", row.realloc == STUB ? no_realloc : "") << row.name;
    EXPECT_EQ(rules.no_free ? rules.no_free : "", row.free == STUB ? no_free : "") << row.name;
  }
  // The pool rows are the first of the unit, in their order.
  const pool_record* defined[] = {
#define POOL(name, rules) &name,
#include "p2mem/pools.def"
#undef POOL
  };
  for (size_t i = 0; i < std::size(p2mem_rows); i++) EXPECT_EQ(defined[i], p2mem_rows[i].pool) << p2mem_rows[i].name;
}

TEST(PoolTables, CodeGeneratorInterfacesFollowTheirRules) {
  struct row {
    int first, last;
    kind alloc, realloc, free;
  };
  const row rows[] = {
      {1, 3, LISTS, LISTS, LISTS}, {4, 4, STUB, STUB, STUB},     {5, 6, BUMP, STUB, STUB},    {7, 7, LISTS, STUB, LISTS},
      {8, 9, BUMP, GROW, STUB},    {10, 10, STUB, STUB, STUB},   {11, 12, BUMP, STUB, STUB},  {13, 13, STUB, STUB, STUB},
      {14, 15, BUMP, GROW, STUB},  {16, 24, STUB, STUB, STUB},   {25, 25, BUMP, GROW, STUB},  {26, 27, BUMP, STUB, STUB},
      {28, 29, BUMP, GROW, STUB},  {30, 36, STUB, STUB, STUB},   {37, 39, LISTS, LISTS, LISTS},
      {40, 41, STUB, STUB, STUB},
  };
  int covered = 0;
  for (const row& r : rows) {
    for (int number = r.first; number <= r.last; number++, covered++) {
      // The ranges must follow each other without gap or overlap: were the row for 4 missing,
      // covered would be 3 when number is 5, and the test would stop.
      ASSERT_EQ(number, covered + 1);
      const p3mem_interface& interface = P3MEM_interfaces[number];
      EXPECT_EQ(interface.alloc == p3mem_No_Alloc, r.alloc == STUB) << number;
      EXPECT_EQ(interface.realloc == p3mem_No_Realloc, r.realloc == STUB) << number;
      EXPECT_EQ(interface.free == p3mem_No_Free, r.free == STUB) << number;
      EXPECT_EQ(interface.pool == nullptr, r.alloc == STUB) << number;
      // In the table a stubbed alloc comes with a stubbed realloc and free, so nothing is left to
      // run here.
      if (!interface.pool) continue;
      // Each real interface has a pool of its own.
      for (int other = 1; other < number; other++) EXPECT_NE(P3MEM_interfaces[other].pool, interface.pool) << number;

      pool_record& pool = *interface.pool;
      pool_init(pool);
      pool_rewind(pool);
      EXPECT_EQ(reuses(interface.alloc, pool), r.alloc == LISTS) << number;
      // The helper works with 16 bytes, not the 24 of the check before, so a block still on the
      // 24-byte list cannot be taken for the one that moved.
      if (r.realloc != STUB) EXPECT_EQ(grows_with_free_lists(interface.realloc, pool), r.realloc == LISTS) << number;
      // Only here does the interface's own free run; 40 bytes is a size class that the earlier
      // checks did not use.
      if (r.free == LISTS) {
        void* block = interface.alloc(40);
        interface.free(block, 40);
        EXPECT_EQ(interface.alloc(40), block) << number;
      }
      pool_release(pool);
    }
  }
  EXPECT_EQ(covered, P3MEM_INTERFACE_COUNT);
  // Each call runs in a child process, so the exit does not end the test. Interface 4 is all
  // stubs, 5 is the first with a real alloc but no realloc, and 8 the first that can grow but not
  // free.
  EXPECT_EXIT(P3MEM_interfaces[4].alloc(8), testing::ExitedWithCode(1), "p3mem_No_Alloc called.");
  EXPECT_EXIT(P3MEM_interfaces[5].realloc(nullptr, 8, 16), testing::ExitedWithCode(1), "p3mem_No_Realloc called.");
  EXPECT_EXIT(P3MEM_interfaces[8].free(nullptr, 8), testing::ExitedWithCode(1), "p3mem_No_Free called.");
}
