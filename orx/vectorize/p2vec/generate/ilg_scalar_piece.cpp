// Generates a scalar piece: a counted loop over copies of its statements, in which inner loops may be vectorised.
#include <vector>

#include "diophantine/diophantine.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/vblock_info.h"

namespace {

class ScalarPiece {
 public:
  ScalarPiece(generation_context& context, BBLOCK* start, PLOOP* ploop)
      : loop_(context.loop), ploop_(ploop), setup_{&context, start, VEC_Vstat_Position(ploop->first)}, at_(setup_) {}

  BBLOCK* generate() {
    if (is_empty()) return skip_iterations();
    ploop_->pre_header = setup_.block;
    ploop_->head = at_.block = ILG_New_Block();
    ILG_New_Loop_Begin(at_.block, loop_);
    ILG_Scalar_Ploop_Prologue();
    copy_blocks();
    return ploop_->exit = ILG_Scalar_Ploop_Epilogue(join_iteration());
  }

 private:
  INDEX_INFO* index_updated_by(const VSTAT* vstat) const {
    INDEX_INFO* index = VEC_Index_Info_Of(loop_, vstat->oper()->value_in(SLOT_dest));
    return index && index->Def_Stat == vstat->stat ? index : nullptr;
  }

  // The loop control stands for the closing test and the updates of the unconditional indexes.
  bool is_copied(const VSTAT* vstat) const {
    if (OPER_Is_Pseudo(vstat->oper()) || vstat->stat == loop_->info->closing_test()) return false;
    if (ILG_Is_Dead_Copy(vstat->stat)) return false;
    const INDEX_INFO* index = index_updated_by(vstat);
    return !index || index->conditional;
  }

  bool is_empty() const {
    for (const VSTAT* vstat : ploop_->vstats())
      if (is_copied(vstat)) return false;
    return true;
  }

  BBLOCK* skip_iterations() {
    for (const INDEX_INFO* index : loop_->info->index_infos) {
      if (index->conditional || !index->Index_Temp->vtemp_info->live_out) continue;
      const DTYPE dtype = ILG_Index_Dtype(index);
      ILG_Start_Index(setup_, index);
      ILG_Step_Index(setup_, index,
                     ILG_Multiply(setup_, ILG_Emit_Conv(setup_, dtype, loop_->info->loop_length),
                                  ILG_Emit_Conv(setup_, dtype, index->Incr)));
    }
    return setup_.block;
  }

  // ---- Values of other pieces

  // The fixed place that a work vector stands for. The statements that compute its address may be in another piece.
  memory_address place_of(const WORK_VECTOR* work_vector) {
    const ScratchSums scratch;
    const STAT* store = work_vector->stat;
    memory_address address = OPER_Address(store->oper);
    start_values known;
    const scoped_value remembered(ILG_known_starts, &known);
    for (VALUE** part : {&address.base, &address.offset, &address.displacement}) {
      const TUSE* use = VALUE_Is_Temp(*part) ? VEC_Use_Of_Value(store, *part) : nullptr;
      if (use && DERIV_Compute_Arith(use, loop_)) *part = DERIV_Lookup_Reaching_Value(at_.block, use, loop_);
    }
    return address;
  }

  void ILG_Scalar_Ploop_Prologue() {
    for (WORK_VECTOR* work_vector : ploop_->in_vectors) {
      if (work_vector->fill != FILL_NONE) {
        ILG_Copy_Scalar_Stat(at_, work_vector->definition);
        continue;
      }
      if (!work_vector->written) continue;
      TEMP* element = ILG_Load_Work_Element(at_, work_vector);
      if (work_vector->kind == WORK_VECTOR_TEMP) {
        ILG_Emit_Assign(at_, work_vector->temp, element);
        continue;
      }
      OPER* store = ILG_Copy_Access(work_vector->stat, place_of(work_vector));
      store->src1() = element;
      ILG_Append_Own(at_, store);
    }
  }

  void save_for_later_pieces(WORK_VECTOR* work_vector) {
    if (!work_vector->used || work_vector->fill != FILL_NONE) return;
    if (work_vector->kind == WORK_VECTOR_TEMP) return ILG_Store_Work_Element(at_, work_vector->temp, work_vector);
    const OPER* store = work_vector->stat->oper;
    TEMP* value = ILG_New_Vector_Temp(work_vector->dtype());
    const memory_address place = place_of(work_vector);
    if (store->is(OP_AST))
      ILG_Emit_Ald(at_, value, place);
    else
      ILG_Emit_Ld(at_, value, place);
    ILG_Store_Work_Element(at_, value, work_vector);
  }

