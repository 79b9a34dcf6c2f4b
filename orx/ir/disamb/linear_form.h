// The integer arithmetic behind disambiguation: can the difference of two addresses take a certain value?
#pragma once

#include "disamb/derivation.h"
#include "disamb/disamb.h"
#include "util/small_vector.h"

// A SUM in scratch memory, whose unknowns need not be TERMs.
struct linear_form {
  struct pair {
    int64_t coefficient;
    const void* unknown;  // only compared
  };

  int64_t constant = 0;
  SmallVector<pair, 4> pairs;  // no unknown twice, no coefficient zero; most forms have a few

  linear_form() = default;
  linear_form(const SUM* sum);

  // Both wrap, as addresses do.
  void add(int64_t coefficient, const void* unknown);
  void add(int64_t factor, const linear_form& other);

  bool is_zero() const { return constant == 0 && pairs.empty(); }
};

linear_form operator-(linear_form a, const linear_form& b);

// A value, and the facts known where it is computed (null for none).
struct known_form {
  linear_form form;
  const ASSRT_INFO* facts = nullptr;
};

// Whether a - b + x can be zero for an x of low, low + step ... high. Definite if there is one x, and it must be.
DIS_ANSWER DIS_Linear_Ref_Ref(bool use_facts, const known_form& a, const known_form& b, int64_t low, int64_t high,
                              int64_t step);

struct memory_access {
  bool is_vector;
  int64_t size;
  known_form address;
};

// Whether two accesses fall on the same card or bank.
DIS_ANSWER DIS_Address_Conflict(DIS_RES_TYPE resolution, bool use_facts, const memory_access& a,
                                const memory_access& b);
