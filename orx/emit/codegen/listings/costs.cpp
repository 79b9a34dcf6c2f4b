// What the code of a routine costs: its registers, its frame, and the register traffic in each loop.

#include <algorithm>
#include <cinttypes>
#include <map>

#include "codegen/listings/listings.h"
#include "codegen/machine/mop.h"
#include "codegen/state.h"
#include "il/qloop.h"
#include "source_info/position.h"
#include "util/text.h"

namespace {

std::string REGLIST_Hardware_Registers() {
  const uint64_t named = CG_Routine().CG_vreg_registers.to_ullong();
  auto assigned = [](REG_BANK bank) {
    return CG_Routine().CG_assigned_registers[ME_Bank(bank)->bank_number].to_ullong();
  };
  return "  Hardware registers\n"
         "    Reserved                   : 10 [sl fp lr sp s12 s13 tp got plt s17]\n"
         "    Callee-saved               : 16 [s18-s33]\n"
         "    Assigned\n"
         "      Scalar registers         :" +
         REGLIST_Format_Set(assigned(REG_BANK_SCALAR), "s") +
         "\n      Vector registers         :" + REGLIST_Format_Set(assigned(REG_BANK_VECTOR) & ~named, "v") +
         "\n      Vector mask registers    :" + REGLIST_Format_Set(assigned(REG_BANK_MASK), "vm") +
         "\n      VREG directive           :" + REGLIST_Format_Set(named, "v") + "\n";
}

std::string REGLIST_Routine_Stack() {
  std::string text = "  Routine stack\n";
  const int width = std::to_string(CG_Routine().frame_sizes.total).size();
  auto line = [&](const char* label, uint64_t bytes) {
    append_format(text, "%-31s: %*" PRIu64 " bytes\n", label, width, bytes);
  };
  line("    Total size", CG_Routine().frame_sizes.total);
  line("      Register spill area", CG_Routine().frame_sizes.spill_area);
  line("      Parameter area", CG_Routine().frame_sizes.parameter_area);
  line("      Register save area", CG_Routine().frame_sizes.save_area);
  line("      User data area", CG_Routine().frame_sizes.user_data);
  line("      Others", CG_Routine().frame_sizes.others);
  return text;
}

constexpr const char* REGLIST_Stack_Note =
    "    Note: Total size of Routine stack does not include\n"
    "          the size extended by alloca() and so on.\n";

// ---- Loops

const BBLOCK* MOP_Listing_Block(const MOP* mop) { return mop->emit_stat ? mop->emit_stat->bblock : nullptr; }
const QLOOP* MOP_Listing_Loop(const MOP* mop) { return mop->emit_stat ? MOP_Listing_Block(mop)->qloop : nullptr; }
int block_number(const MOP* mop) { return mop->emit_stat ? MOP_Listing_Block(mop)->number : -1; }

struct LOOPLIST_Traffic {
  int total = 0;
  int by_reason[SPILL_OVER_BLOCKS + 1] = {};
};

// Without those of its inner loops.
struct loop_figures {
  int cycles = 0;
  LOOPLIST_Traffic traffic[TRAFFIC_NONE + 1];
};

// The colons of a loop's figures line up, as far as the labels leave room.
std::string LOOPLIST_Value_Line(const std::string& label, int value, int digits = 0) {
  return value ? format_text("%-55s : %*d\n", label.c_str(), digits, value) : "";
}

std::string LOOPLIST_Traffic_Lines(const std::string& heading, const std::string& indent, LOOPLIST_Traffic traffic) {
  constexpr std::pair<MOP_SPILL_REASON, const char*> reasons[] = {{SPILL_ACROSS_CALLS, "Across calls"},
                                                                  {SPILL_FOR_REGISTERS, "Not enough registers"},
                                                                  {SPILL_OVER_BLOCKS, "Over basic blocks"},
                                                                  {SPILL_FOR_OTHER, "Others"}};
  if (traffic.total == 0) return "";
  std::string text = heading + "\n" + LOOPLIST_Value_Line(indent + "        Total", traffic.total);
  const int digits = std::to_string(traffic.total).size();
  for (const auto& [reason, label] : reasons)
    text += LOOPLIST_Value_Line(indent + "          " + label, traffic.by_reason[reason], digits);
  return text;
}

std::string LOOPLIST_Loop_Counts(const loop_figures& figures, const std::string& indent) {
  std::string text = LOOPLIST_Value_Line(indent + "  *** Estimated execution cycle", figures.cycles);
  auto add_bank = [&](const char* bank, MOP_TRAFFIC_CLASS spill, MOP_TRAFFIC_CLASS restore,
                      MOP_TRAFFIC_CLASS transfer) {
    const std::string heading = indent + "  *** The number of " + bank + " REGISTER ";
    text += LOOPLIST_Traffic_Lines(heading + "SPILL", indent, figures.traffic[spill]);
    text += LOOPLIST_Traffic_Lines(heading + "RESTORE", indent, figures.traffic[restore]);
    text += LOOPLIST_Value_Line(heading + "TRANSFER", figures.traffic[transfer].total);
  };
  add_bank("VECTOR", TRAFFIC_VECTOR_SPILL, TRAFFIC_VECTOR_RESTORE, TRAFFIC_VECTOR_TRANSFER);
  add_bank("SCALAR", TRAFFIC_SCALAR_SPILL, TRAFFIC_SCALAR_RESTORE, TRAFFIC_SCALAR_TRANSFER);
  return text;
}

// `figures` goes by the number of a loop's header.
std::string loop_nest(const QLOOP* loop, std::map<int, loop_figures>& figures, const std::string& indent) {
  const POSITION* position = QLOOP_Source_Position(loop);
  std::string text = format_text("\n%sLOOP BEGIN: (%s:%u)\n", indent.c_str(), POSITION_File_Base_Name(position),
                                 POSITION_Get_Line(position));
  text += LOOPLIST_Loop_Counts(figures[loop->header->number], indent);
  for (const QLOOP* child : loop->children()) text += loop_nest(child, figures, indent + "  ");
  return text + indent + "LOOP END\n";
}

std::string LOOPLIST_Build() {
  std::map<int, loop_figures> figures;
  for (const MOP* mop : CG_Routine().CG_emitted_mops) {
    const QLOOP* loop = MOP_Listing_Loop(mop);
    if (!loop) continue;
    loop_figures& own = figures[loop->header->number];
    own.cycles = std::max(own.cycles, mop->last_cycle);
    own.traffic[mop->traffic_class].total++;
    own.traffic[mop->traffic_class].by_reason[mop->spill_reason]++;
  }
  std::string text;
  for (const QLOOP* loop : outermost_qloops()) text += loop_nest(loop, figures, "  ");
  return text;
}

}  // namespace

