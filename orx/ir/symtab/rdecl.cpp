/*
 * Creates, finds and names routine declarations. A new one joins the list of the symbol level that
 * is current at that moment, while a lookup by name goes to the module's list alone. The buffer
 * forms of the naming functions pass their work to the bounded text helpers.
 */
#include "symtab/rdecl.h"

#include <cstring>

#include "symtab/level.h"
#include "util/text.h"

RDECL* RDECL_Create(const char* name) {
  RDECL* rdecl = SYMTAB_New<RDECL>();
  rdecl->name = name;
  // The newest goes first, so if two declarations at module level share a name, RDECL_Find returns
  // the later one.
  current_symbol_level().rdecls.push_front(rdecl);
  return rdecl;
}

void RDECL_Clear_Level() { current_symbol_level().rdecls = {}; }

RDECL* RDECL_Find(const char* name) {
  for (RDECL* rdecl : symbol_levels[MODULE_LEVEL].rdecls)
    if (rdecl->name && std::strcmp(rdecl->name, name) == 0) return rdecl;
  return nullptr;
}

void RDECL_Mark_Seen(RDECL* rdecl, bool raddr) {
  rdecl->seen = true;
  rdecl->raddr_seen |= raddr;
}

void RDECL_Append_Name(std::string& text, const RDECL* rdecl) {
  if (rdecl)
    RDECL_Append_Name_Unchecked(text, rdecl);
  else
    text += "(ERROR: NULL RDECL)";
}

void RDECL_Append_Name_Unchecked(std::string& text, const RDECL* rdecl) { text += rdecl->name; }

char* RDECL_Append_Name(char* buffer, char* end, const RDECL* rdecl) {
  return buf_append_text_of(
      buffer, end, [](std::string& text, const RDECL* r) { RDECL_Append_Name(text, r); }, rdecl);
}

char* RDECL_Append_Name_Unchecked(char* buffer, char* end, const RDECL* rdecl) {
  return buf_append_string(buffer, end, rdecl->name);
}
