// Follows the vector length through the finished schedule, so that only a node that needs another one loads it.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "const/const.h"

namespace {

// Where the register that loads from the vector register file first is kept free, if no vector operation of the trace
// reads its bank through a port.
constexpr int VA0_CANDIDATES = 8;

struct length_users {
  VN *first = nullptr, *last = nullptr;  // linked through vl_user, in the order of issue
} users;

// The length in force: a temp is told from its other values by the node that defines it.
struct vector_length {
  const VALUE* value = nullptr;
  const VN* definition = nullptr;
} in_force;

struct va0_preference {
  int count = 0;
  LOC candidates[VA0_CANDIDATES] = {};
} va0;

bool is_vector_copy(const VN* vn) { return vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn); }

bool changes_length(const VN* vn) { return VN_Is_Call_Like(vn) || VN_Is_Group(vn, OP_LVL); }

VN* VN_Vl_Operand_Node(const VN* vn) { return VN_Operand_In(vn, SLOT_vector_length); }

int VN_Last_Use_Cycle(const VN* vn) {
  int last = vn->scheduled_cycle;
  for (const VN* reader : vn->reading)
    if (reader->me != ME_NOP) last = std::max(last, reader->scheduled_cycle);
  return last;
}

bool is_vector_operation(const VN* vn) { return vn->trace_stat && VN_Has_Property(vn, OPER_PROP_VECTOR); }

// The node that defined the length a node runs under, as far as the value's record knows it when the node issues.
VN* length_definition(const VN* length) { return DAG_Record_Get_Owner_Vn(VN_Record(length)); }

// The length beyond which the copied vector holds nothing, if it is known. An operation that keeps elements of its
// destination, and a reduction, leave something beyond their own length; and code that enters in mid-trace may bring a
// longer vector.
VN* length_of_contents(VN* copy) {
  const VN* source = VN_Copy_Source(copy);
  if (!is_vector_operation(source) || !source->is(VN_OPERATION) || VN_Operand_In(source, SLOT_dest)) return nullptr;
  if (VN_Has_Property(source, OPER_PROP_VECTOR_REDUCTION) || TSCG_Trace().dag_trace_joined_midway) return nullptr;
  return VN_Vl_Operand_Node(source);
}

// A length that is not a constant is known to the copy only while the register that holds it is still read.
bool length_at_hand(const VN* copy, const VN* length) {
  return VALUE_Is_Const(length->value) ||
         (LOC_Is_Register(length->location) && copy->scheduled_cycle < VN_Last_Use_Cycle(length));
}

bool is_length_user(const VN* vn) {
  return is_vector_operation(vn) || VN_Value_Is_Vector_Temp(vn) || VN_Value_Is_Mask(vn) || changes_length(vn) ||
         VN_Is_Mask_Group_Op(vn);
}

// Whether the bank of LOC_va0 is read through a port of a vector operation.
bool reads_va0_bank(const VN* vn) {
  if (!vn->is(VN_OPERATION) || !VN_Has_Property(vn, OPER_PROP_VECTOR) || VN_Is_Group(vn, OP_LVS) || !vn->me)
    return false;
  const ME* bank = LOC_Bank(LOC_va0);
  const size_t ports = std::min<size_t>(vn->operands.size(), vn->me->ports.size());
  for (size_t i = 0; i < ports; i++)
    for (const ME* element : vn->me->ports[i]->suppliers)
      if (!(ME_Is_Bank(element) && element->register_count == 0) && element == bank) return true;
  return false;
}

// Around a loop the value arrives again, for readers of its own.
bool is_carried_around_loop(const VN* vn) {
  if (!TSCG_Trace().TSCG_loop_trace) return false;
  const dag_record* record = VN_Record(vn);
  if (!record->def_count || !record->entry_def) return false;
  const vn_list<VN*>& readers = record->entry_def->reading;
  return std::any_of(readers.begin(), readers.end(), [](const VN* reader) { return !reader->reading.empty(); });
}

}  // namespace

VALUE* SCH_maxvl_value = nullptr;

void SCH_Vl_Trace_Init() {
  users = {};
  in_force = {};
  va0.count = 0;
  // A copy without a known length moves the whole register, whatever length the routine's vectors keep to.
  SCH_maxvl_value = CONST_Int(DTYPE_SI32, VECTOR_REGISTER_ELEMENTS);
}

