#include "codegen/machine/loc.h"

#include "codegen/scheduler/registers.h"
#include "codegen/text_forms.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/ltconst.h"
#include "const/value_text.h"
#include "symtab/routine_state.h"
#include "util/text.h"

namespace {

// A memory or delayed word holds an address where a register word holds its index: only a register word is asked.
bool is_scalar_in(LOC loc, int first, int end) {
  const int number = LOC_Hardware_Register_Number(loc);
  return LOC_Is_Register(loc) && LOC_Is_Scalar_Bank(loc) && number >= first && number < end;
}

int special_scalars_end() { return REG_FIRST_PRESERVED + routine_realigns_frame(); }

}  // namespace

LOC LOC_Resolve(LOC loc) { return LOC_Is_Delayed_Binding(loc) ? DELAYED_Resolve(LOC_Binding(loc)) : loc; }

// The mask of all lanes, alone or as the pair of a packed operation, and the mask argument of the masked square root
// while that routine takes it in its own register.
bool LOC_Is_Special_Register(LOC loc) {
  if (!LOC_Is_Mask_Bank(loc)) return is_scalar_in(loc, REG_SL, special_scalars_end());
  const LOC all_lanes = LOC_Make_Register(REG_BANK_MASK, REG_ALL_LANES);
  if (loc == all_lanes || loc == LOC_Register_Pair(all_lanes)) return true;
  return P2OPT_vec_masked_sqrt_function && P3OPT_vec_masked_sqrt_vm1 &&
         loc == LOC_Make_Register(REG_BANK_MASK, REG_MASK_ARGUMENT);
}

// The frame's and the thread's registers, the scratch register that sequences keep to themselves, and the incoming
// frame pointer of a realigned frame. The link register and the callee's register are saved and restored like others.
bool LOC_Is_Fixed_Scalar_Register(LOC loc) {
  for (scalar_register number : {REG_SL, REG_FP, REG_SP, REG_TP, REG_GOT, REG_PLT, REG_SECOND_SCRATCH})
    if (loc == LOC_Scalar(number)) return true;
  return routine_realigns_frame() && loc == LOC_Scalar(REG_GLOBAL_FP);
}

bool LOC_Has_Reserved_Register(LOC loc) {
  return LOC_Is_Register(loc) && (LOC_Bank(loc)->reserved_registers & LOC_Register_Bits(loc));
}

bool LOC_Is_Callee_Saved_Scalar(LOC loc) { return is_scalar_in(loc, REG_FIRST_PRESERVED, VOM_Preserved_End()); }
bool LOC_Is_Argument_Scalar(LOC loc) { return is_scalar_in(loc, 0, ARGUMENT_REGISTERS); }

VN* LOC_Occupant(LOC loc) { return LOC_Nth_Occupant(loc, 0); }

int LOC_Occupant_Count(LOC loc) { return LOC_Is_Register(loc) ? REG_Distinct_Holder_Count(loc) : LOC_Is_Memory(loc); }

VN* LOC_Nth_Occupant(LOC loc, int n) {
  if (LOC_Is_Memory(loc)) return LOC_Memory_Slot(loc)->occupant;
  return LOC_Is_Register(loc) ? REG_Nth_Distinct_Holder(loc, n) : nullptr;
}

LOC VN_Bind_Location(VN* vn, LOC loc, int now) {
  if (LOC_Is_Memory(loc))
    VN_Bind_Memory_Location(vn, loc);
  else if (LOC_Is_Register(loc))
    REG_Hold_For_Vn(vn, loc, now);
  else
    return LOC_NULL;
  return loc;
}

// A slot is named by its address.
std::string LOC_Format(LOC loc) {
  loc = LOC_Resolve(loc);
  if (LOC_Is_Memory(loc)) {
    const VALUE* value = LOC_Memory_Value(loc);
    return VALUE_Is_Ltconst(value) ? Format_Ltconst(VALUE_As_Ltconst(value)) : Format_Constant(value);
  }
  if (!LOC_Is_Register(loc)) return loc ? LOC_Format_Short(loc) : "LOC_NULL";
  return format_text("%s%d%s.%d r%d", LOC_Bank(loc)->name, ME::resource_index, LOC_Is_Vector_Bank(loc) ? "b" : "",
                     ME::sub_index, LOC_Hardware_Register_Number(loc));
}

std::string LOC_Format_Short(LOC loc) {
  loc = LOC_Resolve(loc);
  if (LOC_Is_Delayed_Binding(loc)) return "Delayed binding loc";
  if (LOC_Is_Memory(loc)) {
    const VALUE* value = LOC_Memory_Value(loc);
    return VALUE_Is_Ltconst(value) ? Format_Ltconst_Asm(VALUE_As_Ltconst(value)) : std::string();
  }
  if (!LOC_Is_Register(loc)) return {};
  return format_text("%s%d.r%d", LOC_Bank(loc)->name, ME::resource_index, LOC_Hardware_Register_Number(loc));
}
