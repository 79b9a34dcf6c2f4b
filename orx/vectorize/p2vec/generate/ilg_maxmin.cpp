// Searches for an extreme under a branch: if (a[i] > m) { m = a[i]; k = i; }
//
// The vector code only finds the iteration that would assign last. After the loop the scalar test and its assignments
// run once, with the values of that iteration.
#include <algorithm>
#include <utility>

#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"
#include "util/fatal.h"

namespace {

VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }

bool is_assignment(const VSTAT* vstat) {
  return vstat->is(VS_MAXMIN_VAL, VS_MAXMIN_INDEX, VS_MAXMIN_ABS_VAL, VS_MAXMIN_PARA);
}

// What the assignments read. A subscript list counts as reading nothing.
std::vector<VALUE*> operands_of(const OPER* op) {
  std::vector<VALUE*> operands;
  for (VALUE* operand : op->uses())
    if (!OPER_Is_Memref(op) || VEC_Reads_As_Operand(op, operand)) operands.push_back(operand);
  return operands;
}

class ExtremeSearch {
 public:
  ExtremeSearch(vector_piece& piece, const VSTAT* test) : piece_(piece), test_(test), at_(piece.body) {
    const OPER* op = test->oper();
    assign_block_ = test->assigns_if_false ? BBLOCK_Second_Succ(test->block()) : BBLOCK_First_Succ(test->block());
    // The group's members follow its test, past the two statements of a select form's condition, while they share
    // its number. The other extreme of a combined search lies in the region of the test's other successor: the walk
    // takes its head, which is generated with this search, and passes over the rest of that region.
    const BBLOCK* nested = test->is(VS_MAXMIN_COMB) ? (test->assigns_if_false ? BBLOCK_First_Succ(test->block())
                                                                              : BBLOCK_Second_Succ(test->block()))
                                                    : nullptr;
    const VSTAT* member = test->next;
    if (!OPER_Is_Branch(op))
      for (int condition = 0; condition < 2 && member; ++condition) member = member->next;
    for (; member && (member->maxmin_group == test->maxmin_group || (nested && DOM_Dominates(nested, member->block())));
         member = member->next)
      if (member->maxmin_group == test->maxmin_group && is_assignment(member))
        assignments_.push_back(member);
      else if (member->maxmin_group != test->maxmin_group && !nested_head_ && member->is(VS_MAXMIN, VS_MAXMIN_COMB))
        nested_head_ = member;
    collect_preamble(test->stat, test->running_value);

    relation_ = test->assigns_if_false ? OPER_Comp_Negate_Int(op->comparison()) : op->comparison();
    const bool runs_first = op->src1() == test->running_value;
    if (!runs_first) relation_ = OPER_Comp_Swap(relation_);
    candidate_ = runs_first ? op->src2() : op->src1();
    is_min_ = relation_ == CMP_GT || relation_ == CMP_GE || relation_ == CMP_GTNAN || relation_ == CMP_GENAN;
    last_wins_ = relation_ == CMP_GE || relation_ == CMP_LE || relation_ == CMP_GENAN || relation_ == CMP_LENAN;
  }

  BBLOCK* generate() {
    if (!OPER_Is_Branch(test_->oper())) add_guard();
    candidates_ = ILG_Broadcast_Operand(at_, ILG_Vector_Operand(piece_, test_, candidate_));
    collect_needs();
    piece_.after.position = at_.position;
    if (!needs_winner_)
      find_value();
    else if (piece_.ploop->single_strip && !at_.mask && piece_.runs_always(piece_.block) && !piece_.info().loop_exit)
      find_winner_in_strip();
    else
      find_winner_across_strips();
    assign();
    if (nested_head_) generate_nested();
    return assign_block_;
  }

 private:
  // The other extreme of a combined search, under this search's mask, as its own block would have it.
  void generate_nested() {
    BBLOCK* const block = std::exchange(piece_.block, nested_head_->block());
    ILG_Report_Idiom(piece_, nested_head_, "Max/Min");
    piece_.nested_extremes[nested_head_] = ILG_Gen_Maxmin(piece_, nested_head_);
    piece_.block = block;
  }

