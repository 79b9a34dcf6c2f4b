#include "ILGen/ParallelCopy.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

static std::string copyString(const ParallelCopy::Copy& copy) {
  return valueString(copy.Dest) + " = " + valueString(copy.Source);
}

static const ParallelCopy::Copy& traced(const char* kind, const ParallelCopy::Copy& copy) {
  SIMDGEN_DEBUG_TYPE("phielim", indentedDbgs(4) << kind << ": " << copyString(copy) << '\n');
  return copy;
}

void ParallelCopy::addCopy(VALUE* dest, VALUE* source, POSITION* position) {
  SIMDGEN_ASSERT(isTemporaryValue(dest));
  if (dest == source) {
    SIMDGEN_ASSERT(!Copies.count(dest));
    return;
  }
  const bool isNew = Copies.insert({dest, traced("Add parallel copy", {dest, source, position})}).second;
  SIMDGEN_ASSERT(isNew);
}

llvm::SmallVector<ParallelCopy::Copy, 4> ParallelCopy::sequentialize() const {
  // A single copy cannot overwrite what another one reads, and is the most common set.
  if (Copies.size() == 1) return {traced("normal", Copies.front().second)};
  llvm::SmallDenseMap<VALUE*, VALUE*> holder;  // where the old contents of a source are now
  for (const auto& [dest, copy] : Copies) holder[copy.Source] = copy.Source;
  llvm::SmallVector<VALUE*> ready;  // destinations whose old contents are not needed, or are safe elsewhere
  for (const auto& [dest, copy] : Copies)
    if (!holder.count(dest)) ready.push_back(dest);

  llvm::SmallVector<Copy, 4> sequence;
  llvm::SmallPtrSet<VALUE*, 8> written;
  auto writeReady = [&] {
    while (!ready.empty()) {
      const Copy copy = Copies.lookup(ready.pop_back_val());
      VALUE* current = holder[copy.Source];
      sequence.push_back(traced("normal", {copy.Dest, current, copy.Position}));
      written.insert(copy.Dest);
      if (isTemporaryValue(copy.Source)) holder[copy.Source] = copy.Dest;
      if (current == copy.Source && Copies.count(current)) ready.push_back(current);
    }
  };

  writeReady();
  // What is left lies on cycles.
  for (const auto& [dest, copy] : llvm::reverse(Copies)) {
    if (written.count(dest)) continue;
    VALUE* spill = holder[dest] = GraphBuilder::createTempLike(dest);
    sequence.push_back(traced("spill out", {spill, dest, copy.Position}));
    ready.push_back(dest);
    writeReady();
  }
  return sequence;
}

void ParallelCopy::emit(ILBuilder& builder) const {
  for (auto [dest, source, position] : sequentialize()) {
    builder.setPosition(position);
    if (isConstantValue(source)) source = builder.convertToDType(dest->dtype, source);
    builder.insertOperation(haveSameDType(dest, source) ? builder.createAssign(dest, source)
                                                        : builder.createConv(dest, source));
  }
  builder.clearPosition();
}

std::string ParallelCopy::getString() const {
  std::string text;
  for (const auto& [dest, copy] : Copies) text += (text.empty() ? "" : ", ") + copyString(copy);
  return "{ " + text + " }";
}

}  // namespace simdgen::ilgen
