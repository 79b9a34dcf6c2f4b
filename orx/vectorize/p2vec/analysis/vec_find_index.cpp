// Finds each loop's invariants and indexes, the test that counts its iterations, and their number if it is known.
#include <algorithm>
#include <limits>
#include <vector>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/loop_length.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

// Those of its inner loops must be known. The statements are the loop's own.
void VEC_Collect_Loop_Temp_Sets(QLOOP* loop, const std::vector<STAT*>& stats) {
  TempsExcept& invariant = loop->info->invariant_temps = TempsExcept(TEMP_vec_set_pool);
  bit_set* single_def = loop->info->single_def_temps = TEMP_Set_New_Sparse(TEMP_vec_set_pool);
  auto note_definition = [&](const TEMP* temp) {
    invariant.contains(temp) ? TEMP_Set_Add(single_def, temp) : TEMP_Set_Remove(single_def, temp);
    invariant.remove(temp);
  };
  for (const STAT* stat : stats)
    if (!OPER_Is_Pseudo(stat->oper))
      for (VALUE* defined : stat->oper->defs()) note_definition(VALUE_As_Temp(defined));
  for (QLOOP* inner : loop->children()) {
    invariant.intersect(inner->info->invariant_temps);
    BITSET_Subtract(single_def, inner->info->invariant_temps.removed());
  }
}

bool is_index_increment(const QLOOP* loop, const OPER* op) {
  if (!op->is(OP_GADD) || OPER_Is_Volatile(op) || !TC_Is_Word_Integer(op->type()) || op->operands().size() != 2)
    return false;
  if (!VEC_Single_Def_Temp(loop, op->dest())) return false;
  const int self = op->operands()[0] == op->dest() ? 0 : 1;
  return op->operands()[self] == op->dest() && !op->inverted()[self] &&
         VEC_Invariant_Temp(loop, op->operands()[1 - self]);
}

void VEC_Find_Index_Increments(QLOOP* loop, const std::vector<STAT*>& stats) {
  for (STAT* stat : stats)
    if (is_index_increment(loop, stat->oper)) INDEX_INFO_Push(loop, INDEX_INFO_New(loop, stat));
}

// ---- The iteration count

// The number that the low bits of `bits` stand for in the type.
wide_int value_in(DTYPE dtype, uint64_t bits) {
  const bool is_unsigned = DTYPE_Is_Unsigned(dtype);
  if (DTYPE_Width(dtype) == 32) return is_unsigned ? wide_int(uint32_t(bits)) : wide_int(int32_t(bits));
  return is_unsigned ? wide_int(bits) : wide_int(int64_t(bits));
}

// Whether the index moves towards the limit, and cannot step over one that it has to hit.
bool is_countable(const QLOOP* loop, const counting_test& test) {
  if (test.relation == CMP_EQ || !DOM_Dominates(test.index->Def_Stat->bblock, loop->info->latch_block)) return false;
  const std::optional<int64_t> step = test.step();
  // Of a step in the wrong direction, only an early exit could make a valid program.
  if (!step) return test.relation != CMP_NE && BITSET_Count(loop->exits) == 1;
  if (test.relation == CMP_NE) return P2OPT_vec_enable_if_eqt ? *step == 1 || *step == -1 : *step != 0;
  return test.relation == CMP_LT || test.relation == CMP_LE ? *step > 0 : *step < 0;
}

// None when the loop would run past the limit, or all but for ever.
std::optional<int64_t> constant_count(const counting_test& test, int64_t step) {
  const uint64_t index_bits = CONST_Unsigned_Value(test.index->Init) + uint64_t(step) * test.increments;
  const wide_int first = value_in(test.dtype, value_in(test.index->Index_Temp->dtype, index_bits));
  const wide_int limit = value_in(test.dtype, CONST_Unsigned_Value(test.limit));
  const wide_int stride = step > 0 ? step : -wide_int(step);
  wide_int distance = step > 0 ? limit - first : first - limit;

  if (test.relation == CMP_NE && (distance < 0 || distance % stride != 0)) return std::nullopt;
  if (test.relation == CMP_LE || test.relation == CMP_GE) ++distance;
  const wide_int count = distance > 0 ? 1 + (distance + stride - 1) / stride : 1;
  if (count >= std::numeric_limits<int64_t>::max()) return std::nullopt;
  return count;
}

