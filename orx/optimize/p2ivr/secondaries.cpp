// Puts loop tests and increments in one form, and gives copies, conversions and offsets of a 64-bit induction variable
// an increment of their own:
//
//   do { k = i; i += s; ... }        becomes        k = i - s; do { k += s; i += s; ... }

#include <utility>

#include "const/const.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2ivr/ivn.h"
#include "symtab/names.h"

namespace {

int temp_count = 0;

TEMP* IVR_New_Temp(DTYPE dtype) { return TEMP_Create(dtype, SYMTAB_Make_Qualified_Name("ivr", "ivr", ++temp_count)); }

STAT* IVR_Make_Assign(VALUE* dest, VALUE* source, const STAT* model) { return IL_New_Assign_Stat(dest, source, model); }

// A constant is converted here; a 64-bit destination takes it as a signed one.
STAT* IVR_Make_Convert(VALUE* dest, VALUE* source, const STAT* model) {
  require(DTYPE_Is_Integer_Or_Pointer(dest->dtype) && DTYPE_Is_Integer_Or_Pointer(source->dtype));
  if (CONST_Is_Int(source)) {
    const DTYPE as = DTYPE_Width(dest->dtype) == 64 ? DTYPE_SI64 : dest->dtype;
    return IVR_Make_Assign(dest, CONST_Int(as, CONST_Int_Value(source)), model);
  }
  return new_stat(OPER_Inherit(OPER_New_Conversion(OP_CONV, dest, source), model->oper));
}

// dest = a + b, with either negated; two constants are added here, wrapping as the destination's type does. A pointer
// is summed as a signed 64-bit integer.
STAT* IVR_Make_Sum(VALUE* dest, VALUE* a, VALUE* b, bool negate_a, bool negate_b, const STAT* model) {
  require(TC_Is_Word_Integer(VALUE_Type_Code(dest)), "Unexpected value type");
  const operand_type_code type = DTYPE_Is_Pointer(dest->dtype) ? TC_SI64 : VALUE_Type_Code(dest);
  if (CONST_Is_Int(a) && CONST_Is_Int(b)) {
    auto term = [](const VALUE* value, bool negate) {
      const uint64_t bits = CONST_Int_Value(value);
      return negate ? 0 - bits : bits;
    };
    return IVR_Make_Assign(dest, CONST_Int(dest->dtype, int64_t(term(a, negate_a) + term(b, negate_b))), model);
  }
  return new_stat(OPER_Inherit(OPER_New_Nary({OP_GADD, type}, dest, {b, a}, {negate_b, negate_a}), model->oper));
}

void replace_operand(OPER* op, const VALUE* old_value, VALUE* value) {
  for (VALUE*& operand : op->uses())
    if (operand == old_value) operand = value;
}

// n > i becomes i < n.
void orient_test(const CLOOP& cloop) {
  OPER* test = cloop.back_edge->oper;
  if (!test->is(OP_IF_REL)) return;
  const bool constant_first = VALUE_Is_Const(test->src1()) && VALUE_Is_Temp(test->src2());
  const bool invariant_first = VALUE_Is_Temp(test->src1()) && cloop.is_invariant(test->src1());
  if (!constant_first && !invariant_first) return;
  if (test->comparison() < CMP_GT || test->comparison() > CMP_LE)
    return require(constant_first, "Unexpected relational operator kind.");
  std::swap(test->src1(), test->src2());
  test->set_comparison(OPER_Comp_Swap(test->comparison()));
  IVR_changed = true;
}

// i = i + a + b becomes t = a + b; i = t + i. The step always ends up first. Tells whether the increment changed.
bool IVR_Split_Increment(IVN& ivn) {
  OPER* op = ivn.incr->oper;
  if (!op->is(OP_GADD)) return false;
  const int own = std::find(op->operands().begin(), op->operands().end(), ivn.temp) - op->operands().begin();
  const int last = op->operands().size() - 1;
  if (own > last || last == 0) return false;
  std::rotate(&op->operands()[own], &op->operands()[own] + 1, op->operands().end());
  std::rotate(&op->inverted()[own], &op->inverted()[own] + 1, op->inverted().end());
  if (last == 1) return own < last;

  OPER* step = OPER_Copy(op);
  OPER_Resize(step, SLOT_operands, last);
  step->dest() = ivn.incr_value = IVR_New_Temp(ivn.temp->dtype);
  STAT_Insert_Before(ivn.incr, new_stat(step));
  OPER* increment = OPER_New_Nary(op->word(), ivn.temp, {ivn.incr_value, ivn.temp}, {false, op->inverted()[last]});
  STAT_Replace_Oper(ivn.incr, OPER_Inherit(increment, op));
  IVR_changed = true;
  return true;
}

// The block on the edge from a loop's pre-header into it, made when the first statement goes there.
class Preloop {
 public:
  explicit Preloop(const CLOOP& cloop) : loop_(cloop.loop) {}

