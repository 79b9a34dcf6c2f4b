// Shows how a loop is divided.
#include "p2vec/ploop_dump.h"

#include "option/settings.h"
#include "p2vec/queries.h"
#include "util/text.h"

namespace {

// Writes plain text to standard error about the pieces of a divided loop and the temps that pass
// between them. The routines read records that already exist and change none of them.
// PLOOP_Dump_All walks the pieces in order and hands both ends of every flow to print_flow, which
// works out whether the flow leaves the piece. The others print one fact each: the cost figures,
// the source lines of a piece, a position, a set of temps or a branch.
void print_temps(const char* label, const bit_set* temps) {
  fprintf(stderr, "   -- %s= %d (", label, BITSET_Count(temps));
  for (int number : *temps) fprintf(stderr, " t%d", number);
  fputs(" )\n", stderr);
}

// One end of a flow of `value`, which `here` has in common with `other`.
void print_flow(const PLOOP* ploop, const VALUE* value, const STAT* other, const char* arrow, const char* crossing) {
  // A statement outside the loop is treated as having no VSTAT, so it prints as vs#:-001 with
  // dashes for its type.
  const VSTAT* vstat = ploop->loop->contains(other->bblock) ? other->vstat : nullptr;
  const bool inside = vstat && ploop->contains(vstat), index = VEC_Is_Index_Temp(ploop->loop, value);
  // An index is not marked as crossing, nor is a flow whose other end is a VS_INDEX or VS_NOP
  // statement. An end outside the loop is marked.
  const bool crosses = !inside && !index && !(vstat && vstat->is(VS_INDEX, VS_NOP));
  const std::string temp = format_text("%s t%d", crosses ? crossing : "     ", VALUE_As_Temp(value)->number);
  fprintf(stderr, "%10s %s (s#:%04d,vs#:%04d)%s%-20s %s %-10s\n", temp.c_str(), arrow, other->number,
          vstat ? vstat->isn : -1, inside ? "   " : " * ", vstat ? VS_TYPE_Name(vstat->vs_type) : "-----",
          other->oper->is(OP_DERIV_FENCE) ? "D" : " ", index ? "INDEX" : "");
}

}  // namespace

void PLOOP_Print_Cost(const PLOOP* ploop, int crossing_values, int fixed_accesses, int operations) {
  fprintf(stderr, "  -- wv    = %d\n   -- ld/st   = %d\n", crossing_values, fixed_accesses);
  print_temps("temp_in ", ploop->temp_in);
  print_temps("temp_out", ploop->temp_out);
  fprintf(stderr, "  -- op    = %d\n  -- ratio = %f\n", operations, P2OPT_vec_vwork_ratio);
}

void PLOOP_Print_Lines(const PLOOP* ploop) {
  fputs(ploop->vector ? "Vector lines:" : "Scalar lines:", stderr);
  int previous = 0;
  bool in_run = false;
  for (VSTAT* vstat : ploop->vstats()) {
    const int line = VEC_Position_Line(VEC_Vstat_Position(vstat));
    if (vstat->loop_last || vstat->is(VS_NOP, VS_INDEX) || line == 0 || line == previous) continue;
    const bool continues = previous != 0 && line == previous + 1;
    if (in_run && !continues) fprintf(stderr, "-%d", previous);
    if (!continues) fprintf(stderr, previous ? ",%d" : "%d", line);
    in_run = continues;
    previous = line;
  }
  if (in_run) fprintf(stderr, "-%d", previous);
  fputs("\n", stderr);
}

void SPL_Print_Line(const QLOOP* loop) {
  fprintf(stderr, "# SPL: Line[%d]\n", VEC_Position_Line(VEC_Loop_Position(loop)));
}

void PLOOP_Dump_All(const QLOOP* loop) {
  int number = 0;
  for (PLOOP* ploop : loop->info->ploops) {
    fprintf(stderr, ">>>>> PLOOP(%04d)\n", ++number);
    for (VSTAT* vstat : ploop->vstats()) {
      fprintf(stderr, "%s(s#:%04d,vs#:%04d)%s\n", VS_TYPE_Name(vstat->vs_type), vstat->stat->number, vstat->isn,
              vstat->oper()->is(OP_DERIV_FENCE) ? "(deriv_fence)" : "");
      for (const TDEF* def : vstat->stat->tdefs)
        for (const TUSE* use : def->reached_uses) print_flow(ploop, def->value(), use->stat, "->", "<OUT>");
      for (const TUSE* use : vstat->stat->tuses)
        for (const TDEF* def : use->reaching_defs) print_flow(ploop, use->value(), def->stat, "<-", " <IN>");
    }
    fputs("\n", stderr);
  }
  fputs(">>>>>\n", stderr);
}

void TEMP_Set_Print(const bit_set* temps) {
  constexpr int per_line = 10;
  int printed = 0;
  // The line break comes before the 11th, 21st and later numbers: at the 11th, `printed` goes from
  // 10 to 11, and 11 % 10 is 1.
  for (int number : *temps) fprintf(stderr, printed++ > 0 && printed % per_line == 1 ? "\n %4d" : " %4d", number);
  fputs(printed ? "\n" : "    -\n", stderr);
}

void Unvec_If_Print(const VSTAT* branch) {
  fprintf(stderr, "***Unvec_If:Unvec VS isn# %04d(stat# %04d, bblock# %03d)\n", branch->isn, branch->stat->number,
          branch->block()->number);
}
