// The definitions and uses of temps. The optimiser computes them; they are declared here because statements hold them
// and the dumps print them.
#pragma once

#include "util/slot_table.h"
#include "util/span.h"

struct STAT;
struct TUSE;
struct VALUE;

// One defined operand of a statement.
// The array comes first, so that the number fills the word that it leaves: 32 bytes a record.
struct TDEF {
  CompactSpan<TUSE*> reached_uses;
  int number;
  STAT* stat;
  VALUE** slot;  // in the operation, so that storing here renames the definition

  VALUE* value() const { return *slot; }
};

// One operand of a statement that reads a temp.
struct TUSE {
  CompactSpan<TDEF*> reaching_defs;
  int number;
  STAT* stat;
  VALUE** slot;

  VALUE* value() const { return *slot; }
};

static_assert(sizeof(TDEF) == 32 && sizeof(TUSE) == 32);

// By number, while TDU_Create_Tdefs_And_Tuses is valid.
inline slot_table<TDEF> TDEF_table;
inline slot_table<TUSE> TUSE_table;
