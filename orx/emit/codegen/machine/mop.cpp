#include "codegen/machine/mop.h"

#include <algorithm>
#include <deque>

#include "codegen/asmwriter/inline_math.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/vn.h"
#include "const/dtype.h"
#include "il/flow_graph.h"
#include "oper/oper.h"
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

// The register operand tables, made once for the run.
pool_record operand_table_pool;
operand_record* scalar_operands = nullptr;
operand_record* scalar_references = nullptr;
operand_record* vector_operands = nullptr;
operand_record* mask_operands = nullptr;
int scalar_entries = 0, vector_entries = 0, mask_entries = 0;

constexpr int FIXED_REGISTER_LOW = -64, FIXED_REGISTER_HIGH = 127;
constexpr int FIXED_REGISTER_ENTRIES = FIXED_REGISTER_HIGH - FIXED_REGISTER_LOW + 1;
constexpr int BANK_REGISTER_ENTRIES = 64;

struct static_operand_tables {
  operand_record fixed[FIXED_REGISTER_ENTRIES];
  operand_record fixed_references[FIXED_REGISTER_ENTRIES];
  operand_record banked[2][BANK_REGISTER_ENTRIES];

  static_operand_tables() {
    for (int i = 0; i < FIXED_REGISTER_ENTRIES; i++) {
      fixed[i].kind = OPERAND_FIXED_REGISTER;
      fixed[i].number = i + FIXED_REGISTER_LOW;
      fixed_references[i].kind = OPERAND_REGISTER_REFERENCE;
      fixed_references[i].referent = &fixed[i];
    }
    for (int bank = 0; bank < 2; bank++)
      for (int n = 0; n < BANK_REGISTER_ENTRIES; n++) {
        banked[bank][n].kind = OPERAND_BANK_REGISTER;
        banked[bank][n].bank = bank;
        banked[bank][n].number = n;
      }
  }
};

const static_operand_tables& static_operands() {
  static const static_operand_tables tables;
  return tables;
}

operand_record* new_operand_table(int entries) {
  operand_record* table = static_cast<operand_record*>(pool_alloc(operand_table_pool, entries * sizeof(operand_record)));
  std::uninitialized_fill_n(table, entries, operand_record{});
  return table;
}

// The property word of an operation, tested load first.
MOP_KIND scalar_kind_of(const STAT* stat) {
  if (!stat) return MOP_NORMAL;
  const OPER* op = stat->oper;
  if (OPER_Is_Load(op)) return MOP_LOAD;
  if (OPER_Is_Store(op)) return MOP_STORE;
  if (OPER_Is_Call(op)) return MOP_CALL;
  if (OPER_Is_Entry(op)) return MOP_ENTRY;
  if (OPER_Is_Return(op)) return MOP_RETURN;
  if (OPER_Is_Pseudo(op)) return MOP_PSEUDO;
  return MOP_NORMAL;
}

MOP_KIND vector_kind_of(const STAT* stat) {
  if (!stat) return MOP_VNORMAL;
  const OPER* op = stat->oper;
  if (OPER_Is_Load(op)) return MOP_VLOAD;
  if (OPER_Is_Store(op)) return MOP_VSTORE;
  if (OPER_Is_Call(op)) return MOP_VCALL;
  return MOP_VNORMAL;
}

bool is_packed_class(int vector_class) {
  return std::find(std::begin(MOP_PACKED_CLASSES), std::end(MOP_PACKED_CLASSES), vector_class) !=
         std::end(MOP_PACKED_CLASSES);
}

// Machine type 1 takes the packing mode that was asked for, when one was.
void set_packing_mode(MOP* mop) {
  if (GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1 && (P3OPT_mcu_packing_mode == 0 || P3OPT_mcu_packing_mode == 1))
    mop->packing_mode = uint8_t(P3OPT_mcu_packing_mode);
}

void set_vector_fields(MOP* mop, const mop_vector_fields& fields) {
  mop->vector_class = fields.vector_class;
  mop->vector_word = fields.vector_word;
  const uint8_t given[] = {fields.attribute0, fields.attribute1, fields.attribute2, 0, fields.attribute5,
                           fields.attribute6};
  mop->attribute[0] = given[0];
  mop->attribute[1] = given[1];
  mop->attribute[2] = given[2];
  mop->attribute[3] = fields.attribute3;
  mop->attribute[5] = given[4];
  mop->attribute[6] = given[5];
}

