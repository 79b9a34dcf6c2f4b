// The kinds of the edges between a memory access and a call, row for row.
#include <gtest/gtest.h>

#include "p2vec/analysis/dep_edges.h"

namespace {

TEST(CallEdgeTest, EveryOrderAccessAndCallKind) {
  struct Row {
    bool access_first, access_stores;
    VS_TYPE call;
    std::optional<dep_flag> kind;
  };
  // A call of kind VS_READ writes memory, one of kind VS_WRITE only reads it, and a VS_CALL is neither.
  const Row rows[] = {
      {true, false, VS_CALL, std::nullopt},   {true, false, VS_WRITE, std::nullopt},
      {true, false, VS_READ, REF_DEF_MEM},    {true, true, VS_CALL, DEF_REF_MEM},
      {true, true, VS_WRITE, DEF_REF_MEM},    {true, true, VS_READ, DEF_DEF_MEM},
      {false, false, VS_WRITE, std::nullopt}, {false, false, VS_CALL, DEF_REF_MEM},
      {false, false, VS_READ, DEF_REF_MEM},   {false, true, VS_CALL, DEF_DEF_MEM},
      {false, true, VS_READ, DEF_DEF_MEM},    {false, true, VS_WRITE, REF_DEF_MEM},
  };
  for (const Row& row : rows)
    EXPECT_EQ(VEC_Call_Edge_Kind(row.access_first, row.access_stores, row.call), row.kind)
        << row.access_first << row.access_stores << VS_TYPE_Name(row.call);
}

}  // namespace
