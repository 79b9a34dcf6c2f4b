// The calling convention from the front end's side: the routine's entry and returns, calls, and the lists of
// variable arguments. Scalars pass by value; a record passes as the address of a copy, and comes back through a hidden
// area whose address is passed first.

#include <utility>
#include <vector>

#include "cfei/vector_builtins.h"
#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/call.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/mem.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/internal_variables.h"
#include "symtab/rdecl.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

using namespace kit;

// Variable arguments follow the named ones in 8-byte slots; a va_list holds the address of the next slot.
constexpr int64_t SLOT_BYTES = 8;

struct CallState {
  a_routine* routine = nullptr;
  STAT* entry = nullptr;           // the routine's ENTRY
  a_type* return_type = nullptr;   // of the routine
  int argument_position = 0;
  // The slot that holds the address of each record parameter's copy, which is where the parameter lies among the
  // arguments.
  std::vector<std::pair<const a_variable*, VAR*>> record_slots;
};
CallState calls;

a_type* skip(a_type* type) { return skip_typedefs(type); }
bool is_record(a_type* type) {
  const a_type* plain = type ? skip(type) : nullptr;
  return plain && (plain->kind == tk_class || plain->kind == tk_struct || plain->kind == tk_union);
}
bool is_void(a_type* type) { return !type || skip(type)->kind == tk_void; }

operand_type_code code_of(a_type* type) { return IL1_Dtype_Index(IL1_Type_Dtype(type)); }

an_expr_node* first_operand(an_expr_node* node) { return node->operation.operands; }

VAR* pointer_template() { return IL1_Generate_Internal_Variable_Template(DTYPE_P64); }
VAR* count_template() { return IL1_Generate_Internal_Variable_Template(DTYPE_I64); }
// A size or a count passed to the run-time library.
VAR* size_template() { return IL1_Pack_Type(integer_type_of_kind(ik_unsigned_long)); }

// What takes more than one argument slot: the slot of an argument would differ from its position.
bool takes_two_slots(a_type* type) {
  const DTYPE dtype = IL1_Type_Dtype(type);
  return !is_record(type) && (DTYPE_Width(dtype) == 128 || DTYPE_Is_Complex(dtype));
}

// The routine that a call names directly, or null for a call through a pointer.
a_routine* direct_callee(an_expr_node* callee) {
  while (callee->kind == enk_operation &&
         (callee->operation.kind == eok_address_of || callee->operation.kind == eok_cast))
    callee = first_operand(callee);
  return callee->kind == enk_routine ? callee->routine : nullptr;
}

// A call of __builtin_va_arg_pack, which stands for the caller's own variable arguments.
bool is_argument_pack(an_expr_node* argument) {
  while (argument->kind == enk_operation && argument->operation.kind == eok_cast) argument = first_operand(argument);
  if (argument->kind != enk_operation || argument->operation.kind != eok_call) return false;
  const a_routine* routine = direct_callee(first_operand(argument));
  return routine && routine->builtin_function_kind == BFK_va_arg_pack;
}

// Unprototyped and variadic calls also pass their arguments in memory, where the callee may look for them. A builtin
// is no exception: __builtin_printf is the library's printf.
argument_passing passing_of(const a_type* routine_type) {
  const a_routine_type_supplement* signature = routine_type ? routine_type->routine : nullptr;
  const bool fixed = signature && signature->prototyped && !signature->has_ellipsis;
  return fixed ? ARGS_REGS : ARGS_BOTH;
}

operation_word call_word(operation_group group, argument_passing passing) {
  return operation_word(group).with_args(passing).with_saves(HYBRID_SAVES);
}

// One argument, generated: a scalar as its value, a record as the address of a copy.
call_argument gen_argument(an_expr_node* argument) {
  a_type* type = argument->type;
  VALUE* value = IL1_Gen_Expression(argument);
  if (is_record(type)) {
    VAR* copy = IL1_Generate_Internal_Variable(FE_Entity(type));
    VALUE* address = IL1_Gen_Symbol_Address(type, copy);
    IL1_Gen_Var_Store(type, address, value);
    return {address, pointer_template(), TC_P64};
  }
  return {IL1_Convert_To_Type(type, value), IL1_Pack_Type(type), code_of(type)};
}

