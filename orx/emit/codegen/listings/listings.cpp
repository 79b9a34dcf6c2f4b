/*
 * Prints the code generator's settings and, for a routine, the listings and graphs that are
 * switched on. A settings line is a padded name followed by a value, in a form chosen by the
 * setting's kind and, for integers, by its name. The routine's texts are built by other functions
 * and written here in a fixed order, with the loop information required before the first text that
 * depends on it. Both halves write to info_output_file, and the cost listing can go to the report
 * as well.
 */
#include "codegen/listings/listings.h"

#include <algorithm>

#include "optimize_phases.h"
#include "option/settings.h"
#include "report/report.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

void print(const std::string& text) { fputs(text.c_str(), info_output_file); }

// The name column is as wide as the longest name and more; a longer name pushes the value along.
constexpr int SETTING_NAME_COLUMNS = 56;

}  // namespace

const std::vector<std::string> hexDumpSettingNames = {"GLOB_auto_align", "GLOB_bss_static_align",
                                                      "GLOB_code_section_align", "GLOB_def_static_align",
                                                      "GLOB_ftn_common_align"};

// With a name of up to 56 characters the value starts in column 60, after the padded name and the
// three characters of " = ".
std::string dumpSettingName(const std::string& name) { return format_text("%-*s = ", SETTING_NAME_COLUMNS, name.c_str()); }

std::string dumpSettingIntLine(const std::string& name, int32_t value) {
  return dumpSettingName(name) + std::to_string(value) + "\n";
}

std::string dumpSettingBoolLine(const std::string& name, bool value) {
  return dumpSettingName(name) + (value ? "true" : "false") + "\n";
}

std::string dumpSettingHexLine(const std::string& name, int32_t value) {
  // The cast makes a negative value print as its 32 bits: -1 gives 0xffffffff.
  return dumpSettingName(name) + format_text("0x%x", uint32_t(value)) + "\n";
}

std::string dumpSettingInt(const std::string& name, int32_t value) {
  const bool in_hex = std::find(hexDumpSettingNames.begin(), hexDumpSettingNames.end(), name) != hexDumpSettingNames.end();
  return in_hex ? dumpSettingHexLine(name, value) : dumpSettingIntLine(name, value);
}

// Goes straight to the decimal line, so hexDumpSettingNames has no effect here. 4294967295 prints
// as -1, and 4294967301 as 5.
std::string dumpSettingUnsigned(const std::string& name, uint64_t value) {
  return dumpSettingIntLine(name, int32_t(uint32_t(value)));
}

std::string dumpSettingBool(const std::string& name, bool value) { return dumpSettingBoolLine(name, value); }

void dumpPhase3Options() {
  std::string text = "--- Dump phase3 options start ---\n";
// Each SHOWN entry of the included list becomes one appended line: SHOWN(x, INT) turns into
// dumpSettingInt("x", int32_t(x)). A new kind needs its own SHOWN_ macro here and an #undef below.
#define SHOWN(name, kind) text += SHOWN_##kind(#name, name);
#define SHOWN_BOOL(name, value) dumpSettingBool(name, value != 0)
#define SHOWN_INT(name, value) dumpSettingInt(name, int32_t(value))
#define SHOWN_UNSIGNED(name, value) dumpSettingUnsigned(name, uint64_t(value))
#include "codegen/listings/shown_settings.def"
#undef SHOWN
#undef SHOWN_BOOL
#undef SHOWN_INT
#undef SHOWN_UNSIGNED
  print(text + "--- Dump phase3 options end   ---\n\n");
}

void TSCG_Write_Routine_Listings() {
  if (P3OPT_bblock_graph) print("digraph g{\n" + BBLOCK_Dump_Graph_Dot() + "}\n\n");
  if (P3OPT_list_spill_restore) print(MOPLIST_Spill_Restore() + "\n");

  const bool lists_costs = P3OPT_output_list || P1OPT_report_cg;
  // Leaves before the loop information is required when nothing that follows would use it.
  if (!lists_costs && !P3OPT_qloop && !P3OPT_qloop_graph && !P3OPT_qloop_graph_all && !P3OPT_qloop_bblock) return;
  require_phase_info(INFO_QLOOP_Compute);
  if (P3OPT_qloop) print(QLOOP_Dump_Json() + "\n");
  if (P3OPT_qloop_graph) print(QLOOP_Dump_Tree_Dot() + "\n");
  if (P3OPT_qloop_graph_all) print(QLOOP_Dump_Clusters_Dot());
  if (lists_costs) {
    // Built once for both uses; with only P1OPT_report_cg set it goes to the report and is not
    // printed.
    const std::string listing = TSCG_Code_Generation_Listing();
    if (P3OPT_output_list) print(listing + "\n");
    if (P1OPT_report_cg) REPORT_Set_Code_Generation_Message(listing.c_str());
  }
  if (P3OPT_qloop_bblock) print(BBLOCK_Dump_Loops_Json() + "\n");
}
