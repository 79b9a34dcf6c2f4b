// OpenMP's simd constructs, when they are to be ignored: a combined construct keeps its other part, and the clauses
// that only simd takes are emptied in place.

#include "cfei/directive.h"
#include "cfei/pragma_omp.h"

using namespace kit;

namespace {

struct simd_stripping {
  omp_directive_kind from;
  omp_directive_kind to;
  bool taskloop;  // linear and order belong to the simd part too
};

const simd_stripping strippings[] = {
    {ompd_for_simd, ompd_for, false},
    {ompd_parallel_for_simd, ompd_parallel_for, false},
    {ompd_simd, ompd_none, false},
    {ompd_taskloop_simd, ompd_taskloop, true},
    {ompd_master_taskloop_simd, ompd_master_taskloop, true},
    {ompd_parallel_master_taskloop_simd, ompd_parallel_master_taskloop, true},
};

bool only_simd_takes(const omp_clause* clause, bool taskloop) {
  switch (clause->clause) {
    case ompc_aligned:
    case ompc_safelen:
    case ompc_simdlen:
    case ompc_nontemporal: return true;
    case ompc_if: return clause->if_.kind == omp_if_simd;
    case ompc_linear:
    case ompc_order: return taskloop;
    default: return false;
  }
}

}  // namespace

void rewrite_omp_simd_directive(a_pragma* pragma) {
  if (pragma->kind != pk_omp) return;
  for (const simd_stripping& stripping : strippings) {
    if (omp_kind(pragma) != stripping.from) continue;
    pragma->directive_kind = stripping.to;
    if (stripping.to == ompd_none) {
      omp_data(pragma)->clauses = nullptr;
      return;
    }
    for (omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next)
      if (only_simd_takes(clause, stripping.taskloop)) clause->clause = ompc_none;
    return;
  }
}
