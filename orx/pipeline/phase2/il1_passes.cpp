// The passes that lower a producer's IL-1 before the phase sequence sees it.

#include "il/flow_graph.h"
#include "il1/def_ref.h"
#include "il1/passes.h"
#include "option/settings.h"
#include "phase2/life_cycle.h"
#include "phase2/steps.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "util/streams.h"

// Each entry goes in at the front, so the list ends in the reverse of the walk: entries met as A,
// B, C are listed as C, B, A. Clearing first drops the names of the routine compiled before.
static void list_entries() {
  compile_list.clear();
  for (BBLOCK* block : entry_bblocks)
    for (STAT* stat : block->stats())
      if (OPER_Is_Entry(stat->oper))
        compile_list.insert(compile_list.begin(), {stat->oper->routine()->name, stat->position});
}

// Needs the finished IL of one routine, and has to run before end_routine, whose "Compiling" trace
// prints the names listed here.
void runFunctionILPasses() {
  list_entries();
  show_graph(P1OPT_show_graph_post_il1_generator, "post-il1-generator");
  if (P1OPT_show_graph_post_il1_generator && P1OPT_show_temp_information) {
    fputs("\nTemp information (post-il1-generator):\n\n", info_output_file);
    dump_temp_def_refs();
  }

  IL1_Structure_Assign();
  show_graph(P1OPT_show_graph_post_sassign, "post-structure-assign");
  IL1_Split_Complex_Values();
  show_graph(P1OPT_show_graph_post_lower_complex, "post-lower-complex");
  // Both branches expand intrinsics exactly once; only the lowered one has a list of calls to hand
  // over.
  if (P1OPT_lower_level1) {
    // The lowering looks at every statement, and so finds the calls that the expansion wants.
    const std::vector<STAT*> calls = IL1_Lower_Level1_Operations();
    show_graph(P1OPT_show_graph_post_lower_level1, "post-lower-level1-operations");
    IL1_Inline_Intrinsics(calls);
  } else {
    IL1_Inline_Intrinsics();
  }
  show_graph(P1OPT_show_graph_post_intrinsic_inline, "post-intrinsic-inline");
  if (P1OPT_lower_level2) {
    IL1_Lower_Level2_Operations();
    show_graph(P1OPT_show_graph_post_lower_level2, "post-lower-level2-operations");
  }
  // Checked after structures, complex values and intrinsics were dealt with, so statements those
  // steps added count towards the limits.
  check_routine_size_limits();
  IL1_Lower_Level0();
  show_graph(P1OPT_show_graph_post_lower_level0, "post-lower-level0");
  TEMP_Release_Routine_Lists();
}
