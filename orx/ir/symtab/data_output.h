// Writes the static packets and the routine directives of the current level to the assembly output.
// The current section is anybody's guess afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symtab/pack.h"

// Writes the packets that have been marked as used since the last call.
void SYMTAB_Finish_Level();
void PACK_Output_Bss();
void PACK_Output_Data();

void PACK_Output_Externals();
// The LINFO_COMMON packets.
void PACK_Output_Sections();
// Weak routines, aliases, and the entries of the init and fini arrays.
void RDECL_Output_Level();

// Returns the number of bytes written.
uint64_t PACK_Output_Init_Data(uint64_t count, const init_item* items);
void PACK_Output_Aliases(const PACK* pack);
void PACK_Output_Visibility(const PACK* pack);
void SYMTAB_Output_Visibility(const char* name, VISIBILITY visibility);

// The static data that has been written, for the DWARF writer. Kept only under GLOB_emit_dwarf_info.
extern std::vector<std::string> emitted_pack_names;