MOP* make_vector(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                 STAT* stat, bool dismissable, bool branch_hint, operand_record* operand3, operand_record* operand4,
                 const mop_vector_fields& fields) {
  MOP* mop = MOP_New(stat, dismissable, branch_hint, vector_kind_of(stat), opcode, operand0, operand1, operand2);
  mop->operand[3] = operand3;
  mop->operand[4] = operand4;
  set_vector_fields(mop, fields);
  MOP_Mark_Type1_Opcode(mop);
  if (is_packed_class(fields.vector_class)) {
    mop->store_packing = true;
    set_packing_mode(mop);
  }
  return mop;
}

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

void MOP_Process_Begin() {
  pool_init(operand_table_pool);
  Register_Operand_Tables_Init();
}

void MOP_Process_End() {
  pool_release(operand_table_pool);
  scalar_operands = scalar_references = vector_operands = mask_operands = nullptr;
  scalar_entries = vector_entries = mask_entries = 0;
}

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
}

std::string& MOP_Routine_Text() { return routine_text; }

MOP* MOP_New_Of_Routine_Text(MOP_KIND kind, OPCODE opcode, STAT* stat, size_t start) {
  return MOP_Take_Routine_Text(MOP_New_Without_Text(kind, opcode, stat), start);
}

MOP* MOP_Take_Routine_Text(MOP* mop, size_t start) {
  require(start <= routine_text.size() && asm_capture_text != &routine_text, "The text of an operation is unfinished.");
  MOP_Set_Text_Index(mop, asm_text_table.size());
  asm_text_table.push_back(routine_text.substr(start));
  routine_text.resize(start);
  return mop;
}

int MOP_Append_Text(std::string text) {
  asm_text_table.push_back(std::move(text));
  return int(asm_text_table.size() - 1);
}

// The printers give an operation its kind and opcode, and its operands as text; the constructor of the kind makes it.
// A constructor that takes no statement gets it afterwards, and a kind that its constructor reads from the statement
// is set to the printer's.
MOP* MOP_New_Without_Text(MOP_KIND kind, OPCODE opcode, STAT* stat) {
  operand_record* const none = OPERAND_NONE;
  MOP* mop = nullptr;
  switch (kind) {
    case MOP_LOAD: mop = MOP_Make_Load(opcode, none, none, none); break;
    case MOP_STORE: mop = MOP_Make_Store(opcode, none, none, none); break;
    case MOP_COPY: mop = MOP_Make_Copy(opcode, none, none, none); break;
    case MOP_CALL: mop = MOP_Make_Call(opcode, none, none, none, stat); break;
    case MOP_SHIFT: mop = MOP_Make_Shift(opcode, none, none, none, stat); break;
    case MOP_IF: mop = MOP_Make_If(opcode, none, none, none, stat, false, 0); break;
    case MOP_RETURN: mop = MOP_Make_Return(opcode, none, none, none, stat); break;
    case MOP_SAVE: mop = MOP_Make_Save(opcode, none, none, none, stat); break;
    case MOP_RESTORE: mop = MOP_Make_Restore(opcode, none, none, none, stat); break;
    case MOP_OPTIMIZE_SAVE: mop = MOP_Make_Optimize_Save(opcode, none, none, none, stat); break;
    case MOP_OPTIMIZE_RESTORE: mop = MOP_Make_Optimize_Restore(opcode, none, none, none, stat); break;
    case MOP_VNORMAL:
    case MOP_VLOAD:
    case MOP_VSTORE:
    case MOP_VCALL: mop = MOP_Make_Vector(opcode, none, none, none, stat, false, 0, false, none, {}); break;
    case MOP_VSHIFT: mop = MOP_Make_Vector_Shift(opcode, none, none, none, stat, none, {}); break;
    case MOP_VCOPY: mop = MOP_Make_Vector_Copy(opcode, none, none, none, {}); break;
    default: mop = MOP_Make_Scalar(opcode, none, none, none, stat, false, 0, false); break;
  }
  if (!mop->stat && stat) {
    mop->stat = stat;
    if (opcode == OC_NULL) mop->opcode = OC_Number(*stat->oper);
  }
  mop->kind = kind;
  return mop;
}

