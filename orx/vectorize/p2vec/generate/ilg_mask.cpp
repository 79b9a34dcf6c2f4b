// The masks of conditions and of blocks, and the tests that skip a block whose mask is empty.
#include "p2vec/generate/ilg_mask.h"

#include <algorithm>
#include <climits>

#include "option/settings.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/vblock_info.h"
#include "tdu/tdu.h"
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

// The operands' masks are combined from left to right as mask_steps.def says, each within the body's mask. A mask so
// far that is held complemented is inverted at the end only when the edge asks for the other sense.
TEMP* logical_mask(vector_piece& piece, const VSTAT* vstat, int which) {
  const OPER* op = vstat->oper();
  const ILG_cursor& at = piece.body;
  auto sense_of = [&](int i) { return operand_sense(bool(op->inverted()[i])); };

  // The first operand's mask is made when it is needed: a comparison that defines it may be made again under the
  // second operand's mask instead.
  TEMP* mask = nullptr;
  auto boolean_mask = [&](VALUE* operand) { return Mtemp_Get(piece, vstat, operand, at.length, at.mask); };
  auto first_mask = [&] { return mask ? mask : (mask = boolean_mask(op->operands()[0])); };
  mask_held held = mask_held(bool(sense_of(0)));
  for (int i = 1; i < op->operands().size(); ++i) {
    VALUE* operand = op->operands()[i];
    const mask_step& step = ILG_Mask_Step(op->logic(), held, sense_of(i));
    held = step.held_after;
    const bool fuses = step.fusing == FUSES && !at.mask;
    if (const VSTAT* compare = fuses ? ILG_Compare_Fusable(piece, vstat, operand) : nullptr) {
      mask = ILG_Compare_Mask_Under(piece, compare, first_mask());
      continue;
    }
    if (const VSTAT* first = fuses && i == 1 ? ILG_Compare_Fusable(piece, vstat, op->operands()[0]) : nullptr) {
      mask = ILG_Compare_Mask_Under(piece, first, boolean_mask(operand));
      continue;
    }
    first_mask();
    TEMP* other = boolean_mask(operand);
    mask = step.order == OPERAND_FIRST ? ILG_Emit_Mask_Op(at, step.emitted, {other, mask})
                                       : ILG_Emit_Mask_Op(at, step.emitted, {mask, other});
  }
  first_mask();
  return (held == HELD_COMPLEMENTED) != (which == 1) ? ILG_Within_Mask(at, mask, /*negate=*/true) : mask;
}

// Whether `to` is reached from `from` in one iteration of its loop: the loop's head is not entered again.
bool reaches_in_iteration(const BBLOCK* from, const BBLOCK* to) {
  const QLOOP* loop = from->qloop;
  std::vector<const BBLOCK*> work{from};
  std::unordered_set<const BBLOCK*> seen{from};
  while (!work.empty()) {
    const BBLOCK* block = work.back();
    work.pop_back();
    if (block == to) return true;
    for (const BBLOCK* succ : block->succs)
      if (loop && loop->contains(succ) && succ != loop->header && seen.insert(succ).second) work.push_back(succ);
  }
  return false;
}

// Under `nomove` a floating comparison is not to be replaced by one that a NaN satisfies.
bool keeps_relation(const vector_piece& piece, const OPER* branch) {
  return TC_Is_Float(branch->type()) &&
         (P2OPT_vec_compat_nomove || (piece.info().directives->move & (NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE)));
}

}  // namespace

// ---- Conditions

namespace {

constexpr mask_step mask_steps[] = {
#define MASK_STEP(logic, held, operand, emitted, order, held_after, fusing) \
  {logic, held, operand, emitted, order, held_after, fusing},
#include "p2vec/generate/mask_steps.def"
#undef MASK_STEP
};

}  // namespace

Span<const mask_step> ILG_Mask_Steps() { return {mask_steps, std::size(mask_steps)}; }

const mask_step& ILG_Mask_Step(logic_kind logic, mask_held held, operand_sense operand) {
  for (const mask_step& step : mask_steps)
    if (step.logic == logic && step.held == held && step.operand == operand) return step;
  internal_error(nullptr);
}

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

