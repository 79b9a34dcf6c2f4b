// The optimiser's named pools. A container is bound to one by being given the pool.
#pragma once

#include "util/pool.h"

#define POOL(name, rules) extern pool_record name;
#include "p2mem/pools.def"
#undef POOL

// The pools of the analyses, which live for one routine's phase sequence. The counts size the chunks of the set pools.
void p2mem_begin_analysis_pools(int temp_count, int bblock_count, int stat_count);
void p2mem_end_analysis_pools();
// Those of the records of definitions and uses, their lists and the reaching sets; and that of the dominator
// analyses' sets. Each may go once the analyses that live in it are lost.
void p2mem_release_def_use_pools();
void p2mem_release_dominator_pool();

// Derivations live from their computation to the end of the phase that reads them.
void p2mem_begin_derivation_pools();
void p2mem_end_derivation_pools();