constexpr const char* MASK_RESULT_REFUSAL = "Not supported yet: a result of a mask type.";

// The result of a call of the type: none, a temp, or for a record the address of a new variable in the first slot.
VALUE* result_slot(a_type* type, std::vector<call_argument>& arguments) {
  if (is_void(type)) return nullptr;
  if (is_record(type)) {
    VAR* place = IL1_Generate_Internal_Variable(FE_Entity(type));
    arguments.push_back({IL1_Gen_Symbol_Address(nullptr, place), pointer_template(), TC_P64});
    return nullptr;
  }
  return IL1_New_Temp_For_Type(type);
}

// A routine marked as a vector intrinsic, and every vector builtin, is called under the current vector mask and length.
STAT* IL1_Gen_Vector_Intrinsic_Call(a_routine* routine, RDECL* rdecl, an_expr_node* call) {
  a_type* type = call->type;
  require(!is_record(type), "A vector intrinsic returns a record.");
  std::vector<VALUE*> results;
  if (!is_void(type)) results.push_back(IL1_New_Temp_For_Type(type));
  const a_type* routine_type = skip(routine->type);
  // Each number as its parameter's type: the expansion reads the constants among them (a comparison's code) with
  // that type, whatever type the expression had. Pointers keep theirs, which say what they point to.
  const a_param_type* parameter = routine_type->routine ? routine_type->routine->param_type_list : nullptr;
  std::vector<call_argument> arguments;
  for (an_expr_node* argument = first_operand(call)->next; argument; argument = argument->next) {
    call_argument passed = gen_argument(argument);
    const a_type_kind kind = parameter ? skip(parameter->declared_type)->kind : tk_error;
    if (kind == tk_integer || kind == tk_float) {
      passed.value = IL1_Convert_To_Type(parameter->declared_type, passed.value);
      passed.type = code_of(parameter->declared_type);
      passed.var = IL1_Pack_Type(parameter->declared_type);
    }
    if (parameter) parameter = parameter->next;
    arguments.push_back(passed);
  }
  OPER* op = OPER_New_Call(call_word(OP_CALL_V, passing_of(routine_type)), rdecl, results, arguments,
                           {current_vector_mask(), current_vector_length()});
  return IL1_Emit(op);
}

// The slot after that of the named parameter `last`: a float lies in the upper half of its slot, a long double takes
// two.
VALUE* next_slot_after(VALUE* address, a_type* type) {
  const DTYPE dtype = IL1_Type_Dtype(type);
  int64_t step = SLOT_BYTES;
  if (dtype == DTYPE_F32) step = SLOT_BYTES / 2;
  if (dtype == DTYPE_F128) step = 2 * SLOT_BYTES;
  VALUE* next = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_New_Gadd(next, address, CONST_Int(DTYPE_SI64, step)));
  return next;
}

// Where a va_list lies, and its type: the operand is the list as a place, or its address.
struct ListPlace {
  VALUE* address;
  a_type* type;
};
ListPlace list_place(an_expr_node* list) {
  if (list->kind == enk_operation && list->operation.kind == eok_address_of)
    return {IL1_Gen_Expression(list), skip(list->type)->type};
  require(list->is_lvalue, "A va_list that is no place.");
  return {IL1_Gen_Expression(list), list->type};
}

