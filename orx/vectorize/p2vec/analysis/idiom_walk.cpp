// Finds the chain of statements through which a carried value goes from its first reader back to the statement that
// hands it to the next iteration.
//
// The walk follows the ordered dependences that take a value from one statement to the next, and takes a statement
// when exactly one of the ways out of it leads to the goal: the chain is one path, and a value that leaves it on the
// way is screened later by what reads it. The walk keeps its own stack, as a chain may be long.
#include <algorithm>
#include <vector>

#include "const/const.h"
#include "option/settings.h"
#include "p2vec/analysis/idiom.h"
#include "p2vec/records/queries.h"
#include "p2vec/records/vtemp_info.h"
#include "tdu/tdu.h"

namespace {

// Beyond this many statements entered, a walk gives up: a chain is a path, and a graph of values that forks and joins
// this often holds none that an idiom could use.
constexpr int WALK_VISIT_LIMIT = 1 << 16;

bool has_one_source(const VSTAT* reader, const VALUE* value) {
  const TUSE* use = VEC_Use_Of_Value(reader->stat, value);
  return use && TUSE_Only_Def(use);
}

bool has_unvectorizable_dependence(const VSTAT* vstat) {
  for (const DEP_INFO* dep : vstat->deps)
    if (dep->has(DI_UNVEC_DEP)) return true;
  return false;
}

// Accesses, copies and the operations that combine a value with another whatever their form.
bool is_plain_step(const OPER* op) {
  return op->is(OP_ALD, OP_ALD2, OP_AST, OP_AST2, OP_LD, OP_LD2, OP_ST, OP_ST2, OP_ASSIGN, OP_GADD, OP_GIMUL, OP_GFMUL,
                OP_GBANDOR, OP_FMAX, OP_FMIN);
}

// Of the statements that the dependences of a statement lead to, the number that are comparisons.
int compares_among_targets(const VSTAT* vstat) {
  int compares = 0;
  for (const DEP_INFO* dep : vstat->deps) compares += dep->target->oper()->is(OP_IF_REL);
  return compares;
}

// Whether the load reads every value that the statement writes in its address.
bool computes_address_of(const VSTAT* writer, const VSTAT* load) {
  const VEC_Address_Parts parts(load->oper());
  for (const VALUE* written : writer->oper()->defs())
    if (std::find(parts.begin(), parts.end(), written) == parts.end()) return false;
  return true;
}

class ChainWalk {
 public:
  explicit ChainWalk(IdiomCandidate& candidate)
      : candidate_(candidate), goal_(candidate.head), limit_(P2OPT_vec_idiom_search_limit) {}