VN* VN_Last_Valued_Operand(const VN* vn) {
  if (!vn->trace_stat || !VN_Has_Property(vn, OPER_PROP_VECTOR)) return nullptr;
  for (auto operand = vn->operands.end(); operand != vn->operands.begin();)
    if (VN* last = *--operand; last->value) return last;
  return nullptr;
}

void SCH_Note_Vl_User(VN* vn) {
  if (VN* length = is_vector_operation(vn) ? VN_Vl_Operand_Node(vn) : nullptr) {
    vn->vl_define_vn = length_definition(length);
  } else if (is_vector_copy(vn)) {
    vn->vl_containing_vn = length_of_contents(vn);
    if (vn->vl_containing_vn) vn->vl_define_vn = length_definition(vn->vl_containing_vn);
  }
  if (!is_length_user(vn)) return;
  // A copy that stands for its operand's own issue issued before the chain's end, where it needs nothing of its own.
  if (users.last && vn->scheduled_cycle < users.last->scheduled_cycle) return;
  (users.last ? users.last->vl_user : users.first) = vn;
  users.last = vn;
}

// What is in force changes to what is loaded; a load-time constant is loaded each time it is needed.
bool SCH_Vl_Needs_Load(const VN* r, const VALUE* v) {
  if (!v) return false;
  const VALUE* current = in_force.value;
  if (VALUE_Is_Const(v)) {
    if (VALUE_Is_Const(current) && CONST_Compare(current, v) == 0) return false;
    if (VALUE_Is_Ltconst(current)) return true;
    in_force = {v, nullptr};
    return true;
  }
  if (VALUE_Is_Temp(v)) {
    if (VALUE_Is_Ltconst(current)) return true;
    if (current == v && r->vl_define_vn == in_force.definition) return false;
    in_force = {v, r->vl_define_vn};
    return true;
  }
  // The register holds this one now, whatever was in force before.
  in_force = {v, nullptr};
  return true;
}

void SCH_Vl_Note_Need(VN* r) {
  if (r->is(VN_COPY) && r->pseudo_vmad) return;
  if (VN* length = is_vector_operation(r) ? VN_Vl_Operand_Node(r) : nullptr) {
    r->need_lvl = SCH_Vl_Needs_Load(r, length->value);
  } else if (is_vector_copy(r)) {
    const VN* length = r->vl_containing_vn;
    r->need_maxvl = !length || !length_at_hand(r, length);
    r->need_lvl = SCH_Vl_Needs_Load(r, r->need_maxvl ? SCH_maxvl_value : length->value);
  } else {
    r->need_lvl = false;
  }
}

void SCH_Vl_Pass() {
  for (VN* vn = users.first; vn; vn = vn->vl_user) {
    // A move onto itself is not written, so it loads nothing.
    const bool is_written = !vn->dead && vn->me != ME_NOP &&
                            !(vn->is(VN_COPY) && vn->location == vn->operands[0]->location);
    if (is_written) SCH_Vl_Note_Need(vn);
    // Code that enters in mid-trace brings any length, and in which cycle it will enter is not known yet.
    if (changes_length(vn) || TSCG_Trace().dag_trace_joined_midway) in_force = {};
  }
}

void SCH_Va0_Trace_Scan() {
  bool is_read = false;
  for (const VN* vn : VN_Store().VN_table) is_read = is_read || reads_va0_bank(vn);
  std::fill(std::begin(va0.candidates), std::end(va0.candidates), LOC_NULL);
  va0.count = is_read ? 0 : 1;
  if (!is_read) va0.candidates[0] = LOC_va0;
}

ME* SCH_Va0_Bank_Preference(const VN* vn) {
  if (!P3OPT_vox_avoid_varreadbusy || vn->pseudo_vmad || !VN_Value_Is_Vector_Temp(vn) || vn->reading.size() != 1)
    return nullptr;
  const VN* reader = vn->reading[0];
  if (reader->is(VN_OPERATION) && !VN_Is_Group(reader, OP_LVS)) return nullptr;
  if (reader->is(VN_USE1) && !reader->open) return nullptr;
  if (is_carried_around_loop(vn)) return nullptr;
  if (va0.count == 0) return LOC_Occupant(LOC_va0) ? nullptr : LOC_Bank(LOC_va0);
  std::rotate(va0.candidates, va0.candidates + 1, va0.candidates + va0.count);
  return LOC_Bank(va0.candidates[0]);
}
