// What the code of a routine costs: its registers, its frame, and the register traffic in each loop.

#include <algorithm>
#include <cinttypes>
#include <map>
#include <vector>

#include "codegen/listings/listings.h"
#include "codegen/listings/loop_nest_queries.h"
#include "codegen/machine/mop.h"
#include "codegen/state.h"
#include "il/qloop.h"
#include "source_info/position.h"
#include "util/text.h"

// Builds the listing text that tells what a routine costs, reading the current routine's state
// through CG_Routine() and returning strings. TSCG_Code_Generation_Listing joins the register
// sets, the frame sizes with their note, and the loop report. For that report LOOPLIST_Build first
// sorts the emitted operations by loop into the shared `listing`, then walks the loop nests, and
// LOOPLIST_Loop_Counts looks up each loop's operations there, so it finds figures only while that
// map is filled. MOPLIST_Spill_Restore goes through the same emitted operations on its own,
// without the map.
std::string REGLIST_Hardware_Registers() {
  const uint64_t named = CG_Routine().CG_vreg_registers.to_ullong();
  // The sets are indexed by the bank's own number, which ME_Bank gives, not by the REG_BANK value.
  auto assigned = [](REG_BANK bank) {
    return CG_Routine().CG_assigned_registers[ME_Bank(bank)->bank_number].to_ullong();
  };
  // The reserved and callee-saved lines are fixed text, so their counts must be kept in step with
  // their names by hand. Registers in `named` are taken out of the vector line because they have a
  // line of their own.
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
  // The total's digits set the field for all sizes: with a total of 1024, a spill area of 64
  // prints as "  64".
  const int width = std::to_string(CG_Routine().frame_sizes.total).size();
  auto line = [&](const char* label, uint64_t bytes) {
    append_format(text, "%s%*" PRIu64 " bytes\n", label, width, bytes);
  };
  line("    Total size                 : ", CG_Routine().frame_sizes.total);
  line("      Register spill area      : ", CG_Routine().frame_sizes.spill_area);
  line("      Parameter area           : ", CG_Routine().frame_sizes.parameter_area);
  line("      Register save area       : ", CG_Routine().frame_sizes.save_area);
  line("      User data area           : ", CG_Routine().frame_sizes.user_data);
  line("      Others                   : ", CG_Routine().frame_sizes.others);
  return text;
}

std::string REGLIST_Stack_Note() {
  return "    Note: Total size of Routine stack does not include\n"
         "          the size extended by alloca() and so on.\n";
}

namespace {

int block_number(const MOP* mop) { return BBLOCK_Number(MOP_Listing_Block(mop)); }

// Two blanks a level.
std::string units(int count) { return std::string(2 * count, ' '); }

}  // namespace

// The " : " of a figure ends in this column where the label leaves room, and a label field ends before it.
constexpr int LOOPLIST_COLON_END = 58;
// Three columns less, for the " : " itself.
constexpr int LOOPLIST_LABEL_END = LOOPLIST_COLON_END - 3;

// Gives the field for a label that starts after n columns: 12 gives 43, and from 55 on the result
// is 0, which prints the label unpadded.
int LOOPLIST_Label_Width(int n) { return n >= LOOPLIST_LABEL_END ? 0 : LOOPLIST_LABEL_END - n; }

std::string LOOPLIST_Value_Line(const std::string& heading, const std::string& indent, int value) {
  const std::string label = indent + "  " + heading;
  // The field right-aligns " : ". A label of 33 characters gets 25 columns, so the colon text ends
  // in column 58. The lower bound matters because printf takes a negative width as left alignment
  // and would pad after the colon.
  const int field = std::max(0, LOOPLIST_COLON_END - int(label.size()));
  return label + format_text("%*s", field, " : ") + std::to_string(value) + "\n";
}

