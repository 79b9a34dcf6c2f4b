#include "codegen/machine/loc.h"

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/value_text.h"
#include "symtab/routine_state.h"
#include "util/text.h"

namespace {

bool is_scalar_in(LOC loc, int first, int end) {
  const int number = LOC_Hardware_Register_Number(loc);
  return LOC_Is_Scalar_Bank(loc) && number >= first && number < end;
}

int special_scalars_end() { return REG_FIRST_PRESERVED + routine_realigns_frame(); }

}  // namespace

LOC LOC_Resolve(LOC loc) { return LOC_Is_Delayed_Binding(loc) ? DELAYED_Resolve(LOC_Binding(loc)) : loc; }

bool LOC_Is_Special_Register(LOC loc) {
  if (!LOC_Is_Mask_Bank(loc)) return is_scalar_in(loc, REG_SL, special_scalars_end());
  const int number = LOC_Hardware_Register_Number(loc);
  return number == REG_ALL_LANES ||
         (number == REG_MASK_ARGUMENT && P2OPT_vec_masked_sqrt_function && P3OPT_vec_masked_sqrt_vm1);
}

bool LOC_Is_Fixed_Scalar_Register(LOC loc) {
  return loc == LOC_Scalar(REG_SL) || loc == LOC_fp || loc == LOC_sp ||
         (loc.count() == 1 && is_scalar_in(loc, REG_TP, special_scalars_end()));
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

std::string LOC_Format(LOC loc) {
  loc = LOC_Resolve(loc);
  if (LOC_Is_Memory(loc)) return VALUE_Text(LOC_Memory_Value(loc));
  if (!LOC_Is_Register(loc)) return loc ? LOC_Format_Short(loc) : "LOC_NULL";
  return format_text("%s%d%s.%d r%d", LOC_Bank(loc)->name, ME::resource_index, LOC_Is_Vector_Bank(loc) ? "b" : "",
                     ME::sub_index, LOC_Hardware_Register_Number(loc));
}

std::string LOC_Format_Short(LOC loc) {
  loc = LOC_Resolve(loc);
  if (LOC_Is_Delayed_Binding(loc)) return "Delayed binding loc";
  if (LOC_Is_Memory(loc)) return VALUE_Asm_Text(LOC_Memory_Value(loc));
  if (!LOC_Is_Register(loc)) return {};
  return format_text("%s%d.r%d", LOC_Bank(loc)->name, ME::resource_index, LOC_Hardware_Register_Number(loc));
}
