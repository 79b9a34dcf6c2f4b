// Which value stands for a temp of the scalar loop in generated code, and where a statement's result goes.
#include <algorithm>
#include <tuple>

#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"

namespace {

WORK_VECTOR* work_vector_of(const VALUE* value) {
  return VTEMP_Class_Of(value) == VTEMP_WORK_VECTOR ? VTEMP_Info_Of(value)->work_vector : nullptr;
}

// With FILL_COPY the area itself is not read: ILG_Work_Vector_Value and ILG_Scalar_Operand go back
// to the source of the defining copy instead.
bool is_filled_by_copy(const VALUE* value) { return work_vector_of(value) && work_vector_of(value)->fill == FILL_COPY; }

}  // namespace

// Whether the statement sees the index after its update.
bool ILG_Induction_Needs_Copy(const VSTAT* reader, INDEX_INFO* index) {
  // The test is strict, so the updating statement itself reads the old value. The answer is also
  // recorded on the index, so asking is not free of side effects.
  const bool follows = reader->before_isn > index->Def_Stat->vstat->before_isn;
  (follows ? index->post_ref : index->pre_ref) = true;
  // The copy is made at the first reader that needs it. ILG_Start_Index and ILG_Step_Index handle
  // it only if it exists when they run, so the readers must have been generated before them.
  if (follows && !index->Index_Temp2) index->Index_Temp2 = ILG_New_Vector_Temp(index->Index_Temp->dtype);
  return follows;
}

namespace {

TEMP* stride_vector(vector_piece& piece, INDEX_INFO* index) {
  if (!index->stride_vector) {
    const DTYPE dtype = ILG_Index_Dtype(index);
    const ILG_cursor& at = piece.setup;
    index->progress = true;
    // Made once, in the set-up, at the greatest strip length; shorter strips use its first
    // elements. It holds the distance of each element from the strip's first: with an increment of
    // 3, that is 0, 3, 6 and so on. The sign is left out here, and index_vector applies it through
    // Incr_Flag.
    index->stride_vector = ILG_Emit_Vsequence(at, {at, dtype});
    if (!CONST_Is_Int(index->Incr, 1))
      index->stride_vector = ILG_Emit_Vector_Nary(at, {OP_VGIMUL, dtype_value_kind(dtype)}, {at, dtype},
                                                  {index->stride_vector, ILG_Emit_Conv(at, dtype, index->Incr)});
  }
  return index->stride_vector;
}

// A conditional index steps only in the elements of its mask, so its values are spread over those.
TEMP* index_vector(vector_piece& piece, const VSTAT* reader, INDEX_INFO* index) {
  // The sum is made without the mask because VEXPAND takes its input from the lowest elements,
  // whatever the mask says of them. With values 10, 13, 16, 19 and the mask 0 1 1 0, element 1
  // gets 10 and element 2 gets 13, so the 10 in element 0 is needed although the mask is false
  // there.
  const ILG_cursor at = piece.body.unmasked();
  const DTYPE dtype = index->Index_Temp->dtype;
  TEMP* values = ILG_Emit_Vector_Nary_Signed(
      at, {OP_VGADD, index->Def_Stat->oper->type()}, {at, dtype},
      {ILG_Scalar_Operand(at, reader, index->Index_Temp), stride_vector(piece, index), index->Incr_Flag});
  return index->index_count_mask
             ? ILG_Emit_Binary_Op(at.under(index->index_count_mask), OP_VEXPAND, {at, dtype}, values)
             : values;
}

// What `vector` was copied from, if that still holds the same.
TEMP* original_of(const ILG_cursor& at, TEMP* vector) {
  ILG_earlier_stats earlier(at.block, {at.length}, P2OPT_vec_search_vassign_limit - 1);
  while (const OPER* op = earlier.next()) {
    // The search runs backwards, and the nearest definition of the vector decides. If none turns
    // up within the limit, the vector itself is the answer.
    if (!op->defs().contains(vector)) continue;
    const bool is_copy = op->is(OP_VASSIGN) && op->vector_length() == at.length && op->src1()->dtype == vector->dtype;
    // If the source has been redefined since the copy, only the copy still has the old value.
    return is_copy && !earlier.changes_later(op->src1()) ? VALUE_As_Temp(op->src1()) : vector;
  }
  return vector;
}

TEMP* own_vector(const ILG_cursor& at, VTEMP_INFO* info) {
  // All definitions of the temp share this one register, which is what lets a masked definition
  // merge with the elements of an earlier one.
  if (!info->vector) info->vector = ILG_New_Vector_Reg_Temp(at, info->temp->dtype);
  return info->vector;
}

// Whether the temp has elements that this definition must leave as they are.
bool must_merge(const vector_piece& piece, const VTEMP_INFO* info) {
  // VTEMP_NONE means that no definition has been generated yet, so a first one may overwrite all
  // elements even under a mask. A later one must merge under a mask, or with exit_two_def even
  // without one.
  return info->vtemp_class != VTEMP_NONE && (piece.body.mask || info->exit_two_def);
}

}  // namespace

