// The type index and the registries beside it.

#include "dwarf/type_registry.h"

namespace {

struct Registry {
  die_record* base_types[28];
};

Registry registry;

}  // namespace

void dwarf_clear_type_registry() { registry = Registry{}; }
