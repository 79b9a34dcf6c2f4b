#include "il1/passes.h"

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

// Bit operations treat floating elements as unsigned.
operand_type_code as_bits(operand_type_code type) { return type == TC_F32 ? TC_I32 : type == TC_F64 ? TC_I64 : type; }

// The catalogue says which element types a builtin has.
RDECL* builtin(const std::string& name, const char* if_missing = bad_type) {
  const builtin_kind kind = builtin_lookup("__builtin_qx_" + name);
  require(kind != bfk_none, if_missing);
  return INTRIN_Routine(kind);
}

RDECL* builtin(const std::string& stem, operand_type_code type, const char* if_missing = bad_type) {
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
  void become_scalar_call(RDECL* routine, Arguments arguments) const {
    replace(new_call(OP_CALL, routine, dest, arguments, {}));
  }

  void load() const;
  void store() const;
  void merge(VALUE* source, operand_type_code type) const;
  void commutative(const std::string& name, operand_type_code type, VALUE* a, VALUE* b,
                   const char* if_missing = bad_type) const;
  void bitwise(const std::string& name) const;
  void ordered(const std::string& name, VALUE* a, VALUE* b) const;
  void subtract(VALUE* a, VALUE* b) const;
  void divide(VALUE* a, VALUE* b) const;
  void polynomial() const;
  void shift() const;
  void convert(const char* if_missing) const;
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

void Lowering::load() const {
  const Argument address = memory();
  if (VALUE_Is_Mask_Temp(dest)) return become(builtin("mask_load"), {address});
  RDECL* vld = builtin("vld", op->type());
  if (!has_own_length(op)) return become(vld, {address});
  merge(compute(vld, dest->dtype, {address}, {op->mask(), nullptr}), op->type());
}

void Lowering::store() const {
  const Argument address = memory();
  if (VALUE_Is_Mask_Temp(op->src1())) return become(builtin("mask_store"), {address, op->src1()});
  become(builtin("vst", op->type()), {op->src1(), address});
}

// Copies only the operation's own lanes.
void Lowering::merge(VALUE* source, operand_type_code type) const {
  become(builtin("vsor", as_bits(type)), {zero_like(source), source});
}

// The forms with a scalar take it first.
void Lowering::commutative(const std::string& name, operand_type_code type, VALUE* a, VALUE* b,
                           const char* if_missing) const {
  if (!is_scalar(a) && is_scalar(b)) std::swap(a, b);
  become(builtin((is_scalar(a) ? "vs" : "v") + name, type, if_missing), {a, b});
}

void Lowering::bitwise(const std::string& name) const {
  commutative(name, as_bits(VALUE_Type_Code(dest)), op->src1(), op->src2(), nullptr);
}

// The operands may not change places, so a scalar in second place becomes a vector.
void Lowering::ordered(const std::string& name, VALUE* a, VALUE* b) const {
  become(builtin((is_scalar(a) ? "vs" : "v") + name, op->type()), {a, is_scalar(b) ? broadcast(b) : b});
}

// For integers a - b is 0 - (b - a); for floating values that would lose the sign of a zero.
void Lowering::subtract(VALUE* a, VALUE* b) const {
  if (is_scalar(a) || !is_scalar(b) || TC_Is_Float(op->type())) return ordered("sub", a, b);
  RDECL* from_scalar = builtin("vssub", op->type());
  VALUE* negated = compute(from_scalar, dest->dtype, {b, a}, op->lanes());
  become(from_scalar, {zero_like(negated), negated});
}

void Lowering::divide(VALUE* a, VALUE* b) const {
  become(builtin(!VALUE_Is_Temp(a) ? "vsdiv" : !VALUE_Is_Temp(b) ? "vdivs" : "vdiv", op->type()), {a, b});
}

void Lowering::polynomial() const {
  VALUE *a = op->operands()[0], *b = op->operands()[1];
  const bool inverse = op->has(SLOT_inverted) && op->inverted()[1];
  if (inverse) return op->is(OP_VGADD) ? subtract(a, b) : divide(a, b);
  commutative(op->is(OP_VGADD) ? "add" : "mul", op->type(), a, b);
}

// The builtins take the count first.
void Lowering::shift() const {
  const shift_kind kind = op->shift();
  require(kind == SHIFT_LSL || kind == SHIFT_LSR || kind == SHIFT_ASHR, "Unexpected shift kind.");
  const std::string form = VALUE_Is_Temp(op->src2()) ? "v" : "vs";
  const char* name = kind == SHIFT_LSL ? "sll" : kind == SHIFT_LSR ? "srl" : "sra";
  become(builtin(form + name, op->second_type()), {op->src2(), op->src1()});
}

void Lowering::convert(const char* if_missing) const {
  become(builtin(std::string("vcvt") + suffix(op->result_type()), op->type(), if_missing), {op->src1()});
}

void Lowering::form_mask() const {
  require(op->comparison() <= CMP_CNUM, "Unexpected comparison.");
  become(builtin("vmcmp", op->type()),
         {op->src1(), CONST_Int(DTYPE_SI32, first_comparison_argument - op->comparison())});
}

void Lowering::run() {
  auto mask_logic = [&](const char* name) {
    replace(op->has(SLOT_src2) ? new_call(OP_CALL_V, builtin(name), dest, {op->src1(), op->src2()}, {})
                               : new_call(OP_CALL_V, builtin(name), dest, {op->src1()}, {}));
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
    case OP_VASSIGN: return replace(new_call(OP_CALL_V, builtin("vassign", op->second_type()), dest, {op->src1()}, {}));
    case OP_VASSIGN_M: return merge(op->src1(), op->second_type());
    case OP_VGADD:
    case OP_VGIMUL:
    case OP_VGFMUL: return polynomial();
    case OP_VDIV: return divide(op->src1(), op->src2());
    case OP_VCMP:
    case OP_VFCMP: return ordered("cmp", op->src1(), op->src2());
    case OP_VBAND: return bitwise("and");
    case OP_VBOR: return bitwise("or");
    case OP_VBXOR: return bitwise("xor");
    case OP_VLSHIFT: return shift();
    case OP_VFIX: return convert(bad_conversion_to_integer);
    case OP_VILFLOAT:
    case OP_VFCNV: return convert(bad_conversion_to_float);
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

void access_register(STAT* stat) {
  const OPER* op = stat->oper;
  TEMP* reg = register_of(op->var());
  const bool some_lanes = !reg->mask_reg && (has_own_length(op) || OPER_Is_Masked(op));
  const operation_word word(some_lanes ? OP_VASSIGN_M : OP_VASSIGN, VALUE_Type_Code(reg));
  OPER* copy = OPER_Is_Load(op) ? OPER_New_Unary(word, op->dest(), reg, op->lanes())
                                : OPER_New_Unary(word, reg, op->src1(), op->lanes());
  STAT_Replace_Oper(stat, OPER_Inherit(copy, op));
}

}  // namespace

void IL_Lower_Vector_Ops() {
  // A variable whose address is taken anywhere stays in memory, so only the whole walk tells whether an access to one
  // may go to a register. The statements before the first such access are lowered on the way, the rest after it:
  // a long routine's statements are reached once, and most routines have no such access. Lowering only inserts in
  // front of the statement in hand, so the statements gathered are those that a second walk would meet.
  std::vector<STAT*> from_first_access;
  for (STAT* stat : routine_stats()) {
    if (stat->oper->is(OP_SADDR) && stat->oper->var()->pack) stat->oper->var()->pack->is_register = false;
    if (from_first_access.empty() && !stat->oper->is(OP_VSLOAD, OP_VSSTORE))
      Lowering(stat).run();
    else
      from_first_access.push_back(stat);
  }

  for (STAT* stat : from_first_access) {
    if (stat->oper->is(OP_VSLOAD, OP_VSSTORE) && stat->oper->var()->pack->is_register) access_register(stat);
    Lowering(stat).run();
  }

  if (P2OPT_show_graph_post_lower_vector) {
    fputs("\nFlow graph (post-lower-vector):\n\n", info_output_file);
    dump_flow_graph();
  }
}
