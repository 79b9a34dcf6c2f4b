// The definitions and uses of temps. The optimiser computes them; they are declared here because statements hold them
// and the dumps print them.
#pragma once

#include "util/slot_table.h"
#include "util/span.h"

struct STAT;
struct TUSE;
struct VALUE;

// One defined operand of a statement.
struct TDEF {
  int number;
  STAT* stat;
  VALUE** slot;  // in the operation, so that storing here renames the definition
  Span<TUSE*> reached_uses;

  VALUE* value() const { return *slot; }
};

// One operand of a statement that reads a temp.
struct TUSE {
  int number;
  STAT* stat;
  VALUE** slot;
  Span<TDEF*> reaching_defs;

  VALUE* value() const { return *slot; }
};

// By number, while TDU_Create_Tdefs_And_Tuses is valid.
inline slot_table<TDEF> TDEF_table;
inline slot_table<TUSE> TUSE_table;
