#include "ILGen/ParallelCopy.h"

#include <map>
#include <string>
#include <vector>

#include "../open_routine.h"
#include "simdgen/ILBuild/GraphBuild.h"

using simdgen::GraphBuilder;
using simdgen::ilgen::ParallelCopy;

namespace {

using ParallelCopyTest = OpenRoutineTest;

// The sequence as "d=s" texts, with a spill temporary as "n".
std::vector<std::string> sequenceOf(ParallelCopy& copies, const std::map<VALUE*, std::string>& names) {
  copies.sequentialize();
  std::vector<std::string> texts;
  auto name = [&](VALUE* value) { return names.count(value) ? names.at(value) : std::string("n"); };
  for (const auto& copy : copies.getSequence()) texts.push_back(name(copy->getDest()) + "=" + name(copy->getSource()));
  return texts;
}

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
      copies.addCopy(temps[i], temps[digits % Count]);
    }
    copies.sequentialize();
    for (const auto& copy : copies.getSequence()) contents[copy->getDest()] = contents.at(copy->getSource());
    for (VALUE* temp : temps) EXPECT_EQ(contents[temp], expected[temp]) << copies.getString();
    EXPECT_LE(copies.getSequence().size(), size_t{Count + Count / 2}) << copies.getString();
  }
}

TEST_F(ParallelCopyTest, OrdersCopiesAsTheirDependencesAndDestinationsSay) {
  VALUE* a = GraphBuilder::createTemp(DTYPE_I64);
  VALUE* b = GraphBuilder::createTemp(DTYPE_I64);
  VALUE* c = GraphBuilder::createTemp(DTYPE_I64);
  VALUE* d = GraphBuilder::createTemp(DTYPE_I64);
  VALUE* narrow = GraphBuilder::createTemp(DTYPE_I8);
  const std::map<VALUE*, std::string> names = {{a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}, {narrow, "i8"}};
  using Texts = std::vector<std::string>;
  const struct {
    std::vector<std::pair<VALUE*, VALUE*>> Copies;  // destination, source
    Texts Sequence;
  } cases[] = {
      {{{a, c}, {b, d}}, {"b=d", "a=c"}},              // independent: the later destination first
      {{{b, a}, {c, b}}, {"c=b", "b=a"}},              // a chain
      {{{a, b}, {b, a}}, {"n=b", "b=a", "a=n"}},       // a swap
      {{{b, a}, {c, a}}, {"c=a", "b=c"}},              // a shared source is read from the copy before
      {{{b, a}, {narrow, a}}, {"i8=a", "b=a"}},        // a narrower copy does not hold a's value
      {{{a, a}}, {}},                                  // a copy to itself
  };
  for (const auto& row : cases) {
    ParallelCopy copies;
    for (auto [dest, source] : row.Copies) copies.addCopy(dest, source);
    EXPECT_EQ(sequenceOf(copies, names), row.Sequence) << copies.getString();
  }
  ParallelCopy twice;
  twice.addCopy(a, b);
  EXPECT_DEATH(twice.addCopy(a, c), "");
}

}  // namespace
