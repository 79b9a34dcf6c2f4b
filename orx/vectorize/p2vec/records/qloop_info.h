// What the vectoriser knows and decides about one loop: `loop->info`.
#pragma once

#include "const/temp_set.h"
#include "directive/loop_directives.h"
#include "il/qloop.h"
#include "p2vec/records/ploop_info.h"
#include "p2vec/records/vtemp_info.h"

struct vector_list_node;

// The elements of a vector register.
constexpr int MVL = 256;

struct QLOOP_INFO {
  loop_directive_set* directives = nullptr;  // never null
  STAT* loop_begin_stat = nullptr;
  BBLOCK* latch_block = nullptr;
  int nest_depth = 0;  // 1 for an innermost loop
  int first_line = 0;
  int last_line = 0;
  vector_list_node* list_node = nullptr;

  VSTAT* first_vstat = nullptr;
  VSTAT* last_vstat = nullptr;
  Chain<PLOOP> ploops;
  Chain<VTEMP_INFO> temp_infos;
  Chain<INDEX_INFO> index_infos;
  TempsExcept invariant_temps;          // that it never defines
  bit_set* single_def_temps = nullptr;  // that it defines once, outside its inner loops
  bit_set* safe_loads = nullptr;        // statements that load the same value in every iteration

  bool unvectorizable = false;
  bool cannot_be_forced = false;  // not even a directive helps: there is no way to generate it
  bool loop_exit = false;         // a search loop: its header may leave it
  bool protected_loop = false;    // a test in front makes sure that the closing test would hold on entry
  bool no_message = false;
  bool has_unvec_dep = false;
  bool has_2_cond_def = false;
  bool if_expand = false;
  bool expand_last = false;
  bool gen_all_0_mask = false;
  bool need_assumed_len_msg = false;  // a decision rests on `estimated_count`
  bool has_matrix_multiply_call = false;
  bool has_no_func_name_proc_call = false;
  bool large_loop_division_overhead = false;
  bool nofma = false;
  bool vmem_moved_out = false;
  bool needs_whole_strips = false;  // a dependence was ignored for spanning a strip: neither divide nor pack the loop

  // Two 32-bit iterations to an element.
  bool packed = false;
  bool packed_stencil = false;
  bool packed_count_check = false;  // whether an iteration is left over is tested at run time
  bool packed_double_load_store = false;
  bool packed_even = false;
  BBLOCK* zero_test_block = nullptr;
  TEMP* parity_temp = nullptr;
  bool runs_remainder = false;  // the scalar loop stays, to run its body once

  // The iteration count. Until the loop is generated it is null if it has yet to be computed.
  VALUE* loop_length = nullptr;       // halved in a packed loop
  VALUE* loop_length_full = nullptr;  // not halved
  SUM* length_sum = nullptr;
  DTYPE length_dtype = DTYPE_NONE;
  operand_type_code length_type_code = TC_SI64;
  int32_t estimated_count = 0;
  bool new_loop_length_p = false;  // `loop_length` is a temp that the closing test does not read

  TEMP* exit_found = nullptr;  // of a search loop: 1 once it has left early, else 0

  // The work area.
  LIST<WORK_VECTOR*> work_vectors;
  bool vwork_dynamic = false;
  int32_t vwork_size = 0;
  int32_t vwork_offset = 0;
  TEMP* vwork_alloc_flag = nullptr;  // with a static area as well: 1 when the dynamic one is in use
  VALUE* vwork_bytes = nullptr;      // of the dynamic one
  bool keeps_scalar_loop = false;    // a loop too long for the dynamic area runs as written
  bool generated_in_place = false;   // by the walk over the nest, not inside a piece of an outer loop

  // The operations generated.
  int64_t n_vload = 0;
  int64_t n_vstore = 0;
  int64_t n_vgt = 0;
  int64_t n_vsc = 0;
  int64_t n_vcompress = 0;
  int64_t n_vexpand = 0;

  auto vstats() const { return vstats_between(first_vstat, last_vstat); }
  bool is_divided() const { return ploops.first && ploops.first->next; }
  STAT* closing_test() const { return latch_block->last_stat; }
};

class LoopStatements;

QLOOP_INFO* QLOOP_INFO_New(QLOOP* loop, const LoopStatements& statements);
void QLOOP_INFO_Free(QLOOP_INFO* info);
void QLOOP_INFO_Dump();

// `force_vector` is in force, and allowed.
bool VEC_Is_Forced(const QLOOP* loop);
inline bool VEC_Is_Attempted(const QLOOP* loop) { return !loop->info->unvectorizable || VEC_Is_Forced(loop); }

bool VEC_List_Vector_Wanted(const QLOOP* loop);
bool VEC_Ivdep_Specified(const QLOOP* loop);
inline bool VEC_Is_Collapsed(const QLOOP* loop) { return loop->info->directives->lopt_ & LOPT_COLLAPSED; }

// Whether the user wrote it, in either form.
inline bool directive_is_written(directive_switch state) {
  return state.has(ON_BY_DIRECTIVE) || state.has(OFF_BY_DIRECTIVE);
}
