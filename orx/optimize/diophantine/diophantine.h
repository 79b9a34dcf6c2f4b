// Makes, combines and compares the linear forms of diophantine/sum.h.
//
// A SUM lives in the pool that its maker names and is never changed afterwards. Factors and terms live in DERIV_pool,
// so all of them die with p2mem_end_derivation_pools. Coefficients wrap.
#pragma once

#include <string>

#include "diophantine/sum.h"
#include "p2mem/p2mem.h"

// Limited arithmetic gives null for a result beyond P2OPT_de_max_sum_size or P2OPT_de_max_term_size.
enum DE_LIMIT { DE_UNLIMITED, DE_LIMITED };

// Starts fresh tables of factors and terms. The derivation pools must be open.
void DE_Init();
// Gives the tables back. The factors and terms stay, but no more can be made.
void DE_Release_Tables();

// The empty product, which goes with the constant of a sum.
inline TERM* unit_TERM = nullptr;

// Where a storage area starts, as far as its alignment tells; by seed kind.
inline SUM* DE_seed_sums[DE_RET_PTR_SEED + 1] = {};

// ---- Factors. The first six are interned; a DE_New_ factor equals only itself.

DE_FACTOR* DE_Factor_Temp(VALUE* temp);
DE_FACTOR* DE_Factor_Rdecl(RDECL* rdecl);
DE_FACTOR* DE_Factor_Pack(PACK* pack);
DE_FACTOR* DE_Factor_Pack_Seed(PACK* pack);
DE_FACTOR* DE_Factor_Tdef(TDEF* def);
DE_FACTOR* DE_Factor_Tdef_Vec(Span<TDEF*> defs);
DE_FACTOR* DE_New_Seed_Factor(DE_FACTOR_KIND seed);
DE_FACTOR* DE_New_Index_Factor();
DE_FACTOR* DE_New_Unmatch_Factor();

// The factor table's hash and equality. A seed is never looked up; an index or an unmatched factor equals no other.
int DE_Factor_Hash(const DE_FACTOR* factor);
bool DE_Factors_Equal(const DE_FACTOR* a, const DE_FACTOR* b);

// ---- Terms

// The term table's hash and equality, over the factors in their order.
int TERM_Hash(Span<DE_FACTOR*> factors);
bool TERM_Equal(Span<DE_FACTOR*> a, Span<DE_FACTOR*> b);

// The factors are in the order of their numbers.
TERM* TERM_Intern(Span<DE_FACTOR*> factors);
TERM* TERM_Of_Factor(DE_FACTOR* factor);
TERM* TERM_Multiply(DE_LIMIT limit, const TERM* a, const TERM* b);

// ---- Sums

// The order of the pairs of a sum: -1, 0 or 1. Terms are ordered as they were made, so that no order depends on an
// address.
int DE_Pair_Compare(const SUM_PAIR& a, const SUM_PAIR& b);

SUM* DE_Make_Constant_Sum(pool_record& pool, int64_t constant);
SUM* DE_Make_Term_Sum(pool_record& pool, TERM* term);
SUM* DE_Make_Factor_Sum(pool_record& pool, DE_FACTOR* factor);
// constant + coefficient * term
SUM* DE_Make_Linear_Sum(pool_record& pool, int64_t constant, int64_t coefficient, TERM* term);
SUM* DE_Make_Linear_Factor_Sum(pool_record& pool, int64_t constant, int64_t coefficient, DE_FACTOR* factor);
// The sum of any pairs: in any order, with repeated terms, zero coefficients, and any number of constants.
SUM* DE_Make_Sum(pool_record& pool, Span<const SUM_PAIR> pairs);
SUM* DE_Copy_Sum(pool_record& pool, const SUM* sum);

SUM* DE_Negate_Sum(pool_record& pool, const SUM* a);
SUM* DE_Scale_Sum(pool_record& pool, int64_t factor, const SUM* a);
SUM* DE_Shift_Sum(pool_record& pool, int64_t count, const SUM* a);
SUM* DE_Add_Constant(pool_record& pool, const SUM* a, int64_t constant);
SUM* DE_Add_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b);
SUM* DE_Subtract_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b);
// (a << count) + b
SUM* DE_Shift_Add_Sums(pool_record& pool, DE_LIMIT limit, int64_t count, const SUM* a, const SUM* b);
SUM* DE_Multiply_Sums(pool_record& pool, DE_LIMIT limit, const SUM* a, const SUM* b);

bool DE_Sums_Equal(const SUM* a, const SUM* b);
// These two ignore the constants.
bool DE_Sums_Same_Variables(const SUM* a, const SUM* b);
bool DE_Sums_Negated_Variables(const SUM* a, const SUM* b);

// The greatest common divisor of the variable coefficients; 0 for a constant.
int64_t DE_Variable_Gcd(const SUM* sum);

// Appends at `at`, as in (SUM:(CTERM:(5)(TERM:EMPTY))+(CTERM:(3)(TERM:(TEMP:t1)))), and returns the new end: `end`
// when the text did not fit, which leaves what did without a terminating zero.
char* DE_Format_Sum(char* at, char* end, const SUM* sum);
// To the information stream, at most 2,047 characters.
void DE_Print_Sum(const SUM* sum);

// Drops the sums that are made in DERIV_scratch_pool while it exists.
class ScratchSums {
 public:
  ScratchSums() { pool_save_mark(DERIV_scratch_pool, &mark_); }
  ~ScratchSums() { pool_restore_mark(DERIV_scratch_pool, mark_); }
  ScratchSums(const ScratchSums&) = delete;

 private:
  pool_mark_record mark_;
};
