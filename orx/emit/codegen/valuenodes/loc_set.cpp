#include "codegen/valuenodes/loc_set.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "symtab/routine_state.h"

namespace {

// The preserved registers that may hold values: the scalar ones one by one, the vector ones in groups of the bank's
// order. They leave out the registers that the routine has for itself, which depend on its stack alignment, so they
// are made again when a routine's alignment differs from the one that they were made for.
struct dag_preserved_lists {
  std::vector<LOC> dag_preserved_list;
  std::vector<LOC> dag_vpreserved_list;
  int dag_preserved_count = 0;
  std::vector<LOC> dag_preserved_regs;  // the scalar ones again, for the register state
  int dag_saved_auto_align = -1;
} preserved;
dag_routine_registers routine_registers;
dag_trace_record* dag_current_trace = nullptr;

// Removes the aligned groups of the bank's order that hold a register which the convention reserves.
void remove_reserved_groups(const ME* bank) {
  const int order = std::max(bank->bank_order, 1);
  for (int reg = 0; reg + order <= bank->register_count; reg += order)
    if (const LOC group = LOC_Make_Register(bank, reg, order); bank->reserved_registers & LOC_Register_Bits(group)) {
      LOC_SET_Remove_Location(routine_registers.dag_general_regs, group);
      LOC_SET_Remove_Location(routine_registers.dag_stack_pointer_regs, group);
    }
}

// The registers that only the convention and the frame may hold, in the order in which they are taken out: the stack
// limit, frame and linkage registers, the stack pointer (which the stack-pointer set keeps), the callee register, the
// first scalar and vector registers in which results come back, the scratch and the linkage-table registers, and the
// mask registers in which arguments are passed.
void remove_fixed_registers(LOC_SET& set, bool keeps_stack_pointer) {
  for (int reg : {REG_SL, REG_FP, REG_LR}) LOC_SET_Remove_Location(set, LOC_Scalar(reg));
  keeps_stack_pointer ? LOC_SET_Add_Location(set, LOC_sp) : LOC_SET_Remove_Location(set, LOC_sp);
  LOC_SET_Remove_Location(set, LOC_Scalar(REG_CALLEE));
  LOC_SET_Remove_Location(set, LOC_tls_result);
  LOC_SET_Remove_Location(set, LOC_va0);
  for (int reg = REG_SCRATCH; reg <= REG_SECOND_SCRATCH; reg++) LOC_SET_Remove_Location(set, LOC_Scalar(reg));
  if (routine_realigns_frame()) LOC_SET_Remove_Location(set, LOC_gfp);
  for (LOC mask : {LOC_Make_Register(REG_BANK_MASK, REG_ALL_LANES), LOC_Make_Register(REG_BANK_MASK, REG_MASK_ARGUMENT),
                   LOC_Make_Register(REG_BANK_MASK, REG_ALL_LANES, 2)})
    LOC_SET_Remove_Location(set, mask);
}

int flagged_count(uint64_t flags) { return __builtin_popcountll(flags); }

void build_preserved_lists() {
  preserved.dag_preserved_list.clear();
  preserved.dag_vpreserved_list.clear();
  const ME *scalar = ME_Bank(REG_BANK_SCALAR), *vector = ME_Bank(REG_BANK_VECTOR);
  int special = 0;
  for (int reg = 0; reg < scalar->register_count; reg++)
    special += (scalar->preserved_registers >> reg & 1) && LOC_Is_Special_Register(LOC_Scalar(reg));
  const size_t n = std::max(flagged_count(scalar->preserved_registers) - special, 0);
  for (int reg = 0; reg < scalar->register_count && preserved.dag_preserved_list.size() < n; reg++)
    if ((scalar->preserved_registers >> reg & 1) && !LOC_Is_Special_Register(LOC_Scalar(reg)))
      preserved.dag_preserved_list.push_back(LOC_Scalar(reg));
  const int step = std::max(vector->bank_order, 1);
  const size_t m = flagged_count(vector->preserved_registers);
  for (int reg = 0; reg + step <= vector->register_count && preserved.dag_vpreserved_list.size() < m; reg += step)
    if (vector->preserved_registers & LOC_Register_Bits(LOC_Make_Register(vector, reg, step)))
      preserved.dag_vpreserved_list.push_back(LOC_Make_Register(vector, reg, step));
  preserved.dag_preserved_count = int(preserved.dag_preserved_list.size() + preserved.dag_vpreserved_list.size());
  preserved.dag_preserved_regs = preserved.dag_preserved_list;
}

// Every register that is neither preserved nor reserved, and not the frame register of a realigned frame.
void build_routine_registers() {
  routine_registers.dag_routine_regs.reset();
  for (const ME& bank : ME_Register_Banks())
    for (int reg = 0; reg < bank.register_count; reg++)
      if (const LOC loc = LOC_Make_Register(&bank, reg);
          !((bank.preserved_registers | bank.reserved_registers) & LOC_Register_Bits(loc)))
        LOC_SET_Add_Location(routine_registers.dag_routine_regs, loc);
  if (routine_realigns_frame()) LOC_SET_Remove_Location(routine_registers.dag_routine_regs, LOC_gfp);
}

}  // namespace