namespace {

TEMP* condition_mask(vector_piece& piece, const VSTAT* vstat, int which) {
  const OPER* op = vstat->oper();
  if (op->is(OP_GANDOR, OP_GBANDOR)) return logical_mask(piece, vstat, which);
  if (!OPER_Is_Branch(op) && !op->is(OP_EQT, OP_REL, OP_SLCT_EQT, OP_SLCT_REL)) internal_error(nullptr);
  const bool negate = which == 1;
  // A test of a boolean against zero reads the boolean's mask.
  if (op->has(SLOT_src2) && (op->comparison() == CMP_EQ || op->comparison() == CMP_NE)) {
    VALUE *tested = op->src1(), *other = op->src2();
    if (VALUE_Is_Const(tested)) std::swap(tested, other);
    TEMP* mask = CONST_Is_Int(other, 0) ? known_mask(piece, tested) : nullptr;
    if (mask) return ILG_Within_Mask(piece.body, mask, negate != (op->comparison() == CMP_EQ));
  }
  return ILG_Compare_Mask_Under(piece, vstat, piece.body.mask, negate);
}

}  // namespace

TEMP* ILG_Condition_Mask(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* result, VALUE* length,
                         TEMP* mask, int which) {
  ILG_cursor& at = piece.body;
  const ILG_cursor saved = at;
  at.block = block;
  at.length = length;
  at.mask = mask;
  TEMP* made = condition_mask(piece, vstat, which);
  if (result)
    ILG_Finish_Result(piece, result,
                      ILG_Emit_Vmrg(at.under(made), ILG_Result_Vector(piece, result, false),
                                    CONST_Int(result->dtype, 1), CONST_Int(result->dtype, 0)));
  // The body goes on where the operands' code has left it.
  if (block != saved.block) at.block = saved.block;
  at.length = saved.length;
  at.mask = saved.mask;
  return made;
}

TEMP* Mtemp_Get(vector_piece& piece, const VSTAT* vstat, VALUE* temp, VALUE* length, TEMP* mask) {
  ILG_cursor at = piece.body.with_length(length).under(mask);
  if (TEMP* cached = known_mask(piece, temp)) return ILG_Within_Mask(at, cached);
  VALUE* vector = ILG_Vector_Operand(piece, vstat, temp);
  const VTEMP_CLASS kind = VTEMP_Class_Of(temp);
  require(kind != VTEMP_NONE);
  require(kind != VTEMP_INDUCTION && kind <= VTEMP_INVARIANT, "ILG:Mtemp_Get:temp type error");
  require(DTYPE_Is_Integer(temp->dtype));
  TEMP* made = ILG_Emit_Vfmask(at, VALUE_Type_Code(temp), vector, CMP_NE, CONST_Int(temp->dtype, 0));
  if (kind == VTEMP_VECTOR || kind == VTEMP_WORK_VECTOR) {
    ILG_Forget_Mask(VTEMP_Info_Of(temp));
    keep_mask(piece, VTEMP_Info_Of(temp), made);
  }
  return made;
}

STAT* ILG_Single_Reaching_Def(const TUSE* use) {
  const TDEF* def = TUSE_Only_Def(use);
  if (!def || def->value() != *use->slot || def->stat->oper->is(OP_DERIV_FENCE, OP_DERIV_ASSIGN)) return nullptr;
  return def->stat;
}

// The definition must have been made as a vector, earlier in the strip and with the same elements: in the block, and
// in the piece. One that the statement exchange placed after nothing is trusted only as a load.
bool ILG_Mask_Operand_Ok(const STAT* stat, const TUSE* use) {
  const QLOOP* loop = stat->bblock->qloop;
  const VALUE* temp = *use->slot;
  if (VEC_Invariant_Temp(loop, temp)) return true;
  if (!VEC_Single_Def_Temp(loop, temp)) return false;
  const STAT* def = ILG_Single_Reaching_Def(use);
  if (!def || def->bblock != stat->bblock || !def->vstat || def->vstat->isn >= stat->vstat->isn) return false;
  if (def->vstat->rev_vdirection.empty()) return def->oper->is(OP_ALD, OP_LD);
  for (const PLOOP* ploop : loop->info->ploops)
    if (ploop->contains(stat->vstat)) return ploop->contains(def->vstat);
  return true;
}

