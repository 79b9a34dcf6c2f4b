// GNU asm statements: a basic one becomes ASM, an extended one EASM with a flag word for each operand and clobber that
// tells the code generator where the operand lives. Outputs in registers are copied to their objects afterwards.

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "const/const.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/generation_parts.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "symtab/sym_info.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// What a constraint letter asks for. The first alternative alone is read.
enum constraint_item {
  ITEM_IGNORED,
  ITEM_END,
  ITEM_EARLY_CLOBBER,
  ITEM_COMMUTATIVE,
  ITEM_SKIP_NEXT,  // the letter after it is a register preference only
  ITEM_DIGIT,
  ITEM_REGISTER,
  ITEM_FLOATING,
  ITEM_MEMORY,
  ITEM_IMMEDIATE,
};

constraint_item item_of(char letter) {
  switch (letter) {
    case '=':
    case '+':
    case ' ': return ITEM_IGNORED;
    case ',':
    case '|': return ITEM_END;
    case '&': return ITEM_EARLY_CLOBBER;
    case '%': return ITEM_COMMUTATIVE;
    case '*': return ITEM_SKIP_NEXT;
    case 'r':
    case 'g':
    case 'X': return ITEM_REGISTER;
    case 'f': return ITEM_FLOATING;
    case 'm':
    case 'o': return ITEM_MEMORY;
    case 'i':
    case 'n': return ITEM_IMMEDIATE;
    default:
      if (letter >= '0' && letter <= '9') return ITEM_DIGIT;
      internal_error("Unknown asm constraint.");
  }
}

constexpr int kMaxOperandDigits = 3;

// Operands in the order of the statement, with their flags and what the EASM gets of them.
struct operand_plan {
  kit::an_asm_operand* operand;
  asm_operand_flags flags;
  VALUE* address = nullptr;  // of an output or an input and output
  VALUE* value = nullptr;    // what the EASM reads or updates
};

struct register_file {
  std::string_view prefix;
  asm_operand_flags::register_kind kind;
  unsigned count;
};

constexpr register_file register_files[] = {{"sx", asm_operand_flags::scalar, 64},
                                            {"s", asm_operand_flags::scalar, 64},
                                            {"vm", asm_operand_flags::mask, 16},
                                            {"v", asm_operand_flags::vector, 64}};

// No value is kept in these across an asm statement, so their clobbers name no register.
constexpr std::string_view control_registers[] = {"cc", "vl", "vixr", "ucc", "psw", "sar", "pmmr", "pmcr", "pmc"};

bool is_control_register(std::string_view name) {
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  for (std::string_view control : control_registers)
    if (name == control) return true;
  return false;
}

bool name_register(std::string_view name, asm_operand_flags& flags) {
  if (!name.empty() && name.front() == '%') name.remove_prefix(1);
  for (const register_file& file : register_files) {
    if (name.substr(0, file.prefix.size()) != file.prefix) continue;
    std::string_view digits = name.substr(file.prefix.size());
    if (digits.empty() || digits.size() > 2) continue;
    unsigned number = 0;
    bool valid = true;
    for (char c : digits) {
      valid &= c >= '0' && c <= '9';
      number = number * 10 + unsigned(c - '0');
    }
    if (!valid || number >= file.count) continue;
    flags.kind = file.kind;
    flags.reg = number;
    return true;
  }
  return false;
}

bool is_side_effect_operand(const kit::an_expr_node* e) {
  if (e->kind != kit::enk_operation) return false;
  const int kind = e->operation.kind;
  return (kind >= kit::eok_post_incr && kind <= kit::eok_pre_decr) ||
         (kind >= kit::eok_assign && kind <= kit::eok_psubtract_assign);
}

// A register holds a number or an address; C lets a structure stand for a register constraint all the same.
DTYPE held_in_register(DTYPE dtype) {
  if (DTYPE_Btype(dtype) > BTYPE_F) restriction_exit("An asm operand in a register is not a number or an address.");
  return dtype;
}

// A value the code generator can put in a register.
VALUE* in_temp(VALUE* value) {
  held_in_register(value->dtype);
  if (VALUE_Is_Temp(value)) return value;
  VALUE* temp = IL1_New_Temp(value->dtype);
  IL1_Emit_Assign(temp, value);
  return temp;
}

// An integer output fills the whole register: the text need not extend a narrow one.
DTYPE register_dtype(kit::a_type* type) {
  const DTYPE dtype = IL1_Type_Dtype(type);
  if (!DTYPE_Is_Integer(dtype)) return dtype;
  return DTYPE_Is_Signed(dtype) ? DTYPE_SI64 : DTYPE_I64;
}

// A register variable is in its register when the text runs, whatever the constraint would have allowed, and so
// cannot be an operand in memory.
void bind_to_register(asm_operand_flags& flags, const kit::an_expr_node* e) {
  if (e->kind != kit::enk_variable) return;
  const IL1_named_register named = IL1_Named_Register(e->variable);
  if (named.bank == REG_BANK_NONE) return;
  if (flags.memory && !flags.in_register) restriction_exit("A register variable cannot be an asm operand in memory.");
  flags.kind = named.bank == REG_BANK_SCALAR   ? asm_operand_flags::scalar
               : named.bank == REG_BANK_VECTOR ? asm_operand_flags::vector
                                               : asm_operand_flags::mask;
  flags.reg = named.number;
  flags.in_register = 1;
  flags.memory = flags.immediate = flags.matching = 0;
}