// Under an empty mask the scalar keeps what it has.
VALUE* ILG_Last_Value(const ILG_cursor& at, TEMP* dest, VALUE* value) {
  // No dest is passed, so the element lands in a new temp. Under an empty mask that temp holds
  // nothing useful, and the select below then picks the old dest.
  const last_element last = ILG_Last_Element(at, value);
  if (last.count)
    ILG_Emit_Select(at, dest, last.count, CMP_GT, CONST_Int(DTYPE_SI32, 0), last.value, dest);
  else
    ILG_Emit_Assign(at, dest, last.value);
  return last.count;
}

namespace {

vector_access work_area_access(const ILG_cursor& at, const WORK_VECTOR* work_vector) {
  VALUE* size = CONST_Int(DTYPE_SI64, work_vector->size);
  return {dtype_value_kind(work_vector->dtype()),
          memory_address(work_vector->var, work_vector->addr, ILG_Offset_Temp(at, work_vector)).strided(size)};
}

// Narrow integers travel as 32 bits.
DTYPE stored_dtype(DTYPE dtype) { return DTYPE_Width(dtype) < 32 ? DTYPE_Make(DTYPE_Btype(dtype), 32) : dtype; }

memory_address element_address(const ILG_cursor& at, const WORK_VECTOR* work_vector, VALUE* offset) {
  return memory_address(work_vector->var, work_vector->addr, offset ? offset : ILG_Offset_Temp(at, work_vector))
      .displaced(CONST_Int(DTYPE_SI64, 0));
}

void finish_work_vector(vector_piece& piece, VTEMP_INFO* info, VALUE* value) {
  // Copies and sums are not stored, since their readers rebuild the value from the definition. The
  // store comes before the last value is taken, because that may read the work vector back and
  // must find this statement's elements in it.
  if (info->work_vector->fill == FILL_NONE) ILG_Store_Work_Vector(piece, value, info->work_vector);
  if (!info->live_out) return;
  if (info->cond_def) {
    ILG_Last_Value(piece.body, info->temp, value);
    return;
  }
  // Each element is assigned somewhere, so the last of the statements that do it finds them all.
  ILG_Last_Value(piece.body.unmasked(), info->temp,
                 piece.body.mask ? ILG_Work_Vector_Value(piece, info->work_vector) : value);
}

// Whether the scalar itself can hold a value that is the same for all elements. It is assigned under any mask.
bool can_stay_scalar(const vector_piece& piece, const VTEMP_INFO* info) {
  if (info->exit_two_def || info->two_cond_def) return false;
  // An assignment to the scalar changes it for all elements. Under a mask that is acceptable only
  // if no earlier definition gave the other elements a value and nothing reads the temp after the
  // loop.
  if (piece.body.mask) return info->vtemp_class == VTEMP_NONE && !info->live_out;
  return info->vtemp_class == VTEMP_NONE || info->vtemp_class == VTEMP_BROADCAST;
}

}  // namespace

// ---- Scalars

bool ILG_Is_Scalar_Operand(const VALUE* value) { return VEC_Is_Uniform(value) || is_filled_by_copy(value); }

bool ILG_Uses_Only_Scalars(const OPER* op) {
  for (VALUE* operand : op->uses())
    if (!(op->has(SLOT_stack_pointer) && operand == op->stack_pointer()) && !ILG_Is_Scalar_Operand(operand))
      return false;
  return true;
}