  STAT* IVR_Append_Preloop(STAT* stat) {
    if (!block_) block_ = BBLOCK_Split_Edge(loop_->pre_header, loop_->header);
    return BBLOCK_Append_Stat(block_, stat);
  }

 private:
  const QLOOP* loop_;
  BBLOCK* block_ = nullptr;
};

// One secondary of a variable that steps by an amount known before the loop.
class Reduction {
 public:
  Reduction(const CLOOP& cloop, const IVN& source, const Increment& increment, IVN& secondary, Preloop& preloop)
      : cloop_(cloop),
        source_(source),
        increment_(increment),
        secondary_(secondary),
        preloop_(preloop),
        stat_(secondary.incr),
        test_(cloop.back_edge->oper),
        before_(IVN_Stat_Precedes(cloop, secondary.incr, source.incr)) {}

  void IVR_Reduce_Secondary() {
    switch (stat_->oper->group()) {
      case OP_CONV: return reduce_conversion();
      case OP_GADD: return reduce_offset();
      case OP_ASSIGN: return take_over();
      default: return;
    }
  }

 private:
  STAT* IVR_Append_Preloop(STAT* stat) { return preloop_.IVR_Append_Preloop(stat); }

  VALUE* converted_before_loop(VALUE* value, DTYPE dtype) {
    if (value->dtype == dtype) return value;
    return IVR_Append_Preloop(IVR_Make_Convert(IVR_New_Temp(dtype), value, stat_))->oper->dest();
  }

  // Sets `variable` going so that, once stepped, it has the secondary's value. `start` is that value as computed from
  // the source before the loop. Returns the increment, unlinked.
  STAT* start_variable(TEMP* variable, VALUE* start) {
    VALUE* step =
        converted_before_loop(increment_.step, DTYPE_Is_Pointer(variable->dtype) ? DTYPE_SI64 : variable->dtype);
    secondary_.init =
        IVR_Append_Preloop(before_ ? IVR_Make_Sum(variable, start, step, false, !increment_.subtracted, stat_)
                                   : IVR_Make_Assign(variable, start, stat_));
    IVR_changed = true;
    return IVR_Make_Sum(variable, variable, step, false, increment_.subtracted, stat_);
  }

  // The secondary steps itself.
  void take_over() {
    TEMP* variable = secondary_.temp;
    secondary_.incr = start_variable(variable, converted_before_loop(increment_.variable, variable->dtype));
    STAT_Replace(stat_, secondary_.incr);
  }

