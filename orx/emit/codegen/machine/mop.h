// Machine operations: what the printers make of a scheduled node, and what cycles and compact mis hold.
// Each carries its finished assembly text; nothing reaches the file before the whole routine is scheduled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "p3p4oc/opcode.h"

struct STAT;
struct VALUE;
struct VN;

enum MOP_KIND : int32_t {
  MOP_NORMAL,
  MOP_LOAD,
  MOP_STORE,
  MOP_CALL,
  MOP_SHIFT,
  MOP_IF,  // its text ends where the target's label goes
  MOP_IGOTO,
  MOP_COPY,
  MOP_ENTRY,
  MOP_RETURN,
  MOP_PSEUDO,
  MOP_PSEUDO_SLOT,
  MOP_SAVE,
  MOP_RESTORE,
  MOP_VNORMAL,
  MOP_VLOAD,
  MOP_VSTORE,
  MOP_VCALL,
  MOP_VSHIFT,
  MOP_VCOPY,
  // The text of these four depends on the frame, and is made when the routine is written.
  MOP_OPTIMIZE_SAVE,
  MOP_OPTIMIZE_RESTORE,
  MOP_SET_STACK_SIZE,
  MOP_END_OF_PROLOGUE,
};

enum MOP_SPILL_REASON : int32_t { SPILL_FOR_OTHER, SPILL_ACROSS_CALLS, SPILL_FOR_REGISTERS, SPILL_OVER_BLOCKS };

enum MOP_TRAFFIC_CLASS : int32_t {
  TRAFFIC_SCALAR_SPILL = 1,
  TRAFFIC_SCALAR_RESTORE,
  TRAFFIC_SCALAR_TRANSFER,
  TRAFFIC_VECTOR_SPILL,
  TRAFFIC_VECTOR_RESTORE,
  TRAFFIC_VECTOR_TRANSFER,
  TRAFFIC_NONE,
};

struct MOP {
  MOP_KIND kind = MOP_NORMAL;
  OPCODE opcode = OC_NULL;
  STAT* stat = nullptr;  // null for code that no statement owns
  int text_index = 0;    // in the table of texts, which outlives the routine
  int last_cycle = 0;
  bool dismissable = false;
  bool branch_hint = false;

  // For the listings.
  bool is_spill = false;
  bool is_restore = false;
  int note_index = 0;         // in the routine's table of notes
  VALUE* value = nullptr;     // what a spill or restore moves
  STAT* emit_stat = nullptr;  // the statement in force when it was written
  MOP_SPILL_REASON spill_reason = SPILL_FOR_OTHER;
  MOP_TRAFFIC_CLASS traffic_class = TRAFFIC_NONE;
};

// An empty slot of a cycle, and one that is held by an operation from an earlier cycle. Neither is written.
MOP* MOP_Marker(int which);
inline MOP* const nop_mop = MOP_Marker(0);
inline MOP* const hard_nop_mop = MOP_Marker(1);

inline bool MOP_Is_Nop(const MOP* mop) { return mop == nop_mop || mop == hard_nop_mop; }
inline bool MOP_Is_If(const MOP* mop) { return mop->kind == MOP_IF; }

void MOP_Module_Begin();
void MOP_Module_End();
void MOP_Routine_Begin();

// OC_NULL takes the opcode of the statement. The operation lives until the next routine begins.
MOP* MOP_New(MOP_KIND kind, OPCODE opcode, STAT* stat, std::string_view text);
// One whose text is made when the routine is written; it takes no entry of the text table.
MOP* MOP_New_Without_Text(MOP_KIND kind, OPCODE opcode, STAT* stat);
// A printer may write the lines of its operation straight onto the end of the routine's text, starting at `start`, and
// then make the operation of them here. That spares a string for every instruction.
std::string& MOP_Routine_Text();
MOP* MOP_New_Of_Routine_Text(MOP_KIND kind, OPCODE opcode, STAT* stat, size_t start);

// Valid for the whole run.
std::string_view MOP_Text(const MOP* mop);
// The number of entries of the text table, which grows for the whole run.
size_t MOP_Text_Table_Size();
// A note for the listing, which the operation then names.
void MOP_Set_Note(MOP* mop, std::string note);
const std::string& MOP_Note(const MOP* mop);
std::string MOP_Text_With_Label(const MOP* mop, std::string_view label);
std::string MOP_Format(const MOP* mop);
bool MOP_Should_Emit(const MOP* mop);
void MOP_Spill_Restore_Class(MOP* mop, const VN* vn);