// Room below the outgoing arguments for the unnamed arguments that __builtin_va_arg_pack passes on: a slot for each
// argument that the caller gave beyond the parameters.
void grow_stack_for_unnamed_arguments(size_t parameters) {
  VALUE* given = IL1_New_Temp(DTYPE_I64);
  IL1_Emit(IL1_New_Sload(given, il1_argument_count_var));
  VALUE* unnamed = IL1_New_Temp(DTYPE_I64);
  IL1_Emit(OPER_New_Nary({OP_GADD, TC_I64}, unnamed, {given, CONST_Int(DTYPE_I64, int64_t(parameters))}, {0, 1}));
  VALUE* bytes = IL1_New_Temp(DTYPE_I64);
  IL1_Emit(IL1_New_Gimul(bytes, unnamed, CONST_Int(DTYPE_I64, SLOT_BYTES)));
  IL1_Emit(OPER_New_Call(call_word(OP_CALL, ARGS_REGS), INTRIN_Routine(BFK_grow_stack), {},
                         {{bytes, size_template(), TC_I64}}));
}

}  // namespace

void IL1_Gen_Entry(a_routine* routine) {
  calls = CallState{};
  calls.routine = routine;
  const a_type* routine_type = skip(routine->type);
  a_type* result = routine_type && routine_type->routine ? routine_type->routine->return_type : nullptr;
  calls.return_type = result;
  // The code generator has no place through which a mask leaves a routine; a vector result has its register.
  if (IL1_Is_Vector_Mask_Type(result)) restriction_exit(MASK_RESULT_REFUSAL);

  std::vector<call_argument> parameters;
  std::vector<operand_type_code> result_types;
  if (is_record(result))
    parameters.push_back({IL1_New_Temp(DTYPE_P64), IL1_Pack_Parameter_Variable(nullptr), TC_P64});
  else if (!is_void(result))
    result_types.push_back(code_of(result));
  il1_argument_count_var = nullptr;
  if (routine->takes_argument_count) {
    il1_argument_count_var = IL1_Pack_Parameter_Name(DTYPE_I64);
    const call_argument count{IL1_New_Temp(DTYPE_I64), il1_argument_count_var, TC_I64};
    if (P1OPT_detect_scalar_argument) VAR_Keep_In_Temp(il1_argument_count_var, VALUE_As_Temp(count.value));
    parameters.push_back(count);
  }

  for (a_variable* parameter = routine->parameters; parameter; parameter = parameter->next) {
    a_type* type = parameter->type;
    VAR* var = IL1_Pack_Var_Type(parameter);
    require(var, "A parameter without a symbol.");
    // The unnamed arguments are found past as many slots as there are parameters.
    if (routine->takes_argument_count && takes_two_slots(type))
      restriction_exit("Not supported yet: a long double or complex parameter of a routine that forwards its "
                       "variable arguments.");
    const a_type_kind kind = skip(type)->kind;
    // A whole vector or mask fits no argument slot, and no register of the calling convention carries one.
    if (kind == tk_vector) restriction_exit("Not supported yet: a parameter of a vector or mask type.");
    if (kind == tk_array) {
      parameters.push_back({IL1_New_Temp(DTYPE_P64), var, TC_P64});
    } else if (is_record(type)) {
      var->argument_number = int32_t(parameters.size());
      VAR* slot = IL1_Pack_Parameter_Variable(parameter);
      calls.record_slots.emplace_back(parameter, slot);
      parameters.push_back({IL1_New_Temp(DTYPE_P64), slot, TC_P64});
    } else {
      const call_argument passed{IL1_New_Temp_For_Type(type), var, code_of(type)};
      const bool wide = passed.type >= TC_F128 && passed.type <= TC_C256;
      if (P1OPT_detect_scalar_argument && !var->param_value_has_been_changed && !wide) {
        VAR_Keep_In_Temp(var, VALUE_As_Temp(passed.value));
      }
      parameters.push_back(passed);
    }
  }

  const bool global = routine->storage_class < sc_static;
  OPER* entry = OPER_New_Entry(operation_word(OP_ENTRY).with_global_entry(global), IL1_Rdecl_Symbol(routine),
                               parameters, result_types);
  calls.entry = IL1_Emit(entry);
  if (routine->takes_argument_count) grow_stack_for_unnamed_arguments(entry->arguments().size());
}