// Two inputs of one register variable are one value in its register.
struct bound_inputs {
  std::vector<std::pair<const kit::a_variable*, VALUE*>> loaded;

  VALUE* find(const kit::an_expr_node* e) const {
    for (const auto& [variable, value] : loaded)
      if (e->kind == kit::enk_variable && e->variable == variable) return value;
    return nullptr;
  }
};

// A reference such as "%c0" asks for operand 0 in another form. The code generator puts in only the plain "%0" and
// copies the rest as it stands, which no assembler would take; "%s0" and "%v0" are the registers of that name.
void refuse_operand_modifiers(const char* text) {
  for (const char* at = std::strchr(text, '%'); at; at = std::strchr(at, '%')) {
    if (at[1] == '%') {
      at += 2;
      continue;
    }
    const char letter = at[1];
    const bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    if (is_letter && letter != 's' && letter != 'v' && ((at[2] >= '0' && at[2] <= '9') || at[2] == '['))
      restriction_exit(
          format_text("The asm template writes an operand with the modifier \"%c\" (\"%.3s\"), which is not supported.",
                      letter, at)
              .c_str());
    at++;
  }
}

// A floating value and an integer of one size do not sit alike in a register, so an input tied to an output of the
// other kind would reach the text as some other number.
void refuse_tie_of_another_kind(const std::vector<operand_plan>& plans, int tied, const VALUE* input) {
  if (tied < 0 || tied >= int(plans.size())) return;
  const DTYPE output = IL1_Type_Dtype(plans[tied].operand->expression->type);
  if (DTYPE_Is_Float(output) != DTYPE_Is_Float(input->dtype))
    restriction_exit(
        "An asm input tied to an output of another kind (a floating value and an integer) is not supported.");
}

// An integer input tied to a wider output fills the output's register zero-extended, whatever its own signedness, as
// the C++ driver's code for the same statement does: a program reads the same number through either front end.
VALUE* extended_for_tie(const std::vector<operand_plan>& plans, int tied, VALUE* input) {
  if (tied < 0 || tied >= int(plans.size()) || !DTYPE_Is_Integer(input->dtype)) return input;
  const DTYPE output = IL1_Type_Dtype(plans[tied].operand->expression->type);
  const int width = DTYPE_Width(input->dtype);
  if (!DTYPE_Is_Integer(output) || DTYPE_Width(output) <= width) return input;
  VALUE* bits = IL1_Convert(DTYPE_Make(BTYPE_I, width), input);
  return in_temp(IL1_Convert(DTYPE_Make(BTYPE_I, DTYPE_Width(output)), bits));
}

}  // namespace

void IL1_Gen_Asm_Statement(kit::an_asm_entry* entry) {
  OPER* op = OPER_New_Asm(kit::il_string(entry->asm_string));
  if (entry->is_volatile) op->set_volatility(MEM_VOL);
  IL1_Emit(op);
}

void IL1_Gen_Extended_Asm(kit::an_asm_entry* entry) {
  char* text = const_cast<char*>(kit::il_string(entry->asm_string));
  std::vector<operand_plan> plans;
  int number = 0;
  for (kit::an_asm_operand* operand = entry->operands; operand; operand = operand->next) {
    plans.push_back({operand, IL1_Asm_Operand_Flags(operand, text, number++)});
    bind_to_register(plans.back().flags, operand->expression);
  }
  refuse_operand_modifiers(text);

  std::vector<asm_operand> inouts, outputs, inputs;
  bound_inputs bound;
  for (operand_plan& plan : plans) {
    kit::an_expr_node* e = plan.operand->expression;
    switch (plan.operand->kind) {
      case kit::aok_output:
        plan.address = IL1_Gen_Expression(e);
        if (plan.flags.memory)
          inputs.push_back({in_temp(plan.address), plan.flags});
        else
          outputs.push_back({IL1_New_Temp(held_in_register(register_dtype(e->type))), plan.flags});
        break;
      case kit::aok_in_out:
        plan.address = IL1_Gen_Expression(e);
        // In memory the text reads and writes the object itself: only its address is read.
        if (plan.flags.memory) {
          inputs.push_back({in_temp(plan.address), plan.flags});
          break;
        }
        plan.value = in_temp(IL1_Gen_Var_Load(e->type, plan.address));
        inouts.push_back({plan.value, plan.flags});
        break;
      case kit::aok_input: {
        VALUE* value;
        if (plan.flags.memory) {
          if (is_side_effect_operand(e)) {
            IL1_Gen_Expression(e);
            e = e->operation.operands;
          }
          const bool saved = e->is_lvalue;
          e->is_lvalue = true;
          value = in_temp(IL1_Gen_Expression(e));
          e->is_lvalue = saved;
        } else if (VALUE* loaded = plan.flags.kind ? bound.find(e) : nullptr) {
          value = loaded;
        } else {
          value = IL1_Gen_Expression(e);
          if (!plan.flags.immediate) value = in_temp(value);
          if (plan.flags.kind) bound.loaded.push_back({e->variable, value});
        }
        if (plan.flags.matching) {
          refuse_tie_of_another_kind(plans, plan.flags.matching - 1, value);
          value = extended_for_tie(plans, plan.flags.matching - 1, value);
        }
        inputs.push_back({value, plan.flags});
        break;
      }
      default: internal_error("Unknown asm operand mode.");
    }
  }

  std::vector<asm_operand_flags> clobbers;
  int clobber_number = 0;
  for (kit::an_asm_clobber* clobber = entry->clobbers; clobber; clobber = clobber->next)
    clobbers.push_back(IL1_Asm_Clobber_Flags(clobber_number++, clobber));

  OPER* op = OPER_New_Extended_Asm(text, inouts, outputs, inputs, clobbers);
  // Without outputs the statement is there only for its effect.
  if (entry->is_volatile || outputs.empty()) op->set_volatility(MEM_VOL);
  IL1_Emit(op);

  size_t output = 0;
  for (const operand_plan& plan : plans) {
    kit::an_expr_node* e = plan.operand->expression;
    if (plan.operand->kind == kit::aok_output && !plan.flags.memory)
      IL1_Gen_Var_Store(e->type, plan.address, outputs[output++].value);
    else if (plan.operand->kind == kit::aok_in_out && !plan.flags.memory)
      IL1_Gen_Var_Store(e->type, plan.address, plan.value);
  }
}