  // The members of the chain that make the extreme so far from the variables, in their order.
  void collect_preamble(const STAT* reader, const VALUE* value) {
    const STAT* def = VALUE_Is_Temp(value) ? VEC_Only_Reaching_Stat(reader, value) : nullptr;
    if (!def || !piece_.loop->contains(def->bblock) || !def->vstat->is(VS_MAXMIN_INIT) ||
        std::count(preamble_.begin(), preamble_.end(), def->vstat))
      return;
    for (const VALUE* operand : operands_of(def->oper)) collect_preamble(def, operand);
    preamble_.push_back(def->vstat);
  }

  // (candidate beats extreme) && guard, as a select, an AND and a branch. The search runs in a block that every
  // iteration reaches, so the guard's mask takes the place of the body's.
  void add_guard() {
    const STAT* conjunction = test_->stat->next;
    VALUE* const* operands = conjunction->oper->operands().data();
    VALUE* guard = operands[0] == test_->oper()->dest() ? operands[1] : operands[0];
    if (guard->dtype == DTYPE_SI32)
      at_.mask = ILG_Emit_Vfmask(at_.unmasked(), TC_SI32, ILG_Vector_Operand(piece_, conjunction->vstat, guard), CMP_NE,
                                 CONST_Int(DTYPE_SI32, 0));
    else
      at_.mask = Mtemp_Get(piece_, conjunction->vstat, guard, piece_.body.length, piece_.body.mask);
    conjunction->vstat->vs_type = VS_NOP;
  }

  // Notes the vectors from which the scalar code needs an element.
  void collect_needs() {
    std::unordered_set<const VALUE*> available = {candidate_};
    for (const std::vector<const VSTAT*>* members : {&preamble_, &assignments_})
      for (const VSTAT* member : *members) {
        for (VALUE* operand : operands_of(member->oper())) {
          if (!available.insert(operand).second || ILG_Is_Scalar_Operand(operand)) continue;
          if (VTEMP_Class_Of(operand) == VTEMP_NONE || is_assigned(operand)) continue;
          needs_winner_ = true;
          if (!VEC_Index_Is_Plain(piece_.loop, operand))
            kept_.push_back({operand, ILG_Vector_Operand(piece_, member, operand)});
        }
        for (VALUE* result : member->oper()->defs()) available.insert(result);
        // With the extreme alone there is no telling whether any iteration came to the test.
        const bool only_copies = member->oper()->is(OP_ASSIGN) && member->oper()->dest() == test_->running_value;
        needs_winner_ |= !only_copies && (at_.mask || !piece_.runs_always(piece_.block) || piece_.info().loop_exit);
      }
    // Zeros of both signs compare equal, and the loop keeps the first of them, or the last. Only the winning
    // iteration's own element tells which.
    needs_winner_ |= TC_Is_Float(test_->oper()->type()) && !GLOB_fast_math;
  }

  bool is_assigned(const VALUE* value) const {
    return std::any_of(assignments_.begin(), assignments_.end(),
                       [&](const VSTAT* member) { return member->oper()->defs().contains(value); });
  }

  // Each element starts from the running value where its initialisation can be made before the loop: then the
  // extreme is never weaker than the start, and the scalar test after the loop has nothing left to decide.
  TEMP* new_accumulator() {
    const DTYPE dtype = candidates_->dtype;
    VALUE* start = ILG_Weakest_Value(dtype, is_min_);
    const DTYPE running = test_->running_value->dtype;
    const bool converts = running == dtype || (!DTYPE_Is_Float(running) && !DTYPE_Is_Float(dtype));
    if (converts && ILG_Init_Moves_Before_Loop(piece_, preamble_)) {
      for (const VSTAT* member : preamble_) ILG_Gen_Maxmin_Init(piece_, member);
      start = ILG_Emit_Conv(piece_.setup, dtype, test_->running_value);
      starts_from_running_value_ = true;
    }
    return ILG_Emit_Vbrd(piece_.setup, {piece_.setup, dtype}, start);
  }

  // A store of the extreme may run only where some iteration would have stored.
  bool assigns_memory() const {
    return std::any_of(assignments_.begin(), assignments_.end(),
                       [](const VSTAT* member) { return OPER_Is_Memref(member->oper()); });
  }

