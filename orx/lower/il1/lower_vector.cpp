#include "il1/passes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "const/const.h"
#include "dump_graph/dump_graph.h"
#include "il/flow_graph.h"
#include "il1/symbol.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/streams.h"

namespace {

constexpr const char* bad_type = "Incorrect vector type kind.";
constexpr const char* bad_conversion_to_integer = "Unexpected floating-integer conversion.";
constexpr const char* bad_conversion_to_float = "Unexpected integer-floating conversion.";

// The vmcmp builtins number the comparisons downwards from here.
constexpr int first_comparison_argument = -11;

// The length of an operation that works on the current number of elements.
VALUE* no_length() { return CONST_Int(DTYPE_SI64, 0); }
bool has_own_length(const OPER* op) { return op->vector_length() && op->vector_length() != no_length(); }

bool is_scalar(const VALUE* value) { return !VALUE_Is_Vector_Temp(value); }
VALUE* zero_like(const VALUE* value) { return CONST_Make(value->dtype, 0); }

const char* suffix(operand_type_code type) {
  switch (type) {
    case TC_P64: return "p";
    case TC_SI32: return "si";
    case TC_SI64: return "sl";
    case TC_I32: return "ui";
    case TC_I64: return "ul";
    case TC_F32: return "sf";
    case TC_F64: return "df";
    default: return "?";
  }
}

// The element types that each family of builtins has.
using element_types = std::initializer_list<operand_type_code>;
constexpr element_types every_element = {TC_P64, TC_SI32, TC_SI64, TC_I32, TC_I64, TC_F32, TC_F64};
constexpr element_types pointer_or_integer = {TC_P64, TC_SI32, TC_SI64, TC_I32, TC_I64};
constexpr element_types arithmetic_integers = {TC_SI32, TC_SI64, TC_I32, TC_I64};
constexpr element_types floating_elements = {TC_F32, TC_F64};
// A comparison into a mask has no form for unsigned 64-bit elements.
constexpr element_types mask_comparable = {TC_P64, TC_SI32, TC_SI64, TC_I32, TC_F32, TC_F64};

bool is_one_of(operand_type_code type, element_types types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The element conversions that have a builtin, by result and source element type.
struct conversion_row {
  operation_group group;
  operand_type_code result, source;
  const char* name;
};
constexpr conversion_row conversions[] = {
#define VECTOR_CONVERSION(group, result, source, name) {OP_##group, TC_##result, TC_##source, name},
#include "il1/vector_conversions.def"
};

// Bit operations treat floating elements as unsigned.
operand_type_code as_bits(operand_type_code type) { return type == TC_F32 ? TC_I32 : type == TC_F64 ? TC_I64 : type; }

// The catalogue says which builtins exist; a builtin that it lacks is a type that this family has no form for.
RDECL* builtin(const std::string& name, const char* if_missing = bad_type) {
  const builtin_kind kind = builtin_lookup("__builtin_qx_" + name);
  require(kind != bfk_none, if_missing);
  return INTRIN_Routine(kind);
}

RDECL* builtin(const std::string& stem, operand_type_code type, element_types types = every_element,
               const char* if_missing = bad_type) {
  require(is_one_of(type, types), if_missing);
  return builtin(stem + suffix(type), if_missing);
}

// A value, and the template of what it stands for in memory.
struct Argument : call_argument {
  Argument(VALUE* value) : call_argument(value, Internal_Variable_Template(value->dtype)) {}
  Argument(VALUE* address, VAR* var) : call_argument(address, var) {}
};
using Arguments = std::initializer_list<Argument>;

// Rewrites one statement. Each way of lowering ends by replacing the operation.
class Lowering {
 public:
  explicit Lowering(STAT* stat) : stat(stat), op(stat->oper), dest(op->value_in(SLOT_dest)) {}
  void run();

 private:
  OPER* new_call(operation_group group, RDECL* routine, VALUE* result, Arguments arguments, vector_lanes lanes) const;
  void insert(OPER* before) const { STAT_Insert_Before(stat, new_stat(OPER_Inherit(before, op))); }
  void replace(OPER* by) const { STAT_Replace_Oper(stat, OPER_Inherit(by, op)); }

  // A new vector that a call before the statement computes.
  VALUE* compute(RDECL* routine, DTYPE dtype, Arguments arguments, vector_lanes lanes) const;
  VALUE* broadcast(VALUE* scalar) const;
  VALUE* address_of_variable() const;
  Argument memory() const;

  void become(RDECL* routine, Arguments arguments) const {
    replace(new_call(OP_CALL_V, routine, dest, arguments, op->lanes()));
  }
  // Under the operation's mask, over all elements.
  void become_whole(RDECL* routine, Arguments arguments) const {
    replace(new_call(OP_CALL_V, routine, dest, arguments, {op->lanes().mask, nullptr}));
  }
  void become_scalar_call(RDECL* routine, Arguments arguments) const {
    replace(new_call(OP_CALL, routine, dest, arguments, {}));
  }

  void load() const;
  void store() const;
  void merge(VALUE* source, operand_type_code type) const;
  void commutative(const std::string& name, operand_type_code type, element_types types, VALUE* a, VALUE* b,
                   const char* if_missing = bad_type) const;
  void bitwise(const std::string& name) const;
  void compare(element_types types) const;
  void subtract(VALUE* a, VALUE* b) const;
  void divide(element_types types, VALUE* a, VALUE* b) const;
  void polynomial() const;
  void shift() const;
  void convert(const char* if_missing, bool by_result_alone = false) const;
  void form_mask() const;

  STAT* stat;
  const OPER* op;
  VALUE* dest;
};

OPER* Lowering::new_call(operation_group group, RDECL* routine, VALUE* result, Arguments arguments,
                         vector_lanes lanes) const {
  const std::vector<call_argument> list(arguments.begin(), arguments.end());
  return OPER_New_Call(operation_word(group).with_saves(HYBRID_SAVES), routine, {&result, result ? 1u : 0u}, list,
                       {lanes.mask, lanes.length ? lanes.length : no_length()});
}

VALUE* Lowering::compute(RDECL* routine, DTYPE dtype, Arguments arguments, vector_lanes lanes) const {
  VALUE* result = IL_New_Vector_Temp(dtype);
  insert(new_call(OP_CALL_V, routine, result, arguments, lanes));
  return result;
}

VALUE* Lowering::broadcast(VALUE* scalar) const {
  return compute(builtin("vbrd", op->type()), scalar->dtype, {scalar}, {nullptr, op->vector_length()});
}

VALUE* Lowering::address_of_variable() const {
  VALUE* address = IL_New_Temp(DTYPE_P64);
  insert(OPER_New_Address(OP_SADDR, address, memory_address(op->var())));
  return address;
}

// An access through a type template has its address already; a variable's is taken first.
Argument Lowering::memory() const {
  if (op->has(OPER_PROP_TEMPLATE)) return Argument(op->base(), op->var());
  return Argument(address_of_variable(), op->var());
}

// A load of some of the elements loads them all into a new vector, from which the copy takes those asked for.
void Lowering::load() const {
  const Argument address = memory();
  if (VALUE_Is_Mask_Temp(dest)) return become(builtin("mask_load"), {address});
  RDECL* vld = builtin("vld", op->type());
  if (!has_own_length(op)) return become(vld, {address});
  merge(compute(vld, dest->dtype, {address}, {op->mask(), nullptr}), op->type());
}

// The mask's store takes the address first, as its load does and as its declaration in the front end has it.
void Lowering::store() const {
  const Argument address = memory();
  if (VALUE_Is_Mask_Temp(op->src1())) return become(builtin("mask_store"), {address, op->src1()});
  become(builtin("vst", op->type()), {op->src1(), address});
}

// Copies only the operation's own lanes.
void Lowering::merge(VALUE* source, operand_type_code type) const {
  become(builtin("vsor", as_bits(type), pointer_or_integer), {zero_like(source), source});
}

// The forms with a scalar take it first.
void Lowering::commutative(const std::string& name, operand_type_code type, element_types types, VALUE* a, VALUE* b,
                           const char* if_missing) const {
  if (!is_scalar(a) && is_scalar(b)) std::swap(a, b);
  become(builtin((is_scalar(a) ? "vs" : "v") + name, type, types, if_missing), {a, b});
}

void Lowering::bitwise(const std::string& name) const {
  commutative(name, as_bits(VALUE_Type_Code(dest)), pointer_or_integer, op->src1(), op->src2(), nullptr);
}

// A comparison gives -1, 0 or 1 by the order of its operands, which may not change places: a scalar in second
// place becomes a vector.
void Lowering::compare(element_types types) const {
  VALUE *a = op->src1(), *b = op->src2();
  if (!is_scalar(a) && is_scalar(b)) b = broadcast(b);
  become(builtin(is_scalar(a) ? "vscmp" : "vcmp", op->type(), types), {a, b});
}

// For integers a - b is 0 - (b - a). For floating elements that gives +0 where a - b is -0, so a scalar b becomes a
// vector there.
void Lowering::subtract(VALUE* a, VALUE* b) const {
  const operand_type_code first_type = VALUE_Type_Code(dest);
  if (is_scalar(a)) return become(builtin("vssub", first_type), {a, b});
  if (!is_scalar(b)) return become(builtin("vsub", first_type), {a, b});
  if (TC_Is_Float(op->type())) return become(builtin("vsub", first_type), {a, broadcast(b)});
  VALUE* negated = compute(builtin("vssub", first_type), dest->dtype, {b, a}, op->lanes());
  become(builtin("vssub", op->type()), {zero_like(negated), negated});
}

// Only a constant counts as a scalar here: a divisor in a temp is divided by as a vector.
void Lowering::divide(element_types types, VALUE* a, VALUE* b) const {
  become(builtin(!VALUE_Is_Temp(a) ? "vsdiv" : !VALUE_Is_Temp(b) ? "vdivs" : "vdiv", op->type(), types), {a, b});
}

// An integer product has no inverse operands.
void Lowering::polynomial() const {
  VALUE *a = op->operands()[0], *b = op->operands()[1];
  const bool inverse = op->has(SLOT_inverted) && op->inverted()[1];
  switch (op->group()) {
    case OP_VGADD: return inverse ? subtract(a, b) : commutative("add", op->type(), every_element, a, b);
    case OP_VGIMUL: return commutative("mul", op->type(), arithmetic_integers, a, b);
    default: return inverse ? divide(floating_elements, a, b) : commutative("mul", op->type(), floating_elements, a, b);
  }
}

// The builtins take the count first, as their declarations in the front end have it.
void Lowering::shift() const {
  const shift_kind kind = op->shift();
  require(kind == SHIFT_LSL || kind == SHIFT_LSR || kind == SHIFT_ASHR, "Unexpected shift kind.");
  const std::string form = VALUE_Is_Temp(op->src2()) ? "v" : "vs";
  const char* name = kind == SHIFT_LSL ? "sll" : kind == SHIFT_LSR ? "srl" : "sra";
  become(builtin(form + name, op->second_type(), pointer_or_integer), {op->src2(), op->src1()});
}

// A floating conversion is named by its result alone.
void Lowering::convert(const char* if_missing, bool by_result_alone) const {
  for (const conversion_row& row : conversions)
    if (op->is(row.group) && row.result == op->result_type() && (by_result_alone || row.source == op->type()))
      return become(builtin(row.name, if_missing), {op->src1()});
  internal_error(if_missing);
}

void Lowering::form_mask() const {
  require(op->comparison() <= CMP_CNUM, "Unexpected comparison.");
  become(builtin("vmcmp", op->type(), mask_comparable),
         {op->src1(), CONST_Int(DTYPE_SI32, first_comparison_argument - op->comparison())});
}

void Lowering::run() {
  auto mask_logic = [&](const char* name) {
    if (op->has(SLOT_src2)) return become_whole(builtin(name), {op->src1(), op->src2()});
    become_whole(builtin(name), {op->src1()});
  };
  switch (op->group()) {
    case OP_VSLOAD:
    case OP_VSTLOAD: return load();
    case OP_VSSTORE:
    case OP_VSTSTORE: return store();
    case OP_LSV:
      return become_scalar_call(builtin("lsv", VALUE_Type_Code(op->src1())), {dest, op->element(), op->src1()});
    case OP_LVS: return become_scalar_call(builtin("lvs", VALUE_Type_Code(dest)), {op->src1(), op->element()});
    case OP_VBRD: return become(builtin("vbrd", op->second_type()), {op->src1()});
    case OP_VASSIGN: return become_whole(builtin("vassign", op->second_type()), {op->src1()});
    case OP_VASSIGN_M: return merge(op->src1(), op->second_type());
    case OP_VGADD:
    case OP_VGIMUL:
    case OP_VGFMUL: return polynomial();
    case OP_VDIV: return divide(arithmetic_integers, op->src1(), op->src2());
    case OP_VCMP: return compare(pointer_or_integer);
    case OP_VFCMP: return compare(floating_elements);
    case OP_VBAND: return bitwise("and");
    case OP_VBOR: return bitwise("or");
    case OP_VBXOR: return bitwise("xor");
    case OP_VLSHIFT: return shift();
    case OP_VFIX: return convert(bad_conversion_to_integer);
    case OP_VILFLOAT: return convert(bad_conversion_to_float);
    case OP_VFCNV: return convert(bad_conversion_to_float, true);
    case OP_VFM: return form_mask();
    case OP_MAND: return mask_logic("mask_and");
    case OP_MOR: return mask_logic("mask_or");
    case OP_MXOR: return mask_logic("mask_xor");
    case OP_MNEG: return mask_logic("mask_neg");
    case OP_LVL: return become_scalar_call(builtin("set_vlength"), {op->src1()});
    case OP_SVL: return become_scalar_call(builtin("get_vlength"), {});
    default: return;
  }
}

// A mask variable is an array of bytes.
TEMP* register_of(VAR* var) {
  if (!var->reg_temp_is_valid)
    VAR_Keep_In_Temp(var, var->dtype == DTYPE_I8 ? IL_New_Mask_Temp() : IL_New_Vector_Temp(var->dtype));
  return var->reg_temp;
}

// A plain copy has no mask, so a masked access copies with a merge as one of some elements does.
void access_register(STAT* stat) {
  const OPER* op = stat->oper;
  TEMP* reg = register_of(op->var());
  const bool some_lanes = has_own_length(op) || OPER_Is_Masked(op);
  const operation_word word(some_lanes ? OP_VASSIGN_M : OP_VASSIGN, dtype_value_kind(op->var()->dtype));
  OPER* copy = OPER_Is_Load(op) ? OPER_New_Unary(word, op->dest(), reg, op->lanes())
                                : OPER_New_Unary(word, reg, op->src1(), op->lanes());
  STAT_Replace_Oper(stat, OPER_Inherit(copy, op));
}

bool is_register_access(const OPER* op) { return op->is(OP_VSLOAD, OP_VSSTORE) && op->var()->pack->is_register; }

}  // namespace

// A variable whose address is taken anywhere stays in memory, so the accesses that may go to a register are known
// only after a walk over the whole routine.
void IL_Lower_Vector_Ops() {
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_SADDR) && stat->oper->var()->pack) stat->oper->var()->pack->is_register = false;
  for (STAT* stat : routine_stats())
    if (is_register_access(stat->oper)) access_register(stat);
  for (STAT* stat : routine_stats()) Lowering(stat).run();

  if (P2OPT_show_graph_post_lower_vector) {
    fputs("\nFlow graph (post-lower-vector):\n\n", info_output_file);
    dump_flow_graph();
  }
}
