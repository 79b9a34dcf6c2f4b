#include "il1/parameters.h"

#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/support_symbols.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"

namespace {

// A long double takes an even slot and the next.
int count_slots(const OPER* entry) {
  int slots = 0;
  for (operand_type_code type : entry->argument_types()) slots += type == TC_F128 ? 2 + slots % 2 : 1;
  return slots;
}

// A variable that moves must not stay on the chain of its old packet, which would then lead on to its new siblings.
void detach(VAR* var) {
  if (!var->pack) return;
  VAR** link = var->parent ? &var->parent->members : &var->pack->vars;
  while (*link && *link != var) link = &(*link)->next;
  if (*link) *link = std::exchange(var->next, nullptr);
}

void apply_alias_options(const VAR* parameter) {
  VAR* pointee = Pointee_Symbol_Of(parameter);
  // A producer that marks the pointee as an argument's has looked at the uses, and decided already.
  if (!pointee || pointee->info->unnamed) return;
  if ((!P2OPT_dis_argument_alias && parameter->dtype == DTYPE_P64) ||
      (!P2OPT_dis_this_pointer_alias && parameter->is_this_parameter))
    pointee->restricted = true;
}

class ParameterLayout {
 public:
  explicit ParameterLayout(STAT* entry)
      : last_placed_(entry),
        prototyped_(entry->oper->routine()->al),
        area_(IL1_Pack_Parameter_Area(count_slots(entry->oper))) {}

  void add(const call_argument& parameter) {
    if (parameter.type == TC_F128)
      add_long_double(parameter);
    else if (parameter.type == TC_F32 && !prototyped_)
      add_promoted_float(parameter);
    else
      add_plain(parameter);
  }

  const std::vector<call_argument>& slots() const { return slots_; }

 private:
  bool next_is_in_register() const { return int(slots_.size()) < GLOB_argument_regs; }
  void place(OPER* op) { last_placed_ = IL1_Insert_After(last_placed_, op); }

  // Gives the variable its storage, `offset` bytes into the next slot.
  void settle(VAR* var, int offset = 0) {
    detach(var);
    VAR_Add_Member(area_, var);
    var->offset = ARGUMENT_SLOT_BYTES * slots_.size() + offset;
    if (!next_is_in_register()) var->parg_block_var = true;
  }

  void add_plain(const call_argument& parameter) {
    VAR* var = parameter.var;
    settle(var, parameter.type == TC_F32 ? F32_OFFSET_IN_SLOT : 0);
    apply_alias_options(var);
    if (next_is_in_register())
      place(IL1_New_Sstore(parameter.value, var));
    else if (P1OPT_detect_scalar_argument && var->reg_temp_is_valid)
      place(IL1_New_Sload(var->reg_temp, var));
    slots_.push_back(parameter);
  }

  // Without a prototype the argument arrives as a double. That takes the slot, and the float takes the double's packet.
  void add_promoted_float(const call_argument& parameter) {
    VAR* promoted = IL1_Generate_Internal_Variable_Data_Type(DTYPE_F64);
    promoted->is_unnamed = true;
    PACK* local = promoted->pack;
    settle(promoted);
    PACK_Set_Align(local, DTYPE_Bytes(DTYPE_F32));
    PACK_Set_Size(local, DTYPE_Bytes(DTYPE_F32));
    detach(parameter.var);
    VAR_Set_Pack(local, parameter.var);
    if (!next_is_in_register()) parameter.var->parg_block_var = true;

    VALUE* arrived = IL1_New_Temp(DTYPE_F64);
    if (!next_is_in_register()) place(IL1_New_Sload(arrived, promoted));
    place(IL1_New_Conversion(parameter.value, arrived));
    place(IL1_New_Sstore(parameter.value, parameter.var));
    slots_.emplace_back(arrived, promoted);
  }

  // The upper half comes first in the registers, but second in memory.
  void add_long_double(const call_argument& parameter) {
    if (slots_.size() % 2) {
      VAR* padding = IL1_Pack_F128_Half(nullptr, F128_HALF(slots_.size()));
      settle(padding);
      slots_.emplace_back(IL1_New_Temp(DTYPE_I64), padding);
    }
    const call_argument upper(IL1_New_Temp(DTYPE_I64), IL1_Pack_F128_Half(parameter.var, F128_UPPER));
    const call_argument lower(IL1_New_Temp(DTYPE_I64), IL1_Pack_F128_Half(parameter.var, F128_LOWER));
    settle(parameter.var);
    settle(upper.var, ARGUMENT_SLOT_BYTES);
    settle(lower.var);
    slots_.push_back(upper);
    if (next_is_in_register()) {
      place(OPER_New_Binary(OP_COMB, parameter.value, upper.value, lower.value));
      place(IL1_New_Sstore(parameter.value, parameter.var));
    }
    slots_.push_back(lower);
  }

  STAT* last_placed_;
  bool prototyped_;
  VAR* area_;
  std::vector<call_argument> slots_;
};

}  // namespace

void IL1_Lay_Out_Parameters(STAT* entry) {
  OPER* op = entry->oper;
  ParameterLayout layout(entry);
  for (int i = 0; i < op->arguments().size(); ++i)
    layout.add({op->arguments()[i], op->argument_vars()[i], op->argument_types()[i]});
  OPER_Set_Arguments(op, layout.slots());

  int number = 0;
  for (VAR* var : op->argument_vars()) {
    if (VAR* copy = Param_Copy_Var_Of(var)) copy->argument_number = number;
    var->argument_number = number++;
  }
}
