#include "ILGen/ParallelCopy.h"

#include <set>

#include "ILGen/ILGenFunction.h"

#include "const/value.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

ParallelCopy::ParallelCopy(ILGenFunction& F, Listener* listener) : Builder(&F.getBuilder()), Observer(listener) {}

VALUE* ParallelCopy::createSpill(VALUE* like) const {
  return Builder ? Builder->createTempLike(like) : GraphBuilder::createTempLike(like);
}

POSITION* ParallelCopy::Copy::getPosition() const {
  SIMDGEN_ASSERT(Position);
  return Position;
}

bool ParallelCopy::ByTempNumber::operator()(const VALUE* a, const VALUE* b) const {
  return VALUE_As_Temp(a)->number < VALUE_As_Temp(b)->number;
}

void ParallelCopy::addCopy(VALUE* dest, VALUE* source) {
  SIMDGEN_ASSERT(isTemporaryValue(dest));
  SIMDGEN_ASSERT(!DestSrcList.count(dest));
  DestSrcList.emplace(dest, source);
}

void ParallelCopy::sequentialize() {
  Seq.clear();
  std::map<VALUE*, VALUE*> loc;  // where the contents that a value had before the copies are now
  std::vector<VALUE*> toDo, ready;
  std::set<VALUE*> written;
  for (const auto& [dest, source] : DestSrcList) {
    loc[source] = source;
    toDo.push_back(dest);
  }
  for (const auto& [dest, source] : DestSrcList)
    if (!loc.count(dest)) ready.push_back(dest);

  auto append = [&](VALUE* dest, VALUE* source, bool isSpill) {
    Copy& copy = *Seq.emplace_back(std::make_unique<Copy>(dest, source));
    if (Observer) isSpill ? Observer->updateSpill(copy) : Observer->updateSeq(copy);
  };
  while (!toDo.empty()) {
    while (!ready.empty()) {
      VALUE* b = ready.back();
      ready.pop_back();
      VALUE* a = DestSrcList.at(b);
      VALUE* c = loc[a];
      append(b, c, /*isSpill=*/false);
      written.insert(b);
      // A destination that a copy of another type wrote does not hold the source's value: the source's contents
      // stay where they were, and a destination among them is saved by a spill when its turn comes.
      if (!haveSameDType(b, a)) continue;
      loc[a] = b;
      if (a == c && isTemporaryValue(a) && DestSrcList.count(a)) ready.push_back(a);
    }
    VALUE* b = toDo.back();
    toDo.pop_back();
    // Written already: a later copy from the same source may have moved that source's contents on from b.
    if (loc[DestSrcList.at(b)] == b || written.count(b)) continue;
    // On a cycle.
    VALUE* spill = createSpill(b);
    append(spill, b, /*isSpill=*/true);
    loc[b] = spill;
    ready.push_back(b);
  }
}

void ParallelCopy::emit(ILBuilder& builder) {
  if (Seq.empty() && !DestSrcList.empty()) sequentialize();
  for (const auto& copy : Seq) {
    VALUE* dest = copy->getDest();
    VALUE* source = copy->getSource();
    if (dest == source) continue;
    builder.setPosition(copy->getPosition());
    if (isConstantValue(source)) source = builder.convertToDType(GraphBuilder::getValueDType(dest), source);
    builder.insertOperation(haveSameDType(dest, source) ? builder.createAssign(dest, source)
                                                        : builder.createConv(dest, source));
  }
  builder.clearPosition();
}

std::string ParallelCopy::getString() const {
  std::string text;
  for (const auto& [dest, source] : DestSrcList)
    text += (text.empty() ? "" : ", ") + valueString(dest) + " = " + valueString(source);
  return "{ " + text + " }";
}

void ParallelCopy::print(unsigned indent) const { indentedDbgs(indent) << getString(); }

}  // namespace simdgen::ilgen