MOP* MOP_New(STAT* stat, bool dismissable, bool branch_hint, MOP_KIND kind, OPCODE opcode, operand_record* operand0,
             operand_record* operand1, operand_record* operand2, double /*probability*/) {
  MOP* mop = pool_new<MOP>(mop_pool);
  mop->kind = kind;
  mop->stat = stat;
  mop->opcode = opcode != OC_NULL || !stat ? opcode : OC_Number(*stat->oper);
  // A statement whose load cannot trap already has the opcode that says so.
  if (dismissable && (!stat || !stat->oper->dismissable())) mop->opcode = MOP_Dismissable_Opcode(mop->opcode);
  mop->operand[0] = operand0;
  mop->operand[1] = operand1;
  mop->operand[2] = operand2;
  mop->dismissable = dismissable;
  mop->branch_hint = branch_hint;
  return mop;
}

OPCODE MOP_Dismissable_Opcode(OPCODE opcode) {
  if (opcode == OC_NULL) return opcode;
  const operation_word word = OC_Word(opcode);
  if (!word.has(MOD_dismissable) || word.dismissable()) return opcode;
  const OPCODE dismissable = OC_Number(word.with_dismissable(true));
  return OC_Has_Mnemonic(dismissable) ? dismissable : opcode;
}

// Machine type 1 treats single-precision arithmetic, word division and conversion, and zero-extending word loads
// apart.
void MOP_Mark_Type1_Opcode(MOP* mop) {
  static constexpr std::string_view MARKED[] = {"divs.w.sx", "fadd.s",        "fsub.s",  "fmul.s", "fdiv.s",
                                                "fcmp.s",    "cvt.w.s.sx.rz", "cvt.s.w", "ldl.zx", "dldl.zx"};
  if (GLOB_machine_type != GLOB_MACHINE_TYPE_CORVALE_1 || !OC_Has_Mnemonic(mop->opcode)) return;
  const std::string_view mnemonic = opcode_mnemonic(mop->opcode);
  if (std::find(std::begin(MARKED), std::end(MARKED), mnemonic) != std::end(MARKED)) mop->attribute[0] = 1;
}

MOP* MOP_Make_Scalar(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                     STAT* stat, bool dismissable, double probability, bool branch_hint) {
  MOP* mop = MOP_New(stat, dismissable, branch_hint, scalar_kind_of(stat), opcode, operand0, operand1, operand2,
                     probability);
  MOP_Mark_Type1_Opcode(mop);
  return mop;
}

#define MOP_MAKE_WITHOUT_STATEMENT(NAME, KIND)                                                                \
  MOP* NAME(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2) { \
    return MOP_New(nullptr, false, false, KIND, opcode, operand0, operand1, operand2);                    \
  }
MOP_MAKE_WITHOUT_STATEMENT(MOP_Make_Store, MOP_STORE)
MOP_MAKE_WITHOUT_STATEMENT(MOP_Make_Load, MOP_LOAD)
MOP_MAKE_WITHOUT_STATEMENT(MOP_Make_Copy, MOP_COPY)
#undef MOP_MAKE_WITHOUT_STATEMENT

#define MOP_MAKE_OF_STATEMENT(NAME, KIND)                                                                       \
  MOP* NAME(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,      \
            STAT* stat) {                                                                                     \
    return MOP_New(stat, false, false, KIND, opcode, operand0, operand1, operand2);                          \
  }
MOP_MAKE_OF_STATEMENT(MOP_Make_Shift, MOP_SHIFT)
MOP_MAKE_OF_STATEMENT(MOP_Make_Call, MOP_CALL)
MOP_MAKE_OF_STATEMENT(MOP_Make_Save, MOP_SAVE)
MOP_MAKE_OF_STATEMENT(MOP_Make_Optimize_Save, MOP_OPTIMIZE_SAVE)
MOP_MAKE_OF_STATEMENT(MOP_Make_Restore, MOP_RESTORE)
MOP_MAKE_OF_STATEMENT(MOP_Make_Optimize_Restore, MOP_OPTIMIZE_RESTORE)
MOP_MAKE_OF_STATEMENT(MOP_Make_Return, MOP_RETURN)
#undef MOP_MAKE_OF_STATEMENT