// From the first member on: a member at an aligned offset starts a candidate group, which either is wholly in the set
// or sends the search on past it.
LOC LOC_SET_Find_Group(const LOC_SET& set, const ME* bank, int count) {
  const int first = bank->register_base, last = first + bank->register_count - 1;
  for (int from = first;;) {
    int member = from;
    while (member <= last && !set[member]) member++;
    if (member > last) return LOC_NULL;
    if ((member - first) % count != 0) {
      from = member + 1;
      continue;
    }
    const LOC group = LOC_Make_Register(bank, member - first, count);
    if (REG_Location_Free_In_Set(set, group)) return group;
    from = member + count;
  }
}

void DAG_Build_Reserved_Register_Sets() {
  routine_registers.dag_candidate_regs = LOC_SET_New();
  LOC_SET_Fill(routine_registers.dag_general_regs);
  LOC_SET_Fill(routine_registers.dag_stack_pointer_regs);
  // The machine's two lists of banks with reserved registers: the scalar bank, and none.
  for (const ME* bank : {ME_Bank(REG_BANK_SCALAR)}) remove_reserved_groups(bank);
  remove_fixed_registers(routine_registers.dag_stack_pointer_regs, true);
  remove_fixed_registers(routine_registers.dag_general_regs, false);
}

const dag_routine_registers& DAG_Routine_Registers() { return routine_registers; }
LOC_SET& DAG_Candidate_Regs() { return routine_registers.dag_candidate_regs; }

Span<const LOC> DAG_Preserved_Registers() { return preserved.dag_preserved_regs; }
Span<const LOC> DAG_Vector_Preserved_Registers() { return preserved.dag_vpreserved_list; }
int DAG_Preserved_Count() { return preserved.dag_preserved_count; }

dag_trace_record* DAG_Current_Trace() { return dag_current_trace; }

// The frame register of a realigned frame is the routine's own: it is neither preserved for the caller nor free.
void DAG_Routine_Tables() {
  if (preserved.dag_saved_auto_align < 0) DAG_Register_Lists_Init();
  if (GLOB_auto_align == preserved.dag_saved_auto_align) return;
  GLOB_preserved_integer_regs = routine_realigns_frame() ? 15 : 16;
  build_preserved_lists();
  const ME* scalar = ME_Bank(REG_BANK_SCALAR);
  const bool is_convention_register =
      (scalar->preserved_registers | scalar->reserved_registers) & LOC_Register_Bits(LOC_gfp);
  if (routine_realigns_frame())
    LOC_SET_Remove_Location(routine_registers.dag_routine_regs, LOC_gfp);
  else if (!is_convention_register)
    LOC_SET_Add_Location(routine_registers.dag_routine_regs, LOC_gfp);
  preserved.dag_saved_auto_align = GLOB_auto_align;
}

