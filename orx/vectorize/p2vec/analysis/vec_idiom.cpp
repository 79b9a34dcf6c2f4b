// Recognises the carried dependences for which there is vector code all the same: reductions and recurrences.
//
// Such a dependence closes a chain of statements, each of which combines the value so far with something that does not
// depend on it. The chain's code is generated in one place, so what stands between its members must not mind that.
#include <algorithm>
#include <optional>
#include <vector>

#include "const/const.h"
#include "disamb/alias.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/idiom.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/var.h"
#include "tdu/tdu.h"

namespace {

bool OPER_Reads_Value(const OPER* op, const VALUE* value) { return IDIOM_Reads_Of(op, value) > 0; }

bool is_flow(const DEP_INFO* dep) { return dep->Dep_Flags.has_all(DEF_REF_TEMP | DI_ORDER); }

bool is_blocked(const VSTAT* vstat) {
  for (const DEP_INFO* dep : vstat->deps)
    if (dep->has(DI_UNVEC_DEP)) return true;
  return false;
}

bool runs_always(const QLOOP* loop, const VSTAT* vstat) { return VEC_Block_Runs_Always(loop, vstat->block()); }

// Drops what the recognition has recorded in the loop so far before it stops, so that a dump shows the loop as it was.
[[noreturn]] void fail_after_reset(const QLOOP* loop, const char* text, int line = __builtin_LINE()) {
  for (VSTAT* vstat : loop->info->vstats()) {
    vstat->idiom = {};
    vstat->vs_type = VS_NORMAL;
    vstat->macro_next = nullptr;
  }
  internal_error(text, line);
}

// ---- Candidates

// The one dependence that keeps the statement from being vectorised, if it may close a chain.
DEP_INFO* start_of_chain(const QLOOP* loop, const VSTAT* head) {
  // Both halves of an absolute value read the same temp, but the chain starts at the negation; and a load whose
  // subscript a shift computes from the value is reached through the shift.
  auto is_excused = [&](const DEP_INFO* dep) {
    const OPER* op = dep->target->oper();
    for (const DEP_INFO* other : head->deps) {
      if (!other->has(DI_UNVEC_DEP) || other->has(REF_REF_MEM)) continue;
      if (op->is(OP_SLCT_REL) && other->target->oper()->is(OP_NEG) &&
          IDIOM_Abs_Select_Of_Neg(other->target) == dep->target)
        return true;
      if (op->is(OP_ALD) && IDIOM_Shift_Feeds_Load_Index(other->target) &&
          IDIOM_Single_Order_Dep(other->target)->target == dep->target)
        return true;
    }
    return false;
  };
  DEP_INFO* start = nullptr;
  for (DEP_INFO* dep : head->deps) {
    if (!dep->has(DI_UNVEC_DEP) || dep->has(REF_REF_MEM) || is_excused(dep)) continue;
    if (start) return nullptr;
    start = dep;
  }
  if (!start || start->target->isn > head->isn) return nullptr;
  return start->has(DI_UNVEC_MAC) || (start->has(DI_UNVEC_ITER) && runs_always(loop, start->target)) ? start : nullptr;
}

// ---- What a member does to the value

enum class Step { Keep, Negate, Add, SubtractFrom, Multiply, And, Or, Xor, Maximum, Minimum };

// Of a select that chooses one of the two values that it compares. The vector code passes over a NaN.
std::optional<Step> select_step(const OPER* op, const VALUE* value) {
  if (TC_Is_Float(op->type()) && op->if_false() != value && !GLOB_fast_math) return std::nullopt;
  const bool greater = op->comparison() == CMP_GT || op->comparison() == CMP_GE;
  if (!greater && op->comparison() != CMP_LT && op->comparison() != CMP_LE) return std::nullopt;
  auto chooses = [&](const VALUE* a, const VALUE* b) {
    return VALUE_Identical(op->if_true(), a) && VALUE_Identical(op->if_false(), b);
  };
  if (chooses(op->src1(), op->src2())) return greater ? Step::Maximum : Step::Minimum;
  if (chooses(op->src2(), op->src1())) return greater ? Step::Minimum : Step::Maximum;
  return std::nullopt;
}

std::optional<Step> step_of(const OPER* op, const VALUE* value) {
  if (IDIOM_Reads_Of(op, value) != (op->is(OP_SLCT_REL) ? 2 : 1)) return std::nullopt;
  if (IDIOM_Keeps_Value(op) || OPER_Is_Store(op)) return op->src1() == value ? std::optional(Step::Keep) : std::nullopt;

  bool inverts_value = false, inverts_any = false;
  for (int i = 0; op->has(SLOT_inverted) && i < op->operands().size(); ++i) {
    inverts_any |= op->inverted()[i];
    inverts_value |= op->inverted()[i] && op->operands()[i] == value;
  }
  auto provided = [](bool condition, Step step) { return condition ? std::optional(step) : std::nullopt; };
  switch (op->group()) {
    case OP_NEG: return Step::Negate;
    case OP_GADD: return inverts_value ? Step::SubtractFrom : Step::Add;
    case OP_GIMUL:
    case OP_GFMUL: return provided(!inverts_value, Step::Multiply);
    case OP_SHIFT: return provided(IDIOM_Shift_Is_Multiply(op), Step::Multiply);
    case OP_GBANDOR: return provided(!inverts_any, op->logic() == LOGIC_AND ? Step::And : Step::Or);
    case OP_GBXOROP: return provided(!op->complemented(), Step::Xor);
    case OP_FMAX: return Step::Maximum;
    case OP_FMIN: return Step::Minimum;
    case OP_SLCT_REL: return select_step(op, value);
    default: return std::nullopt;
  }
}

bool are_alike(DTYPE a, DTYPE b) { return DTYPE_Width(a) == DTYPE_Width(b) && DTYPE_Is_Float(a) == DTYPE_Is_Float(b); }

// The liberties that the iteration instructions take with a floating recurrence. They add one term on one side of one
// factor, so the generator sums several terms, or multiplies several factors, before the carried value meets them; it
// multiplies the terms added after a factor by the factors that follow. A negation is exact wherever it lands; a
// divisor keeps the chain from being a recurrence at all.
class RecurrenceRewrites {
 public:
  void note(Step step, const OPER* op, const VALUE* value) {
    int others = 0;
    for (int i = 0; op->has(SLOT_operands) && i < op->operands().size(); ++i) others += op->operands()[i] != value;
    switch (step) {
      case Step::Negate: is_scaled_ = true; break;
      case Step::SubtractFrom: is_scaled_ = true; [[fallthrough]];
      case Step::Add: (is_scaled_ ? after_ : before_) += others; break;
      case Step::Multiply:
        regroups_ |= after_ > 0;
        is_scaled_ = true;
        factors_ += others;
        break;
      default: break;
    }
  }

