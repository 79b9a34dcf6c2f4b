// Routine declarations. The flags go by the letters under which the dump prints them.
#pragma once

#include <cstdint>
#include <string>

#include "symtab/linkage.h"

struct sym_info;

struct RDECL {
  RDECL* next = nullptr;  // in the level's list, newest first
  const char* name = nullptr;
  const char* user_defined_name = nullptr;
  sym_info* info = nullptr;  // what the IL producer knows of it
  int32_t intrinsic = 0;     // its builtin number, or 0
  int32_t alignment = 0;     // in bytes; 0 for the default
  const char* section = nullptr;
  RDECL* aliased = nullptr;
  VISIBILITY visibility = VISIBILITY_DEFAULT;

  bool seen = false;
  bool raddr_seen = false;  // its address serves as data

  bool cg = false;
  bool al = false;  // has a prototype
  bool in = false;  // an intrinsic
  bool pa = false;
  bool na = false;
  bool va = false;  // takes vector arguments

  bool ex = false;   // externally visible
  bool we = false;   // weak
  bool attr_bit_2 = false;  // has no letter in the dump; a call to a routine that carries it is never dead
  bool nma = false;  // modifies no argument
  bool dr = false;   // its result depends on its arguments alone
  bool nse = false;  // has no side effects
  bool ar = false;   // always returns
  bool nr = false;   // never returns
  bool returns_aggregate = false;

  bool qx = false;
  bool am = false;  // allocates memory
  bool co = false;  // declared const
  bool le = false;  // declared leaf
  bool no_cprobe = false;
  bool no_instrument = false;
  bool front_end_mark = false;  // carried over from the front end's routine entry
  bool takes_argument_count = false;  // its callers pass the count of their arguments first

  bool vm = false;  // takes a vector mask
  bool vector_family = false;
  bool packed_family = false;  // its mask is a register pair

  bool ini = false;  // entered in the init array
  bool fin = false;  // entered in the fini array
  bool hc = false;   // has `ctor_priority`
  bool hd = false;   // has `dtor_priority`
  int32_t ctor_priority = 0;
  int32_t dtor_priority = 0;
};

// `name` is kept, not copied.
RDECL* RDECL_Create(const char* name);
void RDECL_Clear_Level();
// Searches the module's declarations, also from within a routine.
RDECL* RDECL_Find(const char* name);
void RDECL_Mark_Seen(RDECL* rdecl, bool raddr);

void RDECL_Append_Name(std::string& text, const RDECL* rdecl);
// For a routine known to be there.
void RDECL_Append_Name_Unchecked(std::string& text, const RDECL* rdecl);
// The same into a bounded buffer (text.h), returning the new end.
char* RDECL_Append_Name(char* buffer, char* end, const RDECL* rdecl);
char* RDECL_Append_Name_Unchecked(char* buffer, char* end, const RDECL* rdecl);