// Whether the count follows from the index's start, step and limit alone: the test reads the index just after its
// addition, in the index's own type, and the first addition does not wrap round in that type. Otherwise the count is
// taken from the first value that the test sees, in the test's type.
bool counts_from_start(const counting_test& test, int64_t step) {
  if (test.definition || test.increments != 1 || test.index->Index_Temp->dtype != test.dtype) return false;
  const wide_int start = value_in(test.dtype, CONST_Unsigned_Value(test.index->Init));
  if (value_in(test.dtype, CONST_Unsigned_Value(test.index->Init) + uint64_t(step)) != start + step) return false;
  // The ends are read as SI64 values. An order of unsigned values at or past 2^63 is not that of those.
  const wide_int limit = value_in(test.dtype, CONST_Unsigned_Value(test.limit));
  const wide_int most = std::numeric_limits<int64_t>::max();
  return test.relation == CMP_EQ || test.relation == CMP_NE || (start <= most && limit <= most);
}

// The x of a loop that runs from -(x - 1) up to 0, or null.
VALUE* negated_start_count(const QLOOP* loop, const INDEX_INFO* index) {
  const STAT* stat = index->Init_Stat;
  for (int copies = 0; stat && stat->oper->is(OP_ASSIGN) && copies < STAT_Count(); ++copies)
    stat = VEC_Only_Reaching_Stat(stat, stat->oper->src1());
  if (!stat || !stat->oper->is(OP_NEG)) return nullptr;
  stat = VEC_Only_Reaching_Stat(stat, stat->oper->src1());
  if (!stat || !stat->oper->is(OP_GADD) || stat->oper->operands().size() != 2) return nullptr;

  const OPER* sum = stat->oper;
  TEMP* count = VALUE_As_Temp(sum->operands()[0]);
  if (!count || sum->inverted()[0] || !CONST_Is_Int(sum->operands()[1], 1) || !sum->inverted()[1]) return nullptr;
  for (const TDEF* def : count->defining_tdefs)
    if (DOM_Stat_Reaches(stat, def->stat) && DOM_Reaches(def->stat->bblock, loop->header)) return nullptr;
  return VEC_Invariant_Temp(loop, count) ? count : nullptr;
}

// SI64 arithmetic of the count: a step that overflows clears `exact`, and so does a count that is refused, which
// the caller then takes as no count at all.
struct count_arithmetic {
  bool& exact;

  std::optional<int64_t> add(std::optional<int64_t> a, int64_t b) const {
    int64_t sum;
    if (a && !__builtin_add_overflow(*a, b, &sum)) return sum;
    exact = false;
    return std::nullopt;
  }
  std::optional<int64_t> divide(std::optional<int64_t> a, int64_t b) const {
    if (a && !(*a == std::numeric_limits<int64_t>::min() && b == -1)) return *a / b;
    exact = false;
    return std::nullopt;
  }
  VALUE* refused() const {
    exact = false;
    return CONST_Int(DTYPE_SI64, std::numeric_limits<int64_t>::max());
  }
  VALUE* result(std::optional<int64_t> count) const { return count ? CONST_Int(DTYPE_SI64, *count) : nullptr; }
};

