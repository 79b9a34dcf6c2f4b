// The masks of conditions and of blocks, and the tests that skip a block whose mask is empty.
#include "p2vec/generate/ilg_mask.h"

#include <algorithm>
#include <climits>

#include "option/settings.h"
#include "p2vec/records/vblock_info.h"
#include "util/fatal.h"

namespace {

// A mask that was made in a block holds, for the elements that came through it, in the blocks that it dominates.
TEMP* known_mask(const vector_piece& piece, const VALUE* value) {
  const VTEMP_INFO* info = VTEMP_Info_Of(value);
  return info && info->mask && DOM_Dominates(info->mask_block, piece.block) ? info->mask : nullptr;
}

bool is_known_boolean(const vector_piece& piece, const VALUE* value) {
  return known_mask(piece, value) && VTEMP_Info_Of(value)->mask_form;
}

void keep_mask(vector_piece& piece, VTEMP_INFO* info, TEMP* mask) {
  info->mask = mask;
  info->mask_block = piece.block;
  piece.infos_with_masks.push_back(info);
}

bool is_comparison(const OPER* op) {
  return op->is(OP_EQT, OP_REL) ||
         (op->is(OP_SLCT_EQT, OP_SLCT_REL) && CONST_Is_Int(op->if_true(), 1) && CONST_Is_Int(op->if_false(), 0));
}

// The comparison that defines `value`, if it can be made again where `reader` stands.
const VSTAT* ILG_Compare_Fusable(const vector_piece& piece, const VSTAT* reader, const VALUE* value) {
  const STAT* def = VALUE_Is_Temp(value) ? VEC_Only_Reaching_Stat(reader->stat, value) : nullptr;
  if (!def || def->bblock != reader->block() || !is_comparison(def->oper)) return nullptr;
  for (const VALUE* operand : {def->oper->src1(), def->oper->src2()})
    if (!VEC_Is_Invariant(operand) &&
        !(VTEMP_Class_Of(operand) == VTEMP_VECTOR && VEC_Single_Def_Temp(piece.loop, operand)))
      return nullptr;
  return def->vstat;
}

compared_operands compared_of(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  VALUE* x = ILG_Vector_Operand(piece, vstat, op->src1());
  VALUE* y = op->has(SLOT_src2) ? ILG_Vector_Operand(piece, vstat, op->src2()) : CONST_Make(x->dtype, 0);
  return {op->type(), op->comparison(), x, y};
}

TEMP* ILG_Compare_Mask_Under(vector_piece& piece, const VSTAT* vstat, TEMP* mask, bool negate = false) {
  compared_operands compared;
  if (!ILG_Compare_Operands(piece, vstat, compared)) compared = compared_of(piece, vstat);
  comparison_code relation = compared.relation;
  if (negate) relation = OPER_Comp_Negate_In_IL(relation, compared.type);
  return ILG_Emit_Vfmask(piece.body.under(mask), compared.type, compared.x, relation, compared.y);
}

// An OR is the complement of the AND of the complements, so one rule serves both. The mask so far is held plain or
// complemented, whichever saves an operation.
TEMP* logical_mask(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  const ILG_cursor& at = piece.body;
  const bool is_or = op->logic() == LOGIC_OR;
  auto is_negated = [&](int i) { return bool(op->inverted()[i]) != is_or; };

  TEMP* mask = Mtemp_Get(piece, vstat, op->operands()[0]);
  bool complemented = is_negated(0);
  for (int i = 1; i < op->operands().size(); ++i) {
    VALUE* operand = op->operands()[i];
    const bool both_plain = !complemented && !is_negated(i);
    if (const VSTAT* compare = both_plain && !at.mask ? ILG_Compare_Fusable(piece, vstat, operand) : nullptr) {
      mask = ILG_Compare_Mask_Under(piece, compare, mask);
      continue;
    }
    TEMP* other = Mtemp_Get(piece, vstat, operand);
    if (complemented == is_negated(i))
      mask = ILG_Emit_Mask_Op(at, complemented ? OP_MOR : OP_MAND, {other, mask});
    else
      mask = complemented ? ILG_Emit_Mask_Op(at, OP_MNND, {mask, other}) : ILG_Emit_Mask_Op(at, OP_MNND, {other, mask});
    complemented = complemented && is_negated(i);
  }
  return complemented != is_or ? ILG_Within_Mask(at, mask, /*negate=*/true) : mask;
}

// The end of the run of blocks, from `first` on, that only `entry` leads into and that only leads to `join`; null if
// there is no such run. An arm that goes straight to the join has no blocks.
BBLOCK* end_of_arm(BBLOCK* first, BBLOCK* entry, const BBLOCK* join) {
  if (entry == join) return first;
  if (first != entry || !BBLOCK_Only_Pred(entry)) return nullptr;
  BBLOCK* end = first;
  while (end && DOM_Dominates(entry, end)) end = end->dfo_next;
  if (!end) return nullptr;
  for (const BBLOCK* block = first; block != end; block = block->dfo_next)
    for (const BBLOCK* succ : block->succs)
      if (succ != join && succ->dfo_number >= end->dfo_number) return nullptr;
  return end;
}

// Under `nomove` a floating comparison is not to be replaced by one that a NaN satisfies.
bool keeps_relation(const vector_piece& piece, const OPER* branch) {
  return TC_Is_Float(branch->type()) &&
         (P2OPT_vec_compat_nomove || (piece.info().directives->move & (NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE)));
}

}  // namespace

