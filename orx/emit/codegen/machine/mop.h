// Machine operations: what the printers make of a scheduled node, and what cycles and compact mis hold.
// Each carries its finished assembly text; nothing reaches the file before the whole routine is scheduled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/machine/loc.h"
#include "p3p4oc/opcode.h"

struct STAT;
struct VALUE;
struct VN;

// What fills an operand slot of an operation. The register entries are made once for the run; compound ones, for an
// address or a copy, live with the operations of the routine.
enum OPERAND_KIND : int32_t {
  OPERAND_SCALAR_REGISTER = 0,
  OPERAND_FIXED_REGISTER = 1,
  OPERAND_BANK_REGISTER = 2,
  OPERAND_COMPOUND = 3,
  OPERAND_VECTOR_REGISTER = 4,
  OPERAND_MASK_REGISTER = 6,
  OPERAND_REGISTER_REFERENCE = 7,
};

struct operand_record {
  OPERAND_KIND kind = OPERAND_SCALAR_REGISTER;
  const char* bank_name = nullptr;  // of the scalar, vector and mask entries
  int bank = 0;                     // of a bank register: 0 or 1
  int number = 0;
  // Of a compound record: an address (displacement value, index, base) or a copy (destination, source, value).
  operand_record* first = nullptr;
  operand_record* second = nullptr;
  VALUE* value = nullptr;
  const operand_record* referent = nullptr;  // of a register reference
};

// An empty operand slot, and an absent part of a compound record. Never read through.
inline operand_record* const OPERAND_NONE = reinterpret_cast<operand_record*>(~uintptr_t(0));
inline VALUE* const OPERAND_NO_VALUE = reinterpret_cast<VALUE*>(~uintptr_t(0));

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
  static constexpr int OPERAND_SLOTS = 5;
  static constexpr int ATTRIBUTES = 7;

  MOP_KIND kind = MOP_NORMAL;
  OPCODE opcode = OC_NULL;
  STAT* stat = nullptr;  // null for code that no statement owns
  int text_index = 0;    // in the table of texts, which outlives the routine
  int last_cycle = 0;
  bool dismissable = false;
  bool branch_hint = false;
  operand_record* operand[OPERAND_SLOTS] = {OPERAND_NONE, OPERAND_NONE, OPERAND_NONE, OPERAND_NONE, OPERAND_NONE};

  // Given by the vector constructors. Attribute 0 also marks, on machine type 1, the opcodes that it treats apart.
  int vector_class = 0;
  int64_t vector_word = -1;
  uint8_t attribute[ATTRIBUTES] = {};
  bool store_packing = false;
  uint8_t packing_mode = 0;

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

// The shared operations of a cycle whose every operation is nop_mop. It is never written.
constexpr int MOP_NOP_ARRAY_SIZE = 300;
extern MOP* MOP_NOP_ARRAY[MOP_NOP_ARRAY_SIZE];

inline bool MOP_Is_Nop(const MOP* mop) { return mop == nop_mop || mop == hard_nop_mop; }
inline bool MOP_Is_If(const MOP* mop) { return mop->kind == MOP_IF; }

// Vector instruction classes, as the printers give them.
enum MOP_VECTOR_CLASS : int32_t {
  MOP_VCLASS_LOAD = 12,
  MOP_VCLASS_STORE = 14,
  MOP_VCLASS_GATHER = 16,
  MOP_VCLASS_SCATTER = 17,
  MOP_VCLASS_VOB = 37,
};
// Those whose stores are packed.
constexpr int MOP_PACKED_CLASSES[] = {MOP_VCLASS_STORE, 15, MOP_VCLASS_SCATTER};

void MOP_Process_Begin();
void MOP_Process_End();
void MOP_Module_Begin();
void MOP_Module_End();
void MOP_Routine_Begin();
inline void MOP_Routine_End() {}

