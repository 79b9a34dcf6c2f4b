// The address vector of a gather, taken apart into the terms of its sum.
#pragma once

#include <vector>

#include "const/const.h"
#include "tdu/tdu.h"

// A value as it is at one place in its block.
struct address_term {
  VALUE* value = nullptr;
  int version = 0;

  // For a vector that is `unscaled` times 2 to the power `shift`, a constant of the multiplier's type.
  VALUE* unscaled = nullptr;
  VALUE* shift = nullptr;

  bool is_scalar() const { return !VALUE_Is_Vector_Temp(value); }
  bool is_constant() const { return CONST_Is_Int(value); }
  bool operator==(const address_term& other) const {
    return version == other.version && (value == other.value || (value && VALUE_Identical(value, other.value)));
  }
};

struct VAC_address_list {
  STAT* gather;
  address_term mask, length;
  int stores_before = 0;  // how many statements that may write memory precede it
  std::vector<address_term> terms;
  std::vector<int> marks;  // one per term: whether the list being compared with has it too
  int shared = 0;          // how many of the leading terms another list has too
  int scalars = 0;         // how many of the leading terms are constants or scalar temps

  bool has_lanes_of(const VAC_address_list& other) const { return mask == other.mask && length == other.length; }
  // A sum built for this gather serves `other` too: over all lanes, or over those of the same mask, and a vector sum
  // only as many lanes.
  bool serves(const VAC_address_list& other, bool as_vector) const {
    return (!mask.value || mask == other.mask) && (!as_vector || length == other.length);
  }
};

// The statement of the only definition that reaches the last use of `value` in `stat` that has only one.
STAT* VAC_Single_Def_Stat(const STAT* stat, const VALUE* value);
// 1 when no statement from `first` up to `last`, not including it, defines `value`.
int VAC_Not_Redefined_Between(const STAT* first, const STAT* last, const VALUE* value);
// The source of the copy that gives `value` its value where an addition before `stat` reads it, when the copy lies in
// a block that dominates the addition's; otherwise `value`.
VALUE* VAC_Resolve_Term_Copy(const STAT* stat, VALUE* value);

// Makes one 64-bit gather of two marked 32-bit ones whose elements are neighbours, and drops the list of the second.
void VAC_Combine_Gathers(std::vector<VAC_address_list>& lists);
