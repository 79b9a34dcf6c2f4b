#include "symtab/pack.h"

#include <algorithm>

#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "util/fatal.h"

PACK* PACK_Create(const char* name, PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linfo,
                  uint64_t init_capacity) {
  Chain<PACK>& packs = current_symbol_level().packs;
  PACK* pack = SYMTAB_New<PACK>();
  pack->name = name;
  pack->size = size;
  pack->alloc = alloc;
  pack->linfo = linfo;
  pack->common = linfo == LINFO_COMMON;
  pack->level = current_pool_level;
  pack->number = packs.empty() ? 0 : packs.first->number + 1;
  pack->init_count = init_capacity;
  pack->init_items = SYMTAB_Alloc_Init_Items(init_capacity);
  pack->address_taken = current_pool_level == MODULE_LEVEL && P2OPT_compute_address_taken;
  PACK_Set_Align(pack, align);
  packs.push_front(pack);
  return pack;
}

PACK* PACK_Create_Spill(const char* name, PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linfo) {
  require(alloc == ALLOC_AUTO, "Internal symbol table error; unexpected allocation.");
  PACK* pack = PACK_Create(name, align, size, alloc, linfo);
  pack->offset = routine_frame.offset;
  pack->spill_pack = pack->seen = pack->raddr_seen = pack->allocated = true;
  current_symbol_level().auto_queue.push_back(pack);
  return pack;
}

void PACK_Set_Size(PACK* pack, uint64_t size) { pack->size = size; }

void PACK_Set_Align(PACK* pack, PALIGN align) {
  pack->align = align;
  if (pack->alloc == ALLOC_AUTO) GLOB_auto_align = std::max(GLOB_auto_align, align.modulus);
}

name_node* SYMTAB_New_Name_Node(const char* name) {
  name_node* node = SYMTAB_New<name_node>();
  node->name = name;
  return node;
}

init_item* SYMTAB_Alloc_Init_Items(uint64_t count) {
  return count == 0 ? nullptr : pool_new_array<init_item>(current_symbol_pool(), count);
}