// The heading carries its newline. The counts of the reasons line up with the total's last digit.
std::string LOOPLIST_Traffic_Lines(const std::string& heading, const std::string& indent,
                                   const LOOPLIST_Traffic& traffic) {
  const std::pair<const char*, int> reasons[] = {{"Across calls", traffic.across_calls},
                                                 {"Not enough registers", traffic.for_registers},
                                                 {"Over basic blocks", traffic.over_blocks},
                                                 {"Others", traffic.others}};
  const int digits = std::to_string(traffic.total).size();
  const std::string total_indent = indent + units(4), reason_indent = indent + units(5);
  std::string text = indent + "  " + heading + total_indent;
  // The padded form is used only for indents below 55, which keeps its width positive.
  text += int(total_indent.size()) + 3 < LOOPLIST_COLON_END
              ? format_text("%-*s", LOOPLIST_LABEL_END - int(total_indent.size()), "Total")
              : "Total";
  text += " : " + std::to_string(traffic.total) + "\n";
  // Reasons with a count of zero get no line.
  for (const auto& [label, count] : reasons)
    if (count)
      text += reason_indent + format_text("%-*s : %*d\n", LOOPLIST_Label_Width(reason_indent.size()), label, digits,
                                          count);
  return text;
}

void LOOPLIST_Count_Operation(const MOP* mop, LOOPLIST_Traffic& traffic) {
  // Each call adds one to the total and one to a single reason, so the reasons sum to the total
  // and no count is wider than it.
  traffic.total++;
  switch (mop->spill_reason) {
    case SPILL_ACROSS_CALLS: traffic.across_calls++; break;
    case SPILL_FOR_REGISTERS: traffic.for_registers++; break;
    case SPILL_OVER_BLOCKS: traffic.over_blocks++; break;
    default: traffic.others++; break;
  }
}

// The operations are the spills, restores and transfers of one loop.
std::string LOOPLIST_Count_Block(int depth, const std::vector<const MOP*>& operations, int cycles) {
  LOOPLIST_Traffic scalar_spill, scalar_restore, vector_spill, vector_restore;
  int scalar_transfers = 0, vector_transfers = 0;
  for (const MOP* mop : operations) {
    switch (mop->traffic_class) {
      case TRAFFIC_SCALAR_SPILL: LOOPLIST_Count_Operation(mop, scalar_spill); break;
      case TRAFFIC_SCALAR_RESTORE: LOOPLIST_Count_Operation(mop, scalar_restore); break;
      case TRAFFIC_VECTOR_SPILL: LOOPLIST_Count_Operation(mop, vector_spill); break;
      case TRAFFIC_VECTOR_RESTORE: LOOPLIST_Count_Operation(mop, vector_restore); break;
      case TRAFFIC_SCALAR_TRANSFER: scalar_transfers++; break;
      case TRAFFIC_VECTOR_TRANSFER: vector_transfers++; break;
      default: break;
    }
  }
  // This is the column where LOOP BEGIN and LOOP END stand, four blanks at depth 1. The line
  // makers add two more for the headings.
  const std::string indent = units(depth + 1);
  std::string text;
  // Figures of zero are left out, so a loop with none prints just its begin and end lines.
  auto value = [&](const char* heading, int figure) {
    if (figure) text += LOOPLIST_Value_Line(heading, indent, figure);
  };
  auto traffic = [&](const char* heading, const LOOPLIST_Traffic& record) {
    if (record.total) text += LOOPLIST_Traffic_Lines(heading, indent, record);
  };
  value("*** Estimated execution cycle", cycles);
  traffic("*** The number of VECTOR REGISTER SPILL\n", vector_spill);
  traffic("*** The number of VECTOR REGISTER RESTORE\n", vector_restore);
  value("*** The number of VECTOR REGISTER TRANSFER", vector_transfers);
  traffic("*** The number of SCALAR REGISTER SPILL\n", scalar_spill);
  traffic("*** The number of SCALAR REGISTER RESTORE\n", scalar_restore);
  value("*** The number of SCALAR REGISTER TRANSFER", scalar_transfers);
  return text;
}

namespace {

// The operations of each loop, without those of its inner loops, in the order of the output. LOOPLIST_Build fills it
// before it lists the first loop.
struct loop_listing_state {
  // The keys are addresses, so the map's order means nothing; the order of the output comes from
  // the walk over the loops.
  std::map<const QLOOP*, std::vector<const MOP*>> attributed;
} listing;

}  // namespace