MOP* MOP_Make_If(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                 STAT* stat, bool branch_hint, double probability) {
  MOP* mop = MOP_New(stat, false, branch_hint, MOP_IF, opcode, operand0, operand1, operand2, probability);
  MOP_Mark_Type1_Opcode(mop);
  return mop;
}

MOP* MOP_Make_Vector(OPCODE opcode, operand_record* operand0, operand_record* operand1, operand_record* operand2,
                     STAT* stat, bool dismissable, double /*probability*/, bool branch_hint, operand_record* operand3,
                     const mop_vector_fields& fields) {
  return make_vector(opcode, operand0, operand1, operand2, stat, dismissable, branch_hint, operand3, OPERAND_NONE,
                     fields);
}

MOP* MOP_Make_Vector_Wide(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                          operand_record* operand2, STAT* stat, bool dismissable, double /*probability*/,
                          bool branch_hint, operand_record* operand3, operand_record* operand4,
                          const mop_vector_fields& fields) {
  return make_vector(opcode, operand0, operand1, operand2, stat, dismissable, branch_hint, operand3, operand4, fields);
}

MOP* MOP_Make_Vector_Shift(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                           operand_record* operand2, STAT* stat, operand_record* operand3,
                           const mop_vector_fields& fields) {
  MOP* mop = MOP_New(stat, false, false, MOP_VSHIFT, opcode, operand0, operand1, operand2);
  mop->operand[3] = operand3;
  set_vector_fields(mop, fields);
  return mop;
}

// A copy packs no store; only the packing mode applies.
MOP* MOP_Make_Vector_Copy(OPCODE opcode, operand_record* operand0, operand_record* operand1,
                          operand_record* operand2, const mop_vector_fields& fields) {
  MOP* mop = MOP_New(nullptr, false, false, MOP_VCOPY, opcode, operand0, operand1, operand2);
  set_vector_fields(mop, fields);
  if (is_packed_class(fields.vector_class)) set_packing_mode(mop);
  return mop;
}

// ---- Operand records

const operand_record* Fixed_Register_Operand(int n) {
  require(n >= FIXED_REGISTER_LOW && n <= FIXED_REGISTER_HIGH, "No fixed register operand of this number.");
  return &static_operands().fixed[n - FIXED_REGISTER_LOW];
}

const operand_record* Register_Operand_Record(int bank, int n) {
  require(bank >= 0 && bank < 2 && n >= 0 && n < BANK_REGISTER_ENTRIES, "No bank register operand of this number.");
  return &static_operands().banked[bank][n];
}

void Register_Operand_Tables_Init() {
  int vector_count = 0;
  for (const ME& bank : ME_Register_Banks())
    if (bank.register_count && bank.bank_kind == REG_BANK_VECTOR) vector_count += bank.register_count;
  vector_operands = new_operand_table(vector_count);
  vector_entries = vector_count;
  for (const ME& bank : ME_Register_Banks()) {
    if (!bank.register_count) continue;
    const int first = 0, count = bank.register_count;
    operand_record* table = nullptr;
    OPERAND_KIND kind = OPERAND_SCALAR_REGISTER;
    switch (bank.bank_kind) {
      case REG_BANK_SCALAR:
        table = scalar_operands = new_operand_table(first + count);
        scalar_references = new_operand_table(first + count);
        scalar_entries = first + count;
        break;
      case REG_BANK_VECTOR:
        table = vector_operands;
        kind = OPERAND_VECTOR_REGISTER;
        break;
      case REG_BANK_MASK:
        table = mask_operands = new_operand_table(first + count);
        mask_entries = first + count;
        kind = OPERAND_MASK_REGISTER;
        break;
      default: continue;
    }
    for (int i = 0; i < count; i++) {
      operand_record& entry = table[first + i];
      entry.kind = kind;
      entry.bank_name = ME_Get_Name(&bank);
      entry.number = first + i;
      if (bank.bank_kind == REG_BANK_SCALAR) {
        scalar_references[first + i].kind = OPERAND_REGISTER_REFERENCE;
        scalar_references[first + i].referent = &entry;
      }
    }
  }
}

namespace {
const operand_record* table_entry(const operand_record* table, int entries, int n) {
  require(table && n >= 0 && n < entries, "No register operand of this number.");
  return &table[n];
}
}  // namespace

