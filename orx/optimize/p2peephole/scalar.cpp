// Peepholes on single scalar operations: additions of zero, repeated operations, x - x, and conversion pairs.

#include <map>
#include <tuple>

#include "const/const.h"
#include "il/qloop.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"
#include "tdu/block_order.h"
#include "tdu/write_clock.h"

namespace {

// -0.0 + 0.0 is 0.0, so only the negative zero changes nothing.
bool adds_nothing(const VALUE* value) {
  if (!VALUE_Is_Const(value) || CONST_Sign(value) != 0) return false;
  return !DTYPE_Is_Float(value->dtype) || CONST_Is_Negative_Zero(value) || GLOB_fast_math;
}

// A 32-bit addition also extends its result, which a copy would not.
bool copy_can_replace(const OPER* add, const VALUE* source) {
  return source->dtype == add->dest()->dtype || (TC_Is_Integer(add->type()) && DTYPE_Width(add->dest()->dtype) == 64);
}

// Tells whether it made the copy.
bool drop_zero_operand(STAT* stat) {
  const OPER* add = stat->oper;
  VALUE* other = adds_nothing(add->src2()) ? add->src1() : adds_nothing(add->src1()) ? add->src2() : nullptr;
  if (CONST_Is_Int(other, 0)) other = CONST_Make(add->dest()->dtype, 0);
  if (!other || !copy_can_replace(add, other)) return false;
  PEEPHOLE_Make_Copy(stat, other);
  return true;
}

// Turns an operation of a commutative or unary group into a copy where its block has the result already. The walk
// goes block by block, and tells it of each statement in turn.
class ResultReuse {
 public:
  explicit ResultReuse(operation_group group) : group_(group) {}

  void start_block() { results_.clear(); }

  // Tells whether it made the statement a copy.
  bool step(STAT* stat) {
    bool reused = false;
    const OPER* op = stat->oper;
    if (op->is(group_)) {
      const VALUE *a = op->src1(), *b = op->value_in(SLOT_src2);
      if (std::less<>()(b, a)) std::swap(a, b);
      Result& known = results_[{op->bits(), op->dest()->dtype, a, b}];
      if (known.dest && !clock_.written_after(known.dest, known.time) && !clock_.written_after(a, known.time - 1) &&
          !clock_.written_after(b, known.time - 1)) {
        PEEPHOLE_Make_Copy(stat, known.dest);
        reused = true;
      } else {
        known = {op->dest(), clock_.now() + 1};
      }
    }
    // Only writes after the block's first such operation can spoil what it found, so the statements before that are
    // not timed: most blocks have none, and timing reads every result's temp.
    if (!results_.empty()) clock_.pass(stat);
    return reused;
  }

 private:
  struct Result {
    VALUE* dest;
    int time;
  };
  operation_group group_;
  WriteClock clock_;
  std::map<std::tuple<uint32_t, DTYPE, const VALUE*, const VALUE*>, Result> results_;
};

// Tells whether it made any copy. The walks go by the gathered order and ask for each operation some statements ahead,
// since the statements of a long routine lie farther apart than the caches reach; none of them links a statement.
bool reuse_results(operation_group group) {
  ResultReuse reuse(group);
  bool reused = false;
  const BlockOrder order;
  for (int index = 0; index < order.blocks(); index++) {
    reuse.start_block();
    for (STAT* stat : order.walk_block(index, stat_reads::operands)) reused |= reuse.step(stat);
  }
  return reused;
}

bool is_self_copy(const OPER* op) { return op->is(OP_ASSIGN) && op->dest() == op->src1(); }

// (SI64)(I32)x is (SI64)x for a signed x, if x is taken not to be negative.
void bypass_unsigned_step(const STAT* first) {
  VALUE* source = first->oper->src1();
  if (source == first->oper->dest()) return;
  for (const TUSE* use : first->tdefs[0]->reached_uses) {
    OPER* second = use->stat->oper;
    if (!TUSE_Only_Def(use) || !second->is(OP_CONV) || second->result_type() != TC_SI64) continue;
    if (!PEEPHOLE_Value_Holds(first, use->stat, source)) continue;
    second->src1() = source;
    second->set_type(TC_SI32);
  }
}

}  // namespace

void PEEPHOLE_Optimization4() {
  // The three rewrites share one walk, which a long routine would otherwise fetch from memory three times. Each sees a
  // statement as the rewrite before it has left it, and none of them looks at a later statement, so the result is
  // that of three walks.
  bool changed = false;
  ResultReuse reuse(OP_ADD);
  const BlockOrder order;
  for (int index = 0; index < order.blocks(); index++) {
    reuse.start_block();
    for (STAT* stat : order.walk_block(index, stat_reads::operands)) {
      // An addition of zero that leaves its destination as it was goes before the repeated additions are looked for,
      // so it defines nothing between two of them.
      if (stat->oper->is(OP_ADD) && drop_zero_operand(stat)) {
        changed = true;
        if (is_self_copy(stat->oper)) {
          STAT_Remove(stat);
          continue;
        }
      }
      changed |= reuse.step(stat);
      if (is_self_copy(stat->oper)) {
        STAT_Remove(stat);
        changed = true;
      }
    }
  }
  // Records that nothing touched are those that building them again would give.
  if (changed) invalidate_data_infos();
}

void PEEPHOLE_Optimization9() {
  if (reuse_results(OP_PSE)) invalidate_data_infos();
}

void PEEPHOLE_Optimization17() {
  bool changed = false;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (!op->is(OP_GADD) || !TC_Is_Word_Integer(op->type()) || op->type() == TC_P64) continue;
    if (op->operands().size() == 2 && op->operands()[0] == op->operands()[1] &&
        op->inverted()[0] != op->inverted()[1]) {
      const operand_type_code type = op->type();
      STAT_Replace_Oper(stat,
                        OPER_Inherit(OPER_New_Unary({OP_ASSIGN, type}, op->dest(), CONST_Int(TC_Dtype(type), 0)), op));
      changed = true;
    }
  }
  // Records that nothing touched are those that building them again would give.
  if (changed) invalidate_data_infos();
}

void PEEPHOLE_Optimization19() {
  if (!P2OPT_ignore_integer_overflow) return;
  require_phase_info(INFO_QLOOP_Compute);
  PEEPHOLE_Require_Data_Flow();
  for (const STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (stat->bblock->qloop && op->is(OP_CONV) && op->result_type() == TC_I32 && op->type() == TC_SI32)
      bypass_unsigned_step(stat);
  }
  invalidate_data_infos();
}