  bool regroups() const { return regroups_ || before_ > 1 || after_ > 1 || factors_ > 1 || (before_ && after_); }

 private:
  int before_ = 0, after_ = 0, factors_ = 0;  // terms added before the first factor and after it, and the factors
  bool is_scaled_ = false, regroups_ = false;
};

// ---- A chain that ends in its head

class Reduction {
 public:
  explicit Reduction(const IdiomCandidate& candidate)
      : candidate_(candidate),
        loop_(candidate.loop),
        head_(candidate.head),
        variable_((candidate.is_in_memory() ? candidate.first() : head_)->oper()->value_in(SLOT_dest)) {}

  bool recognize() {
    if (!variable_ || !take_census()) return false;
    std::optional<IdiomCensus> census = IDIOM_Take_Census(candidate_);
    if (!census) return false;
    const InvertedOperands inverted = IDIOM_Count_Inverted_Operands();
    census->subtractions = inverted.subtractions;
    census->divisions = inverted.divisions;
    changes_sign_ = inverted.subtractions > 0;
    if (!collect_readers() || !IDIOM_Owns_Variable(candidate_)) return false;
    const VS_TYPE kind = classify(IDIOM_Census_Family(candidate_, *census), *census);
    if (kind == VS_NORMAL || !is_allowed(kind) || !IDIOM_Check_Member_Stores()) return false;
    if (regroups_floating(kind) && !P2OPT_associative_transformation) {
      if (!loop_->info->no_message)
        report_loop_vector_diag(loop_, MSG_REDUCTION_NEEDS_ASSOCIATIVE, VEC_Vstat_Position(head_));
      return false;
    }
    record(kind);
    return true;
  }

 private:
  // A member, and the chain's value as it reads it.
  struct ChainStep {
    VSTAT* member;
    const VALUE* value;
  };

  struct InvertedOperands {
    int subtractions = 0;  // sums with a term that is subtracted
    int divisions = 0;     // products with a divisor
  };

  // A statement outside the chain that reads a member's result.
  struct Reader {
    VSTAT* vstat;
    VSTAT* member;
  };

  // Reduces the chain to its runs of like steps.
  bool take_census() {
    const VALUE* value = variable_;
    for (VSTAT* member : candidate_.members) {
      const OPER* op = member->oper();
      if (!VEC_Control_Equivalent(member->block(), head_->block())) return false;
      if (member == candidate_.first() && candidate_.is_in_memory()) {
        if (!OPER_Is_Load(op) || op->type() != head_->oper()->type()) return false;
        continue;
      }
      std::optional<Step> step = step_of(op, value);
      if (!step || (OPER_Is_Store(op) && member != head_)) return false;
      rewrites_.note(*step, op, value);
      steps_.push_back({member, value});
      if (!OPER_Is_Store(op)) value = op->dest();
      if (!are_alike(value->dtype, variable_->dtype) || !add_step(*step, member)) return false;
    }
    return !runs_.empty();
  }

