#include "codegen/listings/listings.h"

#include <type_traits>

#include "optimize_phases.h"
#include "option/settings.h"
#include "report/report.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

void print(const std::string& text) { fputs(text.c_str(), info_output_file); }

template <class T>
std::string setting_text(T value) {
  if constexpr (std::is_same_v<T, bool>)
    return value ? "true" : "false";
  else
    return std::to_string(int32_t(value));
}

}  // namespace

void dumpPhase3Options() {
  std::string text = "--- Dump phase3 options start ---\n";
  auto show = [&](const char* name, const std::string& value) {
    append_format(text, "%-56s = %s\n", name, value.c_str());
  };
#define SHOWN(name) show(#name, setting_text(name));
#define SHOWN_IN_HEX(name) show(#name, format_text("0x%x", name));
#include "codegen/listings/shown_settings.def"
  print(text + "--- Dump phase3 options end   ---\n\n");
}

void TSCG_Write_Routine_Listings() {
  if (P3OPT_bblock_graph) print("digraph g{\n" + BBLOCK_Dump_Graph_Dot() + "}\n\n");
  if (P3OPT_list_spill_restore) print(MOPLIST_Spill_Restore() + "\n");

  const bool lists_costs = P3OPT_output_list || P1OPT_report_cg;
  if (!lists_costs && !P3OPT_qloop && !P3OPT_qloop_graph && !P3OPT_qloop_graph_all && !P3OPT_qloop_bblock) return;
  require_phase_info(INFO_QLOOP_Compute);
  if (P3OPT_qloop) print(QLOOP_Dump_Json() + "\n");
  if (P3OPT_qloop_graph) print(QLOOP_Dump_Tree_Dot() + "\n");
  if (P3OPT_qloop_graph_all) print(MOPLIST_Blocks_And_Loops() + QLOOP_Dump_Clusters_Dot());
  if (lists_costs) {
    const std::string listing = TSCG_Code_Generation_Listing();
    if (P3OPT_output_list) print(listing + "\n");
    if (P1OPT_report_cg) REPORT_Set_Code_Generation_Message(listing.c_str());
  }
  if (P3OPT_qloop_bblock) print(BBLOCK_Dump_Loops_Json() + "\n");
}