namespace {

struct dag_register_lists {
  std::vector<LOC> dag_param_queue, dag_vparam_queue;
  std::vector<LOC> dag_asm_queue;  // turns as assembly statements and live-in values take its registers
  std::vector<LOC> dag_result_regs, dag_volatile_regs, dag_vector_result_regs, dag_vector_volatile_regs;
};

// The groups of the bank, by its order, that have a register of the convention; at most `room` of them.
void append_groups(std::vector<LOC>& list, const ME* bank, uint64_t convention, size_t room) {
  const int step = std::max(bank->bank_order, 1);
  for (int reg = 0; reg + step <= bank->register_count && list.size() < room; reg += step)
    if (convention & LOC_Register_Bits(LOC_Make_Register(bank, reg, step)))
      list.push_back(LOC_Make_Register(bank, reg, step));
}

// One register at a time in the scalar bank, whose order pairs registers only for wide values.
void append_registers(std::vector<LOC>& list, const ME* bank, uint64_t convention, size_t room) {
  for (int reg = 0; reg < bank->register_count && list.size() < room; reg++)
    if (convention >> reg & 1) list.push_back(LOC_Make_Register(bank, reg));
}

constexpr size_t SCALAR_RESULTS = 8, VECTOR_RESULTS = 2;

// Walks the groups of `step` registers of the banks (0: of each bank's order) once for both arrays, until both are full.
void fill_result_arrays(std::vector<LOC>& results, std::vector<LOC>& volatiles, std::initializer_list<const ME*> banks,
                        int step, size_t room) {
  for (const ME* bank : banks) {
    if (!bank->register_count) continue;
    const int order = step ? step : std::max(bank->bank_order, 1);
    for (int reg = 0; reg + order <= bank->register_count; reg += order) {
      if (results.size() >= room && volatiles.size() >= room) return;
      const LOC group = LOC_Make_Register(bank, reg, order);
      const uint64_t bits = LOC_Register_Bits(group);
      if ((bank->result_registers & bits) && results.size() < room) results.push_back(group);
      if ((bank->volatile_registers & bits) && volatiles.size() < room) volatiles.push_back(group);
    }
  }
}

void DAG_Build_Result_Register_Arrays(dag_register_lists& lists) {
  // The machine's result bank lists: the scalar bank, stepped register by register, and the vector bank, by its order.
  const std::initializer_list<const ME*> scalar_banks = {ME_Bank(REG_BANK_SCALAR)};
  const std::initializer_list<const ME*> vector_banks = {ME_Bank(REG_BANK_VECTOR)};
  fill_result_arrays(lists.dag_result_regs, lists.dag_volatile_regs, scalar_banks, 1, SCALAR_RESULTS);
  fill_result_arrays(lists.dag_vector_result_regs, lists.dag_vector_volatile_regs, vector_banks, 0, VECTOR_RESULTS);
}

dag_register_lists lists;

void build_parameter_queues() {
  const ME *scalar = ME_Bank(REG_BANK_SCALAR), *vector = ME_Bank(REG_BANK_VECTOR);
  append_registers(lists.dag_param_queue, scalar, scalar->parameter_registers, ARGUMENT_REGISTERS);
  // Below the first preserved register lie the parameters and the registers of the frame.
  for (int reg = scalar->register_count - 1; reg >= REG_FIRST_PRESERVED; reg--)
    lists.dag_asm_queue.push_back(LOC_Make_Register(scalar, reg));
  // Registers narrower than a double hold half as many arguments.
  constexpr int FULL_FLOATING_WIDTH = 64;
  size_t vector_parameters = flagged_count(vector->parameter_registers) / std::max(vector->bank_order, 1);
  if (GLOB_floating_regs_width < FULL_FLOATING_WIDTH) vector_parameters /= 2;
  append_groups(lists.dag_vparam_queue, vector, vector->parameter_registers, vector_parameters);
}

dag_register_lists& register_lists() {
  if (preserved.dag_saved_auto_align < 0) DAG_Register_Lists_Init();
  return lists;
}

}  // namespace

void DAG_Register_Lists_Init() {
  build_preserved_lists();
  lists = {};
  build_parameter_queues();
  DAG_Build_Result_Register_Arrays(lists);
  build_routine_registers();
  preserved.dag_saved_auto_align = GLOB_auto_align;
}

register_queue DAG_Param_Queue() { return register_queue(register_lists().dag_param_queue); }
register_queue DAG_Vparam_Queue() { return register_queue(register_lists().dag_vparam_queue); }
Span<const LOC> DAG_Result_Regs() { return register_lists().dag_result_regs; }
Span<const LOC> DAG_Vector_Result_Regs() { return register_lists().dag_vector_result_regs; }
Span<const LOC> DAG_Volatile_Regs() { return register_lists().dag_volatile_regs; }
Span<const LOC> DAG_Asm_Queue() { return register_lists().dag_asm_queue; }

void DAG_Turn_Asm_Queue() {
  std::vector<LOC>& queue = register_lists().dag_asm_queue;
  std::rotate(queue.begin(), queue.begin() + 1, queue.end());
}

void DAG_Postpone_Asm_Register(LOC reg) {
  if (!LOC_Is_Scalar_Bank(reg)) return;
  // The same registers are postponed trace after trace, so each is sought from the back, where the last ones went.
  std::vector<LOC>& queue = register_lists().dag_asm_queue;
  const LOC single = LOC_Make_Register(REG_BANK_SCALAR, LOC_Hardware_Register_Number(reg));
  const auto at = std::find(queue.rbegin(), queue.rend(), single);
  if (at != queue.rend()) std::rotate(std::prev(at.base()), at.base(), queue.end());
}

// The frame register of a realigned frame is the routine's own.
void DAG_Trace_Init() {
  dag_current_trace = pool_new<dag_trace_record>(P3MEM_Work_Pool, TSCG_Trace().TSCG_trace_number);
  for (LOC_SET* set : {&routine_registers.dag_general_regs, &routine_registers.dag_stack_pointer_regs})
    routine_realigns_frame() ? LOC_SET_Remove_Location(*set, LOC_gfp) : LOC_SET_Add_Location(*set, LOC_gfp);
}

void LOCLIST_Push(loc_list& list, loc_list_entry entry) { LIST_Push(list, entry, P3MEM_Work_Pool); }

void LOCLIST_Free(loc_list& list) { LIST_Free_All(list, P3MEM_Work_Pool); }

std::string LOCLIST_Dump(loc_list list) {
  std::string text;
  for (const auto& [cycle, location, written] : list)
    text += (text.empty() ? " [ " : ", [ ") + std::to_string(cycle) + ", " + LOC_Format_Short(location) + " ]";
  return list.empty() ? "{}" : "{" + text + " }";
}
