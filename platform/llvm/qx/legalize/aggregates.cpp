// Splits first-class records and arrays, complex values above all, into their scalar members.

#include "qx/legalize/splitter.h"
#include "qx/legalize/steps.h"

namespace llvm::legalize {
namespace {

// The indexes that lead to a scalar member.
using Path = SmallVector<unsigned, 2>;

// Walks the type depth first and shares one `path`, which each level restores before it goes on. A
// record of a float and an array of two i32 gives (0), (1, 0) and (1, 1). A scalar gives one empty
// path, an empty record none.
void collectPaths(Type* type, Path& path, SmallVectorImpl<Path>& paths) {
  if (!type->isAggregateType()) return paths.push_back(path);
  const unsigned members = type->isStructTy() ? type->getStructNumElements() : type->getArrayNumElements();
  for (unsigned i = 0; i < members; ++i) {
    path.push_back(i);
    collectPaths(ExtractValueInst::getIndexedType(type, i), path, paths);
    path.pop_back();
  }
}

SmallVector<Path> pathsOf(Type* type) {
  Path path;
  SmallVector<Path> paths;
  collectPaths(type, path, paths);
  return paths;
}

// Where the parts of the member at `indexes` begin, and how many they are.
std::pair<size_t, size_t> rangeOf(Type* type, ArrayRef<unsigned> indexes) {
  // The paths are in lexicographic order and a prefix sorts before its extensions, so those less
  // than `member` are exactly the ones in front of it. For the paths (0), (1, 0) and (1, 1), the
  // index 1 gives the range that begins at 1 and has 2 parts.
  const Path member(indexes.begin(), indexes.end());
  return {count_if(pathsOf(type), [&](const Path& path) { return path < member; }),
          pathsOf(ExtractValueInst::getIndexedType(type, indexes)).size()};
}

class AggregateSplitter final : public Splitter {
 public:
  using Splitter::Splitter;

 private:
  bool isSplit(const Type* type) const override { return type->isAggregateType(); }

  // The parts follow the order of pathsOf. The join, the ranges and the memory accesses below all
  // count on that order.
  Parts split(Value* whole) override {
    Parts parts;
    for (const Path& path : pathsOf(whole->getType())) parts.push_back(b.CreateExtractValue(whole, path));
    return parts;
  }

  // Not through the builder, which would fold constant members into a constant aggregate again.
  Value* join(ArrayRef<Value*> parts, Type* type) override {
    // The undefined start does not show in the result, since each scalar member is then inserted
    // over it.
    Value* whole = UndefValue::get(type);
    for (auto [part, path] : zip(parts, pathsOf(type))) whole = b.Insert(InsertValueInst::Create(whole, part, path));
    return whole;
  }

  Optional<Parts> rewrite(Instruction& instruction) override {
    if (auto* extract = dyn_cast<ExtractValueInst>(&instruction)) {
      Value* whole = extract->getAggregateOperand();
      const Parts parts = partsOf(whole);
      // The extracted member may be an aggregate itself, and then its result is several
      // neighbouring parts.
      auto [first, count] = rangeOf(whole->getType(), extract->getIndices());
      return Parts(parts.begin() + first, parts.begin() + first + count);
    }
    if (auto* insert = dyn_cast<InsertValueInst>(&instruction)) {
      // This list is a copy, in which only the range of the inserted member is overwritten; the
      // other parts pass through unchanged.
      Parts parts = partsOf(insert->getAggregateOperand());
      copy(partsOf(insert->getInsertedValueOperand()),
           parts.begin() + rangeOf(insert->getType(), insert->getIndices()).first);
      return parts;
    }
    if (auto* load = dyn_cast<LoadInst>(&instruction)) {
      Parts parts;
      // Each scalar gets an access of its own, so padding between the members is not read. A
      // volatile load becomes several volatile loads.
      for (const Path& path : pathsOf(load->getType())) {
        auto [address, alignment] = locate(*load, path);
        parts.push_back(b.CreateAlignedLoad(ExtractValueInst::getIndexedType(load->getType(), path), address, alignment,
                                            load->isVolatile()));
      }
      return parts;
    }
    if (auto* store = dyn_cast<StoreInst>(&instruction)) {
      Value* whole = store->getValueOperand();
      for (auto [part, path] : zip(partsOf(whole), pathsOf(whole->getType()))) {
        auto [address, alignment] = locate(*store, path);
        b.CreateAlignedStore(part, address, alignment, store->isVolatile());
      }
      // A store has no result, hence an empty list, which differs from the None of an instruction
      // that is not handled here.
      return Parts();
    }
    return None;
  }

  // The leading zero steps through the pointer to the aggregate itself, and the path then selects
  // the member. The alignment is what the access still guarantees at the member's offset: with an
  // access aligned to 8 and a member at offset 12, it is 4.
  std::pair<Value*, Align> locate(Instruction& access, const Path& path) {
    SmallVector<Value*> indexes = {b.getInt32(0)};
    for (unsigned index : path) indexes.push_back(b.getInt32(index));
    Type* type = getLoadStoreType(&access);
    return {b.CreateInBoundsGEP(type, getLoadStorePointerOperand(&access), indexes),
            commonAlignment(getLoadStoreAlignment(&access), layout.getIndexedOffsetInType(type, indexes))};
  }
};

}  // namespace

bool splitAggregates(Function& function) { return AggregateSplitter(function).run(); }

}  // namespace llvm::legalize