  bool add_step(Step step, VSTAT* member) {
    if (step == Step::Keep) return true;
    const OPER* previous = last_step_ ? last_step_->oper() : nullptr;
    last_step_ = member;
    // A negation goes into the factor before it.
    if (step == Step::Negate) return previous && previous->is(OP_GIMUL, OP_GFMUL);
    if (step == Step::SubtractFrom) step = Step::Add;
    if (runs_.empty() || runs_.back() != step) runs_.push_back(step);
    const bool compares = step == Step::Maximum || step == Step::Minimum;
    return !compares || !previous || previous->type() == member->oper()->type();
  }

  // A sum that subtracts anything, or a product that divides by anything, on the way of the chain's value. Such a sum
  // is a recurrence; such a product is neither.
  InvertedOperands IDIOM_Count_Inverted_Operands() const {
    InvertedOperands inverted;
    for (const ChainStep& step : steps_) {
      const OPER* op = step.member->oper();
      if (!op->is(OP_GADD, OP_GFMUL) || !op->has(SLOT_inverted)) continue;
      bool inverts = false;
      for (int i = 0; i < op->operands().size(); ++i) inverts |= op->inverted()[i];
      if (inverts) ++(op->is(OP_GADD) ? inverted.subtractions : inverted.divisions);
    }
    return inverted;
  }

  // A reader that comes before the chain is complete is put off until then, so it must not feed what lies between.
  bool can_wait_for_head(const VSTAT* reader) const {
    if (reader->isn > last_step_->isn) return true;
    if (!reader->is(VS_NORMAL) || reader->unsupported || reader->idiom.consumed || OPER_Is_Branch(reader->oper()) ||
        reader->block() != last_step_->block())
      return false;
    for (const DEP_INFO* dep : reader->deps)
      if (!can_wait_for_chain(dep) && !(dep->target->idiom.in_chain && !dep->has(DEF_REF_TEMP | DI_MEMORY_KINDS)))
        return false;
    return true;
  }

  // 1 when the statement may read a member's value from outside the chain; -1 when it may not, and 0 when the head
  // reads what the statement, a store or a copy, writes (only asked in mode 1). A statement so accepted is
  // `outside_ok`, and takes the values of this chain only.
  int IDIOM_Check_Outside_Use(VSTAT* reader, int mode) const {
    const OPER* op = reader->oper();
    if (reader->idiom.in_chain) return -1;
    if (reader->isn < head_->isn && (!reader->is(VS_NORMAL) || OPER_Is_Branch(op))) return -1;
    if (mode == 1 && (OPER_Is_Store(op) || op->is(OP_ASSIGN)))
      for (const VALUE* operand : op->operands())
        if (OPER_Reads_Value(head_->oper(), operand)) return 0;
    if (!can_wait_for_head(reader)) return -1;
    reader->idiom.visiting = true;
    for (const DEP_INFO* dep : reader->deps) {
      const VSTAT* target = dep->target;
      if (!is_screened(dep)) continue;
      const bool is_placed = target->isn <= reader->isn || target->isn >= head_->isn;
      if (target->idiom.in_chain || !is_placed || !IDIOM_Mark_Dependents(dep->target)) {
        reader->idiom.visiting = false;
        return -1;
      }
    }
    if (reader->idiom.outside_ok) return -1;
    reader->idiom.outside_ok = true;
    return 1;
  }

  // The dependences that take a value or an order on; those of the chain itself are resolved by it.
  static bool is_screened(const DEP_INFO* dep) {
    return dep->has(DEF_REF_TEMP | DEF_DEF_TEMP | DEF_REF_MEM | DEF_DEF_MEM) && !dep->has(DI_UNVEC_MAC | DI_UNVEC_ITER);
  }

  // Whether what the statement feeds, and what that feeds in turn, keeps out of the chain, goes back to a statement
  // that is being screened or stays between the head and the statement that feeds it. A walk over an explicit stack:
  // a statement is `visiting` while it is on the stack.
  bool IDIOM_Mark_Dependents(VSTAT* vstat) const {
    struct Frame {
      VSTAT* vstat;
      Chain<DEP_INFO>::iterator next;
      bool was_visiting;
    };
    std::vector<Frame> stack{{vstat, vstat->deps.begin(), std::exchange(vstat->idiom.visiting, true)}};
    bool passes = true;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (!passes || !(frame.next != frame.vstat->deps.end())) {
        frame.vstat->idiom.visiting = frame.was_visiting;
        stack.pop_back();
        continue;
      }
      const DEP_INFO* dep = *frame.next;
      ++frame.next;
      VSTAT* target = dep->target;
      if (!is_screened(dep) || (target->idiom.visiting && !target->idiom.in_chain)) continue;
      const int low = std::min(head_->isn, frame.vstat->isn), high = std::max(head_->isn, frame.vstat->isn);
      if (target->idiom.in_chain || target->isn < low || target->isn > high) {
        passes = false;
        continue;
      }
      stack.push_back({target, target->deps.begin(), std::exchange(target->idiom.visiting, true)});
    }
    return passes;
  }