int IL1_Asm_Matching_Digit(int previous, int digit) {
  return previous == 0 ? digit + 1 : (previous - 1) * 10 + digit + 1;
}

void IL1_Asm_Replace_Name(char* text, const char* name, int number) {
  char digits[8];
  const int count = std::snprintf(digits, sizeof digits, "%d", number);
  require(count > 0 && count <= kMaxOperandDigits, "Too many asm operands.");
  const size_t length = std::strlen(name);
  for (char* at = std::strchr(text + (text[0] ? 1 : 0), '['); at; at = std::strchr(at + 1, '[')) {
    if (std::strncmp(at + 1, name, length) != 0 || at[length + 1] != ']') continue;
    // The number, then blanks up to and including the bracket: the text keeps its length.
    std::memset(at, ' ', length + 2);
    std::memcpy(at, digits, count);
  }
}

asm_operand_flags IL1_Asm_Operand_Flags(kit::an_asm_operand* operand, char* text, int number) {
  if (operand->name) IL1_Asm_Replace_Name(text, operand->name, number);
  asm_operand_flags flags{};
  flags.number = number;
  int matching = 0;
  for (const char* at = operand->constraint; at && *at; ++at) {
    const constraint_item item = item_of(*at);
    if (item == ITEM_END) break;
    if (item == ITEM_SKIP_NEXT) {
      if (!at[1]) break;
      ++at;
      continue;
    }
    switch (item) {
      case ITEM_EARLY_CLOBBER: flags.early_clobber = 1; break;
      case ITEM_COMMUTATIVE: flags.commutative = 1; break;
      case ITEM_DIGIT: matching = IL1_Asm_Matching_Digit(matching, *at - '0'); break;
      case ITEM_REGISTER: flags.in_register = 1; break;
      case ITEM_FLOATING: flags.floating = 1; break;
      case ITEM_MEMORY: flags.memory = 1; break;
      case ITEM_IMMEDIATE: flags.immediate = 1; break;
      default: break;
    }
  }
  require(matching <= 31, "Too many asm operands.");
  flags.matching = matching;
  // One placement wins: an immediate, then a register, then memory, then a matching operand's.
  if (flags.immediate) {
    flags.in_register = flags.memory = flags.floating = 0;
    flags.matching = 0;
  } else if (flags.in_register) {
    flags.matching = 0;
    flags.memory = 0;
  } else if (flags.memory) {
    flags.floating = 0;
    flags.matching = 0;
  } else if (flags.matching) {
    flags.floating = 0;
  } else {
    flags.in_register = 1;
  }
  return flags;
}

asm_operand_flags IL1_Asm_Clobber_Flags(int number, kit::an_asm_clobber* clobber) {
  asm_operand_flags flags{};
  flags.number = number;
  const std::string_view name = clobber->name ? clobber->name : "";
  if (name == "memory") {
    flags.clobbers_memory = 1;
  } else if (!is_control_register(name) && !name_register(name, flags)) {
    internal_error("Unknown clobbered register.");
  }
  return flags;
}

void IL1_Gen_Asm(kit::a_statement* statement) {
  kit::an_asm_entry* entry = statement->asm_entry;
  if (entry->gnu_asm_form)
    IL1_Gen_Extended_Asm(entry);
  else
    IL1_Gen_Asm_Statement(entry);
}
