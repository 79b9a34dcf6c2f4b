// Integer linear forms over symbolic products, in which addresses and subscripts are described. The optimiser builds
// them; disambiguation and the dumps read them.
#pragma once

#include <cstdint>

#include "util/span.h"

struct PACK;
struct RDECL;
struct TDEF;
struct VALUE;

enum DE_FACTOR_KIND : int32_t {
  DE_TEMP,
  DE_RDECL,
  DE_PACK,
  DE_PACK_SEED,
  DE_BSS_STATIC_SEED,
  DE_DEF_STATIC_SEED,
  DE_AUTO_SIZE_SEED,
  DE_STACK_PTR_SEED,
  DE_ARG_PTR_SEED,
  DE_RET_PTR_SEED,
  DE_TDEF,
  DE_TDEF_VEC,  // whichever of several definitions reaches
  DE_INDEX,     // any element number of a vector access
  DE_UNMATCH,   // a quantity that equals no other
};

struct DE_FACTOR {
  DE_FACTOR_KIND kind;
  int number;  // in order of creation
  union {
    VALUE* temp;
    RDECL* rdecl;
    PACK* pack;
    TDEF* tdef;
  };
  Span<TDEF*> tdefs;  // DE_TDEF_VEC
};

// A product. Terms are interned: equal products are one record.
struct TERM {
  int number;                // in order of creation
  Span<DE_FACTOR*> factors;  // by number, with repetitions
};

struct SUM_PAIR {
  int64_t coefficient;
  TERM* term;
};

// The first pair is the constant, with the empty product. The others stand in the order of their terms' numbers, each
// term once and none with the coefficient zero.
struct SUM {
  Span<SUM_PAIR> pairs;

  int64_t constant() const { return pairs.front().coefficient; }
  Span<SUM_PAIR> variable_pairs() const { return pairs.drop_front(); }
  bool is_constant() const { return pairs.size() == 1; }
};