  // An index has its values for all statements, wherever it is stepped.
  bool can_wait_for_chain(const DEP_INFO* dep) const {
    return dep->target->isn > head_->isn ||
           (dep->target->is(VS_INDEX) && VEC_Index_Is_Plain(loop_, dep->target->oper()->dest()));
  }

  bool collect_readers() {
    for (VSTAT* member : candidate_.members) {
      // A member that hands its value to two members forks the chain: a sum or a product has no such member, and
      // the other idioms never meet one, as the walk takes one path.
      int into_chain = 0;
      for (const DEP_INFO* dep : member->deps)
        into_chain += dep->target->idiom.in_chain && dep->has(DEF_REF_TEMP | DEF_REF_MEM);
      forks_ |= into_chain > 1;
      for (const DEP_INFO* dep : member->deps) {
        VSTAT* target = dep->target;
        if (target->idiom.in_chain || !dep->has(DI_TEMP_KINDS | DI_MEMORY_KINDS)) continue;
        if (!dep->has(DEF_REF_TEMP)) {
          if (!can_wait_for_chain(dep)) return false;
          continue;
        }
        const bool is_overwritten =
            member != head_ && member->oper()->dest() == variable_ && !candidate_.is_in_memory();
        if (is_overwritten || target->list_pair || IDIOM_Check_Outside_Use(target, 0) != 1) return false;
        readers_.push_back({target, member});
      }
    }
    return true;
  }

  VS_TYPE iteration_kind() const {
    if (runs_ == std::vector{Step::Add}) return VS_IT_A;
    if (runs_ == std::vector{Step::Multiply}) return VS_IT_M;
    if (runs_ == std::vector{Step::Add, Step::Multiply}) return VS_IT_AM;
    if (runs_ == std::vector{Step::Multiply, Step::Add}) return VS_IT_MA;
    // The walk has counted at least one operation, or nothing would be classified.
    if (runs_.empty()) internal_error("Operation count is incorrect.");
    return VS_NORMAL;
  }

  VS_TYPE IDIOM_Classify_Iteration() const {
    if (!runs_always(loop_, candidate_.first())) return VS_NORMAL;
    const VS_TYPE kind = iteration_kind();
    return kind != VS_NORMAL && IDIOM_Check_Iteration_Chain(kind) ? kind : VS_NORMAL;
  }

  // Whether the head is an array store that stores the member's value.
  bool IDIOM_Stores_Head(const VSTAT* member) const {
    if (!head_->oper()->is(OP_AST, OP_AST2)) return false;
    for (const DEP_INFO* dep : member->deps)
      if (dep->target == head_ && dep->has(DEF_REF_TEMP)) return true;
    return false;
  }

  // A recurrence that ends in a multiplication hands its members' values on only to what follows the head, through an
  // array that the head stores.
  bool IDIOM_Check_Iteration_Chain(VS_TYPE kind) const {
    if (!VS_TYPE_Is_Iteration(kind)) internal_error("Incorrect macro type.");
    // A list's element can be read and stored by other iterations of the same strip.
    for (const VSTAT* member : candidate_.members)
      for (const DEP_INFO* dep : member->deps)
        if (dep->has(DEF_REF_TEMP | DEF_REF_MEM) && dep->target->list_pair) return false;
    // The walk follows one path, so a member hands its value on to one member only.
    if (forks_) internal_error("The macro chain has two path.");
    if (kind != VS_IT_M && kind != VS_IT_AM) return true;
    for (const auto [reader, member] : readers_)
      if (reader->isn < head_->isn || !IDIOM_Stores_Head(member)) return false;
    return true;
  }

  // A reduction has only its final value; a recurrence has all of them. So a sum whose partial values are read, or
  // that subtracts the value so far, is a recurrence; a product whose partial values are read is neither.
  VS_TYPE IDIOM_Classify_Sum_Prod(VS_TYPE mode) const {
    if (forks_) return VS_NORMAL;
    const bool may_iterate = mode == VS_SUM && runs_always(loop_, head_) && !head_->list_pair;
    if (!readers_.empty()) return may_iterate ? VS_IT_A : VS_NORMAL;
    if (mode == VS_SUM) return !changes_sign_ ? VS_SUM : may_iterate ? VS_IT_A : VS_NORMAL;
    return head_->list_pair ? VS_NORMAL : VS_PROD;
  }

  VS_TYPE IDIOM_Classify_Select(VS_TYPE mode) const {
    if (mode != VS_MAXMIN_F && mode != VS_BITOP_MAC) internal_error("Macro type is incorrect.");
    if (head_->list_pair) return VS_NORMAL;
    if (forks_) internal_error("The macro chain has two path.");
    if (!readers_.empty()) return VS_NORMAL;
    // A chain through memory that the next iteration reads back is a running extreme, each of whose values is stored.
    if (mode == VS_MAXMIN_F && !candidate_.start->has(DI_UNVEC_MAC)) return VS_NORMAL;
    return mode;
  }