VALUE* ILG_Scalar_Operand(const ILG_cursor& at, const VSTAT* reader, VALUE* value) {
  // A scalar piece repeats the copy, and an inner loop in it may go on to change the temp.
  if (is_filled_by_copy(value) && at.context->ploop->vector) return work_vector_of(value)->definition->oper->src1();
  if (!VEC_Is_Induction(value)) return value;
  INDEX_INFO* index = VTEMP_Info_Of(value)->index_info;
  // A scalar piece updates a conditional index in place.
  if (index->conditional && !at.context->ploop->vector) return value;
  // The call also marks the index as read before or after its update, and creates Index_Temp2
  // where it is missing.
  return ILG_Induction_Needs_Copy(reader, index) ? index->Index_Temp2 : value;
}

OPER* ILG_Copy_Scalar_Oper(const ILG_cursor& at, const STAT* stat) {
  OPER* op = OPER_Copy(stat->oper);
  // Dropped before the operands are replaced, so that a subscript does not count as a read of an
  // index and call for its copy.
  if (op->has(SLOT_subscript_indexes)) OPER_Resize(op, SLOT_subscript_indexes, 0);
  for (VALUE*& operand : op->uses()) operand = ILG_Scalar_Operand(at, stat->vstat, operand);
  return op;
}

STAT* ILG_Copy_Scalar_Stat(ILG_cursor& at, const STAT* stat) {
  return ILG_Append_Own(at, ILG_Copy_Scalar_Oper(at, stat));
}

DTYPE ILG_Index_Dtype(const INDEX_INFO* index) {
  return DTYPE_Is_Pointer(index->Index_Temp->dtype) ? DTYPE_SI64 : index->Index_Temp->dtype;
}

VALUE* ILG_Index_Init(const QLOOP* loop, const INDEX_INFO* index) {
  // An index that starts where another one of the loop does starts from that one's initial value: when a piece starts,
  // the other may have been moved on by an earlier piece already. Each link leads to another index, so the chain is
  // no longer than the list.
  VALUE* init = index->Init;
  for ([[maybe_unused]] const INDEX_INFO* link : loop->info->index_infos) {
    const INDEX_INFO* from = VALUE_Is_Temp(init) && !VEC_Is_Invariant(init) ? VEC_Index_Info_Of(loop, init) : nullptr;
    // For j starting from i, and i starting from 0, the first round replaces i by 0 and the second
    // stops, as 0 is no temp. An index that leads back to itself ends the walk too.
    if (!from || from == index || !from->Init) break;
    init = from->Init;
  }
  return init;
}

void ILG_Start_Index(const ILG_cursor& at, const INDEX_INFO* index) {
  TEMP* temp = index->Index_Temp;
  ILG_Emit_Assign(at, temp, ILG_Index_Init(at.loop(), index));
  // The copy starts one increment ahead: an index from 5 by 2 starts at 5 and its copy at 7.
  if (index->Index_Temp2) ILG_Add(at, temp, index->Incr, index->Incr_Flag, index->Index_Temp2);
}

void ILG_Step_Index(const ILG_cursor& at, const INDEX_INFO* index, VALUE* amount) {
  // Both move by the same amount, which keeps them one increment apart.
  for (TEMP* temp : {index->Index_Temp, index->Index_Temp2})
    if (temp) ILG_Add(at, temp, amount, index->Incr_Flag, temp);
}

// ---- Vectors

VALUE* ILG_Vector_Operand(vector_piece& piece, const VSTAT* reader, VALUE* value) {
  // Looked up before the class, because the temp may have been redefined between the reader's own
  // place and the point where its code is generated.
  if (auto found = piece.captured.find({reader, value}); found != piece.captured.end()) return found->second;
  VTEMP_INFO* info = VTEMP_Info_Of(value);
  switch (VTEMP_Class_Of(value)) {
    case VTEMP_VECTOR: return original_of(piece.body, info->vector);
    case VTEMP_WORK_VECTOR: return ILG_Work_Vector_Value(piece, info->work_vector);
    case VTEMP_INDUCTION: return index_vector(piece, reader, info->index_info);
    // This includes VTEMP_BROADCAST: the scalar is returned even where a vector copy exists.
    default: return value;
  }
}

