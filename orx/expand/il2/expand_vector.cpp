// The phases that bring generalised vector arithmetic to IL-2.

#include "expand_phases.h"
#include "il2/expand.h"
#include "il2/vector.h"
#include "oper/group_forms.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

#define EXPANDED_BOTH(group, name, packed_name) \
  static_assert(OP_Packed_Of_Vector(OP_##group) != OP_NONE, #group " has no packed form");
#include "il2/vector_groups.def"

// clang-format off
bool is_expected(const OPER* op) {
  switch (op->group()) {
#define EXPANDED_BOTH(group, name, packed_name) case OP_##group: case OP_Packed_Of_Vector(OP_##group):
#define EXPANDED(group, name) case OP_##group:
#define FINAL(group) case OP_##group:
#include "il2/vector_groups.def"
      return true;
    default: return !OPER_Is_Vector(op);
  }
}
// clang-format on

void expand_vector_arithmetic_op(STAT* stat) {
  require(is_expected(stat->oper), "Unexpected vector IL");
  IL2_Expand_Vector_Op(stat);
  IL2_Note_Vector_Use(stat);
}

}  // namespace

// clang-format off
void IL2_Expand_Vector_Op(STAT* stat) {
  switch (stat->oper->group()) {
#define EXPANDED_BOTH(group, name, packed_name) \
    case OP_##group: return name(stat); \
    case OP_Packed_Of_Vector(OP_##group): return packed_name(stat);
#define EXPANDED(group, name) case OP_##group: return name(stat);
#include "il2/vector_groups.def"
    default: return;
  }
}
// clang-format on

void IL2_Expand_Polynomial_Vector_Arithmetic_Ops() {
  if (P2OPT_expand_polynomial) {
    expand_statements(IL2_Split_Polynomial);
    invalidate_data_infos();
  }
  compact_routine_if_wanted();
}

// The vector expanders read two operands, so a longer sum or product is split here whatever
// P2OPT_expand_polynomial says: left as it is, all its operands past the second would be lost.
void IL2_Expand_Vector_Arithmetic_Ops() {
  expand_statements(IL2_Split_Polynomial);
  expand_statements(expand_vector_arithmetic_op);
  invalidate_data_infos();
  compact_routine_if_wanted();
}