  bool run() {
    if (enter(candidate_.first(), nullptr) == Outcome::Succeed) return true;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.failed || !(frame.next != frame.from->deps.end())) {
        const Frame done = frame;
        stack_.pop_back();
        const bool succeeded = finish(done);
        if (stack_.empty()) return succeeded;
        stack_.back().successes += succeeded;
        continue;
      }
      const DEP_INFO* dep = *frame.next;
      ++frame.next;
      follow(frame, dep);
    }
    return false;
  }

  int count() const { return count_; }

 private:
  enum class Outcome { Fail, Succeed, Descend };

  // A statement whose dependences are being followed. A negation that forms an absolute value goes on from its select.
  struct Frame {
    VSTAT* vstat;
    VSTAT* from;
    Chain<DEP_INFO>::iterator next;
    size_t marks;  // the number of statements marked before it was entered
    int successes = 0;
    bool failed = false;
  };

  bool at_limit() const { return limit_ > 0 && count_ >= limit_; }

  void mark(VSTAT* vstat) {
    ++count_;
    if (!std::exchange(vstat->idiom.in_chain, true)) marked_.push_back(vstat);
  }

  // What the walk has marked since, it takes back.
  void unmark_since(size_t marks) {
    while (marked_.size() > marks) {
      marked_.back()->idiom.in_chain = false;
      marked_.pop_back();
    }
  }

  static bool is_comparison(const VSTAT* vstat) {
    const OPER* op = vstat->oper();
    return op->is(OP_IF_REL) || (op->is(OP_SLCT_REL) && IDIOM_Selects_One_Or_Zero(op));
  }

  // The comparison of a search, which guards the head's block, ends the walk: what the guarded block does is screened
  // apart, and only the head of it belongs to the chain.
  bool accepts_comparison(VSTAT* vstat) {
    if (!IDIOM_Check_Compare(candidate_.loop, vstat)) return false;
    BBLOCK* guarded = IDIOM_Find_Assign_Block(candidate_, vstat);
    if (!guarded) return false;
    candidate_.if_vstat = vstat;
    candidate_.assign_block = guarded;
    mark(vstat);
    mark(goal_);
    return true;
  }

  Outcome enter(VSTAT* vstat, const VSTAT* from) {
    if (++visits_ > WALK_VISIT_LIMIT || at_limit() || vstat->idiom.consumed || vstat->unsupported ||
        vstat->isn > goal_->isn)
      return Outcome::Fail;
    if (vstat == goal_) {
      mark(vstat);
      return Outcome::Succeed;
    }
    const OPER* op = vstat->oper();
    if (candidate_.if_vstat && op->is(OP_IF_REL, OP_SLCT_REL)) return Outcome::Fail;
    if (is_comparison(vstat)) {
      if (accepts_comparison(vstat)) return Outcome::Succeed;
      // A select that is no test of a search may still choose the value.
      if (op->is(OP_IF_REL)) {
        candidate_.abs_member = nullptr;
        return Outcome::Fail;
      }
    }
    if (vstat->idiom.candidate) return Outcome::Fail;

    VSTAT* goes_on = vstat;
    const size_t marks = marked_.size();
    switch (op->group()) {
      // A change of signedness is a copy.
      case OP_CONV:
        if (!IDIOM_Keeps_Value(op)) return Outcome::Fail;
        break;
      case OP_GBXOROP:
        if (op->complemented()) return Outcome::Fail;
        break;
      case OP_SHIFT:
        if (!IDIOM_Shift_Feeds_Load_Index(vstat) && !IDIOM_Shift_Is_Multiply(op)) return Outcome::Fail;
        break;
      case OP_SLCT_REL:
        if (!IDIOM_Check_Select(vstat)) return Outcome::Fail;
        break;
      case OP_FABS:
        if (compares_among_targets(vstat) != 1 || candidate_.abs_member) return Outcome::Fail;
        candidate_.abs_member = vstat;
        break;
      case OP_NEG:
        if (from && from->oper()->is(OP_GIMUL, OP_GFMUL)) {
          if (op->dest()->dtype != op->src1()->dtype) return Outcome::Fail;
          break;
        }
        goes_on = IDIOM_Abs_Select_Of_Neg(vstat);
        if (!goes_on || compares_among_targets(goes_on) != 1 || candidate_.abs_member || goes_on->idiom.consumed ||
            goes_on->unsupported || goes_on->isn > goal_->isn)
          return Outcome::Fail;
        candidate_.abs_member = vstat;
        mark(vstat);
        break;
      default:
        if (!is_plain_step(op)) return Outcome::Fail;
        break;
    }
    for (const VSTAT* checked : {vstat, goes_on})
      if (has_unvectorizable_dependence(checked)) {
        if (candidate_.abs_member == vstat) candidate_.abs_member = nullptr;
        unmark_since(marks);
        return Outcome::Fail;
      }
    stack_.push_back({vstat, goes_on, goes_on->deps.begin(), marks});
    return Outcome::Descend;
  }

  // Only the ordered dependences that hand on a value within one iteration are followed.
  void follow(Frame& frame, const DEP_INFO* dep) {
    VSTAT* target = dep->target;
    if (!dep->has(DI_ORDER) || !dep->has(DEF_REF_TEMP | DEF_REF_MEM)) return;
    if (target->oper()->is(OP_ALD, OP_ALD2) && !computes_address_of(frame.from, target)) return;
    if (dep->has(DEF_REF_MEM) && !dep->has(DI_DEFINITE_CONFLICT)) {
      frame.failed = true;
      return;
    }
    if (dep->has(DEF_REF_TEMP) && !IDIOM_Head_Use_Check(frame.from, target)) return;
    // Within an iteration a value only goes forwards.
    if (target->isn <= frame.from->isn) return;
    switch (enter(target, frame.from)) {
      case Outcome::Fail: break;
      case Outcome::Succeed: ++frame.successes; break;
      case Outcome::Descend: break;
    }
  }

  // One way on makes the statement a member; two only when the value goes both into a search's comparison and into the
  // assignment that it guards.
  bool finish(const Frame& frame) {
    const OPER* op = frame.vstat->oper();
    bool succeeded = !frame.failed &&
                     (frame.successes == 1 || (frame.successes == 2 && candidate_.if_vstat && candidate_.assign_block));
    if (succeeded && op->is(OP_FABS, OP_NEG) && candidate_.abs_member && candidate_.abs_member != frame.vstat)
      succeeded = false;
    if (!succeeded) {
      if (candidate_.abs_member == frame.vstat) candidate_.abs_member = nullptr;
      unmark_since(frame.marks);
      return false;
    }
    mark(frame.vstat);
    if (frame.from != frame.vstat) mark(frame.from);
    return true;
  }

  IdiomCandidate& candidate_;
  VSTAT* goal_;
  const int limit_;
  int count_ = 0;
  int visits_ = 0;
  std::vector<Frame> stack_;
  std::vector<VSTAT*> marked_;  // by this walk, in the order of marking
};

