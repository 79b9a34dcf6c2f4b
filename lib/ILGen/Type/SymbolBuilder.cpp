#include "ILGen/Type/SymbolBuilder.h"

#include "symtab/var.h"

namespace simdgen::ilgen {

// Nested records repeat the rule: the second member of the first member of V.s is V.s.elem0.elem1.
void nameMemberAfterParent(VAR* member, const VAR* parent, unsigned index) {
  if (!parent) SIMDGEN_INTERNAL_ERROR("Unexptected VAR found");
  SIMDGEN_ASSERT_AS(bool(parent->user_defined_name), "VAR_user_defined_name(parent) != NULL");
  SIMDGEN_ASSERT_AS(bool(parent->name), "VAR_name(parent) != NULL");
  setMemberName(member, parent, ".elem" + std::to_string(index));
}

}  // namespace simdgen::ilgen