  // `m = x > m ? x : m`: each member hands its value on within the chain alone, and not to a recurrence's reader that
  // comes before the recurrence has it.
  bool selects_stay_in_chain() const {
    if (!candidate_.start->has(DI_UNVEC_MAC) || head_->list_pair) return false;
    for (const VSTAT* member : candidate_.members) {
      if (member == head_) continue;
      if (!VEC_Control_Equivalent(member->block(), head_->block())) return false;
      int flows = 0;
      for (const DEP_INFO* dep : member->deps) {
        if (dep->has(DEF_DEF_TEMP | DEF_REF_MEM | DEF_DEF_MEM)) return false;
        if (dep->has(DEF_REF_TEMP) && (++flows > 1 || !dep->target->idiom.in_chain)) return false;
      }
      if (!member->it_used) continue;
      const VSTAT* reached = member->it_partner;
      while (reached && reached->is(VS_MACRO, VS_IT_LD) && reached->macro_next) reached = reached->macro_next;
      if (reached && reached->isn > member->isn) return false;
    }
    return true;
  }

  // VS_NORMAL for no idiom. The counts name the family; each family has its own screens.
  VS_TYPE classify(idiom_family family, const IdiomCensus& census) const {
    switch (family) {
      case IDIOM_SUM: return IDIOM_Classify_Sum_Prod(VS_SUM);
      case IDIOM_PRODUCT: return IDIOM_Classify_Sum_Prod(VS_PROD);
      case IDIOM_SELECT:
        if (census.fmaxs || census.fmins) return IDIOM_Classify_Select(VS_MAXMIN_F);
        return readers_.empty() && selects_stay_in_chain() ? VS_MAXMIN_F : VS_NORMAL;
      case IDIOM_ITERATION: return IDIOM_Classify_Iteration();
      case IDIOM_BITOP: return IDIOM_Classify_Select(VS_BITOP_MAC);
      default: return VS_NORMAL;
    }
  }

  // Recurrences are computed in floating point, which holds a strip's sum of 32-bit integers and nothing greater. On
  // floating values they may take the liberties that the rest of the compiler takes with such arithmetic, no more.
  bool is_allowed(VS_TYPE kind) const {
    const DTYPE dtype = variable_->dtype;
    if (VS_TYPE_Is_Iteration(kind) && DTYPE_Is_Float(dtype))
      return P2OPT_vec_iteration && (P2OPT_associative_transformation || !rewrites_.regroups());
    if (VS_TYPE_Is_Iteration(kind))
      return P2OPT_vec_iteration && ((kind == VS_IT_A && DTYPE_Width(dtype) == 32) || P2OPT_vec_iteration_unsafe);
    if (kind == VS_BITOP_MAC) return P2OPT_vec_reduction;
    if (kind != VS_SUM && kind != VS_PROD) return kind == VS_MAXMIN_F;
    const operand_type_code type = head_->oper()->type();
    return P2OPT_vec_reduction && (P2OPT_vec_reduction_fp || (type != TC_F32 && type != TC_F64));
  }

  // A sum or product reduced in lanes adds its terms in another order than the loop does, which changes a floating
  // result; a maximum or a minimum picks the same value in any order.
  bool regroups_floating(VS_TYPE kind) const {
    const DTYPE dtype = variable_->dtype;
    return (kind == VS_SUM || kind == VS_PROD) &&
           (DTYPE_Is_Float(dtype) || DTYPE_Is_Complex(dtype) || DTYPE_Is_Imaginary(dtype));
  }

  // Of the values on the way, the code behind the loop can only have those that equal the result, and those that a
  // statement outside the chain, or the head, passes on. So can the memory that a member stores.
  bool IDIOM_Check_Member_Stores() const {
    if (loop_->info->loop_begin_stat && loop_->info->directives->lstval.off()) return true;
    return std::all_of(candidate_.members.begin(), candidate_.members.end() - 1, [&](const VSTAT* member) {
      return is_handed_on(member) && (!OPER_Is_Store(member->oper()) || is_stored_on(member)) &&
             keeps_final_value(member);
    });
  }

  bool feeds(const VSTAT* member, dep_flag kind, const VSTAT* other) const {
    for (const DEP_INFO* dep : member->deps)
      if (dep->has(kind) && (dep->target->idiom.visiting || dep->target == other)) return true;
    return false;
  }

  bool is_handed_on(const VSTAT* member) const {
    const VALUE* result = member->oper()->value_in(SLOT_dest);
    if (!result || !VALUE_Is_Temp(result) || result == head_->oper()->value_in(SLOT_dest) ||
        !VTEMP_Info_Of(result)->live_out)
      return true;
    const bool head_takes_it = OPER_Is_Store(head_->oper()) || head_->oper()->is(OP_ASSIGN);
    return feeds(member, DEF_REF_TEMP, head_takes_it ? head_ : nullptr);
  }