std::string REGLIST_Format_Set(uint64_t registers, const char* prefix) {
  const std::bitset<64> set = registers;
  std::string runs;
  for (size_t reg = 0; reg < set.size(); reg++) {
    if (!set[reg]) continue;
    const bool starts_run = reg == 0 || !set[reg - 1], ends_run = reg + 1 == set.size() || !set[reg + 1];
    if (starts_run || ends_run)
      append_format(runs, "%s%s%zu", !starts_run ? "-" : runs.empty() ? "" : " ", prefix, reg);
  }
  return format_text("%3zu", set.count()) + (set.any() ? " [" + runs + "]" : "");
}

std::string TSCG_Code_Generation_Listing() {
  return REGLIST_Hardware_Registers() + "\n" + REGLIST_Routine_Stack() + "\n" + REGLIST_Stack_Note +
         (CG_Routine().CG_emitted_mops.empty() ? "" : LOOPLIST_Build());
}

std::string MOPLIST_Spill_Restore() {
  std::string text;
  for (const MOP* mop : CG_Routine().CG_emitted_mops) {
    text += format_text("# BBLOCK: %d\n", block_number(mop)) + MOP_Format(mop);
    if (mop->note_index) text += MOP_Note(mop);
  }
  return text + "\n";
}

std::string MOPLIST_Blocks_And_Loops() {
  std::string text;
  for (const MOP* mop : CG_Routine().CG_emitted_mops) {
    const QLOOP* loop = MOP_Listing_Loop(mop);
    append_format(text, "BBLOCK %d QLOOP %d\n", block_number(mop), loop ? loop->header->number : -1);
  }
  return text;
}