bool ILG_Is_Mask_Producer(const STAT* stat) {
  const OPER* op = stat->oper;
  if (op->is(OP_IF_EQT)) {
    VALUE *tested = op->src1(), *other = op->src2();
    if (VALUE_Is_Const(tested)) std::swap(tested, other);
    const TUSE* use = VALUE_Is_Temp(tested) ? VEC_Use_Of_Value(stat, tested) : nullptr;
    return use && CONST_Is_Int(other, 0) && ILG_Mask_Operand_Ok(stat, use);
  }
  // A comparison has no vector form but its mask, even where its result is defined more than once.
  if (op->is(OP_EQT, OP_REL)) return true;
  if (!op->is(OP_GANDOR) || !VEC_Single_Def_Temp(stat->bblock->qloop, op->dest())) return false;
  int temp_uses = 0;
  for (const TUSE* use : stat->tuses) {
    if (!ILG_Mask_Operand_Ok(stat, use)) return false;
    ++temp_uses;
  }
  return temp_uses == op->operands().size();
}

TEMP* ILG_Mask_Form_Of(const vector_piece& piece, const VALUE* value) {
  return is_known_boolean(piece, value) ? known_mask(piece, value) : nullptr;
}

void ILG_Keep_Mask_Form(vector_piece& piece, const VALUE* result, TEMP* mask) {
  VTEMP_INFO* info = VTEMP_Info_Of(result);
  keep_mask(piece, info, mask);
  info->mask_form = mask;
}

void ILG_Gen_Mask_Stat(vector_piece& piece, const VSTAT* vstat) {
  VALUE* result = vstat->oper()->dest();
  const ILG_cursor& at = piece.body;
  TEMP* mask = ILG_Condition_Mask(piece, at.block, vstat, result, at.length, at.mask, 0);
  if (P2OPT_vec_andor_opt) ILG_Keep_Mask_Form(piece, result, mask);
}

// ---- Blocks

MASK_EDGE* ILG_New_Mask_Edge() { return pool_new<MASK_EDGE>(VEC_Pools().per_loop); }

BBLOCK* ILG_Edge_Target_Block(BBLOCK* scalar) {
  for (const MASK_EDGE* edge : vblock(scalar).edges)
    if (edge->target) return edge->target;
  return ILG_New_Block();
}

// A block without statements generates nothing, so the ways into it go on to the block after it.
BBLOCK* ILG_Edge_Target_Owner(BBLOCK* succ, const BBLOCK* branch_block) {
  const QLOOP* loop = branch_block ? branch_block->qloop : nullptr;
  for (int steps = 0; BBLOCK_Is_Empty(succ) && steps < BBLOCK_Count(); ++steps) {
    BBLOCK* next = BBLOCK_First_Succ(succ);
    if (!next || (loop && (succ == loop->header || !loop->contains(next)))) break;
    succ = next;
  }
  return succ;
}

void ILG_Add_Edge(BBLOCK* succ, BBLOCK* source, BBLOCK* branch_block, BBLOCK* mask_block) {
  succ = ILG_Edge_Target_Owner(succ, branch_block);
  MASK_EDGE* edge = ILG_New_Mask_Edge();
  *edge = {nullptr, source, ILG_Edge_Target_Block(succ), branch_block, mask_block};
  vblock(succ).edges.push_front(edge);
}

void ILG_Add_Branch_Edge(BBLOCK* succ, BBLOCK* source, BBLOCK* branch_block, BBLOCK* mask_block) {
  const bool second = succ != BBLOCK_First_Succ(branch_block);
  ILG_Add_Edge(succ, source, branch_block, mask_block);
  MASK_EDGE* edge = vblock(ILG_Edge_Target_Owner(succ, branch_block)).edges.first;
  edge->direct = true;
  edge->second = second;
}

