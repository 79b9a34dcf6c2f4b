/*
 * Answers from register masks which registers a call-like node overwrites, and from the
 * following_call links whether a value has readers beyond such a node. For calls and thread-local
 * addresses the answer is one mask per bank, chosen from the routine being compiled, the callee's
 * usage row or the bank's convention; assembly statements are judged by their own registers and
 * operands. The later predicates walk the chain of following calls towards a reader, so they need
 * a DAG whose call followers have been set. Apart from VN_Mark_Need_Preserved, nothing here
 * changes a node.
 */
#include "codegen/valuenodes/calls.h"

#include <algorithm>

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/queries.h"
#include "const/ltconst.h"
#include "intrin/register_usage.h"
#include "symtab/routine_state.h"
#include "vom/loads.h"

namespace {

// The shift is done in 64 bits, so a register number must lie in 0 to 63.
constexpr uint64_t bit(int reg) { return uint64_t(1) << reg; }

// By the routine that is called, and by the instructions that call it.
uint64_t bank_lost_in_call(const VN* call, const ME* bank) {
  // The unwinder, or a long jump, may come back to any call of such a routine with nothing in the registers.
  if (PHASE2_routine_no_optimize && bank->bank_kind == REG_BANK_SCALAR) {
    // This case comes before the usage row, so even a callee known to touch few registers loses
    // every scalar register but these and the reserved ones, the preserved ones included.
    const uint64_t frame =
        bit(REG_SL) | bit(REG_FP) | bit(REG_SP) | (routine_realigns_frame() ? bit(REG_GLOBAL_FP) : 0);
    return ~(frame | bank->reserved_registers);
  }
  const intrinsic_registers* usage = VN_Call_Register_Usage(call);
  // The complement also sets bits for numbers that the bank doesn't have: with preserved 0b1100
  // and reserved 0b0001, bit 1 and every bit from 4 up are set. Whoever walks the mask has to stop
  // at the bank's size.
  if (!usage) return ~(bank->preserved_registers | bank->reserved_registers);
  // The last two registers count as lost whatever the row says.
  if (bank->bank_kind == REG_BANK_SCALAR) return usage->scalar | bit(REG_LR) | bit(REG_CALLEE);
  if (bank->bank_kind == REG_BANK_VECTOR) return usage->vector;
  // A vector call's mask argument is lost in addition to what the row names, over all the
  // registers that it spans.
  const auto mask = OPER_Is_Vector(VN_Oper(call)) ? VOM_Mask_Argument(VN_Oper(call)) : std::nullopt;
  return usage->mask | (mask ? LOC_Register_Bits(LOC_Make_Register(bank, mask->number, mask->count)) : 0);
}

// In the form of an intrinsic's register-usage row, whether the call has one or not.
intrinsic_registers registers_lost_in_call(const VN* call) {
  // A thread-local address has no target symbol and hence no row, so it loses what an ordinary
  // call does.
  intrinsic_registers lost{};
  lost.scalar = bank_lost_in_call(call, ME_Bank(REG_BANK_SCALAR));
  lost.vector = bank_lost_in_call(call, ME_Bank(REG_BANK_VECTOR));
  lost.mask = bank_lost_in_call(call, ME_Bank(REG_BANK_MASK));
  return lost;
}

// The location must be a register, since its bank selects the mask. Inputs are found through the
// operands and outputs through the readers, so a register that the statement merely reads counts
// as well.
bool asm_destroys(const VN* statement, LOC location) {
  if (LOC_Is_Fixed_Scalar_Register(location)) return false;
  auto overlaps = [&](const VN* operand) { return LOC_Overlap(operand->location, location); };
  return (VN_Asm_Regs(statement, LOC_Bank(location)->bank_kind) & LOC_Register_Bits(location)) ||
         std::any_of(statement->operands.begin(), statement->operands.end(), overlaps) ||
         std::any_of(statement->reading.begin(), statement->reading.end(), overlaps);
}

}  // namespace

const intrinsic_registers* VN_Call_Register_Usage(const VN* vn) {
  const RDECL* callee = VN_Stat_Target_Symbol(vn);
  return callee ? INTRIN_Register_Usage(callee) : nullptr;
}

bool VN_Is_Tls_Address(const VN* vn) { return VN_Is_Group(vn, OP_LEA) && VOM_Is_Thread_Local(VN_Oper(vn)->base()); }

bool VN_Is_Call_Like(const VN* vn) { return vn->is(VN_CALL, VN_ASM) || VN_Is_Tls_Address(vn); }

VALUE* VN_Stat_Operand(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  return op ? op->value_in(SLOT_callee) : nullptr;
}

// A direct call names its routine in the same word, not through an address.
RDECL* VN_Stat_Target_Symbol(const VN* vn) {
  // Null is accepted here, and passes through VN_Call_Register_Usage as "no row".
  if (!vn || !vn->is(VN_CALL)) return nullptr;
  if (VN_Has_Property(vn, OPER_PROP_DIRECT)) return VN_Oper(vn)->routine();
  const LTCONST* address = VALUE_As_Ltconst(VN_Stat_Operand(vn));
  return address && address->lttype == LTCONST_RDECL ? address->rdecl : nullptr;
}

bool VN_Is_Intrinsic_Call_With_Usage(const VN* vn) { return VN_Call_Register_Usage(vn); }

