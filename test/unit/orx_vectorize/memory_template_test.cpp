// The directives' say over a memory statement's vector access.
#include <gtest/gtest.h>

#include "il/qloop.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/records/qloop_info.h"
#include "p2vec/records/vstat.h"

namespace {

// vovertake lets an access be overtaken unless the statement carries a recurrence between iterations; said off, or not
// said, it never does.
TEST(MemoryTemplateTest, VovertakeLeavesRecurrencesInOrder) {
  loop_directive_set directives;
  QLOOP_INFO info;
  info.directives = &directives;
  QLOOP loop;
  loop.info = &info;
  VSTAT vstat;

  const struct {
    VS_TYPE type;
    bool overtaken;
  } rows[] = {{VS_NORMAL, true}, {VS_CINDEX, true}, {VS_MACRO_LD, true}, {VS_IT_A, false},
              {VS_IT_M, false},  {VS_IT_AM, false}, {VS_IT_MA, false}};
  for (const auto& row : rows) {
    vstat.vs_type = row.type;
    directives.vovertake = {};
    EXPECT_FALSE(ILG_Vovertake_Off(&loop, &vstat)) << VS_TYPE_Name(row.type);
    directives.vovertake = ON_BY_DIRECTIVE;
    EXPECT_EQ(ILG_Vovertake_Off(&loop, &vstat), row.overtaken) << VS_TYPE_Name(row.type);
    directives.vovertake = OFF_BY_DIRECTIVE;
    EXPECT_FALSE(ILG_Vovertake_Off(&loop, &vstat)) << VS_TYPE_Name(row.type);
  }
}

}  // namespace
