// Follows the vector length through the finished schedule, so that only a node that needs another one loads it.

#include <algorithm>

#include "codegen/scheduler/handlers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "const/const.h"

namespace {

// A temp is told from its other values by the node that defines it.
struct vector_length {
  const VALUE* value = nullptr;
  const VN* definition = nullptr;

  bool is_same(const vector_length& other) const {
    if (VALUE_Is_Const(value) && VALUE_Is_Const(other.value))
      return CONST_Unsigned_Value(value) == CONST_Unsigned_Value(other.value);
    return VALUE_Is_Temp(value) && value == other.value && definition == other.definition;
  }
};

struct length_users {
  VN *first = nullptr, *last = nullptr;  // linked through vl_user, in the order of issue

} users;

bool is_vector_copy(const VN* vn) { return vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn); }

bool changes_length(const VN* vn) { return VN_Is_Call_Like(vn) || VN_Is_Group(vn, OP_LVL); }

VN* VN_Vl_Operand_Node(const VN* vn) { return VN_Operand_In(vn, SLOT_vector_length); }

int VN_Last_Use_Cycle(const VN* vn) {
  int last = vn->scheduled_cycle;
  for (const VN* reader : vn->reading)
    if (reader->me != ME_NOP) last = std::max(last, reader->scheduled_cycle);
  return last;
}

// The length beyond which the copied vector holds nothing, if that is known and still at hand. An operation that keeps
// elements of its destination, and a reduction, leave something beyond their own length; and code that enters in
// mid-trace may bring a longer vector.
VN* length_of_contents(VN* copy) {
  const VN* source = VN_Copy_Source(copy);
  if (!source->is(VN_OPERATION) || VN_Operand_In(source, SLOT_dest)) return nullptr;
  if (VN_Has_Property(source, OPER_PROP_VECTOR_REDUCTION) || TSCG_Trace().dag_trace_joined_midway) return nullptr;
  VN* length = VN_Vl_Operand_Node(source);
  if (!length || ME_Is_Constant_Generator(length->me)) return length;
  return copy->scheduled_cycle < VN_Last_Use_Cycle(length) ? length : nullptr;
}

vector_length needed_length(VN* vn) {
  VN* length = VN_Vl_Operand_Node(vn);
  if (is_vector_copy(vn)) {
    length = vn->vl_containing_vn = length_of_contents(vn);
    vn->need_maxvl = !length;
    if (!length) return {CONST_Int(DTYPE_SI32, GLOB_max_vector_length)};
  }
  if (!length) return {};
  vn->vl_define_vn = VN_Copy_Source(length);
  return {length->value, vn->vl_define_vn};
}

}  // namespace

void SCH_Vl_Trace_Init() { users = {}; }

void SCH_Note_Vl_User(VN* vn) {
  if (!is_vector_copy(vn) && !changes_length(vn) && !VN_Has_Property(vn, OPER_PROP_VECTOR) && !VN_Is_Mask_Group_Op(vn))
    return;
  (users.last ? users.last->vl_user : users.first) = vn;
  users.last = vn;
}

void SCH_Vl_Pass() {
  vector_length in_force;
  for (VN* vn = users.first; vn; vn = vn->vl_user) {
    if (vn->me == ME_NOP) continue;
    // A move onto itself is not written.
    if (vn->is(VN_COPY) && vn->location == vn->operands[0]->location) continue;
    if (const vector_length needed = needed_length(vn); needed.value) {
      vn->need_lvl = !needed.is_same(in_force);
      in_force = needed;
    }
    // Code that enters in mid-trace brings any length, and in which cycle it will enter is not known yet.
    if (changes_length(vn) || TSCG_Trace().dag_trace_joined_midway) in_force = {};
  }
}
