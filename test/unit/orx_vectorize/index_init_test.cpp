// The value that an index of a loop starts from when a piece of the loop starts.
#include <deque>

#include "../routine_fixture.h"
#include "il/qloop.h"
#include "p2vec/generate/ilg_piece.h"

namespace {

class IndexInitTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    loop.info = &info;
  }

  INDEX_INFO* index(VALUE* init) {
    INDEX_INFO* made = &indexes.emplace_back();
    made->Index_Temp = temp();
    made->Index_Temp->vec_index = true;  // as a record made for the loop marks it
    made->Init = init;
    info.index_infos.push_front(made);
    return made;
  }

  QLOOP_INFO info;
  QLOOP loop;
  std::deque<INDEX_INFO> indexes;
};

// j = i before the loop: an earlier piece has moved i on, so j starts from where i started, through any chain.
TEST_F(IndexInitTest, AnIndexStartingFromAnotherTakesThatOnesStart) {
  VALUE* zero = CONST_Int(DTYPE_SI64, 0);
  TEMP* invariant = temp();
  INDEX_INFO* i = index(zero);
  INDEX_INFO* j = index(i->Index_Temp);
  INDEX_INFO* k = index(j->Index_Temp);
  INDEX_INFO* m = index(invariant);
  EXPECT_EQ(ILG_Index_Init(&loop, i), zero);
  EXPECT_EQ(ILG_Index_Init(&loop, j), zero);
  EXPECT_EQ(ILG_Index_Init(&loop, k), zero);
  EXPECT_EQ(ILG_Index_Init(&loop, m), invariant);
}

// Two indexes that start from each other leave the chain where it turns back.
TEST_F(IndexInitTest, AChainThatTurnsBackEnds) {
  INDEX_INFO* i = index(nullptr);
  INDEX_INFO* j = index(i->Index_Temp);
  i->Init = j->Index_Temp;
  EXPECT_EQ(ILG_Index_Init(&loop, j), j->Index_Temp);
  EXPECT_EQ(ILG_Index_Init(&loop, i), i->Index_Temp);
}

}  // namespace