// ---- Conditions

bool ILG_Compare_Operands(vector_piece& piece, const VSTAT* vstat, compared_operands& out) {
  if (!vstat->oper()->is(OP_IF_EQT, OP_IF_REL)) return false;
  out = compared_of(piece, vstat);
  return true;
}

bool ILG_Defs_In_Marked_Blocks(const STAT* stat) {
  const OPER* op = stat->oper;
  const QLOOP* loop = stat->bblock->qloop;
  for (const TUSE* use : stat->tuses) {
    if (OPER_Is_Store(op) && use->slot == &op->slot<VALUE*>(SLOT_src1)) continue;
    bool seen = false, all_marked = true;
    for (const TDEF* def : use->reaching_defs) {
      const BBLOCK* block = def->stat->bblock;
      if (block == stat->bblock || block->qloop != loop || OPER_Is_Pseudo(def->stat->oper)) continue;
      seen = true;
      all_marked = all_marked && block->vblock_info && block->vblock_info->may_be_skipped;
    }
    if (seen && all_marked) return true;
  }
  return false;
}

TEMP* ILG_Condition_Mask(vector_piece& piece, const VSTAT* vstat, bool negate) {
  const OPER* op = vstat->oper();
  if (op->has(SLOT_src2) && (op->comparison() == CMP_EQ || op->comparison() == CMP_NE)) {
    VALUE *tested = op->src1(), *other = op->src2();
    if (VALUE_Is_Const(tested)) std::swap(tested, other);
    TEMP* mask = CONST_Is_Int(other, 0) ? known_mask(piece, tested) : nullptr;
    if (mask) return ILG_Within_Mask(piece.body, mask, negate != (op->comparison() == CMP_EQ));
  }
  return ILG_Compare_Mask_Under(piece, vstat, piece.body.mask, negate);
}

TEMP* Mtemp_Get(vector_piece& piece, const VSTAT* reader, VALUE* value) {
  if (TEMP* mask = known_mask(piece, value)) return ILG_Within_Mask(piece.body, mask);
  require(DTYPE_Is_Integer(value->dtype), "ILG:Mtemp_Get:temp type error");
  TEMP* mask = ILG_Emit_Vfmask(piece.body, VALUE_Type_Code(value), ILG_Vector_Operand(piece, reader, value), CMP_NE,
                               CONST_Int(value->dtype, 0));
  if (VTEMP_Class_Of(value) == VTEMP_VECTOR) {
    ILG_Forget_Mask(VTEMP_Info_Of(value));
    keep_mask(piece, VTEMP_Info_Of(value), mask);
  }
  return mask;
}

bool ILG_Is_Mask_Producer(const vector_piece& piece, const OPER* op) {
  if (is_comparison(op) || op->is(OP_GANDOR)) return true;
  if (!op->is(OP_GBANDOR)) return false;
  for (int i = 0; i < op->operands().size(); ++i)
    if (op->inverted()[i] || !is_known_boolean(piece, op->operands()[i])) return false;
  return true;
}

void ILG_Gen_Mask_Stat(vector_piece& piece, const VSTAT* vstat) {
  VALUE* result = vstat->oper()->dest();
  TEMP* mask = is_comparison(vstat->oper()) ? ILG_Condition_Mask(piece, vstat) : logical_mask(piece, vstat);
  ILG_Finish_Result(piece, result,
                    ILG_Emit_Vmrg(piece.body.under(mask), ILG_Result_Vector(piece, result, false),
                                  CONST_Int(result->dtype, 1), CONST_Int(result->dtype, 0)));
  if (!P2OPT_vec_andor_opt) return;
  keep_mask(piece, VTEMP_Info_Of(result), mask);
  VTEMP_Info_Of(result)->mask_form = mask;
}

// ---- Blocks

MaskFlow::MaskFlow(vector_piece& piece, bool keeps_uniform_branches)
    : piece_(piece), keeps_uniform_branches_(keeps_uniform_branches) {}

// Whether the block runs just when its immediate dominator does.
bool MaskFlow::inherits_mask(const BBLOCK* block) const {
  return piece_.runs_always(block) || DOM_Post_Dominates(block, block->dom_parent);
}

