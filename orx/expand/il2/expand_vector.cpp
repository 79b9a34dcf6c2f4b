// The phases that bring generalised vector arithmetic to IL-2.

#include "il/phase.h"
#include "il2/expand.h"
#include "il2/vector.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

// clang-format off
void split_polynomial(STAT* stat) {
  switch (stat->oper->group()) {
#define POLYNOMIAL(group, name) case OP_##group: return name(stat);
#include "il2/vector_groups.def"
    default: return;
  }
}

void expand_vector_arithmetic_op(STAT* stat) {
  switch (stat->oper->group()) {
#define EXPANDED(group, name) case OP_##group: name(stat); break;
#define FINAL(group) case OP_##group: break;
#include "il2/vector_groups.def"
    default: require(!OPER_Is_Vector(stat->oper), "Unexpected vector IL");
  }
  IL2_Note_Vector_Use(stat);
}
// clang-format on

}  // namespace

void IL2_Expand_Polynomial_Vector_Arithmetic_Ops() {
  if (P2OPT_expand_polynomial) {
    expand_statements(split_polynomial);
    invalidate_data_infos();
  }
  compact_routine_if_wanted();
}

void IL2_Expand_Vector_Arithmetic_Ops() {
  if (P2OPT_expand_polynomial) expand_statements(split_polynomial);
  expand_statements(expand_vector_arithmetic_op);
  invalidate_data_infos();
  compact_routine_if_wanted();
}
