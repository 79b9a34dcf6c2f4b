// The unit's store from its start to its output: kept apart from the store itself, which knows neither the unit
// collection nor the writer.

#include "dwarf/die_store.h"
#include "dwarf/output.h"

void dwarf_store_init() {
  dwarf_store_open();
  dwarf_unit_start();
}

void dwarf_store_finish() {
  dwarf_write_sections(dwarf_get_unit_header());
  dwarf_store_release();
}