  // The conversion starts from the variable's first value.
  void reduce_conversion() {
    const DTYPE dtype = secondary_.temp->dtype;
    if (!source_.init || (before_ && dtype == DTYPE_I32)) return;
    // A signed counter is taken never to overflow, but the low half of a wider one may.
    if (dtype == DTYPE_SI32 && !P2OPT_ignore_integer_overflow) {
      TEMP* wrapping = IVR_New_Temp(DTYPE_I32);
      STAT_Insert_Before(stat_, start_variable(wrapping, converted_before_loop(increment_.variable, DTYPE_I32)));
      return STAT_Replace_Oper(stat_,
                               OPER_Inherit(OPER_New_Conversion(OP_CONV, secondary_.temp, wrapping), stat_->oper));
    }
    if (!test_->uses().contains(secondary_.temp)) return take_over();
    TEMP* tested = IVR_New_Temp(dtype);
    STAT_Insert_After(stat_, start_variable(tested, converted_before_loop(increment_.variable, dtype)));
    replace_operand(test_, secondary_.temp, tested);
  }

  // The test and the conversions of v + c read a new variable instead.
  void reduce_offset() {
    const OPER* sum = stat_->oper;
    if (!before_ || !secondary_.incr_value || !cloop_.definitions.is_fixed(secondary_.incr_value)) return;
    if (sum->inverted()[sum->operands()[0] != increment_.variable]) return;
    auto is_conversion = [](const IVN& ivn) { return ivn.incr->oper->is(OP_CONV); };
    std::list<IVN>& dependents = secondary_.secondaries;

    TEMP *start = IVR_New_Temp(secondary_.temp->dtype), *variable = IVR_New_Temp(secondary_.temp->dtype);
    IVR_Append_Preloop(STAT_New_Copy(stat_))->oper->dest() = start;
    STAT_Insert_After(stat_, start_variable(variable, start));
    replace_operand(test_, secondary_.temp, variable);
    for (const IVN& dependent : dependents)
      if (is_conversion(dependent)) dependent.incr->oper->src1() = variable;
    dependents.remove_if(is_conversion);
  }

  const CLOOP& cloop_;
  const IVN& source_;
  const Increment increment_;
  IVN& secondary_;
  Preloop& preloop_;
  STAT* const stat_;
  OPER* const test_;
  const bool before_;  // the secondary is computed before its source is stepped
};

void reduce_secondaries(const CLOOP& cloop, IVN& source, Preloop& preloop) {
  const std::optional<Increment> increment = OPER_As_Increment(source.incr->oper);
  if (!increment || DTYPE_Width(source.temp->dtype) != 64) return;
  // A step that has just been split off is not among the definitions, nor among the invariants.
  if (!cloop.definitions.is_fixed(increment->step) || !cloop.is_invariant(increment->step)) return;
  if (VALUE_Is_Ltconst(increment->step)) return;
  for (IVN& secondary : source.secondaries) {
    const STAT* const computed = secondary.incr;
    Reduction(cloop, source, *increment, secondary, preloop).IVR_Reduce_Secondary();
    // A clone found in the same statement follows it when a take-over replaces it, rather than keep the freed one.
    for (IVN& clone : source.clones)
      if (clone.incr == computed) clone.incr = secondary.incr;
  }
}

}  // namespace

// IVR_changed tells of the changes that call for another run; putting the step first is not one of them, but it is a
// change all the same. A run that changes nothing leaves every analysis as it was.
void IVR_Optimization1() {
  const bool changed_before = std::exchange(IVR_changed, false);
  bool reordered = false;
  InductionVariables records;
  for (CLOOP& cloop : records.cloops) {
    if (cloop.do_not_opt) continue;
    orient_test(cloop);
    for (IVN* ivn : cloop.stepping_variables())
      for (IVN* link = ivn; link; link = link->secondaries.empty() ? nullptr : &link->secondaries.front())
        reordered |= IVR_Split_Increment(*link);
    Preloop preloop(cloop);
    for (IVN* ivn : cloop.stepping_variables()) reduce_secondaries(cloop, *ivn, preloop);
  }
  records.show();
  if (IVR_changed || reordered) invalidate_all_infos();
  IVR_changed |= changed_before;
}