bool MaskFlow::ILG_Block_Mask(BBLOCK* block) {
  leave_arms(block->dfo_number);
  ILG_cursor& at = piece_.body;
  const std::vector<TEMP*> edges = std::move(state(block).edges);
  if (inherits_mask(block)) {
    at.mask = piece_.runs_always(block) ? nullptr : mask_of(block->dom_parent);
  } else if (edges.empty()) {
    return false;
  } else if (std::count(edges.begin(), edges.end(), nullptr)) {
    at.mask = nullptr;
  } else {
    at.mask = edges[0];
    for (size_t i = 1; i < edges.size(); ++i) at.mask = ILG_Emit_Mask_Op(at, OP_MOR, {at.mask, edges[i]});
  }
  state(block).mask = at.mask;

  piece_.block = block;
  piece_.needs_empty_test = false;
  piece_.starts.clear();
  piece_.conflicts = {};
  for (INDEX_INFO* index : piece_.info().index_infos)
    if (index->conditional && VEC_Control_Equivalent(block, index->Def_Stat->bblock)) index->index_count_mask = at.mask;

  mask_block_ = at.mask ? at.block : nullptr;
  if (at.mask) at.continue_in(ILG_New_Block());
  return true;
}

void MaskFlow::ILG_End_Block() {
  ILG_cursor& at = piece_.body;
  if (!mask_block_) return;
  if (!piece_.needs_empty_test) {
    const bool is_one_block = BBLOCK_First_Succ(mask_block_) == at.block;
    if (BBLOCK_Merge_Succ(mask_block_) && is_one_block) at.block = mask_block_;
    return;
  }
  vblock(piece_.block).may_be_skipped = true;
  ILG_cursor test = at;
  test.block = mask_block_;
  VALUE* count = ILG_Mask_Count(test);
  // Without the test of a zero trip count a strip may have no elements; the mask then counts as empty.
  if (!P2OPT_vec_loop_zero_check) {
    VALUE* none = CONST_Int(DTYPE_SI32, 0);
    count = ILG_Emit_Select(test, ILG_New_Vector_Temp(DTYPE_SI32), ILG_Emit_Conv(test, DTYPE_SI32, test.length), CMP_NE,
                            none, count, none);
  }
  ILG_Emit_Branch(test, count, CMP_LE, CONST_Int(DTYPE_SI32, 0));
  at.continue_in(ILG_New_Block());
  add_flow_edge(mask_block_, at.block);
}

// The arms of a uniform branch do not both run, so their join gets the branch's own mask in place of theirs.
void MaskFlow::add_edge(BBLOCK* succ, TEMP* mask) {
  const bool leaves_arm = !open_branches_.empty() && open_branches_.back().scalar_join == succ;
  if (!leaves_arm) state(succ).edges.push_back(mask);
}

bool MaskFlow::keep_uniform_branch(const VSTAT* branch) {
  if (!keeps_uniform_branches_ || !ILG_Uses_Only_Scalars(branch->oper())) return false;
  BBLOCK* block = branch->block();
  BBLOCK *join = block->rev_dom_immd, *near = BBLOCK_First_Succ(block), *far = BBLOCK_Second_Succ(block);
  const bool near_is_taken = near->dfo_number < far->dfo_number;
  if (!near_is_taken) std::swap(near, far);
  if (!join || !piece_.loop->contains(join)) return false;
  BBLOCK* near_end = end_of_arm(block->dfo_next, near, join);
  BBLOCK* far_end = near_end ? end_of_arm(near_end, far, join) : nullptr;
  if (!far_end) return false;

  ILG_Add_Edge(join);
  open_branches_.push_back({{near_end->dfo_number, far_end->dfo_number}, join, ILG_New_Block(), ILG_New_Block()});
  ILG_Add_Edge(near);
  ILG_Add_Edge(far);

  ILG_cursor& at = piece_.body;
  BBLOCK* test = ILG_Copy_Scalar_Stat(at, branch->stat)->bblock;
  add_flow_edge(test, open_branches_.back().second_arm);
  at.continue_in(ILG_New_Block());
  if (!near_is_taken) BBLOCK_Swap_Succs(test);
  return true;
}

void MaskFlow::leave_arms(int dfo_number) {
  while (!open_branches_.empty()) {
    uniform_branch& branch = open_branches_.back();
    if (dfo_number < branch.arm_end[branch.second_arm ? 0 : 1]) return;
    piece_.body.continue_in(branch.join);
    if (branch.second_arm)
      piece_.body.block = std::exchange(branch.second_arm, nullptr);
    else
      open_branches_.pop_back();
  }
}

void MaskFlow::ILG_Gen_If_Masks(const VSTAT* branch) {
  if (keep_uniform_branch(branch)) return;
  BBLOCK *near = BBLOCK_First_Succ(branch->block()), *far = BBLOCK_Second_Succ(branch->block());
  const bool negate = far->dfo_number < near->dfo_number && !keeps_relation(piece_, branch->oper());
  if (negate) std::swap(near, far);
  TEMP* mask = ILG_Condition_Mask(piece_, branch, negate);
  add_edge(near, mask);
  if (!inherits_mask(far)) add_edge(far, ILG_Within_Mask(piece_.body, mask, /*negate=*/true));
}

void MaskFlow::finish() {
  leave_arms(INT_MAX);
  piece_.body.mask = nullptr;
  for (VTEMP_INFO* info : piece_.infos_with_masks) info->mask = info->mask_form = info->accumulated_mask = nullptr;
}