void ILG_Link_Edge(const MASK_EDGE* edge, BBLOCK* target, linked_blocks& linked) {
  if (!edge->direct) {
    ILG_Link_To_Join(target, edge->source, linked);
    return;
  }
  add_flow_edge(edge->source, target);
  if (edge->second && LIST_Length(edge->source->succs) == 2 && BBLOCK_First_Succ(edge->source) == target)
    BBLOCK_Swap_Succs(edge->source);
}

BBLOCK* ILG_Link_To_Join(BBLOCK* join, BBLOCK* from, linked_blocks& linked) {
  std::vector<BBLOCK*> work{from};
  while (!work.empty()) {
    BBLOCK* block = work.back();
    work.pop_back();
    while (block != join && linked.insert(block).second) {
      if (block->succs.empty()) {
        add_flow_edge(block, join);
        break;
      }
      BBLOCK* only = BBLOCK_Only_Succ(block);
      if (only && BBLOCK_Only_Pred(only)) {
        block = only;
        continue;
      }
      BBLOCK *a = BBLOCK_First_Succ(block), *b = BBLOCK_Second_Succ(block);
      auto leads_to = [&](BBLOCK* arm, BBLOCK* other) {
        return BBLOCK_Only_Pred(arm) == block && BBLOCK_Only_Succ(arm) == other && LIST_Length(other->preds) == 2;
      };
      BBLOCK* shape_join = nullptr;
      if (LIST_Length(block->succs) == 2) {
        if (leads_to(a, b))
          shape_join = b;
        else if (leads_to(b, a))
          shape_join = a;
        else if (BBLOCK_Only_Pred(a) == block && BBLOCK_Only_Pred(b) == block && BBLOCK_Only_Succ(a) &&
                 BBLOCK_Only_Succ(a) == BBLOCK_Only_Succ(b) && LIST_Length(BBLOCK_Only_Succ(a)->preds) == 2)
          shape_join = BBLOCK_Only_Succ(a);
      }
      if (shape_join) {
        block = shape_join;
        continue;
      }
      const std::vector<BBLOCK*> succs(block->succs.begin(), block->succs.end());
      work.insert(work.end(), succs.rbegin(), succs.rend());
      break;
    }
  }
  return join;
}

BBLOCK* ILG_Link_Edges(BBLOCK* scalar) {
  BBLOCK* target = ILG_Edge_Target_Block(scalar);
  linked_blocks linked;
  for (const MASK_EDGE* edge : vblock(scalar).edges) ILG_Link_Edge(edge, target, linked);
  return target;
}

bool ILG_Edge_Joins(const vector_piece& piece, const BBLOCK* succ) {
  return piece.runs_always(succ) || DOM_Post_Dominates(succ, succ->dom_parent);
}

void ILG_Add_Loop_Edges(BBLOCK* out, BBLOCK* scalar) {
  const QLOOP* loop = scalar->qloop;
  const BBLOCK* second = BBLOCK_Second_Succ(scalar);
  const std::vector<BBLOCK*> succs(scalar->succs.begin(), scalar->succs.end());
  for (BBLOCK* succ : succs) {
    if (!loop || !loop->contains(succ) || succ == loop->header) continue;
    if (succ->dfo_number > scalar->dfo_number) return ILG_Add_Branch_Edge(succ, out, scalar, nullptr);
    BBLOCK* target = ILG_Edge_Target_Block(succ);
    add_flow_edge(out, target);
    if (succ == second && BBLOCK_Second_Succ(out)) BBLOCK_Swap_Succs(out);
  }
}

