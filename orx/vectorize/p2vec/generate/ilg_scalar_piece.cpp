// Generates a scalar piece: a counted loop over copies of its statements, in which inner loops may be vectorised.
#include <unordered_map>

#include "diophantine/diophantine.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/ilg_access.h"

namespace {

class ScalarPiece {
 public:
  ScalarPiece(generation_context& context, BBLOCK* start, PLOOP* ploop)
      : loop_(context.loop), ploop_(ploop), setup_{&context, start, VEC_Vstat_Position(ploop->first)}, at_(setup_) {}

  BBLOCK* generate() {
    if (is_empty()) return skip_iterations();
    ploop_->pre_header = setup_.block;
    ploop_->head = at_.block = ILG_New_Block();
    end_ = ILG_New_Block();
    ILG_New_Loop_Begin(at_.block, loop_);
    ILG_Scalar_Ploop_Prologue();
    at_.continue_in(copy_of(ploop_->first->block()));
    copy_blocks();
    return ploop_->exit = ILG_Scalar_Ploop_Epilogue();
  }

 private:
  INDEX_INFO* index_updated_by(const VSTAT* vstat) const {
    INDEX_INFO* index = VEC_Index_Info_Of(loop_, vstat->oper()->value_in(SLOT_dest));
    return index && index->Def_Stat == vstat->stat ? index : nullptr;
  }

  // The loop control stands for the closing test and the updates of the unconditional indexes.
  bool is_copied(const VSTAT* vstat) const {
    if (OPER_Is_Pseudo(vstat->oper()) || vstat->stat == loop_->info->closing_test()) return false;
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

  BBLOCK* ILG_Scalar_Ploop_Epilogue() {
    at_ = {at_.context, end_, VEC_Vstat_Position(ploop_->last)};
    for (WORK_VECTOR* work_vector : ploop_->out_vectors) save_for_later_pieces(work_vector);
    for (const INDEX_INFO* index : loop_->info->index_infos) {
      if (index->conditional) continue;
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

  BBLOCK* copy_of(const BBLOCK* block) {
    BBLOCK*& copy = copies_[block];
    if (!copy) copy = ILG_New_Block();
    return copy;
  }

  // An edge to what the piece does not hold ends its iteration.
  BBLOCK* target_of(const BBLOCK* succ) {
    const bool is_inside =
        loop_->contains(succ) && succ != loop_->header && succ->dfo_number <= ploop_->last->block()->dfo_number;
    if (is_inside) return copy_of(succ);
    BBLOCK* exit = ILG_New_Block();
    add_flow_edge(exit, end_);
    return exit;
  }

  BBLOCK* target_after(const QLOOP* inner, const BBLOCK* exit) {
    return target_of(inner->contains(BBLOCK_First_Succ(exit)) ? BBLOCK_Second_Succ(exit) : BBLOCK_First_Succ(exit));
  }

  void copy_blocks() {
    VSTAT* const end = ploop_->last->next;
    VSTAT* vstat = ploop_->first;
    for (BBLOCK* block = vstat->block(); vstat != end; block = block->dfo_next) {
      at_.block = copy_of(block);
      QLOOP* inner = block->qloop != loop_ && block->qloop->header == block ? block->qloop : nullptr;
      if (inner && VEC_Is_Attempted(inner)) {
        if (!generate_inner_loop(inner)) {
          block = inner->info->latch_block;
          vstat = inner->info->last_vstat->next;
          continue;
        }
      } else if (inner) {
        ILG_New_Loop_Begin(at_.block, inner);
      }

      for (; vstat != end && vstat->block() == block; vstat = vstat->next)
        if (is_copied(vstat) && vstat->stat != remainder_test_) ILG_Copy_Scalar_Stat(at_, vstat->stat);
      link(block, /*is_whole=*/!vstat || vstat->block() != block);
    }
  }

  void link(const BBLOCK* block, bool is_whole) {
    if (!is_whole || block == loop_->info->latch_block) return add_flow_edge(at_.block, end_);
    if (block->last_stat && block->last_stat == remainder_test_)
      return add_flow_edge(at_.block, target_after(block->qloop, block));
    if (BBLOCK* second = BBLOCK_Second_Succ(block)) add_flow_edge(at_.block, target_of(second));
    add_flow_edge(at_.block, target_of(BBLOCK_First_Succ(block)));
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
    add_flow_edge(at_.block, first);
    at_.block = last;
    for (const auto& [temp, saved] : swapped) ILG_Emit_Assign(at_, temp, saved);
    if (VEC_Has_Vob_Directive(inner->parent)) ILG_Emit_Svob(at_.block, /*first_in_block=*/false, at_.position);
    return link_inner_loop(inner);
  }

  bool link_inner_loop(QLOOP* inner) {
    const QLOOP_INFO* info = inner->info;
    if (info->packed && (info->packed_count_check || !info->packed_even)) {
      remainder_test_ = info->closing_test();
      if (!info->packed_count_check) return true;
      BBLOCK* remainder = ILG_New_Block();
      VEC_Parity_Test(inner, at_.block, remainder, target_after(inner, info->latch_block));
      at_.block = remainder;
      return true;
    }
    if (info->exit_found) {
      BBLOCK* not_found = ILG_Begin_If(at_, info->exit_found, CMP_NE, CONST_Int(info->exit_found->dtype, 0));
      add_flow_edge(at_.block, target_after(inner, inner->header));
      at_.block = not_found;
    }
    add_flow_edge(at_.block, target_after(inner, info->latch_block));
    return false;
  }

  QLOOP* loop_;
  PLOOP* ploop_;
  ILG_cursor setup_, at_;
  BBLOCK* end_ = nullptr;  // of an iteration
  std::unordered_map<const BBLOCK*, BBLOCK*> copies_;
  const STAT* remainder_test_ = nullptr;  // the closing test of the packed loop whose body is being copied
};

}  // namespace

BBLOCK* ILG_Generate_Scalar_Ploop(generation_context& context, BBLOCK* start, PLOOP* ploop) {
  return ScalarPiece(context, start, ploop).generate();
}