// A chain that starts under a condition leaves, in the iterations that skip it, the values that the statements between
// its start and its head had; so none of those may hand a value of its own to the code behind the loop.
bool keeps_values_inside(const IdiomCandidate& candidate) {
  const QLOOP* loop = candidate.loop;
  if (VEC_Block_Runs_Always(loop, candidate.first()->block())) return true;
  for (const VSTAT* vstat : vstats_between(candidate.first(), candidate.head))
    for (const VALUE* result : vstat->oper()->defs()) {
      if (!VALUE_Is_Temp(result) || VEC_Invariant_Temp(loop, result) || VEC_Single_Def_Temp(loop, result)) continue;
      const VTEMP_INFO* info = VTEMP_Info_Of(result);
      if (!info || info->live_out) return false;
    }
  return true;
}

}  // namespace

bool IDIOM_Check_Select(const VSTAT* select) {
  const OPER* op = select->oper();
  if (op->comparison() != CMP_GT && op->comparison() != CMP_LT) return false;
  if (VALUE_Identical(op->if_true(), op->if_false()) || VALUE_Identical(op->src1(), op->src2())) return false;
  const bool selects_compared =
      (VALUE_Identical(op->if_true(), op->src1()) && VALUE_Identical(op->if_false(), op->src2())) ||
      (VALUE_Identical(op->if_true(), op->src2()) && VALUE_Identical(op->if_false(), op->src1()));
  if (!selects_compared && !IDIOM_Selects_One_Or_Zero(op)) return false;
  int value_readers = 0;
  for (const DEP_INFO* dep : select->deps) value_readers += dep->has(DEF_REF_TEMP);
  return value_readers <= 1;
}

bool IDIOM_Walk_Chain(IdiomCandidate& candidate) {
  VSTAT* goal = candidate.head;
  for (VSTAT* member : std::exchange(candidate.members, {})) member->idiom.in_chain = false;
  candidate.if_vstat = nullptr;
  candidate.assign_block = nullptr;
  candidate.abs_member = nullptr;
  VSTAT* first = candidate.first();
  if (first->isn > goal->isn) return false;

  ChainWalk walk(candidate);
  const bool found = walk.run();
  for (VSTAT* vstat : vstats_between(first, goal))
    if (vstat->idiom.in_chain) candidate.members.push_back(vstat);
  const int limit = P2OPT_vec_idiom_search_limit;
  if (!found || candidate.members.empty() || candidate.members.back() != goal || (limit > 0 && walk.count() >= limit))
    return false;

  // Each member takes the value from its one definition; and none is spoken for by the rest of the loop.
  if (!candidate.is_in_memory() && !has_one_source(first, candidate.head->oper()->value_in(SLOT_dest))) return false;
  for (size_t i = 0; i < candidate.members.size(); ++i) {
    const VSTAT* member = candidate.members[i];
    if (!member->is(VS_NORMAL) || member->rejected || member->block()->qloop != candidate.loop ||
        (member != candidate.head && has_unvectorizable_dependence(member)))
      return false;
    if (i == 0 || candidate.members[i - 1]->stat->tdefs.size() != 1) continue;
    const VALUE* value = candidate.members[i - 1]->stat->tdefs[0]->value();
    if (IDIOM_Reads_Of(member->oper(), value) > 0 && !has_one_source(member, value)) return false;
  }
  return keeps_values_inside(candidate);
}