  bool is_stored_on(const VSTAT* member) const {
    const OPER *store = member->oper(), *head = head_->oper();
    if (OPER_Is_Store(head) && DIS_Alias_Conflict(store, head) == DIS_DEFINITE_CONFLICT) return true;
    return feeds(member, DEF_REF_MEM, nullptr);
  }

  bool keeps_final_value(const VSTAT* member) const {
    const VALUE* result = member->oper()->dest();
    if (!VTEMP_Info_Of(result)->live_out || (result == variable_ && !candidate_.is_in_memory())) return true;
    return member->isn >= last_step_->isn && runs_always(loop_, head_);
  }

  // Links the members from the head on; the first member, when it loads the value, is marked `of_load`, and every
  // other member VS_MACRO. A member of a group that the kind does not allow means that the recognition has gone wrong.
  void link_members(VS_TYPE of_load, bool (*is_allowed)(const OPER*), const char* failure, bool resets) const {
    VSTAT* previous = head_;
    for (VSTAT* member : candidate_.members) {
      const OPER* op = member->oper();
      if (is_load(op))
        member->vs_type = member == candidate_.members.front() ? of_load : VS_MACRO;
      else if (is_allowed(op))
        member->vs_type = VS_MACRO;
      else if (resets)
        fail_after_reset(loop_, failure);
      else
        internal_error(failure);
      previous = previous->macro_next = member;
    }
  }

  static bool is_load(const OPER* op) { return op->is(OP_ALD, OP_ALD2, OP_LD, OP_LD2); }
  static bool is_store(const OPER* op) { return op->is(OP_AST, OP_AST2, OP_ST, OP_ST2); }

  // Sums, products and bit operations. A change of signedness passes the value on as a copy does.
  void IDIOM_Record_Reduction(VS_TYPE kind) const {
    link_members(
        VS_MACRO_LD,
        [](const OPER* op) {
          return is_store(op) ||
                 op->is(OP_ASSIGN, OP_CONV, OP_NEG, OP_GADD, OP_GIMUL, OP_GFMUL, OP_SHIFT, OP_GBANDOR, OP_GBXOROP);
        },
        "Illegal operation type appears SUM or PROD macro.", false);
    head_->vs_type = kind;
  }

  void record_maxmin() const {
    link_members(
        VS_MAXMIN_INIT,
        [](const OPER* op) { return is_store(op) || op->is(OP_ASSIGN, OP_CONV, OP_SLCT_REL, OP_FMAX, OP_FMIN); },
        "Flag setting is failed.", true);
    head_->vs_type = VS_MAXMIN_F;
  }

  // The dependences through which a statement outside the chain takes a member's value, or is ordered after it.
  static bool hands_on_value(const DEP_INFO* dep) {
    return !dep->has(REF_REF_MEM | REF_DEF_TEMP | REF_DEF_MEM | DI_UNVEC_MAC | DI_UNVEC_ITER) &&
           !dep->has(DI_PRED_CARRIED);
  }

  static void use_value_of(VSTAT* reader, VSTAT* member) {
    reader->it_used = true;
    reader->it_partner = member;
  }

  // Those who read a member's value get it from the recurrence's vector of all of them; of a load that reads what a
  // member stores, those who read what it loads.
  void IDIOM_Record_Iteration(VS_TYPE kind) const {
    if (!VS_TYPE_Is_Iteration(kind)) internal_error("Iteration type is incorrect.");
    for (const VSTAT* member : candidate_.members) {
      if (kind == VS_IT_A && member->oper()->is(OP_GIMUL, OP_GFMUL))
        internal_error("Multiply exists in the IT_A iteration.");
      if (kind == VS_IT_M && member->oper()->is(OP_GADD)) internal_error("Addition exists in the IT_M iteration.");
    }
    link_members(
        VS_IT_LD, [](const OPER*) { return true; }, "Iteration type is incorrect.", false);
    head_->vs_type = kind;
    for (VSTAT* member : candidate_.members)
      for (const DEP_INFO* dep : member->deps) {
        VSTAT* reader = dep->target;
        if (!hands_on_value(dep) || !reader->idiom.visiting) continue;
        if (!dep->has(DEF_REF_MEM) || !is_load(reader->oper())) {
          use_value_of(reader, member);
          continue;
        }
        for (const DEP_INFO* loaded : reader->deps)
          if (loaded->has(DEF_REF_TEMP)) use_value_of(loaded->target, member);
      }
  }

  void record(VS_TYPE kind) const {
    if (kind == VS_MAXMIN_F)
      record_maxmin();
    else if (VS_TYPE_Is_Iteration(kind))
      IDIOM_Record_Iteration(kind);
    else
      IDIOM_Record_Reduction(kind);
    head_->list_vector = kind == VS_SUM && head_->list_pair;
    for (auto [reader, member] : readers_) {
      reader->idiom.consumed |= reader->isn < last_step_->isn;
      reader->idiom.outside_ok = true;
    }
  }

