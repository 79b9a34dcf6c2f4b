// Shows how a loop is divided.
#include "p2vec/analysis/ploop_dump.h"

#include "option/settings.h"
#include "p2vec/records/queries.h"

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
