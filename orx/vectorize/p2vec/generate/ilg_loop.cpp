// Builds the chain of blocks that replaces a loop, and links it in:
//
//   pre-header code   the length, the guards, the work area
//   the pieces        one after the other, each over all iterations
//   post-loop code    the last values, and the stores to fixed places
//
// A packed loop keeps its scalar body behind the chain, for an iteration that may be left over.
#include <algorithm>

#include "const/ltconst.h"
#include "il1/symbol.h"
#include "intrin/builtin.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/loop_length.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/generate/scalar_code.h"
#include "p2vec/generate/work_area.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "p2vec/records/vblock_info.h"
#include "symtab/rdecl.h"

namespace {

// What the loops of one nest share while it is generated.
struct nest_state {
  BBLOCK* outer_pre_header = nullptr;  // where the addresses of static work areas are set
  TEMP* max_length = nullptr;          // holds MVL, for each loop whose length has its type
} nest;

// ---- Before the loop

bool is_short_by_directive(const QLOOP* loop) {
  return loop->info->directives->shortloop.on() && !VEC_Is_Collapsed(loop);
}

// Whether all iterations fit one vector.
bool VEC_Strip_Test(const QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  if (!info->loop_length) return is_short_by_directive(loop);
  // A length that cannot be compared with the strip is not taken to fit it.
  if (VALUE_Is_Const(info->loop_length))
    return is_short_by_directive(loop) || CONST_Greater(info->loop_length, CONST_Int(DTYPE_SI32, MVL)) == 0;
  if (info->estimated_count > MVL) return is_short_by_directive(loop);
  if (VEC_Is_Collapsed(loop)) return false;
  info->need_assumed_len_msg = true;
  return true;
}

// The edge for a length of zero is added once its target exists.
ScalarCode VEC_Zero_Trip_Test(const ScalarCode& code, QLOOP_INFO* info) {
  info->zero_test_block = code.block;
  code.test_unlikely(info->loop_length, CMP_EQ, CONST_Int(info->length_dtype, 0));
  return code.successor();
}

void VEC_Gen_Error_Call(const ScalarCode& code, VALUE* length) {
  static constexpr const char* name = "ex_smsg";
  RDECL* routine = RDECL_Find(name);
  if (!routine) {
    module_level_scope module_level;
    routine = RDECL_Create(name);
    routine->ex = routine->nr = true;
  }
  code.call(routine, {}, code.converted(DTYPE_SI64, length));
}

// Stops the program if the loop is longer than the generated code takes it to be: longer than its static work area,
// or than one strip where it runs as one or a directive says that it is short.
ScalarCode VEC_Gen_Count_Check(const ScalarCode& code, QLOOP_INFO* info, TEMP* max_length, bool single_strip) {
  VALUE* limit = single_strip ? max_length : nullptr;
  if (VWORK_Is_Static_Only(info)) {
    if (info->directives->shortloop.on()) {
      limit = max_length;
    } else {
      limit = CONST_Int(info->length_dtype, info->estimated_count);
      info->need_assumed_len_msg = true;
    }
  }
  if (!limit) return code;

  code.test_unlikely(info->loop_length, CMP_GT, limit);
  const ScalarCode rest = code.successor(), failure = code.successor();
  VEC_Gen_Error_Call(failure, info->loop_length);
  add_flow_edge(failure.block, rest.block);
  return rest;
}

// Each piece starts its indexes afresh. In a divided outer loop only the index itself is sure to be there.
void save_initial_values(const ScalarCode& code, QLOOP_INFO* info) {
  for (INDEX_INFO* index : info->index_infos) {
    if (VALUE_Is_Const(index->Init)) continue;
    TEMP* saved = code.assign(ILG_New_Vector_Temp(index->Index_Temp->dtype), index->Index_Temp);
    if (info->loop_length == index->Init && !info->vmem_moved_out) info->loop_length = saved;
    index->Init = saved;
  }
}

BBLOCK* VEC_Gen_Preheader(generation_context& context, BBLOCK* block) {
  QLOOP* loop = context.loop;
  QLOOP_INFO* info = loop->info;
  ScalarCode code{block, context.position};
  save_initial_values(code, info);
  VLEN_Compute_Loop_Length(info->vmem_moved_out ? loop->parent->pre_header : block, loop);

  // A search's strips may end at pages, so one that fits a strip may still take more than one.
  const bool single_strip = !ILG_Search_Reads_Ahead(loop) && VEC_Strip_Test(loop);
  const bool constant = VALUE_Is_Const(info->loop_length);
  for (PLOOP* ploop : info->ploops) ploop->single_strip = single_strip;
  if (!single_strip || !constant) {
    if (!nest.max_length || nest.max_length->dtype != info->length_dtype)
      nest.max_length = ILG_New_Vector_Temp(info->length_dtype);
    context.max_length = nest.max_length;
    ILG_Emit_Max_Length(block, context.max_length, code.position);
  }
  if (info->packed && P2OPT_vec_loop_zero_check) code = VEC_Zero_Trip_Test(code, info);
  if (P2OPT_vec_loop_count_check && !constant) code = VEC_Gen_Count_Check(code, info, context.max_length, single_strip);
  return VWORK_Setup(code.block, loop, context.position, nest.outer_pre_header);
}

// ---- After the loop

void extract_last_values(const ILG_cursor& at, const QLOOP_INFO* info, VALUE* last_element) {
  for (VTEMP_INFO* temp : info->temp_infos)
    if (temp->vtemp_class == VTEMP_VECTOR && temp->live_out && !temp->cond_def)
      ILG_Emit_Lvs_Indexed(at, temp->temp, temp->vector, last_element);
}

// The iteration that leaves a search loop has run the updates that come before the exit. The exit flag is 1 or 0, so
// the step is the increment times the flag.
void advance_indexes_before_exit(const ScalarCode& code, const QLOOP* loop) {
  for (VSTAT* vstat : loop->info->vstats()) {
    if (vstat->is(VS_EXIT)) break;
    if (!vstat->is(VS_INDEX)) continue;
    TEMP* temp = VALUE_As_Temp(vstat->oper()->dest());
    const INDEX_INFO* index = temp->vtemp_info->index_info;
    if (!temp->vtemp_info->live_out || !index) continue;
    const DTYPE dtype = DTYPE_Is_Pointer(temp->dtype) ? DTYPE_SI64 : temp->dtype;
    VALUE* step = code.multiply(code.converted(dtype, loop->info->exit_found), code.converted(dtype, index->Incr));
    ILG_Add(code.block, index->Def_Stat->oper->type(), temp, temp, step, index->Incr_Flag, code.position);
  }
}

bool stores_through_fresh_allocation(const OPER* store) {
  const TEMP* base = VALUE_As_Temp(store->base());
  if (!store->is(OP_AST) || !base || LIST_Length(base->defining_tdefs) != 1) return false;
  const RDECL* callee = STAT_Callee(base->defining_tdefs.front()->stat);
  return callee &&
         (callee->intrinsic == BFK_allocate_on_stack || std::string_view(callee->name) == "__ORXf2003_Alloc_var");
}

VALUE* last_element_of(const ILG_cursor& at, TEMP* vector, VALUE* last_element) {
  TEMP* value = ILG_New_Vector_Temp(vector->dtype);
  ILG_Emit_Lvs_Indexed(at, value, vector, last_element);
  return value;
}

// The byte offsets of the last element of a work vector, by its element size.
struct last_element_offsets {
  VALUE* of_4 = nullptr;
  VALUE* of_8 = nullptr;
  VALUE* of(int size) const { return size == 4 ? of_4 : of_8; }
};

last_element_offsets last_offsets(const ScalarCode& code, const QLOOP_INFO* info) {
  if (info->vwork_size <= 0 && !info->vwork_dynamic) return {};
  VALUE* last = code.add(code.converted(DTYPE_SI64, info->loop_length), -1);
  return {code.multiply(last, 4), code.multiply(last, 8)};
}

// A store to a fixed place is made once, with the value of the last iteration.
void make_final_store(const ILG_cursor& at, const last_element_offsets& offsets, WORK_VECTOR* place,
                      VALUE* last_element) {
  const ScalarCode code{at.block, at.position};
  if (place->stat->vstat->invariant_store) return;
  VALUE* value;
  if (place->used) {
    value = ILG_Load_Work_Element(at, place, offsets.of(place->size));
  } else if (place->vector && !stores_through_fresh_allocation(place->stat->oper)) {
    value = last_element_of(at, place->vector, last_element);
  } else {
    return;
  }

  OPER* store = OPER_Copy(place->stat->oper);
  store->src1() = value;
  for (VALUE*& operand : store->uses())
    if (VTEMP_Class_Of(operand) == VTEMP_VECTOR)
      operand = last_element_of(at, VTEMP_Info_Of(operand)->vector, last_element);
  BBLOCK_Append_Stat(code.block, new_stat(store));
}

// `strip_length` is null if no piece was vectorised.
BBLOCK* VEC_Gen_Postlude(generation_context& context, BBLOCK* block, VALUE* strip_length) {
  QLOOP* loop = context.loop;
  const QLOOP_INFO* info = loop->info;
  const ScalarCode code = ScalarCode{block, VEC_Stat_Position(info->closing_test())}.successor();
  const ILG_cursor at{&context, code.block, code.position};
  if (VEC_Has_Vob_Directive(loop)) ILG_Emit_Svob(code.block, /*first_in_block=*/true, code.position);

  VALUE* last_element = !strip_length || info->loop_exit ? strip_length : code.add(strip_length, -1);
  extract_last_values(at, info, last_element);
  if (info->exit_found) advance_indexes_before_exit(code, loop);
  const last_element_offsets offsets = last_offsets(code, info);
  for (WORK_VECTOR* work_vector : info->work_vectors)
    if (work_vector->kind == WORK_VECTOR_MEMORY) make_final_store(at, offsets, work_vector, last_element);
  return VWORK_Release(code.block, loop, context.position);
}

// ---- Linking

BBLOCK* successor_outside(const QLOOP* loop, const BBLOCK* block) {
  return ILG_Loop_Contains_Block(loop, BBLOCK_First_Succ(block)) ? BBLOCK_Second_Succ(block) : BBLOCK_First_Succ(block);
}

BBLOCK* successor_past_header(const QLOOP* loop, const BBLOCK* latch) {
  for (BBLOCK* succ : latch->succs)
    if (succ != loop->header) return succ;
  return nullptr;
}

// The scalar loop is left without entry, and without exit unless it still runs where the work area is too small.
void VEC_Relink_Loop(QLOOP* loop, BBLOCK* first, BBLOCK* last) {
  const QLOOP_INFO* info = loop->info;
  VEC_Redirect_Edge(loop->pre_header, loop->header, first);
  BBLOCK* after = successor_past_header(loop, info->latch_block);
  if (after) {
    add_flow_edge(last, after);
    if (!info->keeps_scalar_loop) BBLOCK_Remove_Succs(info->latch_block);
  }

  if (!info->loop_exit) return;
  BBLOCK* exit = successor_outside(loop, loop->header);
  if (exit == after) return;
  ScalarCode{last, VEC_Stat_Position(last->last_stat)}.test(info->exit_found, CMP_NE,
                                                                 CONST_Int(info->length_dtype, 0));
  add_flow_edge(last, exit);
}

void VEC_Relink_Packed(QLOOP* loop, BBLOCK* first, BBLOCK* last) {
  QLOOP_INFO* info = loop->info;
  if (!info->packed_count_check && info->packed_even) return VEC_Relink_Loop(loop, first, last);

  BBLOCK* after = successor_outside(loop, info->latch_block);
  VEC_Redirect_Edge(loop->pre_header, loop->header, first);
  if (!after) return;
  if (info->packed_count_check)
    VEC_Parity_Test(loop, last, loop->header, after);
  else
    add_flow_edge(last, loop->header);
  remove_flow_edge(info->latch_block, loop->header);
  info->runs_remainder = true;
}

// ---- The nest

void VEC_Clear_Block_Marks(const QLOOP* loop) {
  for (BBLOCK* block : loop->blocks()) block->vblock_info = nullptr;
}

void VEC_Prepare_Ploop(generation_context& context, PLOOP* ploop) {
  for (INDEX_INFO* index : context.loop->info->index_infos) {
    index->used_in_ploop = index->pre_ref = index->post_ref = index->progress = false;
    index->Index_Temp2 = index->stride_vector = index->index_count = index->index_count_mask = nullptr;
  }
  ILG_Enter_Ploop(context, ploop);
}

// A loop inherits the enclosing loop's nofma, whether that one is generated or not.
void inherit_nofma(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  info->nofma |= info->directives->nofma.on() || (loop->parent && loop->parent->info->nofma);
}

generation_context enter_loop(QLOOP* loop) {
  inherit_nofma(loop);
  const QLOOP_INFO* info = loop->info;
  generation_context context;
  context.loop = loop;
  context.packed = info->packed;
  context.packed_stencil = info->packed_stencil;
  context.packed_double_load_store = info->packed_double_load_store;
  context.nofma = info->nofma;
  context.position = VEC_Loop_Position(loop);
  return context;
}

// The pieces copy a loop block by block from its header to its latch, and step over an inner loop from its header to
// its latch. Where another block stands in between, the loop stays as it is.
bool keep_scalar_if_scattered(QLOOP* loop) {
  if (!VEC_Is_Attempted(loop) || VEC_Blocks_Stand_Together(loop)) return false;
  report_loop_vector_diag(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE, VEC_Loop_Position(loop));
  loop->info->unvectorizable = loop->info->cannot_be_forced = true;
  return true;
}

void VEC_Generate_Level(QLOOP* loop) {
  inherit_nofma(loop);
  BBLOCK *first, *last;
  loop->info->generated_in_place = true;
  if (VEC_Is_Attempted(loop)) loop->info->vwork_offset = 0;
  if (!keep_scalar_if_scattered(loop) && VEC_Generate_Loop(loop, &first, &last)) {
    VEC_Detach_Temp_Infos(loop);
    return loop->info->packed ? VEC_Relink_Packed(loop, first, last) : VEC_Relink_Loop(loop, first, last);
  }
  if (VEC_Has_Vob_Directive(loop)) VEC_Insert_Vobs(loop);
  for (QLOOP* inner : loop->children()) VEC_Generate_Level(inner);
}

}  // namespace