  const IdiomCandidate& candidate_;
  const QLOOP* loop_;
  VSTAT* head_;
  const VALUE* variable_;  // holds the value that the first step reads
  std::vector<Step> runs_;
  std::vector<ChainStep> steps_;
  bool changes_sign_ = false;
  RecurrenceRewrites rewrites_;
  VSTAT* last_step_ = nullptr;
  std::vector<Reader> readers_;
  bool forks_ = false;  // a member hands its value to two members
};

void leave_chain(IdiomCandidate& candidate) {
  for (VSTAT* member : std::exchange(candidate.members, {})) member->idiom.in_chain = false;
}

// Lifts the dependences that the recorded idiom resolves.
void consume(const IdiomCandidate& candidate) {
  for (VSTAT* member : candidate.members) member->idiom.consumed = true;
  VSTAT* head = candidate.head;
  head->idiom.consumed = true;
  for (DEP_INFO* dep : head->deps) {
    if (dep->has(DI_UNVEC_DEP)) dep->target->dep_blocked = false;
    // Those who read the result no longer have to stay with the chain.
    if (is_flow(dep))
      for (DEP_INFO* back : dep->target->deps)
        if (back->target == candidate.first() && !back->has(DEF_REF_TEMP | DI_UNVEC_DEP_MEM)) {
          back->Dep_Flags.remove(DI_UNVEC_DEP);
          dep->target->dep_blocked = is_blocked(dep->target);
        }
    dep->Dep_Flags.remove(DI_UNVEC_DEP);
  }
  head->dep_blocked = false;
}

// The operations that can hand a chain's value to the next iteration.
bool can_close_chain(const VSTAT* head) {
  const OPER* op = head->oper();
  switch (op->group()) {
    case OP_GBXOROP: return !op->complemented();
    case OP_SHIFT: return IDIOM_Shift_Is_Multiply(op) && !IDIOM_Shift_Feeds_Load_Index(head);
    case OP_SLCT_REL: return IDIOM_Check_Select(head);
    default:
      return op->is(OP_AST, OP_AST2, OP_ST, OP_ST2, OP_ASSIGN, OP_NEG, OP_GADD, OP_GIMUL, OP_GFMUL, OP_GBANDOR, OP_MAX,
                    OP_MIN, OP_FMAX, OP_FMIN);
  }
}

// A statement that may close a chain, and the carried dependence that leads to its first member.
struct CandidateRecord {
  VSTAT* head;
  DEP_INFO* start;
};

// Every head is known before the first chain is walked, so what one idiom resolves makes no new head of a reader of its
// result; the chains are then tried in the order of their heads. A statement is consumed only by a head at or after
// it, so no head comes to its turn consumed.
void try_candidates(QLOOP* loop, bool (*recognize)(IdiomCandidate&)) {
  pool_record& pool = VEC_Pools().recognition;
  pool_rewind(pool);
  LIST<CandidateRecord*> candidates;
  for (VSTAT* head : loop->info->vstats()) {
    DEP_INFO* start = head->is(VS_NORMAL) && !head->unsupported ? start_of_chain(loop, head) : nullptr;
    if (!start) continue;
    head->idiom.candidate = true;
    if (!can_close_chain(head)) continue;
    if (!start->has(OPER_Is_Store(head->oper()) ? DEF_REF_MEM : DEF_REF_TEMP)) continue;
    if (start->has(DEF_REF_TEMP) && !IDIOM_Head_Use_Check(head, start->target)) continue;
    LIST_Append(candidates, pool_new<CandidateRecord>(pool, CandidateRecord{head, start}), pool);
  }
  for (const CandidateRecord* record : candidates) {
    if (record->head->idiom.consumed) fail_after_reset(loop, "VSTAT is already used by another macro.");
    IdiomCandidate candidate{loop, record->head, record->start, {}};
    if (recognize(candidate)) consume(candidate);
    leave_chain(candidate);
    for (VSTAT* vstat : loop->info->vstats()) vstat->idiom.visiting = false;
  }
}

}  // namespace

bool IDIOM_Head_Use_Check(const VSTAT* head, const VSTAT* target) {
  if (head->stat->tdefs.size() != 1) return false;
  const VALUE* value = head->stat->tdefs[0]->value();
  const OPER* op = target->oper();
  if (!OPER_Reads_Value(op, value)) internal_error("DEP_INFO is incorrect.");
  return IDIOM_Reads_Of(op, value) == (op->is(OP_SLCT_REL) ? 2 : 1);
}

// A shift by the width or more is no multiplication.
bool IDIOM_Shift_Is_Multiply(const OPER* op) {
  return op->is(OP_SHIFT) && op->shift() == SHIFT_ASHL && CONST_Is_Int(op->src2()) &&
         CONST_Unsigned_Value(op->src2()) < uint64_t(DTYPE_Width(op->dest()->dtype));
}