// Both ends constant, d = limit - start: the count, row by row of the comparison.
VALUE* constant_iterations(comparison_code c, int64_t d, int64_t s, bool is_protected, const count_arithmetic& math) {
  switch (c) {
    case CMP_EQ:
      if (s == 0) return d != 0 && !is_protected ? math.result(1) : math.refused();
      return math.result(is_protected || d != s ? 1 : 2);
    case CMP_NE: {
      if (s == 0) return d == 0 && !is_protected ? math.result(1) : math.refused();
      const std::optional<int64_t> q = math.divide(d, s);
      if (!q) return nullptr;
      return *q * s != d || *q < 0 ? math.refused() : math.result(q);
    }
    case CMP_GT:
      if (!is_protected && s < d) return math.result(1);
      return s >= 0 ? math.refused() : math.result(math.divide(math.add(math.add(d, s), 1), s));
    case CMP_GE:
      if (!is_protected && s < d) return math.result(1);
      return s >= 0 ? math.refused() : math.result(math.add(math.divide(d, s), 1));
    case CMP_LT:
      if (!is_protected && s >= d) return math.result(1);
      return s <= 0 ? math.refused() : math.result(math.divide(math.add(math.add(d, s), -1), s));
    case CMP_LE:
      if (!is_protected && s > d) return math.result(1);
      return s <= 0 ? math.refused() : math.result(math.add(math.divide(d, s), 1));
    default: internal_error("Illegal comp");
  }
}

// One end known only at run time: a value of the program where the count is one, else null.
VALUE* symbolic_iterations(INDEX_INFO* index, VALUE* init, VALUE* limit, comparison_code c, int64_t s,
                           const count_arithmetic& math, bool& rewritten) {
  const bool unit_step = s == 1 || s == -1;
  switch (c) {
    case CMP_EQ:
      if (P2OPT_vec_enable_if_eqt && unit_step) return nullptr;
      return s == 0 ? math.result(1) : math.refused();
    case CMP_NE: return (P2OPT_vec_enable_if_eqt && unit_step) || s == 0 ? nullptr : math.refused();
    case CMP_GT:
      if (s >= 0) return math.refused();
      return s == -1 && CONST_Is_Int(limit, 0) ? init : nullptr;
    case CMP_GE:
      if (s >= 0) return math.refused();
      return s == -1 && CONST_Is_Int(limit, 1) ? init : nullptr;
    case CMP_LT:
      if (s <= 0) return math.refused();
      return s == 1 && CONST_Is_Int(init, 0) ? limit : nullptr;
    case CMP_LE: {
      if (s <= 0) return math.refused();
      if (s == 1 && CONST_Is_Int(init, 1)) return limit;
      if (s != 1 || !CONST_Is_Int(limit, 0) || !P2OPT_vec_new_loop_length || !index) return nullptr;
      // The index keeps the statement that gives its start: the derivations read the start from there.
      VALUE* count = negated_start_count(index->Def_Stat->bblock->qloop, index);
      rewritten = count;
      return count;
    }
    default: internal_error("Illegal comp");
  }
}

// The type of what the closing test reads: the source of a conversion between the index and the test, the type of an
// addition or a copy there, or the test's own.
operand_type_code compared_type_code(const counting_test& test) {
  const STAT* between = test.definition;
  if (!between) return test.test_type;
  const OPER* op = between->oper;
  return op->is(OP_ASSIGN) ? op->second_type() : op->type();
}

}  // namespace

DTYPE VEC_Length_Dtype(const counting_test& test, const VALUE* count) {
  DTYPE dtype = DTYPE_SI32;
  switch (compared_type_code(test)) {
    case TC_P64:
    case TC_SI64: dtype = DTYPE_SI64; break;
    case TC_I32: dtype = DTYPE_I32; break;
    case TC_I64: dtype = DTYPE_I64; break;
    default: break;
  }
  if (DTYPE_Width(dtype) == 64) return dtype;
  const wide_int most = DTYPE_Is_Signed(dtype) ? INT32_MAX : UINT32_MAX;
  if (count) return !VALUE_Is_Const(count) || CONST_Int_Value(count) <= most ? dtype : DTYPE_SI64;
  const VALUE* init = test.index->Init;
  const bool fits = test.relation == CMP_LT && test.increments > 0 && CONST_Is_Int(init) &&
                    CONST_Int_Value(init) >= 0 && test.index->Index_Temp->dtype == test.dtype && test.dtype == dtype;
  return fits ? dtype : DTYPE_SI64;
}