void ScalarCode::call(RDECL* routine, Span<VALUE* const> results, VALUE* argument) const {
  const operation_word word = operation_word(OP_TCALL).with_args(ARGS_REGS).with_saves(HYBRID_SAVES);
  VALUE* callee = LTCONST_Rdecl_Address(DTYPE_P64, routine);
  emit(OPER_New_Call(word, callee, results, {{argument, Internal_Variable_Template(argument->dtype)}}));
}

void VEC_Parity_Test(QLOOP* loop, BBLOCK* block, BBLOCK* odd, BBLOCK* even) {
  QLOOP_INFO* info = loop->info;
  const ScalarCode code{block, VEC_Loop_Position(loop)};
  const DTYPE dtype = info->length_dtype;
  info->parity_temp =
      code.let(dtype, OPER_New_Nary(OP_GBANDOR, nullptr, {info->loop_length_full, CONST_Int(dtype, 1)}));
  code.test_unlikely(info->parity_temp, CMP_NE, CONST_Int(dtype, 0));
  add_flow_edge(block, even);
  add_flow_edge(block, odd);
}

bool VEC_Has_Vob_Directive(const QLOOP* loop) { return loop->info->directives->vob.on(); }

void VEC_Insert_Vobs(QLOOP* loop) {
  for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
    for (BBLOCK* succ : exit->succs) {
      if (loop->contains(succ) || (succ->first_stat && succ->first_stat->oper->is(OP_SVOB))) continue;
      ILG_Emit_Svob(succ, /*first_in_block=*/true, VEC_Stat_Position(succ->first_stat));
    }
}