// ---- Operation records without text; the printer stores the index of their line afterwards.
// The expected probability is taken and not kept.
MOP* MOP_New(STAT* stat, bool dismissable, bool branch_hint, MOP_KIND kind, OPCODE opcode, operand_record* operand0,
             operand_record* operand1, operand_record* operand2, double probability = 0);
// The load that cannot trap for a load that can; any other opcode stays.
OPCODE MOP_Dismissable_Opcode(OPCODE opcode);
void MOP_Mark_Type1_Opcode(MOP* mop);

MOP* MOP_Make_Scalar(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                     STAT* stat, bool dismissable, double probability, bool branch_hint);
MOP* MOP_Make_Store(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2);
MOP* MOP_Make_Load(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2);
MOP* MOP_Make_Shift(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                    STAT* stat);
MOP* MOP_Make_Call(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                   STAT* stat);
MOP* MOP_Make_Save(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                   STAT* stat);
MOP* MOP_Make_Optimize_Save(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                            operand_record* operand2, STAT* stat);
MOP* MOP_Make_Restore(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                      STAT* stat);
MOP* MOP_Make_Optimize_Restore(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                               operand_record* operand2, STAT* stat);
MOP* MOP_Make_Return(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                     STAT* stat);
MOP* MOP_Make_Copy(OPCODE opcode, operand_record* destination, operand_record* source, operand_record* third);
MOP* MOP_Make_If(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                 STAT* stat, bool branch_hint, double probability);

// Attributes 0 to 3, then 5 and 6; attribute 4 stays 0.
struct mop_vector_fields {
  int vector_class = 0;
  int64_t vector_word = -1;
  uint8_t attribute0 = 0, attribute1 = 0, attribute2 = 0, attribute3 = 0, attribute5 = 0, attribute6 = 0;
};
MOP* MOP_Make_Vector(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                     STAT* stat, bool dismissable, double probability, bool branch_hint, operand_record* operand3,
                     const mop_vector_fields& fields);
MOP* MOP_Make_Vector_Wide(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                          operand_record* operand2, STAT* stat, bool dismissable, double probability,
                          bool branch_hint, operand_record* operand3, operand_record* operand4,
                          const mop_vector_fields& fields);
MOP* MOP_Make_Vector_Shift(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                           operand_record* operand2, STAT* stat, operand_record* operand3,
                           const mop_vector_fields& fields);
MOP* MOP_Make_Vector_Copy(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                          operand_record* operand2, const mop_vector_fields& fields);