bool ILG_Uniform_Branch_Ok(const BBLOCK* branch_block, const BBLOCK* s1, const BBLOCK* s2) {
  const QLOOP* loop = branch_block->qloop;
  if (!loop) return false;
  bool single_blocks = true;
  for (const BBLOCK* succ : branch_block->succs) {
    single_blocks = single_blocks && BBLOCK_Only_Pred(succ);
    for (const BBLOCK* next : succ->succs) single_blocks = single_blocks && DOM_Post_Dominates(next, loop->header);
  }
  if (single_blocks) return true;

  const BBLOCK* join = branch_block->rev_dom_immd;
  if (!join || !loop->contains(join) || join == loop->header) return false;
  for (const BBLOCK* from : join->preds) {
    if (reaches_in_iteration(s1, from) && reaches_in_iteration(s2, from)) return false;
    const bool inside = DOM_Dominates(branch_block, from);
    const bool before = from->dfo_number <= branch_block->dfo_number && !reaches_in_iteration(branch_block, from);
    if (!inside && !before) return false;
  }
  return true;
}

VALUE* ILG_Mask_Count(const ILG_cursor& strip, BBLOCK* block, TEMP* mask, int which) {
  if (!mask) return strip.length;
  const VBLOCK_INFO& own = vblock(block);
  BBLOCK* holder = which != 1 && !own.masked && own.partner ? own.partner : block;
  VBLOCK_INFO& info = vblock(holder);
  if (info.mask_count && info.counted_mask == mask) return info.mask_count;
  ILG_cursor at = strip.under(mask);
  at.block = holder;
  info.mask_count = ILG_Measure_Mask(at, OP_MPOPCNT);
  info.counted_mask = mask;
  return info.mask_count;
}

void ILG_Insert_Empty_Mask_Tests(const ILG_cursor& strip, BBLOCK* first) {
  std::vector<BBLOCK*> work{first};
  vblock(first).visited = true;
  while (!work.empty()) {
    BBLOCK* block = work.back();
    work.pop_back();
    const std::vector<BBLOCK*> succs(block->succs.begin(), block->succs.end());
    for (auto succ = succs.rbegin(); succ != succs.rend(); ++succ)
      if (!std::exchange(vblock(*succ).visited, true)) work.push_back(*succ);

    VBLOCK_INFO& info = vblock(block);
    if (!info.masked || !info.holds_masked_operations || info.has_empty_test) continue;
    BBLOCK* end = info.partner;
    BBLOCK* skip = BBLOCK_First_Succ(end);
    if (!skip) add_flow_edge(end, skip = ILG_New_Block());

    ILG_cursor at = strip.under(info.mask);
    at.block = block;
    if (end->last_stat) at.position = end->last_stat->position;
    VALUE* count = ILG_Mask_Count(at, block, info.mask, 1);
    // Without the test of a zero trip count a strip may have no elements; the mask then counts as empty.
    if (!P2OPT_vec_loop_zero_check) {
      VALUE* none = CONST_Int(DTYPE_SI32, 0);
      count = ILG_Emit_Select(at.unmasked(), ILG_New_Vector_Temp(DTYPE_SI32), ILG_Emit_Conv(at, DTYPE_SI32, at.length),
                              CMP_NE, none, count, none);
    }
    ILG_Emit_Branch(at.unmasked(), count, CMP_LE, CONST_Int(DTYPE_SI32, 0));
    add_flow_edge(block, skip);
    info.has_empty_test = true;
  }
}

MaskFlow::MaskFlow(vector_piece& piece, bool keeps_uniform_branches)
    : piece_(piece), keeps_uniform_branches_(keeps_uniform_branches), first_(piece.body.block) {
  // An earlier piece of the loop went through the same blocks.
  for (BBLOCK* block : piece.loop->blocks()) {
    vblock(block).edges = {};
    vblock(block).partner = nullptr;
  }
}

TEMP* MaskFlow::mask_of(BBLOCK* block) const {
  const BBLOCK* holder = vblock(block).partner;
  return holder ? holder->vblock_info->mask : nullptr;
}

BBLOCK* MaskFlow::mask_holder(TEMP* mask, bool invariant) const {
  BBLOCK* holder = ILG_New_Block();
  VBLOCK_INFO& info = vblock(holder);
  info.mask = mask;
  info.masked = true;
  info.invariant_condition = invariant;
  return holder;
}