  void find_value() {
    if (piece_.ploop->single_strip && !at_.mask && piece_.runs_always(piece_.block) && !piece_.info().loop_exit) {
      extreme_ = ILG_Emit_Maxmin_Reduction(at_, candidates_, is_min_).value;
      // The extreme if it beats the running value, else the running value, by a select, unless it is stored.
      selects_ = !assigns_memory();
      return;
    }
    TEMP* best = new_accumulator();
    ILG_Emit_Compare_Select(at_, {is_min_ ? OP_MIN : OP_MAX, VALUE_Type_Code(best)}, best, candidates_, best);
    extreme_ = ILG_Emit_Maxmin_Reduction(piece_.after, best, is_min_).value;
    needs_test_ = !starts_from_running_value_ || assigns_memory();
  }

  void take_winner(const ILG_cursor& at, TEMP* best, TEMP* element) {
    extreme_ = ILG_Emit_Lvs(at, best, element);
    for (auto& [temp, value] : kept_)
      if (VALUE_Is_Vector_Temp(value)) value = ILG_Emit_Lvs(at, VALUE_As_Temp(value), element);
  }

  void find_winner_in_strip() {
    TEMP* element = ILG_Emit_Maxmin_Reduction(at_, candidates_, is_min_, last_wins_).element;
    take_winner(at_, candidates_, element);
    iteration_ = element;
    // A strip of no elements has no winner, and the test of the running value would read an extreme that the
    // reduction never made. A constant length is at least one here.
    if (!VALUE_Is_Const(piece_.info().loop_length)) done_ = ILG_Begin_If(piece_.after, element, CMP_GE, si64(0));
  }

  // Each element keeps its best candidate and the first iteration of the strip that had it.
  void find_winner_across_strips() {
    VALUE* never = si64(last_wins_ ? -1 : INT64_MAX);
    TEMP* best = new_accumulator();
    TEMP* strips = ILG_Emit_Vbrd(piece_.setup, {piece_.setup, DTYPE_SI64}, never);
    TEMP*& strip_base = piece_.ploop->strip_base;
    if (!strip_base) strip_base = ILG_Emit_Assign(piece_.setup, ILG_New_Vector_Temp(DTYPE_SI64), si64(0));

    const ILG_cursor winners =
        at_.under(ILG_Emit_Masked_Merge(at_, relation_, test_->oper()->type(), best, candidates_));
    ILG_Merge_Into(winners, strips, strip_base);
    for (auto& [temp, value] : kept_) {
      TEMP* kept = ILG_Emit_Vbrd(piece_.setup, {piece_.setup, temp->dtype}, CONST_Make(temp->dtype, 0));
      ILG_Merge_Into(winners, kept, value);
      value = kept;
    }

    ILG_cursor& after = piece_.after;
    VALUE* extreme = ILG_Emit_Maxmin_Reduction(after, best, is_min_).value;
    TEMP* holders = ILG_Emit_Vfmask(after, VALUE_Type_Code(best), extreme, CMP_EQ, best);
    strips = ILG_Emit_Vmrg(after.under(holders), {after, DTYPE_SI64}, strips, never);
    const vector_extreme strip = ILG_Emit_Maxmin_Reduction(after, strips, !last_wins_, last_wins_);
    // Some strip holds a winner when its base is no longer the sentinel: at least 0, or below the largest base.
    done_ = last_wins_ ? ILG_Begin_If(after, strip.value, CMP_GE, si64(0))
                       : ILG_Begin_If(after, strip.value, CMP_LT, never);
    take_winner(after, best, strip.element);
    iteration_ = ILG_Add(after, strip.value, strip.element);
    // A winner beat the running value, or equalled it where equal values win.
    needs_test_ = !starts_from_running_value_;
  }

  VALUE* index_in_winner(const VSTAT* member, const INDEX_INFO* index) const {
    const ILG_cursor& at = piece_.after;
    const DTYPE dtype = ILG_Index_Dtype(index);
    VALUE* steps = ILG_Add(at, iteration_, member->before_isn > index->Def_Stat->vstat->before_isn ? 1 : 0);
    VALUE* distance = ILG_Multiply(at, ILG_Emit_Conv(at, dtype, steps), ILG_Emit_Conv(at, dtype, index->Incr));
    TEMP* value = ILG_Emit_Assign(at, ILG_New_Vector_Temp(index->Index_Temp->dtype), index->Init);
    return ILG_Add(at, value, distance, index->Incr_Flag);
  }

