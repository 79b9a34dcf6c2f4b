// The symbol table has a module level and a routine level. Records are made at the current one (current_pool_level)
// and die with its pool.
#pragma once

#include <cstdint>
#include <vector>

#include "p2mem/levels.h"
#include "util/chain.h"

struct LTCONST;
struct PACK;
struct RDECL;

struct SymbolLevel {
  // Newest first: `for (PACK* pack : level.packs)`.
  Chain<PACK> packs;
  Chain<RDECL> rdecls;
  Chain<LTCONST> ltconsts;

  // The used packets that are still to be laid out or written.
  std::vector<PACK*> bss_queue, data_queue, auto_queue, template_queue;
  std::vector<PACK*> delayed_queue;
  bool frame_laid_out = false;
};

extern SymbolLevel symbol_levels[LEVEL_COUNT];

inline SymbolLevel& current_symbol_level() { return symbol_levels[current_pool_level]; }

// The number of the open routine in its module, from 1. It is part of generated names and of the routine's local
// labels.
extern int32_t PHASE2_module_routine_count;

// Forgets the packets of the level that has just been opened, and in a routine also the frame.
void SYMTAB_Begin_Level();

// A new record in the symbol pool.
template <class T>
T* SYMTAB_New() {
  return pool_new<T>(current_symbol_pool());
}