// ---- Fields
inline MOP_KIND MOP_Get_Kind(const MOP* mop) { return mop->kind; }
inline void MOP_Set_Kind(MOP* mop, MOP_KIND kind) { mop->kind = kind; }
inline STAT* MOP_Get_Stat(const MOP* mop) { return mop->stat; }
inline OPCODE MOP_Get_Opcode(const MOP* mop) { return mop->opcode; }
inline operand_record* MOP_Get_Operand(const MOP* mop, int slot) { return mop->operand[slot]; }
inline void MOP_Set_Operand(MOP* mop, int slot, operand_record* operand) { mop->operand[slot] = operand; }
inline bool MOP_Get_Dismissable(const MOP* mop) { return mop->dismissable; }
inline bool MOP_Get_Branch_Hint(const MOP* mop) { return mop->branch_hint; }
inline int MOP_Get_Vector_Class(const MOP* mop) { return mop->vector_class; }
inline int64_t MOP_Get_Vector_Word(const MOP* mop) { return mop->vector_word; }
inline uint8_t MOP_Get_Attribute(const MOP* mop, int n) { return mop->attribute[n]; }
inline bool MOP_Get_Store_Packing(const MOP* mop) { return mop->store_packing; }
inline uint8_t MOP_Get_Packing_Mode(const MOP* mop) { return mop->packing_mode; }
inline void MOP_Set_Text_Index(MOP* mop, int index) { mop->text_index = index; }
inline int MOP_Get_Text_Index(const MOP* mop) { return mop->text_index; }
inline void MOP_Set_Note_Index(MOP* mop, int index) { mop->note_index = index; }
inline int MOP_Get_Note_Index(const MOP* mop) { return mop->note_index; }
inline void MOP_Set_Is_Spill(MOP* mop, bool on) { mop->is_spill = on; }
inline bool MOP_Get_Is_Spill(const MOP* mop) { return mop->is_spill; }
inline void MOP_Set_Is_Restore(MOP* mop, bool on) { mop->is_restore = on; }
inline bool MOP_Get_Is_Restore(const MOP* mop) { return mop->is_restore; }
inline void MOP_Set_Value(MOP* mop, VALUE* value) { mop->value = value; }
inline VALUE* MOP_Get_Value(const MOP* mop) { return mop->value; }
inline void MOP_Set_Spill_Reason(MOP* mop, MOP_SPILL_REASON reason) { mop->spill_reason = reason; }
inline MOP_SPILL_REASON MOP_Get_Spill_Reason(const MOP* mop) { return mop->spill_reason; }
inline void MOP_Set_Traffic_Class(MOP* mop, MOP_TRAFFIC_CLASS traffic) { mop->traffic_class = traffic; }
inline MOP_TRAFFIC_CLASS MOP_Get_Traffic_Class(const MOP* mop) { return mop->traffic_class; }
inline void MOP_Set_Last_Cycle(MOP* mop, int cycle) { mop->last_cycle = cycle; }
inline int MOP_Get_Last_Cycle(const MOP* mop) { return mop->last_cycle; }
inline void MOP_Set_Emit_Stat(MOP* mop, STAT* stat) { mop->emit_stat = stat; }
inline STAT* MOP_Get_Emit_Stat(const MOP* mop) { return mop->emit_stat; }

// ---- Operand records
// Register numbers -64 to 127.
const operand_record* Fixed_Register_Operand(int n);
inline const operand_record* Register_One_Operand() { return Fixed_Register_Operand(1); }
// Bank 0 or 1, registers 0 to 63.
const operand_record* Register_Operand_Record(int bank, int n);
// The run's tables of the three register banks, built by MOP_Process_Begin.
void Register_Operand_Tables_Init();
const operand_record* Scalar_Bank_Register_Operand(int n);
const operand_record* Vector_Bank_Register_Operand(int n);
const operand_record* Mask_Bank_Register_Operand(int n);
// Of a register location.
const operand_record* LOC_Register_Operand(LOC loc);
const operand_record* VN_Operand_Record(const VN* vn);
operand_record* VN_Copy_Operand_Record(const VN* destination, const VN* source, const VN* value);
operand_record* MOP_Make_Register_Copy_Operand(operand_record* first, operand_record* second, VALUE* value);
// The reference entry of a scalar or fixed register operand.
const operand_record* Operand_Register_Record(const operand_record* operand);

// The register banks to try first for a value, ended by null; the caller goes on to all the banks.
const ME* const* Value_Register_Banks(const VALUE* value);

// OC_NULL takes the opcode of the statement. The operation lives until the next routine begins.
MOP* MOP_New(MOP_KIND kind, OPCODE opcode, STAT* stat, std::string_view text);
// One whose text is made when the routine is written; it takes no entry of the text table.
MOP* MOP_New_Without_Text(MOP_KIND kind, OPCODE opcode, STAT* stat);
// A printer may write the lines of its operation straight onto the end of the routine's text, starting at `start`, and
// then make the operation of them here. That spares a string for every instruction.
std::string& MOP_Routine_Text();
MOP* MOP_New_Of_Routine_Text(MOP_KIND kind, OPCODE opcode, STAT* stat, size_t start);
// The same for an operation that a constructor has made.
MOP* MOP_Take_Routine_Text(MOP* mop, size_t start);
// Appends one entry to the table of texts and gives its index, which the operation of the text then keeps.
int MOP_Append_Text(std::string text);

// Appends the text to the table as the operation's line.
void MOP_Set_Text(MOP* mop, std::string_view text);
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