bool IDIOM_Shift_Feeds_Load_Index(const VSTAT* shift) {
  const DEP_INFO* dep = shift->oper()->is(OP_SHIFT) ? IDIOM_Single_Order_Dep(shift) : nullptr;
  const OPER* load = dep ? dep->target->oper() : nullptr;
  if (!load || !load->is(OP_ALD)) return false;
  const VALUE* result = shift->oper()->dest();
  return load->value_in(SLOT_array_displacement) == result || load->value_in(SLOT_offset) == result;
}

bool IDIOM_Keeps_Value(const OPER* op) {
  if (!op->is(OP_ASSIGN, OP_CONV) || !are_alike(op->dest()->dtype, op->src1()->dtype)) return false;
  return op->is(OP_ASSIGN) || !DTYPE_Is_Float(op->dest()->dtype);
}

DEP_INFO* IDIOM_Single_Order_Dep(const VSTAT* vstat) {
  // Those on later definitions of what the statement reads do not count.
  constexpr dep_flags counted = DEF_REF_TEMP | DEF_DEF_TEMP | DEF_REF_MEM | DEF_DEF_MEM | REF_REF_MEM;
  DEP_INFO* single = nullptr;
  for (DEP_INFO* dep : vstat->deps) {
    if (!dep->has(counted)) continue;
    if (single) return nullptr;
    single = dep;
  }
  if (!single || !single->has(DEF_REF_TEMP | DEF_REF_MEM) || !single->has(DI_ORDER)) return nullptr;
  return single->has(DEF_REF_MEM) && !single->has(DI_NO_CARRIED) ? nullptr : single;
}

VSTAT* IDIOM_Abs_Select_Of_Neg(const VSTAT* negation) {
  const OPER* neg = negation->oper();
  if (!neg->is(OP_NEG)) internal_error("VSTAT's operation is not NEG.");
  // The select must be the one reader of the negation's value, also behind the loop. The search generates the
  // magnitude of a word or a doubleword only.
  const bool is_wide_signed = neg->type() == TC_SI32 || neg->type() == TC_SI64;
  const TUSE* use = is_wide_signed ? TDEF_Only_Use(negation->stat->tdefs[0]) : nullptr;
  const DEP_INFO* dep = use ? IDIOM_Single_Order_Dep(negation) : nullptr;
  const OPER* select = dep && dep->target->stat == use->stat ? use->stat->oper : nullptr;
  const bool matches =
      select && select->is(OP_SLCT_REL) && use->stat->bblock == negation->block() && select->type() == neg->type() &&
      select->comparison() == CMP_GT && select->src1() == neg->src1() && CONST_Is_Int(select->src2(), 0) &&
      select->if_true() == neg->src1() && select->if_false() == neg->dest() &&
      VEC_Only_Reaching_Stat(use->stat, neg->src1()) == VEC_Only_Reaching_Stat(negation->stat, neg->src1());
  return matches ? use->stat->vstat : nullptr;
}

bool IDIOM_Owns_Variable(const IdiomCandidate& candidate) {
  const QLOOP* loop = candidate.loop;
  const VSTAT *head = candidate.head, *first = candidate.first();
  auto is_own = [&](const VSTAT* vstat) { return vstat->idiom.in_chain || vstat == head; };
  auto is_assigned_elsewhere = [&](const VALUE* temp) {
    for (const TDEF* def : VALUE_As_Temp(temp)->defining_tdefs)
      if (loop->contains(def->stat->bblock) && !VEC_Is_Fence(def->stat) && !is_own(def->stat->vstat)) return true;
    return false;
  };
  if (!candidate.is_in_memory() && is_assigned_elsewhere(head->oper()->dest())) return false;
  for (const VSTAT* member : candidate.members)
    for (const VALUE* result : member->oper()->defs())
      if (is_assigned_elsewhere(result)) return false;
  if (!candidate.start->has(DI_LOOP_CONST_ADRS)) return true;

  // The place is accessed outside the loop, also when no iteration would have touched it.
  if (!VEC_Stat_Address_Invariant(head) || !VEC_Stat_Address_Invariant(first)) return false;
  if (!runs_always(loop, first) && first->oper()->var()->pack->alloc == ALLOC_TEMPLATE) return false;
  for (const VSTAT* vstat : loop->info->vstats())
    for (const DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_MEMORY_KINDS) && is_own(vstat) != is_own(dep->target)) return false;
  return true;
}

void VEC_Recognize_Idioms(QLOOP* loop) {
  if (!P2OPT_vec_enable_macro) return;
  for (VSTAT* vstat : loop->info->vstats()) vstat->idiom = {};
  pool_init(VEC_Pools().recognition);
  try_candidates(loop, [](IdiomCandidate& candidate) {
    if (!IDIOM_Walk_Chain(candidate)) return false;
    return candidate.if_vstat ? IDIOM_Recognize_Search(candidate) : Reduction(candidate).recognize();
  });
  IDIOM_Combine_Max_Min(loop);
  pool_release(VEC_Pools().recognition);
}