  VALUE* value_in_winner(const VSTAT* member, VALUE* operand) const {
    if (operand == candidate_) return extreme_;
    if (VEC_Index_Is_Plain(piece_.loop, operand)) return index_in_winner(member, VTEMP_Info_Of(operand)->index_info);
    for (const auto& [temp, value] : kept_)
      if (temp == operand) return value;
    return ILG_Scalar_Operand(piece_.body, member, operand);
  }

  void replay(const VSTAT* member) {
    OPER* op = OPER_Copy(member->oper());
    if (op->has(SLOT_subscript_indexes)) OPER_Resize(op, SLOT_subscript_indexes, 0);
    for (VALUE*& operand : op->uses()) operand = value_in_winner(member, operand);
    ILG_Append_Own(piece_.after, op);
  }

  void assign() {
    ILG_cursor& at = piece_.after;
    for (const VSTAT* member : preamble_) replay(member);
    if (selects_) {
      VALUE* running = test_->running_value;
      extreme_ =
          ILG_Emit_Select(at, ILG_New_Vector_Temp(running->dtype), running, relation_, extreme_, extreme_, running);
      needs_test_ = false;
    }
    BBLOCK* join = needs_test_ ? ILG_Begin_If(at, test_->running_value, relation_, extreme_) : nullptr;
    for (const VSTAT* member : assignments_) {
      // A load of the extreme's own element would be made too late. The compare may read a conversion of the loaded
      // element (SI32 of an I32 load), and the extreme has the compare's type: an ASSIGN between the two would leave
      // the variable's register extended as the other type wants.
      if (member->is(VS_MAXMIN_VAL) && OPER_Is_Load(member->oper())) {
        TEMP* dest = VALUE_As_Temp(member->oper()->dest());
        ILG_Emit_Assign(at, dest, ILG_Emit_Conv(at, dest->dtype, extreme_));
      } else {
        replay(member);
      }
    }
    if (join) at.continue_in(join);
    if (done_) at.continue_in(done_);
  }

  vector_piece& piece_;
  const VSTAT* test_;
  const VSTAT* nested_head_ = nullptr;
  ILG_cursor at_;
  BBLOCK* assign_block_;
  std::vector<const VSTAT*> preamble_, assignments_;

  comparison_code relation_;  // of the extreme so far to a candidate that replaces it
  bool is_min_, last_wins_;
  VALUE* candidate_;
  TEMP* candidates_ = nullptr;

  bool needs_winner_ = false;
  bool starts_from_running_value_ = false;
  bool needs_test_ = true;                       // of the running value against the extreme, after the loop
  bool selects_ = false;                         // between the two instead
  std::vector<std::pair<VALUE*, VALUE*>> kept_;  // temps with their vectors, and in the end their values
  VALUE* extreme_ = nullptr;
  VALUE* iteration_ = nullptr;  // the winner's, from 0
  BBLOCK* done_ = nullptr;      // where to go on if there is no winner
};

}  // namespace

bool ILG_Init_Moves_Before_Loop(const vector_piece& piece, const std::vector<const VSTAT*>& init) {
  std::unordered_set<const VALUE*> made;
  for (const VSTAT* member : init) {
    const OPER* op = member->oper();
    if (OPER_Is_Memref(op) ? !OPER_Is_Load(op) || !ILG_Has_Scalar_Address(piece, member) : !op->is(OP_ASSIGN, OP_CONV))
      return false;
    if (!OPER_Is_Memref(op))
      for (const VALUE* operand : op->uses())
        if (!made.count(operand) && !ILG_Is_Scalar_Operand(operand)) return false;
    for (const VALUE* result : op->defs()) made.insert(result);
  }
  return true;
}

void ILG_Gen_Maxmin_Init(vector_piece& piece, const VSTAT* init) {
  require(init->is(VS_MAXMIN_INIT), "Unexpected vstat");
  ILG_Replay_Member(piece, piece.setup, init);
}

BBLOCK* ILG_Gen_Maxmin(vector_piece& piece, const VSTAT* test) { return ExtremeSearch(piece, test).generate(); }

BBLOCK* ILG_Gen_Maxmin_Loc(vector_piece& piece, const VSTAT* test) {
  require(test->is(VS_MAXMIN_LOC), "Unexpected vstat");
  return ExtremeSearch(piece, test).generate();
}
