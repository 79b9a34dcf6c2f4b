// Shows how a loop is divided.
#include "p2vec/analysis/ploop_dump.h"

#include <string>

#include "option/settings.h"
#include "p2vec/records/queries.h"
#include "util/text.h"

namespace {

void print_temps(const char* label, const bit_set* temps) {
  fprintf(stderr, "   -- %s= %d (", label, BITSET_Count(temps));
  for (int number : *temps) fprintf(stderr, " t%d", number);
  fputs(" )\n", stderr);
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

// ---- For use from a debugger; nothing in the vectoriser calls these.

namespace {

constexpr int temps_per_line = 10;

// The statement's place in the loop's list, or none when it lies outside the loop.
const VSTAT* vstat_in(const QLOOP* loop, const STAT* stat) {
  return loop->contains(stat->bblock) ? stat->vstat : nullptr;
}

const char* kind_name(const VSTAT* vstat) {
  return vstat && vstat->vs_type <= VS_CINDEX ? VS_TYPE_Name(vstat->vs_type) : "-----";
}

bool is_fence(const STAT* stat) { return stat->oper->is(OP_DERIV_FENCE); }

// Whether the value comes from or goes to a statement outside the piece that does more than keep the loop's books.
bool crosses_cut(const PLOOP* ploop, const TEMP* temp, const VSTAT* other) {
  if (VEC_Is_Induction(temp) || (other && ploop->contains(other))) return false;
  return !other || !VSTAT_Is_Index_Like(other, ploop);
}

// One line of a statement's temp, towards the other statement that reads or defines it; `mark` tells a crossing.
void print_link(const char* arrow, const char* mark, const TEMP* temp, const PLOOP* ploop, const STAT* other) {
  const VSTAT* vstat = vstat_in(ploop->loop, other);
  const std::string column = format_text("%s t%d", crosses_cut(ploop, temp, vstat) ? mark : "     ", temp->number);
  fprintf(stderr, "%10s %s (s#:%04d,vs#:%04d)%s%-20s %s %-10s\n", column.c_str(), arrow, other->number,
          vstat ? vstat->isn : -1, vstat && ploop->contains(vstat) ? "   " : " * ", kind_name(vstat),
          is_fence(other) ? "D" : " ", VEC_Is_Induction(temp) ? "INDEX" : "");
}

void dump_vstat(const PLOOP* ploop, const VSTAT* vstat) {
  const STAT* stat = vstat->stat;
  fprintf(stderr, "%s(s#:%04d,vs#:%04d)%s\n", kind_name(vstat), stat->number, vstat->isn,
          is_fence(stat) ? "(deriv_fence)" : "");
  for (const TDEF* def : stat->tdefs)
    for (const TUSE* use : def->reached_uses) print_link("->", "<OUT>", VALUE_As_Temp(def->value()), ploop, use->stat);
  for (const TUSE* use : stat->tuses)
    for (const TDEF* def : use->reaching_defs) print_link("<-", " <IN>", VALUE_As_Temp(use->value()), ploop, def->stat);
}

// Loops nested in the one under work are divided after it, so the innermost loop that has divided the statement into
// a piece is the one under work.
const PLOOP* ploop_holding(const VSTAT* vstat) {
  for (const QLOOP* loop = vstat->block()->qloop; loop; loop = loop->parent) {
    if (!loop->info) continue;
    for (const PLOOP* ploop : loop->info->ploops)
      for (const VSTAT* held : ploop->vstats())
        if (held == vstat) return ploop;
  }
  return nullptr;
}

}  // namespace

bool VSTAT_Is_Passive(const VSTAT* vstat) {
  return vstat->is(VS_INDEX) || (vstat->is(VS_NOP) && !is_fence(vstat->stat));
}

bool VSTAT_Is_Index_Like(const VSTAT* vstat, const PLOOP* ploop) {
  if (VSTAT_Is_Passive(vstat)) return true;
  if (!is_fence(vstat->stat)) return false;
  if (!ploop) ploop = ploop_holding(vstat);
  if (!ploop) return false;
  // A fence is bookkeeping when all that it feeds in the piece is bookkeeping too.
  bool feeds_any = false;
  for (const TDEF* def : vstat->stat->tdefs)
    for (const TUSE* use : def->reached_uses) {
      const VSTAT* user = vstat_in(ploop->loop, use->stat);
      if (!user || !ploop->contains(user)) continue;
      if (!user->is(VS_NOP)) return false;
      feeds_any = true;
    }
  return feeds_any;
}

// The line of the loop's LOOP_BEGIN, or else the first line that its statements know of.
void SPL_Print_Line(const QLOOP* loop) {
  int line = loop->info->first_line;
  if (!line)
    for (const VSTAT* vstat : loop->info->vstats())
      if (const int at = VEC_Position_Line(VEC_Vstat_Position(vstat)); at && (!line || at < line)) line = at;
  fprintf(stderr, "# SPL: Line[%d]\n", line);
}

void PLOOP_Dump_All(const QLOOP* loop) {
  int number = 0;
  for (const PLOOP* ploop : loop->info->ploops) {
    fprintf(stderr, ">>>>> PLOOP(%04d)\n", ++number);
    for (const VSTAT* vstat : ploop->vstats()) dump_vstat(ploop, vstat);
    fputs("\n", stderr);
  }
  fputs(">>>>>\n", stderr);
}

void TEMP_Set_Print(const bit_set* temps) {
  int count = 0;
  for (int number : *temps) fprintf(stderr, ++count % temps_per_line == 0 ? " %4d\n" : " %4d", number);
  if (count == 0) fputs("    -", stderr);
  if (count % temps_per_line != 0 || count == 0) fputs("\n", stderr);
}

void Unvec_If_Print(const VSTAT* vstat) {
  fprintf(stderr, "***Unvec_If:Unvec VS isn# %04d(stat# %04d, bblock# %03d)\n", vstat->isn, vstat->stat->number,
          vstat->block()->number);
}
