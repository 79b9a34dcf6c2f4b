// Storage packets: the units in which storage is allocated, in the frame or in a section of the output.
#pragma once

#include <cstdint>

#include "const/value.h"
#include "symtab/linkage.h"
#include "symtab/palign.h"

struct VAR;

// `data`, stored `repeat` times from `offset` on. A packet's items follow one another without gaps.
struct init_item {
  int64_t offset = 0;
  uint64_t repeat = 0;
  VALUE* data = nullptr;
};

// A further name of a packet.
struct name_node {
  const char* name = nullptr;
  bool global = false;
  bool weak = false;
  VISIBILITY visibility = VISIBILITY_NONE;
  name_node* next = nullptr;
};

// What a producer may promise of a template packet that stands for the object behind one pointer parameter. The LLVM
// conversion promises nothing.
struct pack_entry {
  TEMP* base = nullptr;          // the pointer, as the entry defines it; never written again
  bool only_way_in = false;      // the object exists, and is reached through no other pointer
  bool base_escapes = false;     // but the pointer itself is handed on
  bool copy_in_is_void = false;  // the routine's copy of the object is never read
};

struct PACK {
  const char* name = nullptr;
  PALIGN align;  // change it with PACK_Set_Align
  ALLOC_TYPE alloc = ALLOC_STATIC;
  LINFO_TYPE linfo = LINFO_INTERN;
  int32_t level = 0;
  int32_t number = 0;  // order of creation
  uint64_t size = 0;
  int64_t offset = 0;       // in the frame, once `allocated`
  int32_t source_line = 0;  // of the definition in the main source file, 0 when not known

  uint64_t init_count = 0;
  init_item* init_items = nullptr;
  VAR* vars = nullptr;  // the top-level variables, newest first
  const char* section = nullptr;
  name_node* aliases = nullptr;
  pack_entry* entry = nullptr;
  PACK* next = nullptr;  // in the level's list, newest first

  bool address_taken = false;
  bool seen = false;        // used; set by PACK_Mark_Seen
  bool raddr_seen = false;  // and the addresses in its initial data serve as data
  bool delayed = false;     // set by PACK_Delay
  bool grows = false;       // later routines may enlarge it, so it stays delayed until the module ends
  bool bss = false;
  bool rodata = false;
  bool allocated = false;

  bool arg_block = false;  // outgoing arguments
  bool common = false;     // written as a common block; set at first for every LINFO_COMMON packet
  bool nocommon = false;
  bool entry_args_mem = false;
  bool local_parg_copy = false;
  bool parg_block = false;  // incoming arguments
  bool is_register = false;
  bool ret_block = false;
  bool spill_pack = false;
  bool thread = false;
  bool weak = false;
  VISIBILITY visibility = VISIBILITY_NONE;
};

// The largest alignment that a packet in the frame can have.
constexpr int32_t PACK_MAX_AUTO_ALIGN = 16384;

// `name` is kept, not copied. The packet starts with `init_capacity` empty initial items.
PACK* PACK_Create(const char* name, PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linfo,
                  uint64_t init_capacity = 0);
PACK* PACK_Create_Spill(const char* name, PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linfo);

void PACK_Set_Size(PACK* pack, uint64_t size);
// A packet in the frame raises GLOB_auto_align to its own alignment.
void PACK_Set_Align(PACK* pack, PALIGN align);

name_node* SYMTAB_New_Name_Node(const char* name);
// Null for no items.
init_item* SYMTAB_Alloc_Init_Items(uint64_t count);

inline const pack_entry* PACK_Entry_Of(const PACK* pack) { return pack->entry; }
inline bool PACK_Is_Static(const PACK* pack) { return ALLOC_Is_Static(pack->alloc); }

// Sets `address_taken` on every variable that a pointer may reach, given those that are `address_directly_taken`.
void PACK_Propagate_Address_Taken(PACK* pack);
// Does so for the routine, after noting the addresses that its statements take.
void SYMTAB_Mark_Address_Taken();