void IL1_Gen_Return(an_expr_node* expression) {
  if (!expression) {
    IL1_Emit(OPER_New_Return(OP_RET, {}));
    return;
  }
  VALUE* value = IL1_Gen_Expression(expression);
  if (!value || is_void(calls.return_type) || is_void(expression->type)) {
    IL1_Emit(OPER_New_Return(OP_RET, {}));
    return;
  }
  if (!is_record(expression->type)) {
    // The caller reads the value as the routine's type says, whatever the expression left it in. A vector or mask
    // is already of the routine's type: converting it would make a scalar of its element type.
    if (skip(calls.return_type)->kind != tk_vector) value = IL1_Convert_To_Type(calls.return_type, value);
    IL1_Emit(OPER_New_Return(OP_RET, {value}));
    return;
  }
  if (!calls.entry) {
    internal_check("A record is returned before the routine's entry.");
    return;
  }
  VALUE* area = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_New_Sload(area, calls.entry->oper->argument_vars()[0]));
  IL1_Gen_Var_Store(expression->type, area, value);
  IL1_Emit(OPER_New_Return(OP_RET, {}));
}

STAT* IL1_Gen_Call(an_expr_node* call) {
  an_expr_node* callee = first_operand(call);
  a_routine* routine = direct_callee(callee);
  RDECL* rdecl = routine ? IL1_Rdecl_Symbol(routine) : nullptr;
  if (routine) {
    switch (routine->builtin_function_kind) {
      case BFK_setjmp: P1OPT_setjmp_seen = true; break;
      case BFK_longjmp:
      case BFK_throw: P1OPT_longjmp_seen = true; break;
      case BFK_alloca:
      case BFK_alloca_with_align:
      case BFK_alloca_with_align_and_max: IL1_Note_Alloca_Call(); break;
      case BFK_va_arg_pack: return IL1_Gen_Va_Arg_Pack(call);
      default: break;
    }
    if (rdecl->va || CFEI_Is_Vector_Builtin(builtin_kind(routine->builtin_function_kind)))
      return IL1_Gen_Vector_Intrinsic_Call(routine, rdecl, call);
  }

  const int saved_position = calls.argument_position;
  calls.argument_position = 0;

  const a_type* routine_type = nullptr;
  VALUE* pointer = nullptr;
  if (routine) {
    routine_type = skip(routine->type);
  } else {
    const a_type* type = skip(callee->type);
    routine_type = type && type->kind == tk_pointer ? skip(type->type) : type;
    internal_check(!routine_type || routine_type->kind != tk_routine ? "A call through a pointer to no routine." : nullptr);
    pointer = IL1_New_Temp(DTYPE_P64);
    IL1_Emit_Assign(pointer, IL1_Convert(DTYPE_P64, IL1_Gen_Expression(callee)));
  }
  const argument_passing passing = passing_of(routine_type);

  if (IL1_Is_Vector_Mask_Type(call->type)) restriction_exit(MASK_RESULT_REFUSAL);
  std::vector<call_argument> arguments;
  std::vector<VALUE*> results;
  if (VALUE* result = result_slot(call->type, arguments)) results.push_back(result);
  // The parser has made sure that the value of a long jump is 1, which is all that its routine returns.
  an_expr_node* last =
      routine && routine->builtin_function_kind == BFK_longjmp && callee->next ? callee->next->next : nullptr;
  const bool hidden_return = !arguments.empty();
  for (an_expr_node* argument = callee->next; argument != last; argument = argument->next, ++calls.argument_position) {
    if (skip(argument->type)->kind == tk_vector)
      restriction_exit("Not supported yet: an argument of a vector or mask type.");
    if (!argument->next && is_argument_pack(argument)) {
      // The pack lands in the slots after the arguments, each of which must then take one slot.
      if (hidden_return || (rdecl && rdecl->takes_argument_count))
        restriction_exit("Not supported yet: variable arguments passed on to a routine that takes hidden arguments.");
      for (an_expr_node* before = callee->next; before != argument; before = before->next)
        if (takes_two_slots(before->type))
          restriction_exit("Not supported yet: variable arguments passed on after a long double or complex one.");
      IL1_Gen_Va_Arg_Pack(argument);
      break;
    }
    if (rdecl && rdecl->takes_argument_count && takes_two_slots(argument->type))
      restriction_exit("Not supported yet: a long double or complex argument of a routine that forwards its "
                       "variable arguments.");
    arguments.push_back(gen_argument(argument));
  }
  if (rdecl && rdecl->takes_argument_count) {
    const auto count = int64_t(arguments.size() + 1);
    arguments.insert(arguments.begin() + (hidden_return ? 1 : 0), {CONST_Int(DTYPE_I64, count), count_template(), TC_I64});
  }

  OPER* op = routine ? OPER_New_Call(call_word(OP_CALL, passing), rdecl, results, arguments)
                     : OPER_New_Call(call_word(OP_PCALL, passing), pointer, results, arguments);
  STAT* placed = IL1_Emit(op);
  calls.argument_position = saved_position;
  return placed;
}