namespace {

// The header runs for a whole strip before its test is looked at, so it must leave no trace and carry nothing over.
bool is_search_header(const QLOOP* loop) {
  if (loop->first_child) return false;
  scoped_pool pool;
  bit_set* defined = TEMP_Set_New_Sparse(pool);
  for (STAT* stat : loop->header->stats()) {
    const OPER* op = stat->oper;
    if (OPER_Is_Pseudo(op)) continue;
    const RDECL* callee = STAT_Callee(stat);
    if (OPER_Is_Store(op) || (OPER_Is_Call(op) && !(callee && callee->nse))) return false;
    for (VALUE* used : op->uses())
      if (!VEC_Invariant_Temp(loop, used) && !VEC_Is_Index_Temp(loop, used) &&
          !TEMP_Set_Member(defined, VALUE_As_Temp(used)))
        return false;
    for (VALUE* result : op->defs()) TEMP_Set_Add(defined, VALUE_As_Temp(result));
  }
  const OPER* exit = loop->header->last_stat->oper;
  return exit->is(OP_IF_EQT, OP_IF_REL) &&
         !(VEC_Invariant_Temp(loop, exit->src1()) && VEC_Invariant_Temp(loop, exit->src2()));
}

// The header's test is a search loop's exit. The blocks are not in their final order yet: the closing test may come
// first.
bool has_search_exit(const QLOOP* loop) {
  const int header = loop->header->number;
  return BITSET_Member(loop->exits, header) && !BITSET_Member(loop->back_edges, header) && is_search_header(loop);
}

// An unsigned counter that can step over its limit may wrap round instead, and leave a search to its other exit.
bool may_wrap_in_search(const QLOOP* loop, const counting_test& test) {
  if (!DTYPE_Is_Unsigned(test.dtype) || test.relation == CMP_NE || !has_search_exit(loop)) return false;
  const std::optional<int64_t> step = test.step();
  if (step && abs_long(*step) == 1 && (test.relation == CMP_LT || test.relation == CMP_GT)) return false;
  const bool stops_far_below_the_top = step && *step > 0 && *step < INT32_MAX && CONST_Is_Int(test.limit) &&
                                       CONST_Unsigned_Value(test.limit) <= uint64_t{INT32_MAX};
  return !stops_far_below_the_top;
}

// The count of a loop whose bottom test is `exit_test`, in `count`: a constant, a value of the program, or null when it
// is known only at run time. False, with `count` null, when the test does not count the loop's iterations.
bool VEC_Exit_Iteration_Count(const STAT* exit_test, bool is_protected, VALUE*& count, bool& rewritten) {
  count = nullptr;
  rewritten = false;
  QLOOP* loop = exit_test->bblock->qloop;
  require(exit_test == loop->info->closing_test(), "a bottom test is its loop's closing test");
  const std::optional<counting_test> test = VEC_Counting_Test(loop);
  if (!test || !is_countable(loop, *test) || may_wrap_in_search(loop, *test)) return false;

  const std::optional<int64_t> step = test->step();
  if (!step) return true;
  const bool constant_ends = CONST_Is_Int(test->index->Init) && CONST_Is_Int(test->limit);
  if (constant_ends && !counts_from_start(*test, *step)) {
    const std::optional<int64_t> constant = constant_count(*test, *step);
    if (constant) count = CONST_Int(DTYPE_SI64, *constant);
    return constant.has_value();
  }
  if (!constant_ends) {
    if (test->relation == CMP_NE && !P2OPT_vec_enable_if_eqt) return false;
    // Where the test reads the index before or after its addition, only the run time knows the count.
    if (test->increments != 1 || test->index->Index_Temp->dtype != test->dtype) return true;
  }
  bool exact = true;
  count = VEC_Iteration_Count(test->index, test->index->Init, CONST_Int(DTYPE_SI64, *step), test->limit, false,
                              is_protected, test->relation, exact, rewritten);
  if (exact) return true;
  count = nullptr;
  rewritten = false;
  return false;
}

// ---- Exits

void refuse(QLOOP* loop, int message) {
  if (!loop->first_child) report_loop_vector_diag(loop, message, VEC_Loop_Position(loop));
  loop->info->unvectorizable = true;
  loop->info->cannot_be_forced = message == MSG_UNVECTORIZABLE_LOOP_STRUCTURE;
}

// An exit behind the closing test that a forced loop could not keep: any but a search loop's.
bool has_exit_after(const QLOOP* loop, const BBLOCK* block) {
  for (const BBLOCK* exit : BBLOCK_table.members(loop->exits))
    if (exit->number > block->number && (exit != loop->header || !is_search_header(loop))) return true;
  return false;
}

void set_loop_length(QLOOP_INFO* info, const STAT* exit_test, VALUE* count, bool rewritten) {
  const counting_test test = *VEC_Counting_Test(exit_test->bblock->qloop);
  info->new_loop_length_p = rewritten;
  info->length_dtype = VEC_Length_Dtype(test, count);
  info->length_type_code = dtype_value_kind(info->length_dtype);
  info->loop_length = VALUE_Is_Const(count) ? CONST_Cast(info->length_dtype, count) : count;
}

// The exits are judged in block order, and the first that fails names the reason. A loop that is
// refused for its count alone may be forced, unless an exit behind the closing test cannot be kept.
void VEC_Analyse_Loop_Exits(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  for (BBLOCK* exit : BBLOCK_table.members(loop->exits)) {
    if (!BITSET_Member(loop->back_edges, exit->number)) {
      if (exit != loop->header || !is_search_header(loop)) return refuse(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE);
      info->loop_exit = true;
      continue;
    }
    const STAT* exit_test = exit->last_stat;
    VALUE* count = nullptr;
    bool rewritten = false;
    if (!VEC_Exit_Iteration_Count(exit_test, info->protected_loop, count, rewritten) ||
        (!count && exit_test->oper->is(OP_IF_EQT) && !P2OPT_vec_enable_if_eqt))
      return refuse(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE);
    const int64_t threshold =
        info->directives->vector_threshold ? info->directives->vector_threshold : P2OPT_vec_threshold;
    if (VALUE_Is_Const(count) && (CONST_Int_Value(count) <= 0 || threshold > CONST_Int_Value(count))) {
      set_loop_length(info, exit_test, count, rewritten);
      refuse(loop, MSG_ITERATION_COUNT_TOO_SMALL);
      info->cannot_be_forced = has_exit_after(loop, exit);
      return;
    }
    set_loop_length(info, exit_test, count, rewritten);
  }
}

DTYPE compared_dtype(operand_type_code type) {
  if (type == TC_P64) return DTYPE_SI64;
  return TC_Is_Word_Integer(type) ? TC_Dtype(type) : DTYPE_NONE;
}

}  // namespace