  BBLOCK* ILG_Scalar_Ploop_Epilogue(BBLOCK* end) {
    at_ = {at_.context, end, VEC_Vstat_Position(ploop_->last)};
    for (WORK_VECTOR* work_vector : ploop_->out_vectors) save_for_later_pieces(work_vector);
    for (const INDEX_INFO* index : loop_->info->index_infos) {
      // A conditional index steps in the copy of its own statement, from where the loop starts it.
      if (index->conditional) {
        if (VALUE* init = ILG_Index_Init(loop_, index)) ILG_Emit_Assign(setup_, index->Index_Temp, init);
        continue;
      }
      ILG_Start_Index(setup_, index);
      ILG_Step_Index(at_, index, index->Incr);
    }
    const auto [offset_4, offset_8] = ILG_Ploop_Offset_Temps(ploop_);
    for (const auto& [offset, bytes] : {std::pair{offset_4, 4}, {offset_8, 8}}) {
      if (!offset) continue;
      ILG_Emit_Assign(setup_, offset, CONST_Int(DTYPE_SI64, 0));
      ILG_Add(at_, offset, CONST_Int(DTYPE_SI64, bytes), false, offset);
    }

    const DTYPE dtype = loop_->info->length_dtype;
    TEMP* remaining = ploop_->remaining = ILG_Emit_Assign(setup_, ILG_New_Vector_Temp(dtype), loop_->info->loop_length);
    add_flow_edge(setup_.block, ploop_->head);
    ILG_Add(at_, remaining, CONST_Int(dtype, 1), /*subtract=*/true, remaining);
    ILG_Emit_Branch(at_, remaining, CMP_GT, CONST_Int(dtype, 0));
    BBLOCK* after = ILG_New_Block();
    add_flow_edge(at_.block, after);
    add_flow_edge(at_.block, ploop_->head);
    return after;
  }

  // ---- The statements
  //
  // The blocks are entered in their depth-first order. A way from the code of a block to one that comes later is a
  // join record (MASK_EDGE) on that block, and entering it links every way into it to one new block, its copy. A way
  // back, which only an inner loop has, goes straight to the copy made then. The ways that leave the blocks of the
  // piece, or go round to the loop's head, end the iteration.

  // Ways into blocks that the piece does not enter, and those that end the iteration, all lead to the latch's end.
  bool ends_iteration(const BBLOCK* succ) const {
    return succ == loop_->header || !loop_->contains(succ) || succ->dfo_number > ploop_->last->block()->dfo_number;
  }

  // The first block with statements from `target_start` on; the empty ones between generate nothing.
  static BBLOCK* first_non_empty(BBLOCK* target_start) {
    BBLOCK* block = target_start;
    for (int steps = 0; BBLOCK_Is_Empty(block) && BBLOCK_First_Succ(block) && steps < BBLOCK_Count(); ++steps)
      block = BBLOCK_First_Succ(block);
    return block;
  }

  // A record for `source_block` that is on the list already stands.
  MASK_EDGE* push_join(Chain<MASK_EDGE>& edges, BBLOCK* source_block, BBLOCK* target, BBLOCK* join_target,
                       bool second) {
    for (MASK_EDGE* edge : edges)
      if (edge->source == source_block) return edge;
    MASK_EDGE* edge = ILG_New_Mask_Edge();
    *edge = {nullptr, source_block, target, join_target, nullptr, true, second};
    edges.push_front(edge);
    return edge;
  }

  MASK_EDGE* ILG_Register_Join(BBLOCK* source_block, BBLOCK* target_start, BBLOCK* join_target, bool second) {
    BBLOCK* owner = first_non_empty(target_start);
    if (ends_iteration(owner)) return push_join(iteration_end_, source_block, nullptr, join_target, second);
    return push_join(vblock(owner).edges, source_block, ILG_Edge_Target_Block(owner), join_target, second);
  }

  // The ways out of the code of `block`, which the current block ends, by the successor order of its branch.
  void ILG_Close_Scalar_Region(BBLOCK* block, const QLOOP* without_back_edge = nullptr) {
    for (BBLOCK* succ : block->succs) {
      const bool second = succ != BBLOCK_First_Succ(block);
      if (without_back_edge && succ == without_back_edge->header) continue;
      if (ends_iteration(succ) || succ->dfo_number > block->dfo_number) {
        ILG_Register_Join(at_.block, succ, block, second);
        continue;
      }
      BBLOCK* copy = ILG_Edge_Target_Block(first_non_empty(succ));
      if (second)
        add_flow_edge_second(at_.block, copy);
      else
        add_flow_edge(at_.block, copy);
    }
  }

  void forget_joins(const QLOOP* loop) {
    for (BBLOCK* block : loop->blocks()) vblock(block).edges = {};
  }