std::string LOOPLIST_Loop_Counts(const QLOOP* loop) {
  std::vector<const MOP*> traffic;
  int cycles = 0;
  // A loop without operations of its own has no entry, and keeps zero cycles and no traffic.
  const auto found = listing.attributed.find(loop);
  if (found != listing.attributed.end())
    for (const MOP* mop : found->second) {
      // The estimate is the latest last_cycle of all the loop's operations, not just its traffic:
      // 4, 17 and 9 give 17.
      cycles = std::max(cycles, mop->last_cycle);
      // The range test relies on the order of the enumerators: a traffic class placed outside
      // these two bounds never reaches LOOPLIST_Count_Block.
      if (mop->traffic_class >= TRAFFIC_SCALAR_SPILL && mop->traffic_class <= TRAFFIC_VECTOR_TRANSFER)
        traffic.push_back(mop);
    }
  return LOOPLIST_Count_Block(QLOOP_Depth(loop), traffic, cycles);
}

// A nest starts after an empty line.
std::string LOOPLIST_Begin_Line(const QLOOP* loop) {
  const POSITION* position = QLOOP_Source_Position(loop);
  return format_text("\n  %sLOOP BEGIN: (%s:%u)\n", units(QLOOP_Depth(loop)).c_str(), POSITION_Listed_File_Name(position),
                     POSITION_Line_Or_Zero(position));
}

// Indented as the loop's figures, one level more than its begin line.
std::string LOOPLIST_End_Line(const QLOOP* loop) { return units(QLOOP_Depth(loop) + 1) + "LOOP END\n"; }

// A loop's own figures come before its inner loops, and its end line after them.
static std::string loop_nest(const QLOOP* loop) {
  std::string text = LOOPLIST_Begin_Line(loop) + LOOPLIST_Loop_Counts(loop);
  for (const QLOOP* child : loop->children()) text += loop_nest(child);
  return text + LOOPLIST_End_Line(loop);
}

std::string LOOPLIST_Build() {
  listing.attributed.clear();
  // Operations outside any loop are dropped here. The map must be complete before the walk below,
  // which reads it for each loop.
  for (const MOP* mop : CG_Routine().CG_emitted_mops)
    if (const QLOOP* loop = MOP_Listing_Loop(mop)) listing.attributed[loop].push_back(mop);
  std::string text;
  for (const QLOOP* loop : outermost_qloops()) text += loop_nest(loop);
  // Keeps no pointers to this routine's operations after the listing is made.
  listing.attributed.clear();
  return text;
}

// Prints the count, then the registers with neighbours joined into runs: bits 0 to 3, 5, 7 and 8
// with prefix "s" give "  7 [s0-s3 s5 s7-s8]". An empty set gives "  0" without brackets.
std::string REGLIST_Format_Set(uint64_t registers, const char* prefix) {
  const std::bitset<64> set = registers;
  std::string runs;
  for (size_t reg = 0; reg < set.size(); reg++) {
    if (!set[reg]) continue;
    // The bounds are tested first, so neither neighbour is read outside the set. A lone register
    // both starts and ends its run and is printed once, without a dash.
    const bool starts_run = reg == 0 || !set[reg - 1], ends_run = reg + 1 == set.size() || !set[reg + 1];
    if (starts_run || ends_run)
      append_format(runs, "%s%s%zu", !starts_run ? "-" : runs.empty() ? "" : " ", prefix, reg);
  }
  return format_text("%3zu", set.count()) + (set.any() ? " [" + runs + "]" : "");
}

std::string TSCG_Code_Generation_Listing() {
  // The loop walk does not depend on operations and would print begin and end lines even for a
  // routine that emitted none, hence the test.
  return REGLIST_Hardware_Registers() + "\n" + REGLIST_Routine_Stack() + "\n" + REGLIST_Stack_Note() +
         (CG_Routine().CG_emitted_mops.empty() ? "" : LOOPLIST_Build());
}

// Lists every emitted operation in order, whatever its traffic class, and repeats the block line
// for each one. A note_index of zero means no note.
std::string MOPLIST_Spill_Restore() {
  std::string text;
  for (const MOP* mop : CG_Routine().CG_emitted_mops) {
    text += format_text("# BBLOCK: %d\n", block_number(mop)) + MOP_Format(mop);
    if (mop->note_index) text += MOP_Note(mop);
  }
  return text + "\n";
}