VALUE* VEC_Iteration_Count(INDEX_INFO* index, VALUE* init, VALUE* step, VALUE* limit, bool subtract, bool is_protected,
                           comparison_code comparison, bool& exact, bool& rewritten) {
  exact = true;
  const count_arithmetic math{exact};
  auto value_of = [](VALUE* value) -> std::optional<int64_t> {
    if (!CONST_Is_Int(value)) return std::nullopt;
    VALUE* cast = CONST_Cast(DTYPE_SI64, value);
    require(cast, "Can't calculate const convert");
    return CONST_Int_Value(cast);
  };
  std::optional<int64_t> s = value_of(step);
  require(s.has_value(), "Can't calculate const convert");
  if (subtract) {
    if (*s == std::numeric_limits<int64_t>::min()) return exact = false, nullptr;
    s = -*s;
  }
  const std::optional<int64_t> i = value_of(init), l = value_of(limit);
  if (!i || !l) return symbolic_iterations(index, init, limit, comparison, *s, math, rewritten);
  int64_t d;
  if (__builtin_sub_overflow(*l, *i, &d)) return exact = false, nullptr;
  return constant_iterations(comparison, d, *s, is_protected, math);
}

std::optional<int64_t> counting_test::step() const {
  if (!CONST_Is_Int(index->Incr)) return std::nullopt;
  const uint64_t added = index->Incr_Flag ? -CONST_Unsigned_Value(index->Incr) : CONST_Unsigned_Value(index->Incr);
  const bool narrow = DTYPE_Width(dtype) == 32 || DTYPE_Width(index->Index_Temp->dtype) == 32;
  return value_in(narrow ? DTYPE_SI32 : DTYPE_SI64, added);
}

