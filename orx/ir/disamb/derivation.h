// What DERIV_Compute finds out about the address of a memory operation.
#pragma once

#include "diophantine/sum.h"

// The fact that an assertion states about its expression E.
enum ASSRT_TYPE {
  ASSRT_EQ,      // E = 0
  ASSRT_NE,      // E != 0
  ASSRT_GT,      // E > 0
  ASSRT_EQ_MOD,  // non_const_gcd * (E without its constant) + E's constant is a multiple of base
  ASSRT_NE_MOD,  // it is not
};
inline constexpr ASSRT_TYPE assertion_types[] = {ASSRT_EQ, ASSRT_NE, ASSRT_GT, ASSRT_EQ_MOD, ASSRT_NE_MOD};

// The variable coefficients of `expr` have no common divisor.
struct ASSRT {
  ASSRT* next_assrt;
  int number;
  SUM* expr;
  int32_t non_const_gcd;
  int32_t base;
};

// The facts that hold in a block. The lists of its dominators are tails of its own.
struct ASSRT_INFO {
  ASSRT* facts[ASSRT_NE_MOD + 1];
};

struct iinfo_node {
  SUM* stride;
  SUM* index;
  SUM* lower;
  SUM* absolute_index;  // index - lower
};

struct derivation {
  static constexpr int64_t removed = -1;

  int64_t size;   // of the access in bytes, or `removed`
  int64_t align;  // that the address is known to have
  struct {
    bool determined;
    int32_t residue;
    int32_t modulus;
  } best_align;
  SUM* address;
  ASSRT_INFO* assrt_info;  // null counts as no facts

  // Only for a subscripted access, and the two sums may be null even then.
  SUM* var_address;
  SUM* address_offset;
  Span<iinfo_node> iinfo_nodes;
};

// Set by DERIV_Compute: whether disambiguation uses the facts, and whether it compares subscript by subscript.
inline bool DIS_compare_contexts = false;
inline bool DIS_compare_subscripts = false;