// The call that passes the routine's unnamed arguments on, after those of the call being generated. The inline
// expansion gives it what it copies.
STAT* IL1_Gen_Va_Arg_Pack(an_expr_node* call) {
  a_routine* routine = direct_callee(first_operand(call));
  internal_check(routine ? nullptr : "__builtin_va_arg_pack without a direct callee.");
  const argument_passing passing = passing_of(routine ? skip(routine->type) : nullptr);
  OPER* op = OPER_New_Call(call_word(OP_CALL, passing), INTRIN_Routine(BFK_va_arg_pack), {IL1_New_Temp(DTYPE_SI32)},
                           {{CONST_Int(DTYPE_I64, calls.argument_position), size_template(), TC_I64}});
  return IL1_Emit(op);
}

OPER* IL1_New_Forwarding_Call(an_expr_node* call) {
  a_routine* forwarding = calls.routine;
  require(forwarding && forwarding->referred_routine, "A routine result without the routine it refers to.");
  a_routine* callee = forwarding->referred_routine;
  const a_type* callee_type = skip(callee->type);

  std::vector<call_argument> arguments;
  std::vector<VALUE*> results;
  if (is_record(call->type))
    arguments.push_back({nullptr, pointer_template(), TC_P64});
  else if (!is_void(call->type))
    results.push_back(IL1_New_Temp_For_Type(call->type));
  // The caller fills the values: the routine's own parameters, passed on.
  for (a_variable* parameter = forwarding->parameters; parameter; parameter = parameter->next) {
    if (is_record(parameter->type))
      arguments.push_back({nullptr, pointer_template(), TC_P64});
    else
      arguments.push_back({nullptr, IL1_Pack_Type(parameter->type), code_of(parameter->type)});
  }
  const argument_passing passing = passing_of(callee_type);
  return OPER_New_Call(call_word(OP_CALL, passing), IL1_Rdecl_Symbol(callee), results, arguments);
}

void IL1_Gen_Va_Start(an_expr_node* node) {
  an_expr_node* list = first_operand(node);
  an_expr_node* last = list->next;
  if (!calls.entry) {
    internal_check("va_start before the routine's entry.");
    return;
  }
  while (last && last->kind == enk_operation && last->operation.kind == eok_address_of) last = first_operand(last);
  require(last && last->kind == enk_variable, "Unexpected form of va_start.");
  // A complex parameter's parts arrive in slots of their own and the parameter lives elsewhere, so that its address
  // says nothing of where the list begins.
  if (DTYPE_Is_Complex(IL1_Type_Dtype(last->variable->type)))
    restriction_exit("Not supported yet: va_start after a complex parameter.");
  const ListPlace place = list_place(list);
  // A record parameter's own address is that of its copy, which may lie anywhere; its slot holds that address.
  VALUE* address = nullptr;
  for (const auto& [parameter, slot] : calls.record_slots)
    if (parameter == last->variable) address = IL1_Gen_Symbol_Address(nullptr, slot);
  if (!address) address = IL1_Gen_Var_Address(last->variable);
  IL1_Gen_Var_Store(place.type, place.address, next_slot_after(address, last->variable->type));
}