std::optional<counting_test> VEC_Counting_Test(const QLOOP* loop) {
  const STAT* branch = loop->info->closing_test();
  const OPER* op = branch->oper;
  counting_test test{};
  test.test_type = op->type();
  test.dtype = compared_dtype(op->type());
  if (test.dtype == DTYPE_NONE) return std::nullopt;
  require(op->comparison() <= CMP_LE, "Illegal comp");
  const bool stays_if_true = loop->contains(BBLOCK_First_Succ(branch->bblock));
  test.relation = stays_if_true ? op->comparison() : OPER_Comp_Negate_Int(op->comparison());

  VALUE* counter = op->src1();
  test.limit = op->src2();
  if (VEC_Invariant_Temp(loop, counter)) {
    std::swap(counter, test.limit);
    test.relation = OPER_Comp_Swap(test.relation);
  }
  test.index = VEC_Index_Value_Of(loop, counter, branch, &test.definition);
  if (!test.index || !VEC_Invariant_Temp(loop, test.limit)) return std::nullopt;
  if (!DTYPE_Is_Integer_Or_Pointer(counter->dtype) || DTYPE_Width(counter->dtype) < 32) return std::nullopt;

  test.increments = 1;
  if (const STAT* between = test.definition)
    test.increments = between->oper->is(OP_GADD) + !DOM_Stat_Strictly_Reaches(between, test.index->Def_Stat);
  return test;
}

namespace {

// The loops of one outermost loop's nest. Every loop's temp sets are found, inner loops first, since a loop's sets
// leave out what its inner loops define; a loop's increments are found as soon as its sets are, while its statements
// are still in the caches. Then the exits of each attempted loop, outer loops first: they change nothing that the
// sets and increments read.
void VEC_Find_Loop_Indexes_Of_Loop(QLOOP* outermost, const LoopStatements& statements) {
  std::vector<QLOOP*> nest;  // depth first, a loop before those in it and those before its next sibling
  for (std::vector<QLOOP*> work{outermost}; !work.empty();) {
    QLOOP* loop = work.back();
    work.pop_back();
    nest.push_back(loop);
    const size_t siblings = work.size();
    for (QLOOP* inner : loop->children()) work.push_back(inner);
    std::reverse(work.begin() + siblings, work.end());
  }
  for (auto loop = nest.rbegin(); loop != nest.rend(); ++loop) {
    const std::vector<STAT*> stats = statements.own(*loop);
    VEC_Collect_Loop_Temp_Sets(*loop, stats);
    if (VEC_Is_Attempted(*loop)) VEC_Find_Index_Increments(*loop, stats);
  }
  for (QLOOP* loop : nest)
    if (VEC_Is_Attempted(loop)) VEC_Analyse_Loop_Exits(loop);
}

}  // namespace

void VEC_Find_Loop_Indexes() {
  const LoopStatements statements;
  for (QLOOP* outermost : outermost_qloops()) VEC_Find_Loop_Indexes_Of_Loop(outermost, statements);
}
