// Makes and prints the vectoriser's record of a loop, and reads its directives.
#include "p2vec/records/qloop_info.h"

#include <algorithm>
#include <vector>

#include "analysis/loop_nest.h"
#include "dump_graph/dump_graph.h"
#include "il/directive_text.h"
#include "option/settings.h"
#include "p2vec/analysis/vec_disamb.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "util/scoped_value.h"
#include "util/streams.h"

namespace {

// Builds a loop's QLOOP_INFO from the statement that begins the loop, prints it on request, and
// answers questions that weigh a directive against an option. QLOOP_INFO_New takes the directives
// and first line from the begin statement when there is one, and falls back to the default
// directives when there is none. The switch queries read `loop->info`, so the record must be
// attached to the loop first.
int last_line_of(const std::vector<STAT*>& own_stats, int first_line) {
  int last = first_line;
  for (const STAT* stat : own_stats) last = std::max(last, VEC_Position_Line(VEC_Stat_Position(stat)));
  return last;
}

void dump_flags(const QLOOP_INFO* info) {
  fputs("QLOOP_INFO :\n  flags :\n", stderr);
// The macro turns the field's name into text as well as reading it, so the label cannot drift from
// the member.
#define DUMP_FLAG(flag, width) fprintf(stderr, "    %-*s: %d\n", width, #flag, info->flag)
  constexpr int usual = 27, wide = 29;
  DUMP_FLAG(unvectorizable, usual);
  DUMP_FLAG(loop_exit, usual);
  DUMP_FLAG(protected_loop, usual);
  DUMP_FLAG(no_message, usual);
  DUMP_FLAG(has_unvec_dep, usual);
  DUMP_FLAG(has_2_cond_def, usual);
  DUMP_FLAG(if_expand, usual);
  DUMP_FLAG(expand_last, usual);
  DUMP_FLAG(gen_all_0_mask, usual);
  DUMP_FLAG(need_assumed_len_msg, usual);
  DUMP_FLAG(has_matrix_multiply_call, usual);
  DUMP_FLAG(has_no_func_name_proc_call, usual);
  DUMP_FLAG(large_loop_division_overhead, wide);
  DUMP_FLAG(packed, usual);
  DUMP_FLAG(new_loop_length_p, usual);
  DUMP_FLAG(nofma, usual);
#undef DUMP_FLAG
  fputs("\n", stderr);
}

}  // namespace

QLOOP_INFO* QLOOP_INFO_New(QLOOP* loop, const LoopStatements& statements) {
  QLOOP_INFO* info = pool_new<QLOOP_INFO>(VEC_Pools().loop_record);
  info->latch_block = BBLOCK_Set_First(loop->back_edges);
  info->loop_begin_stat = VEC_Find_Loop_Begin_Stat(loop);
  if (const STAT* begin = info->loop_begin_stat) {
    info->directives = begin->oper->directives();
    info->protected_loop = begin->oper->loop_protected();
    info->first_line = VEC_Position_Line(VEC_Stat_Position(begin));
  }
  if (!info->directives) info->directives = get_default_loop_directives();
  // Without a known first line, both lines stay 0. Otherwise the search starts from the first
  // line, so the last is never smaller.
  if (info->first_line) info->last_line = last_line_of(statements.own(loop), info->first_line);
  return info;
}

void QLOOP_INFO_Free(QLOOP_INFO* info) { pool_delete(VEC_Pools().loop_record, info); }

void QLOOP_INFO_Dump() {
  // dump_stat prints to the information stream, so that is pointed at standard error for the whole
  // walk to keep its lines in order with the text written here.
  scoped_value<FILE*> to_stderr(info_output_file, stderr);
  for (QLOOP* loop : routine_qloops()) {
    const STAT* begin = VEC_Find_Loop_Begin_Stat(loop);
    if (!begin) {
      fputs("Loop begin stat is NULL\n", stderr);
      continue;
    }
    fputs("Loop begin stat :", stderr);
    dump_stat(begin);
    if (loop->info)
      dump_flags(loop->info);
    else
      fputs("QLOOP_INFO is NULL\n", stderr);
  }
}

bool VEC_Is_Forced(const QLOOP* loop) {
  // The directive alone is not enough: the option must allow forcing, and the loop must not be
  // marked as impossible to generate.
  return P2OPT_vec_enable_force_vector && loop->info->directives->force_vector.on() && !loop->info->cannot_be_forced;
}

bool VEC_List_Vector_Wanted(const QLOOP* loop) {
  const directive_switch list_vector = loop->info->directives->list_vector;
  // A directive wins either way; the option decides only when the directive is neither on nor off.
  return list_vector.on() || (!list_vector.off() && P2OPT_vec_list_vector);
}

bool VEC_Ivdep_Specified(const QLOOP* loop) { return VDIS_Loop_Has_Ivdep(loop); }