// The holder's own code, if it has any, runs just before the code under its mask.
void MaskFlow::put_in_front(BBLOCK* holder, BBLOCK* target) {
  BBLOCK_Move_Preds(target, holder);
  add_flow_edge(holder, target);
  vblock(holder).partner = target;
  vblock(target).partner = holder;
}

BBLOCK* MaskFlow::ILG_Link_Edges(BBLOCK* scalar) {
  BBLOCK* target = ::ILG_Link_Edges(scalar);
  for (const MASK_EDGE* edge : vblock(scalar).edges) {
    auto waiting = pending_.find(edge->source);
    if (waiting != pending_.end() && --waiting->second == 0) pending_.erase(waiting);
  }
  return target;
}

bool MaskFlow::ILG_Block_Mask(BBLOCK* block) {
  ILG_cursor& at = piece_.body;
  VBLOCK_INFO& info = vblock(block);
  const bool joins = ILG_Edge_Joins(piece_, block);
  if (BBLOCK_Is_Empty(block) || (info.edges.empty() && !joins)) return false;

  BBLOCK* target = ILG_Link_Edges(block);
  // The chain's end goes on here unless it waits for the join of a branch that stays.
  if (at.block != target && at.block->succs.empty() && !pending_.count(at.block)) add_flow_edge(at.block, target);
  at.block = code_start_ = target;

  std::vector<const MASK_EDGE*> masked;
  bool from_all = false;
  for (const MASK_EDGE* edge : info.edges) {
    if (edge->mask_block)
      masked.push_back(edge);
    else
      from_all = true;
  }
  for (const MASK_EDGE* edge : masked)
    if (!vblock(edge->mask_block).partner) put_in_front(edge->mask_block, target);
  mask_block_ = nullptr;
  if (piece_.runs_always(block)) {
    at.mask = nullptr;
  } else if (joins) {
    if (TEMP* mask = mask_of(block->dom_parent)) put_in_front(mask_block_ = mask_holder(mask, false), target);
  } else if (from_all) {
    // Some way brings every element that comes to the piece.
  } else if (masked.size() == 1) {
    // A mask that an earlier block's code runs under gets a block of its own in front of this one's.
    mask_block_ = masked[0]->mask_block;
    if (vblock(mask_block_).partner != target)
      put_in_front(mask_block_ = mask_holder(vblock(mask_block_).mask, false), target);
  } else {
    TEMP* mask = vblock(masked[0]->mask_block).mask;
    for (size_t i = 1; i < masked.size(); ++i)
      mask = ILG_Emit_Mask_Op(at, OP_MOR, {mask, vblock(masked[i]->mask_block).mask});
    mask_block_ = target;
    vblock(target).mask = mask;
    vblock(target).masked = true;
    at.continue_in(code_start_ = ILG_New_Block());
    vblock(target).partner = code_start_;
    vblock(code_start_).partner = target;
  }
  at.mask = mask_block_ ? vblock(mask_block_).mask : nullptr;
  info.partner = mask_block_;

  piece_.block = block;
  piece_.needs_empty_test = false;
  piece_.starts.clear();
  piece_.conflicts = {};
  for (INDEX_INFO* index : piece_.info().index_infos)
    if (index->conditional && VEC_Control_Equivalent(block, index->Def_Stat->bblock)) index->index_count_mask = at.mask;
  return true;
}

void MaskFlow::ILG_End_Block() {
  ILG_cursor& at = piece_.body;
  if (!mask_block_) return;
  VBLOCK_INFO& holder = vblock(mask_block_);
  if (piece_.needs_empty_test) {
    // The test, made later, jumps to the block after the code's end, over every block of the code.
    holder.holds_masked_operations = true;
    vblock(piece_.block).may_be_skipped = true;
    holder.partner = at.block;
    vblock(at.block).partner = mask_block_;
    at.continue_in(ILG_New_Block());
    return;
  }
  const bool is_one_block = at.block == code_start_;
  if (BBLOCK_Merge_Succ(mask_block_)) {
    holder.partner = mask_block_;
    if (is_one_block) at.block = mask_block_;
  }
}

