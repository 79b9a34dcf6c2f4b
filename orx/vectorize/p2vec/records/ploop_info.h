// The pieces into which a loop is divided, its indexes, and the work vectors that carry values between pieces.
#pragma once

#include "const/temp_set.h"
#include "p2vec/records/vstat.h"

struct SUM;

// A temp that the loop changes only by adding an invariant.
struct INDEX_INFO {
  INDEX_INFO* next = nullptr;
  STAT* Def_Stat = nullptr;  // the addition
  TEMP* Index_Temp = nullptr;
  STAT* Init_Stat = nullptr;  // an assignment in the pre-header that defines `Init` or takes it
  VALUE* Init = nullptr;      // holds the initial value from the end of the pre-header on
  VALUE* Incr = nullptr;
  bool Incr_Flag = false;  // the increment is subtracted
  SUM* Init_de = nullptr;
  SUM* Incr_de = nullptr;
  bool conditional = false;  // not every iteration runs the addition

  // What the piece being generated has asked of the index.
  bool used_in_ploop = false;
  bool pre_ref = false;   // its value before the addition
  bool post_ref = false;  // and after it, in `Index_Temp2`
  bool progress = false;  // its values as a vector, through `stride_vector`
  TEMP* Index_Temp2 = nullptr;
  TEMP* stride_vector = nullptr;     // Incr times 0, 1, 2 ...
  TEMP* index_count = nullptr;       // the additions that a conditional index makes in the strip
  TEMP* index_count_mask = nullptr;  // the mask that it counts, if any
};

INDEX_INFO* INDEX_INFO_New(QLOOP* loop, STAT* addition);
void INDEX_INFO_Push(QLOOP* loop, INDEX_INFO* index);
// Prints at most 2,047 characters to the information stream.
void INDEX_INFO_Dump(const INDEX_INFO* index);
// The records live as long as their pools: freeing one alone is an internal error.
[[noreturn]] void PLOOP_INFO_Delete(const void* record);
// A new empty set of temps, for the search of an index's initial value.
bit_set* INDEX_Init_Work_Set();
// The value that the index has when the loop begins; null if the pre-header does not show it.
VALUE* INDEX_Find_Init(QLOOP* loop, STAT* addition, STAT** init_stat);

enum work_vector_kind : int32_t {
  WORK_VECTOR_MEMORY,  // the values that are stored to a fixed place
  WORK_VECTOR_TEMP,
};

// A value that each piece can compute again from invariants and indexes need not be read from memory.
enum work_vector_fill : uint8_t {
  FILL_NONE,
  FILL_COPY,  // of an invariant: a scalar will do
  FILL_SUM,
};

// One value for each iteration of a divided loop.
struct WORK_VECTOR {
  work_vector_kind kind = WORK_VECTOR_TEMP;
  int size = 0;           // of an element: 4 or 8 bytes
  TEMP* temp = nullptr;   // WORK_VECTOR_TEMP
  STAT* stat = nullptr;   // WORK_VECTOR_MEMORY: the store
  LIST<VSTAT*> accesses;  // and all the loads and stores of that place

  work_vector_fill fill = FILL_NONE;
  STAT* definition = nullptr;  // that `fill` repeats
  bool written = false;        // the generator has stored to it

  // A vector that crosses pieces is in the work area; another is only ever in a register.
  bool used = false;
  VAR* var = nullptr;
  TEMP* addr = nullptr;
  TEMP* vector = nullptr;

  DTYPE dtype() const { return (kind == WORK_VECTOR_TEMP ? temp : stat->oper->src1())->dtype; }
};

// A run of statements that are all vectorised or all scalar. It makes all its iterations before the next one starts.
struct PLOOP {
  QLOOP* loop = nullptr;
  PLOOP* next = nullptr;
  VSTAT* first = nullptr;
  VSTAT* last = nullptr;
  bool vector = false;
  bool single_strip = false;  // all iterations fit one vector
  bool packable = false;

  bit_set* temp_in = nullptr;   // read here and defined in another piece
  bit_set* temp_out = nullptr;  // the reverse
  LIST<WORK_VECTOR*> in_vectors;
  LIST<WORK_VECTOR*> out_vectors;

  // The generator's.
  BBLOCK* pre_header = nullptr;
  BBLOCK* head = nullptr;
  BBLOCK* exit = nullptr;
  TEMP* remaining = nullptr;      // iterations
  TEMP* strip_base = nullptr;     // the iterations of earlier strips, if anything asks for them
  TEMP* offset_temp_4 = nullptr;  // the strip's place in the work vectors of that element size
  TEMP* offset_temp_8 = nullptr;

  auto vstats() const { return vstats_between(first, last); }
  bool contains(const VSTAT* vstat) const { return vstat->isn >= first->isn && vstat->isn <= last->isn; }
};

PLOOP* PLOOP_New();