  // The blocks of the piece, from the first statement's, whose records the head's way into it starts.
  void copy_blocks() {
    forget_joins(loop_);
    VSTAT* const end = ploop_->last->next;
    BBLOCK* first = ploop_->first->block();
    push_join(vblock(first).edges, ploop_->head, ILG_New_Block(), first, false);
    for (VSTAT* vstat = ploop_->first; vstat != end;) {
      BBLOCK* block = vstat->block();
      QLOOP* inner = block->qloop != loop_ && block->qloop->header == block ? block->qloop : nullptr;
      if (inner != remainder_of_ || !inner) at_.block = ILG_Link_Edges(block);
      if (inner && inner != remainder_of_ && VEC_Is_Attempted(inner)) {
        if (!generate_inner_loop(inner)) {
          vstat = inner->info->last_vstat->next;
          continue;
        }
      } else if (inner && inner != remainder_of_) {
        ILG_New_Loop_Begin(at_.block, inner);
      }

      for (; vstat != end && vstat->block() == block; vstat = vstat->next)
        if (is_copied(vstat) && vstat->stat != remainder_test_) ILG_Copy_Scalar_Stat(at_, vstat->stat);
      const bool is_whole = !vstat || vstat->block() != block;
      closes_iteration_ = !is_whole || block == loop_->info->latch_block;
      if (closes_iteration_) continue;
      const bool remainder_latch = remainder_of_ && block == remainder_of_->info->latch_block;
      ILG_Close_Scalar_Region(block, remainder_latch ? remainder_of_ : nullptr);
    }
  }

  // Tells whether the cursor has been left where a copy of the body must run the iteration that packing left over.
  bool generate_inner_loop(QLOOP* inner) {
    QLOOP_INFO* info = inner->info;
    // The statement that computed it may be in another piece; the closing test's operands are in this one.
    if (loop_->info->is_divided() && !VEC_Invariant_Temp(loop_, info->loop_length)) info->loop_length = nullptr;

    // To the inner loop an index of this one is an invariant, which it reads from the index's own temp.
    std::vector<std::pair<TEMP*, TEMP*>> swapped;
    for (INDEX_INFO* index : loop_->info->index_infos) {
      TEMP* temp = index->Index_Temp;
      VALUE* seen = ILG_Scalar_Operand(at_, info->first_vstat, temp);
      if (seen == temp) continue;
      swapped.emplace_back(temp, ILG_Emit_Assign(at_, ILG_New_Vector_Temp(temp->dtype), temp));
      ILG_Emit_Assign(at_, temp, seen);
    }

    BBLOCK *first, *last;
    VEC_Generate_Loop(inner, &first, &last);
    VEC_Attach_Temp_Infos(loop_);
    // The vector code's own ways through the inner loop's blocks are linked already.
    forget_joins(inner);
    add_flow_edge(at_.block, first);
    at_.block = last;
    for (const auto& [temp, saved] : swapped) ILG_Emit_Assign(at_, temp, saved);
    if (VEC_Has_Vob_Directive(inner->parent)) ILG_Emit_Svob(at_.block, /*first_in_block=*/false, at_.position);
    return link_inner_loop(inner);
  }

  // The ways out of the generated inner loop: to where its exits lead, or on into a copy of its body.
  bool link_inner_loop(QLOOP* inner) {
    const QLOOP_INFO* info = inner->info;
    BBLOCK* latch = info->latch_block;
    if (info->packed && (info->packed_count_check || !info->packed_even)) {
      remainder_test_ = info->closing_test();
      remainder_of_ = inner;
      if (!info->packed_count_check) return true;
      BBLOCK* remainder = ILG_New_Block();
      VEC_Parity_Test(inner, at_.block, remainder, /*even=*/nullptr);
      ILG_Register_Join(at_.block, exit_of(inner, latch), latch, /*second=*/true);
      at_.block = remainder;
      return true;
    }
    if (info->exit_found) {
      BBLOCK* not_found = ILG_Begin_If(at_, info->exit_found, CMP_NE, CONST_Int(info->exit_found->dtype, 0));
      ILG_Register_Join(at_.block, exit_of(inner, inner->header), inner->header, false);
      at_.block = not_found;
    }
    ILG_Register_Join(at_.block, exit_of(inner, latch), latch, false);
    return false;
  }

  static BBLOCK* exit_of(const QLOOP* inner, const BBLOCK* block) {
    return inner->contains(BBLOCK_First_Succ(block)) ? BBLOCK_Second_Succ(block) : BBLOCK_First_Succ(block);
  }

  // The block after the body's code: every way that ends the iteration leads there.
  BBLOCK* join_iteration() {
    BBLOCK* end = ILG_New_Block();
    if (closes_iteration_) add_flow_edge(at_.block, end);
    linked_blocks linked;
    for (const MASK_EDGE* edge : iteration_end_) ILG_Link_Edge(edge, end, linked);
    return end;
  }

  QLOOP* loop_;
  PLOOP* ploop_;
  ILG_cursor setup_, at_;
  Chain<MASK_EDGE> iteration_end_;  // the ways to the end of the iteration
  bool closes_iteration_ = false;   // the last block's code ends where the iteration does
  // The packed inner loop whose body is being copied to run the iteration that it left over, and its closing test.
  const QLOOP* remainder_of_ = nullptr;
  const STAT* remainder_test_ = nullptr;
};

}  // namespace

BBLOCK* ILG_Generate_Scalar_Ploop(generation_context& context, BBLOCK* start, PLOOP* ploop) {
  return ScalarPiece(context, start, ploop).generate();
}