void ILG_Capture_Operands(vector_piece& piece, const VSTAT* vstat) {
  for (VALUE* operand : vstat->oper()->uses()) {
    // These operands need no copy: an invariant or a temp with a single definition does not change
    // before the delayed use, and the chain's temps are left to the chain.
    if (VEC_Is_Invariant(operand) || VEC_Single_Def_Temp(piece.loop, operand) || piece.chain_temps.count(operand) ||
        VTEMP_Class_Of(operand) == VTEMP_NONE)
      continue;
    VALUE* value = ILG_Vector_Operand(piece, vstat, operand);
    // A new temp is needed because the operand may be the temp's own register, which a later
    // definition overwrites in place.
    piece.captured[{vstat, operand}] = VALUE_Is_Vector_Temp(value)
                                           ? ILG_Emit_Vassign(piece.body, {piece.body, value->dtype}, value)
                                           : ILG_Emit_Assign(piece.body, ILG_New_Vector_Temp(value->dtype), value);
  }
}

TEMP* ILG_Result_Vector(vector_piece& piece, VALUE* temp, bool keeps_other_elements) {
  VTEMP_INFO* info = VTEMP_Info_Of(temp);
  // The operation may write straight into the temp's register if nothing has to survive there, or
  // if it spares the elements outside its mask. With exit_two_def that mask is not enough, so the
  // result goes to a new vector, as it does for a work vector, and ILG_Finish_Result puts it in
  // place.
  const bool is_direct = !must_merge(piece, info) || (keeps_other_elements && !info->exit_two_def);
  return is_direct && !work_vector_of(temp) ? own_vector(piece.body, info)
                                            : ILG_New_Vector_Reg_Temp(piece.body, temp->dtype);
}

void ILG_Finish_Result(vector_piece& piece, VALUE* temp, VALUE* value) {
  VTEMP_INFO* info = VTEMP_Info_Of(temp);
  ILG_Forget_Mask(info);
  if (work_vector_of(temp)) return finish_work_vector(piece, info, value);

  TEMP* vector = own_vector(piece.body, info);
  // If the value is already the temp's own register, ILG_Result_Vector let the operation write
  // there directly, and nothing is left to move.
  if (value != vector && must_merge(piece, info))
    ILG_Merge_Into(piece.body, vector, value);
  else if (value != vector)
    ILG_Emit_Vassign(piece.body, vector, value);
  // Set only after must_merge has been asked, which takes VTEMP_NONE as the sign of a first
  // definition. Set earlier, a first masked result would be merged into a register that holds
  // nothing yet.
  info->vtemp_class = VTEMP_VECTOR;
  // With two conditional definitions the last element may come from the earlier one. If the first
  // assigns elements 1 and 6 and the second element 3, the second's mask alone would give element
  // 3, while the accumulated mask gives 6.
  if (info->live_out && info->cond_def)
    ILG_Last_Value(info->two_cond_def ? ILG_Accumulate_Mask(piece, info) : piece.body, info->temp, vector);
}

void ILG_Emit_Scalar_Stat(vector_piece& piece, OPER* op, const STAT* source) {
  const directive_move move = piece.info().directives->move;
  // A GFMUL with an inverted operand is a division too.
  const bool divides =
      op->is(OP_DIV, OP_RECIP) || (op->is(OP_GFMUL) && std::count(op->inverted().begin(), op->inverted().end(), 1));
  // The scalar operation takes no mask, so it would run even when no iteration of the strip
  // reaches it. That matters for memory accesses, calls and divisions, which can trap or have
  // effects. The flag is only raised here, so one such statement settles it for the block.
  if (OPER_Is_Memref(op) || OPER_Is_Call(op) || (move & (NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE)) ||
      (divides && !P2OPT_vec_compat_nomove) ||
      (piece.body.mask && !piece.needs_empty_test && ILG_Defs_In_Marked_Blocks(source)))
    piece.needs_empty_test = true;

  std::vector<std::pair<VTEMP_INFO*, VALUE*>> results;
  for (VALUE*& result : op->defs()) {
    // The info is fetched before the result is replaced, because the new temp does not lead back
    // to the loop's temp.
    VTEMP_INFO* info = VTEMP_Info_Of(result);
    if (!can_stay_scalar(piece, info)) result = ILG_New_Vector_Temp(result->dtype);
    results.emplace_back(info, result);
  }
  ILG_Append_Own(piece.body, op);
  for (const auto& [info, scalar] : results) ILG_Refresh_Vector_Copy(piece, info, scalar);
}