bool VEC_Generate_Loop(QLOOP* loop, BBLOCK** first, BBLOCK** last) {
  QLOOP_INFO* info = loop->info;
  if (!info || !VEC_Is_Attempted(loop)) return false;
  generation_context context = enter_loop(loop);
  info->closing_test()->vstat->vs_type = VS_NOP;
  VEC_Attach_Temp_Infos(loop);
  VEC_Index_Reset(loop);

  *first = ILG_New_Block();
  BBLOCK* block = VEC_Gen_Preheader(context, *first);
  VALUE* strip_length = nullptr;
  for (PLOOP* ploop : info->ploops) {
    VEC_Prepare_Ploop(context, ploop);
    block = ploop->vector ? ILG_Generate_Vector_Ploop(context, block, ploop, &strip_length)
                          : ILG_Generate_Scalar_Ploop(context, block, ploop);
  }
  *last = VEC_Gen_Postlude(context, block, strip_length);

  if (info->zero_test_block) {
    *last = ScalarCode{*last, nullptr}.successor().block;
    add_flow_edge(info->zero_test_block, *last);
  }
  return true;
}

// What generation takes from the per-loop pool is of no use once the nest's code stands.
void VEC_Generate_Nest(QLOOP* loop) {
  pool_mark_record mark;
  pool_save_mark(VEC_Pools().per_loop, &mark);
  nest = {loop->pre_header, nullptr};
  ILG_Reset_Temp_Counters();
  VEC_Clear_Block_Marks(loop);
  VEC_Generate_Level(loop);
  VEC_Clear_Block_Marks(loop);
  pool_restore_mark(VEC_Pools().per_loop, mark);
}