// The arms of a uniform branch do not both run, so their join gets the branch's own mask in place of theirs.
void MaskFlow::add_edge(BBLOCK* succ, BBLOCK* mask_block, TEMP* new_mask, bool invariant) {
  // The piece's code never enters its loop's head again, nor a block outside the loop; the records would outlive
  // their pool in a block of another loop.
  if (!piece_.loop->contains(succ) || succ == piece_.loop->header) return;
  if (ILG_Edge_Joins(piece_, succ))
    mask_block = nullptr;
  else if (new_mask)
    mask_block = mask_holder(new_mask, invariant);
  ::ILG_Add_Edge(succ, piece_.body.block, piece_.block, mask_block);
  note_pending(succ, piece_.body.block);
}

// A way into a block that this piece enters later waits to be linked there.
void MaskFlow::note_pending(BBLOCK* succ, BBLOCK* source) {
  const BBLOCK* owner = ILG_Edge_Target_Owner(succ, piece_.block);
  if (piece_.loop->contains(owner) && owner != piece_.loop->header && owner->dfo_number > piece_.block->dfo_number)
    ++pending_[source];
}

// The branch goes the same way for all elements and stays a branch where its region permits. Each way leaves from the
// branch itself, as a flow edge.
bool MaskFlow::keep_uniform_branch(const VSTAT* branch) {
  if (!keeps_uniform_branches_ || !ILG_Uses_Only_Scalars(branch->oper())) return false;
  BBLOCK* block = branch->block();
  if (!ILG_Uniform_Branch_Ok(block, BBLOCK_First_Succ(block), BBLOCK_Second_Succ(block))) return false;
  BBLOCK* test = ILG_Copy_Scalar_Stat(piece_.body, branch->stat)->bblock;
  for (BBLOCK* succ : block->succs) {
    ILG_Add_Branch_Edge(succ, test, block, ILG_Edge_Joins(piece_, succ) ? nullptr : mask_block_);
    note_pending(succ, test);
  }
  return true;
}

void MaskFlow::ILG_Gen_If_Masks(const VSTAT* branch) {
  if (keep_uniform_branch(branch)) return;
  BBLOCK *near = BBLOCK_First_Succ(branch->block()), *far = BBLOCK_Second_Succ(branch->block());
  const bool negate = far->dfo_number < near->dfo_number && !keeps_relation(piece_, branch->oper());
  if (negate) std::swap(near, far);
  const OPER* op = branch->oper();
  const bool invariant = (VALUE_Is_Const(op->src1()) || VEC_Is_Invariant(op->src1())) &&
                         (!op->has(SLOT_src2) || VALUE_Is_Const(op->src2()) || VEC_Is_Invariant(op->src2()));
  // Both masks are made here, where the branch's operands stand: the ways only say which block holds each.
  const ILG_cursor& at = piece_.body;
  TEMP* mask = ILG_Condition_Mask(piece_, at.block, branch, nullptr, at.length, at.mask, negate);
  add_edge(near, nullptr, mask, invariant);
  if (!ILG_Edge_Joins(piece_, far))
    add_edge(far, nullptr, ILG_Within_Mask(piece_.body, mask, /*negate=*/true), invariant);
}

void MaskFlow::join_ways_past_the_piece() {
  if (pending_.empty() || !piece_.block) return;
  ILG_cursor& at = piece_.body;
  for (BBLOCK* block = piece_.block->dfo_next; block && !pending_.empty(); block = block->dfo_next) {
    if (!piece_.loop->contains(block) || block == piece_.loop->header || vblock(block).edges.empty()) continue;
    BBLOCK* target = ILG_Link_Edges(block);
    if (at.block != target && at.block->succs.empty() && !pending_.count(at.block)) add_flow_edge(at.block, target);
    at.block = target;
  }
}

void MaskFlow::finish() {
  ILG_Insert_Empty_Mask_Tests(piece_.body, first_);
  piece_.body.mask = nullptr;
  for (VTEMP_INFO* info : piece_.infos_with_masks) info->mask = info->mask_form = info->accumulated_mask = nullptr;
}