void ILG_Refresh_Vector_Copy(vector_piece& piece, VTEMP_INFO* info, VALUE* scalar) {
  // A replacement scalar is treated like any other result: it is spread into the temp's vector, or
  // merged under the mask.
  if (scalar != info->temp) return ILG_Finish_Result(piece, info->temp, scalar);
  ILG_Forget_Mask(info);
  info->vtemp_class = VTEMP_BROADCAST;
  // A later definition may change only some of the elements.
  if (!VEC_Single_Def_Temp(piece.loop, scalar)) ILG_Emit_Vassign(piece.body, own_vector(piece.body, info), scalar);
}

// ---- Last values

last_element ILG_Last_Element(const ILG_cursor& at, VALUE* value, TEMP* dest) {
  TEMP* vector = VALUE_Is_Vector_Temp(value) ? VALUE_As_Temp(value) : nullptr;
  if (!vector) {
    if (dest) ILG_Emit_Assign(at, dest, value);
    // The value is the same in all elements, so no element is extracted, but the caller still has
    // to know whether the mask has a true one.
    return {dest ? dest : value, at.mask ? ILG_Mask_Count(at) : nullptr};
  }
  if (!dest) dest = ILG_New_Vector_Temp(vector->dtype);
  if (!at.mask) {
    // Elements count from 0, so a strip of 5 ends with element 4.
    ILG_Emit_Lvs_Indexed(at, dest, vector, ILG_Add(at, at.length, -1));
    return {dest, nullptr};
  }

  TEMP* mask = at.mask;
  if (at.pairs_in_memory_order()) {
    // Packed masks and elements are numbered with the upper half first.
    VALUE *first = ILG_Mask_Half(at, HALF_LO), *second = ILG_Mask_Half(at, HALF_UP);
    mask = ILG_New_Mask_Temp(at);
    ILG_Append(at, OPER_New_Binary(OP_MCOMB, mask, first, second, at.lanes()));
    // The position found in the rearranged mask is used to index the vector, so both must have
    // their halves exchanged.
    vector = ILG_Swap_Halves(at, vector);
  }
  // This is the position just past the last true element, not the number of true ones: the mask 0
  // 1 1 0 gives 3, and so element 2. An empty mask gives 0.
  TEMP* end = ILG_Measure_Mask(at.under(mask), OP_MTONE);
  ILG_Append(at, OPER_New_Element_Move(ILG_Vector_Word(at, OP_LVS), dest, vector, ILG_Add(at, end, -1)));
  return {dest, end};
}

VALUE* ILG_Store_Last_Element(const ILG_cursor& at, TEMP* dest, VALUE* vector) {
  if (dest == vector) return nullptr;
  return ILG_Last_Element(at, vector, dest).count;
}

ILG_cursor ILG_Accumulate_Mask(vector_piece& piece, VTEMP_INFO* info) {
  if (!info->accumulated_mask) {
    info->accumulated_mask = ILG_New_Mask_Temp(piece.head);
    // Cleared in the head of each strip, or elements assigned in an earlier strip would still
    // count in this one.
    ILG_Fill_Mask(piece.head, info->accumulated_mask, false);
    piece.infos_with_masks.push_back(info);
  }
  // Each definition adds its mask: 0 1 0 0 followed by 0 0 1 0 gives 0 1 1 0. An unmasked
  // definition sets all elements.
  TEMP* assigned = info->accumulated_mask;
  if (piece.body.mask)
    ILG_Emit_Mask_Op(piece.body, OP_MOR, {assigned, piece.body.mask}, assigned);
  else
    ILG_Fill_Mask(piece.body, assigned, true);
  return piece.body.under(assigned);
}

// ---- Work vectors

void ILG_Set_Current_Ploop(generation_context& context, PLOOP* ploop) { context.ploop = ploop; }