bool VN_Call_Destroys(const VN* call, LOC location) {
  if (!LOC_Is_Register(location)) return false;
  if (VN_Is_Group(call, OP_EASM)) return asm_destroys(call, location);
  // A pair is lost with either of its registers.
  const intrinsic_registers lost = registers_lost_in_call(call);
  // A pair at index 10 tests 10 and 11, and one hit is enough.
  for (int k = 0; k < location.count(); k++)
    if (REG_Bit_Of_Location(LOC_Of_Index(location.index() + k), lost)) return true;
  return false;
}

// Has to agree with VN_Call_Destroys register by register, which is why both take their answer
// from the same two helpers.
LOC_SET VN_Call_Destroyed_Registers(const VN* call) {
  LOC_SET destroyed;
  if (VN_Is_Group(call, OP_EASM)) {
    for (int index = 0; index < LOC_REGISTER_COUNT; index++) destroyed[index] = asm_destroys(call, LOC_Of_Index(index));
    return destroyed;
  }
  // What a call loses depends on the bank alone, so each bank is asked once.
  const intrinsic_registers lost = registers_lost_in_call(call);
  // The masks are indexed by number within a bank, the set by location index, so each register is
  // converted through its LOC.
  for (REG_BANK kind : {REG_BANK_SCALAR, REG_BANK_VECTOR, REG_BANK_MASK}) {
    for (int number = 0; number < VOM_Bank_Size(kind); number++) {
      const LOC reg = LOC_Make_Register(kind, number);
      if (REG_Bit_Of_Location(reg, lost)) destroyed.set(reg.index());
    }
  }
  return destroyed;
}

// A call's own following_call is the call after it. With calls C1 and C2 after the node, a reader
// before C1 has C1 and doesn't cross, while C1 itself has C2 and does; a reader after the last
// call has null and crosses too.
bool VN_Readers_Cross_Call(const VN* vn) {
  if (!vn->following_call) return false;
  for (const VN* reader : vn->reading.reversed())
    if (reader->following_call != vn->following_call) return true;
  return false;
}

// Only ever sets the mark; a node whose readers no longer cross a call keeps it.
void VN_Mark_Need_Preserved(VN* vn) {
  if (VN_Readers_Cross_Call(vn)) vn->need_preserved_loc = true;
}

// Goes by the kind of location alone and doesn't ask what the calls destroy, so it is stricter
// than VN_Location_Conflicts_Call.
bool VN_Location_Unsafe_Across_Call(const VN* vn, LOC location) {
  return !LOC_Is_Callee_Saved_Scalar(location) && VN_Readers_Cross_Call(vn);
}

bool VN_Is_Scalar_Register_Result(const VN* vn) {
  if (!LOC_Is_Scalar_Bank(vn->location)) return false;
  const bool preserved = LOC_Is_Callee_Saved_Scalar(vn->location);
  if (vn->is(VN_CALL_RV) || (vn->is(VN_COPY) && vn->trace_stat)) return preserved;
  return vn->is(VN_DEF1) && !preserved;
}

// A preserved register is not lost to a call: the prologue saves one that an assembly statement destroys, and the
// register state has spilled the values that it holds before the statement issues.
bool VN_Location_Conflicts_Call(const VN* vn, const VN* reader, LOC location) {
  if (!reader || !LOC_Is_Register(location)) return false;
  if (REG_Location_Has_Preserved(location)) return false;
  // The next call reads its operands before it overwrites anything, so being the reader itself it
  // is no conflict.
  if (!vn->following_call || vn->following_call == reader) return false;
  // For a reader between C2 and C3, C1 and C2 are tested and C3 ends the walk; a null stop lets it
  // run to the end of the chain.
  const VN* stop = reader->following_call;
  for (const VN* call : VN_Following_Calls(vn)) {
    if (call == stop) break;
    if (VN_Call_Destroys(call, location)) return true;
  }
  return false;
}

bool VN_Location_Conflicts_Later_Call(const VN* vn, LOC location) {
  auto conflicts = [&](const VN* reader) { return VN_Location_Conflicts_Call(vn, reader, location); };
  return vn->following_call && std::any_of(vn->reading.begin(), vn->reading.end(), conflicts);
}

// True also when no call lies between the two; a single call with a row makes it false.
bool VN_Calls_Between_Lack_Usage(const VN* vn, const VN* reader) {
  for (const VN* call : VN_Following_Calls(vn)) {
    if (call == reader || call == reader->following_call) break;
    if (VN_Is_Intrinsic_Call_With_Usage(call)) return false;
  }
  return true;
}

bool VN_Readers_Calls_Lack_Usage(const VN* vn) {
  return std::all_of(vn->reading.begin(), vn->reading.end(),
                     [&](const VN* reader) { return VN_Calls_Between_Lack_Usage(vn, reader); });
}

bool VN_First_Reader_Call_Chain_Test(const VN* vn) {
  if (vn->reading.empty()) return true;
  const VN* reader = VN_Get_First_Reader(vn);
  for (const VN* call : VN_Following_Calls(vn))
    if (call != reader && call != reader->following_call) return false;
  return true;
}

// A node without readers passes the chain test and therefore fails here.
bool VN_Readers_Past_Calls_Ok(const VN* vn) {
  return !VN_First_Reader_Call_Chain_Test(vn) && VN_Readers_Calls_Lack_Usage(vn);
}