const operand_record* Scalar_Bank_Register_Operand(int n) { return table_entry(scalar_operands, scalar_entries, n); }
const operand_record* Vector_Bank_Register_Operand(int n) { return table_entry(vector_operands, vector_entries, n); }
const operand_record* Mask_Bank_Register_Operand(int n) { return table_entry(mask_operands, mask_entries, n); }

const operand_record* LOC_Register_Operand(LOC loc) {
  const int n = LOC_Hardware_Register_Number(loc);
  switch (LOC_Bank_Kind(loc)) {
    case REG_BANK_SCALAR: return Scalar_Bank_Register_Operand(n);
    case REG_BANK_VECTOR: return Vector_Bank_Register_Operand(n);
    case REG_BANK_MASK: return Mask_Bank_Register_Operand(n);
    default: internal_error("An operand register outside the register banks.");
  }
}

const operand_record* VN_Operand_Record(const VN* vn) {
  return ME_Is_Constant_Generator(vn->me) ? Register_One_Operand() : LOC_Register_Operand(vn->location);
}

operand_record* VN_Copy_Operand_Record(const VN* destination, const VN* source, const VN* value) {
  auto none_or = [](const operand_record* operand) { return const_cast<operand_record*>(operand); };
  return MOP_Make_Register_Copy_Operand(
      destination ? none_or(VN_Operand_Record(destination)) : OPERAND_NONE,
      source && LOC_Is_Register(source->location) ? none_or(LOC_Register_Operand(source->location)) : OPERAND_NONE,
      value && value->value ? value->value : OPERAND_NO_VALUE);
}

operand_record* MOP_Make_Register_Copy_Operand(operand_record* first, operand_record* second, VALUE* value) {
  operand_record* record = pool_new<operand_record>(mop_pool);
  record->kind = OPERAND_COMPOUND;
  record->first = first;
  record->second = second;
  record->value = value;
  return record;
}

const operand_record* Operand_Register_Record(const operand_record* operand) {
  switch (operand->kind) {
    case OPERAND_SCALAR_REGISTER: return table_entry(scalar_references, scalar_entries, operand->number);
    case OPERAND_FIXED_REGISTER: return &static_operands().fixed_references[operand->number - FIXED_REGISTER_LOW];
    default: internal_error("A register reference of an operand that is no scalar or fixed register.");
  }
}

// The machine has no bank that a base type prefers, so each list is empty.
const ME* const* Value_Register_Banks(const VALUE* value) {
  static const ME* const unsigned_banks[] = {nullptr}, *const signed_banks[] = {nullptr},
                         *const pointer_banks[] = {nullptr}, *const float_banks[] = {nullptr},
                         *const no_banks[] = {nullptr};
  const DTYPE dtype = value->dtype;
  if (DTYPE_Is_Unsigned(dtype)) return unsigned_banks;
  if (DTYPE_Is_Signed(dtype)) return signed_banks;
  if (DTYPE_Is_Pointer(dtype)) return pointer_banks;
  if (DTYPE_Is_Float(dtype)) return float_banks;
  return no_banks;
}

MOP* MOP_New(MOP_KIND kind, OPCODE opcode, STAT* stat, std::string_view text) {
  const size_t start = routine_text.size();
  routine_text.append(text);
  return MOP_New_Of_Routine_Text(kind, opcode, stat, start);
}

void MOP_Set_Text(MOP* mop, std::string_view text) {
  mop->text_index = asm_text_table.size();
  asm_text_table.emplace_back(text);
}

MOP* MOP_Marker(int which) { return &markers[which]; }

MOP* MOP_NOP_ARRAY[MOP_NOP_ARRAY_SIZE];
namespace {
const bool nop_array_filled = (std::fill_n(MOP_NOP_ARRAY, MOP_NOP_ARRAY_SIZE, MOP_Marker(0)), true);
}

// The callee-saved stores and loads are written with the frame, not from a line of their own.
std::string_view MOP_Text(const MOP* mop) {
  if (mop->kind == MOP_OPTIMIZE_SAVE || mop->kind == MOP_OPTIMIZE_RESTORE) return {};
  return asm_text_table[mop->text_index];
}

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
