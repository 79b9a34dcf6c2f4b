#include "ILGen/ParallelCopy.h"

#include <map>

#include "../open_routine.h"
#include "simdgen/ILBuild/GraphBuild.h"

using simdgen::GraphBuilder;
using simdgen::ilgen::ParallelCopy;

using ParallelCopyTest = OpenRoutineTest;

// Every way to give four temporaries a source each: chains, swaps, longer cycles, shared sources and self-copies.
TEST_F(ParallelCopyTest, HasTheEffectOfCopyingAtOnce) {
  constexpr int Count = 4, Ways = Count * Count * Count * Count;
  VALUE* temps[Count];
  for (VALUE*& temp : temps) temp = GraphBuilder::createTemp(DTYPE_I64);

  for (int way = 0; way != Ways; ++way) {
    ParallelCopy copies;
    std::map<VALUE*, VALUE*> contents, expected;
    for (int i = 0, digits = way; i != Count; ++i, digits /= Count) {
      contents[temps[i]] = temps[i];
      expected[temps[i]] = temps[digits % Count];
      copies.addCopy(temps[i], temps[digits % Count], nullptr);
    }
    const auto sequence = copies.sequentialize();
    for (const auto& copy : sequence) contents[copy.Dest] = contents.at(copy.Source);
    for (VALUE* temp : temps) EXPECT_EQ(contents[temp], expected[temp]) << copies.getString();
    EXPECT_LE(sequence.size(), size_t{Count + Count / 2});
  }
}
