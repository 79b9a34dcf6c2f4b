#include "codegen/machine/mop.h"

#include <algorithm>
#include <deque>

#include "codegen/asmwriter/inline_math.h"
#include "codegen/valuenodes/dag_record.h"
#include "il/flow_graph.h"
#include "util/fatal.h"
#include "util/streams.h"

namespace {

// The printers write an operation's lines onto the routine's text, and each finished operation moves its stretch into
// the table. The table only grows for the whole run, so that the index an operation keeps never goes stale, not even
// across routines and modules; entry 0 is the empty text that an operation without an entry refers to.
std::string routine_text;
std::deque<std::string> asm_text_table(1);  // a deque, since a text handed out must outlast later entries
std::vector<std::string> asm_note_table;
MOP markers[2];

pool_record mop_pool;

MOP_SPILL_REASON spill_reason_of(const VN* vn) {
  switch (vn->reason_spill_restore) {
    case REASON_spill_free_register: return SPILL_FOR_REGISTERS;
    case REASON_call_restore:
    case REASON_splice_copy_SpliceSpillCopy_CALL: return SPILL_ACROSS_CALLS;
    case REASON_splice_copy_SpliceSpillCopy_DEF1_USE1:
    case REASON_splice_copy_SpliceSpillCopy_USE1_MEM_LOC:
    case REASON_operand_is_def1_memloc: return SPILL_OVER_BLOCKS;
    default: return SPILL_FOR_OTHER;
  }
}

}  // namespace

void MOP_Module_Begin() {
  constexpr size_t MOP_CHUNK_BYTES = 64 * 1024;
  pool_init(mop_pool, MOP_CHUNK_BYTES);
}
void MOP_Module_End() { pool_release(mop_pool); }

// Entry 0 of the notes is the empty text.
void MOP_Routine_Begin() {
  pool_rewind(mop_pool);
  routine_text.clear();
  asm_note_table.assign(1, {});
  ASM_Inline_Routine_Begin();
}

std::string& MOP_Routine_Text() { return routine_text; }

MOP* MOP_New_Of_Routine_Text(MOP_KIND kind, OPCODE opcode, STAT* stat, size_t start) {
  require(start <= routine_text.size() && asm_capture_text != &routine_text, "The text of an operation is unfinished.");
  MOP* mop = MOP_New_Without_Text(kind, opcode, stat);
  mop->text_index = asm_text_table.size();
  asm_text_table.push_back(routine_text.substr(start));
  routine_text.resize(start);
  return mop;
}

MOP* MOP_New_Without_Text(MOP_KIND kind, OPCODE opcode, STAT* stat) {
  return pool_new<MOP>(mop_pool, kind, opcode == OC_NULL && stat ? OC_Number(*stat->oper) : opcode, stat);
}

MOP* MOP_New(MOP_KIND kind, OPCODE opcode, STAT* stat, std::string_view text) {
  const size_t start = routine_text.size();
  routine_text.append(text);
  return MOP_New_Of_Routine_Text(kind, opcode, stat, start);
}

MOP* MOP_Marker(int which) { return &markers[which]; }

std::string_view MOP_Text(const MOP* mop) { return asm_text_table[mop->text_index]; }

size_t MOP_Text_Table_Size() { return asm_text_table.size(); }

void MOP_Set_Note(MOP* mop, std::string note) {
  mop->note_index = asm_note_table.size();
  asm_note_table.push_back(std::move(note));
}

const std::string& MOP_Note(const MOP* mop) { return asm_note_table[mop->note_index]; }

std::string MOP_Text_With_Label(const MOP* mop, std::string_view label) {
  return std::string(MOP_Text(mop)).append(".").append(label).append("\n");
}

std::string MOP_Format(const MOP* mop) {
  if (!mop) return "nil";
  if (MOP_Is_Nop(mop)) return mop == nop_mop ? "nop" : "hard-nop";
  return mop->kind == MOP_PSEUDO_SLOT ? "slot" : std::string(MOP_Text(mop));
}

// A spill that nothing restores is useless, and so is a restore of what was never spilled. That one node alone took
// the slot does not show this: a restore reads the slot of its operand without taking it.
bool MOP_Should_Emit(const MOP* mop) {
  if (!P3OPT_pseudo_nomer || !(mop->is_spill || mop->is_restore) || !mop->value) return true;
  const dag_record* record = DAG_Record_Of_Value(mop->value);
  return record->memory_op_count != 1 || (record->memory_use_count != 1 && !P3OPT_pseudo_nomer_2);
}

void MOP_Spill_Restore_Class(MOP* mop, const VN* vn) {
  if ((mop->spill_reason = spill_reason_of(vn))) return;
  if (std::any_of(vn->reading.begin(), vn->reading.end(),
                  [](const VN* reader) { return reader->reason_spill_restore == REASON_call_restore; })) {
    mop->spill_reason = SPILL_ACROSS_CALLS;
    return;
  }
  for (const VN* operand : vn->operands)
    if (operand->is(VN_COPY) && spill_reason_of(operand)) mop->spill_reason = spill_reason_of(operand);
}