// A complex argument is passed as its two parts, each in a slot of its own as if it were an argument by itself.
static VALUE* va_arg_complex(const ListPlace& list_at, VALUE* slot, DTYPE dtype) {
  const DTYPE part = DTYPE_Part(dtype);
  const int64_t part_slots = part == DTYPE_F128 ? 2 : 1;
  if (part_slots == 2) {
    // Long double parts start at an even slot.
    VALUE* odd = IL1_Gen_Bit_And(DTYPE_SI64, IL1_Convert(DTYPE_SI64, slot), CONST_Int(DTYPE_SI64, SLOT_BYTES));
    slot = IL1_Gen_Add(DTYPE_P64, slot, odd);
  }
  // A float lies in the upper half of its slot, as it does in a register.
  const int64_t within = part == DTYPE_F32 ? SLOT_BYTES / 2 : 0;
  auto load = [&](int64_t offset) {
    VALUE* value = IL1_New_Temp(part);
    VALUE* address = IL1_Gen_Add(DTYPE_P64, slot, CONST_Int(DTYPE_SI64, offset + within));
    IL1_Emit(IL1_New_Stload(value, address, IL1_Generate_Internal_Variable_Template(part)));
    return value;
  };
  VALUE* real = load(0);
  VALUE* imaginary = load(part_slots * SLOT_BYTES);
  IL1_Gen_Var_Store(list_at.type, list_at.address,
                    IL1_Gen_Add(DTYPE_P64, slot, CONST_Int(DTYPE_SI64, 2 * part_slots * SLOT_BYTES)));
  return IL1_Gen_Complex_Value(real, imaginary);
}

VALUE* IL1_Gen_Va_Arg(an_expr_node* node) {
  an_expr_node* list = first_operand(node);
  a_type* type = node->type;
  const ListPlace list_at = list_place(list);
  VALUE* slot = IL1_Gen_Var_Load(list_at.type, list_at.address);

  const DTYPE dtype = IL1_Type_Dtype(type);
  if (DTYPE_Is_Complex(dtype)) return va_arg_complex(list_at, slot, dtype);
  int64_t step;
  if (is_record(type) || DTYPE_Is_Integer_Or_Pointer(dtype) || dtype == DTYPE_F64) {
    step = SLOT_BYTES;
  } else if (dtype == DTYPE_F128 || dtype == DTYPE_J128) {
    step = 2 * SLOT_BYTES;
  } else {
    // A float argument arrives as a double, so that this reads what no caller passed.
    restriction_exit("Not supported yet: va_arg of a type that arguments are promoted from.");
  }
  if (DTYPE_Width(dtype) == 128) {
    // Two-slot values start at an even slot.
    VALUE* odd = IL1_New_Temp(DTYPE_SI64);
    IL1_Emit(IL1_New_Gbandor(LOGIC_AND, odd, IL1_Convert(DTYPE_SI64, slot), CONST_Int(DTYPE_SI64, SLOT_BYTES)));
    VALUE* aligned = IL1_New_Temp(DTYPE_P64);
    IL1_Emit(IL1_New_Gadd(aligned, slot, odd));
    slot = aligned;
  }
  VALUE* place = is_record(type) ? IL1_Gen_Var_Load(make_pointer_type(type), slot) : slot;
  VALUE* value = IL1_Gen_Var_Load(type, place);
  VALUE* next = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_New_Gadd(next, slot, CONST_Int(DTYPE_SI64, step)));
  IL1_Gen_Var_Store(list_at.type, list_at.address, next);
  return value;
}

void IL1_Gen_Va_Copy(an_expr_node* node) {
  an_expr_node* destination = first_operand(node);
  an_expr_node* source = destination->next;
  const ListPlace to = list_place(destination);
  VALUE* value = IL1_Gen_Expression(source);
  if (source->is_lvalue) value = IL1_Gen_Var_Load(source->type, value);
  IL1_Gen_Var_Store(to.type, to.address, value);
}
