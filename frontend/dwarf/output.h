// Writes one unit's DIE store as DWARF 4 sections into the assembly output: .debug_info, .debug_abbrev, the start of
// .debug_line (the assembler fills it from the .file and .loc lines) and .debug_str.

#pragma once

#include "dwarf/die_store.h"

// Nothing when the header is null.
void dwarf_write_sections(dwarf_unit_header* header);