void ILG_Enter_Ploop(generation_context& context, PLOOP* ploop) {
  ILG_Set_Current_Ploop(context, ploop);
  // Either temp may still be null, in which case ILG_Offset_Temp creates it at the first access
  // and records it in the ploop as well, so that entering the ploop again finds the same one.
  std::tie(context.offset_temp_4, context.offset_temp_8) = ILG_Ploop_Offset_Temps(ploop);
}

std::pair<TEMP*, TEMP*> ILG_Ploop_Offset_Temps(const PLOOP* ploop) {
  return {ploop->offset_temp_4, ploop->offset_temp_8};
}

TEMP* ILG_Offset_Temp(const ILG_cursor& at, const WORK_VECTOR* work_vector) {
  generation_context* context = at.context;
  // The two element sizes need separate offsets because they advance at different rates: 256
  // elements take 2048 bytes at size 8 but 1024 at size 4.
  const bool wide = work_vector->size == 8;
  TEMP*& offset = wide ? context->offset_temp_8 : context->offset_temp_4;
  if (!offset) offset = ILG_New_Vector_Temp(DTYPE_SI64);
  (wide ? context->ploop->offset_temp_8 : context->ploop->offset_temp_4) = offset;
  return offset;
}

TEMP* ILG_Load_Work_Element(const ILG_cursor& at, WORK_VECTOR* work_vector, VALUE* offset) {
  TEMP* element = ILG_New_Vector_Temp(stored_dtype(work_vector->dtype()));
  ILG_Emit_Ald(at, element, element_address(at, work_vector, offset));
  return VALUE_As_Temp(ILG_Emit_Conv(at, work_vector->dtype(), element));
}

void ILG_Store_Work_Element(const ILG_cursor& at, VALUE* value, WORK_VECTOR* work_vector) {
  value = ILG_Emit_Conv(at, stored_dtype(value->dtype), value);
  // Tells later masked stores by ILG_Store_Work_Vector that there are elements to keep.
  work_vector->written = true;
  ILG_Emit_Ast(at, value, element_address(at, work_vector, nullptr));
}

VALUE* ILG_Work_Vector_Value(vector_piece& piece, WORK_VECTOR* work_vector) {
  if (work_vector->fill == FILL_COPY) return work_vector->definition->oper->src1();
  if (work_vector->fill == FILL_SUM) {
    const OPER* sum = work_vector->definition->oper;
    operand_list terms;
    // The operands are read as the defining statement reads them, so an index gets its value from
    // before or after the update as seen there, not at the present reader.
    for (int i = 0; i < sum->operands().size(); ++i)
      terms.add(ILG_Vector_Operand(piece, work_vector->definition->vstat, sum->operands()[i]), sum->inverted()[i]);
    return ILG_Combine(piece.body.unmasked(), sum->word(), sum->dest()->dtype, terms);
  }
  // An area that is not in use has its values in a register, and only one in use is loaded from
  // memory.
  if (!work_vector->used) return work_vector->vector;
  TEMP* vector = ILG_New_Vector_Reg_Temp(piece.body, work_vector->dtype());
  ILG_Emit_Vload(piece.body, vector, work_area_access(piece.body, work_vector));
  return vector;
}

void ILG_Store_Work_Vector(vector_piece& piece, VALUE* value, WORK_VECTOR* work_vector) {
  // Taken before the flag is set below, so that the first store, even under a mask, is a plain
  // copy: no elements exist yet that it could spoil.
  const bool merges = piece.body.mask && work_vector->written;
  work_vector->written = true;
  if (work_vector->used) {
    vector_access access = work_area_access(piece.body, work_vector);
    // The access follows the type of the value being stored, which replaces the kind that
    // work_area_access took from the work vector.
    access.type = VALUE_Type_Code(value);
    return ILG_Emit_Vstore(piece.body, value, access);
  }
  if (!work_vector->vector) work_vector->vector = ILG_New_Vector_Reg_Temp(piece.body, work_vector->dtype());
  if (merges)
    ILG_Merge_Into(piece.body, work_vector->vector, value);
  else
    ILG_Emit_Vassign(piece.body, work_vector->vector, value);
}
