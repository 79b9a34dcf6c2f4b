// Copies that are meant to happen at one instant, and the sequence of ordinary copies that has the same effect.
#pragma once

#include <string>

#include "llvm/ADT/MapVector.h"

struct POSITION;
struct VALUE;

namespace simdgen {

class ILBuilder;

namespace ilgen {

class ParallelCopy {
 public:
  struct Copy {
    VALUE* Dest;
    VALUE* Source;
    POSITION* Position;
  };

  // The destination is a temporary that no other copy of the set writes.
  void addCopy(VALUE* dest, VALUE* source, POSITION* position);

  // Each destination is written once. A cycle costs one more copy, into a new temporary.
  llvm::SmallVector<Copy, 4> sequentialize() const;
  // At the builder's insertion point.
  void emit(ILBuilder& builder) const;

  std::string getString() const;

 private:
  // By destination. Most sets copy the values of a PHI node or two, and keep them without a heap allocation.
  llvm::SmallMapVector<VALUE*, Copy, 4> Copies;
};

}  // namespace ilgen
}  // namespace simdgen
