// Machine opcodes. Each machine-level group owns a block of numbers, one for every combination of its fields' values,
// with the first field as the least significant digit.
//
//   if (opcode == OC(LD2_ND_F128)) ...           one opcode, by its name; a constant expression
//   if (OC_Word(opcode).is(OP_VGT, OP_VSC)) ...  whole groups, or fields of them
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "oper/op_field.h"

enum OPCODE : int32_t { OC_NULL = 0 };

struct opcode_group_descriptor {
  static constexpr int MAX_FORMS = 4;

  operation_group group;
  const op_field* forms[MAX_FORMS + 1];  // ended by null
  int base = 0;

  constexpr const char* name() const { return operation_group_names[group]; }
  constexpr int form_count() const {
    int count = 0;
    while (forms[count]) ++count;
    return count;
  }
  constexpr int opcode_count() const {
    int count = 1;
    for (int i = 0; forms[i]; ++i) count *= forms[i]->value_count;
    return count;
  }
};

// The groups in the order that numbers them, each with its forms and a base of 0. The numbering is a rule over this
// order alone, so the literal opcodes below are counted from it when the program is compiled.
inline constexpr std::array opcode_group_layout{
#define FIELD(name) &OPF_##name,
#define OPCODE_GROUP(group, stem, rule, ...) opcode_group_descriptor{OP_##group, {__VA_ARGS__}},
#include "p3p4oc/opcode_groups.def"
};

// The same groups, whose bases OC_Init_Bases gives them once at start-up; numbering an operation before then is an
// internal error.
extern std::array<opcode_group_descriptor, opcode_group_layout.size()> opcode_descriptor_table;

// Gives every group its base: the number after the last opcode of the group before it.
void OC_Init_Bases();

// The size of a table indexed by opcode, OC_NULL included.
inline constexpr int OPCODE_COUNT = [] {
  int count = OC_NULL + 1;
  for (const opcode_group_descriptor& descriptor : opcode_group_layout) count += descriptor.opcode_count();
  return count;
}();

// A group without opcodes, or a field value that the group does not admit, is an internal error.
const opcode_group_descriptor& OC_Group_Descriptor(operation_word word);
OPCODE OC_Number(operation_word word);

// The inverse of OC_Number.
operation_word OC_Word(OPCODE opcode);
// As in "OC_LD2_ND_F128".
std::string OC_Name(OPCODE opcode);

// An opcode that names no instruction is an internal error.
const char* opcode_mnemonic(OPCODE opcode);
bool OC_Has_Mnemonic(OPCODE opcode);

// The opcode of a name without its "OC_", or OC_NULL.
constexpr OPCODE OC_Named(std::string_view name) {
  // Takes a whole word and the underscore after it, if any, off the front of `rest`.
  auto take = [](std::string_view& rest, std::string_view word) {
    if (rest.substr(0, word.size()) != word || (rest.size() > word.size() && rest[word.size()] != '_')) return false;
    rest.remove_prefix(word.size() + (rest.size() > word.size()));
    return true;
  };
  int base = OC_NULL + 1;
  for (const opcode_group_descriptor& descriptor : opcode_group_layout) {
    std::string_view rest = name;
    bool matches = take(rest, descriptor.name());
    int number = base, weight = 1;
    for (int i = 0; matches && i < descriptor.form_count(); ++i) {
      const op_field& form = *descriptor.forms[i];
      int index = 0;
      while (index < form.value_count && !take(rest, form.value_name(index))) ++index;
      matches = index < form.value_count;
      number += weight * index;
      weight *= form.value_count;
    }
    if (matches && rest.empty()) return OPCODE(number);
    base += descriptor.opcode_count();
  }
  return OC_NULL;
}

template <OPCODE opcode>
struct existing_opcode : std::integral_constant<OPCODE, opcode> {
  static_assert(opcode != OC_NULL, "there is no opcode of this name");
};

#define OC(name) (existing_opcode<OC_Named(#name)>::value)

// The opcodes of inline assembly, plain and extended (with operands).
inline constexpr OPCODE OC_ASM = OC(ASM), OC_EASM = OC(EASM);
// A pair made of two values, and the halves of a mask pair.
inline constexpr OPCODE OC_COMB = OC(COMB), OC_MCOMB = OC(MCOMB), OC_MGETHI = OC(MGETHI), OC_MGETLO = OC(MGETLO);
// The calls, scalar and vector: how the arguments pass, and who saves the registers.
inline constexpr OPCODE OC_LCALL_AU_ARGS_REGS_CALLER_SAVES = OC(LCALL_AU_ARGS_REGS_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_MEM_CALLER_SAVES = OC(LCALL_AU_ARGS_MEM_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_BOTH_CALLER_SAVES = OC(LCALL_AU_ARGS_BOTH_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_REGS_CALLEE_SAVES = OC(LCALL_AU_ARGS_REGS_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_MEM_CALLEE_SAVES = OC(LCALL_AU_ARGS_MEM_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_BOTH_CALLEE_SAVES = OC(LCALL_AU_ARGS_BOTH_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_REGS_HYBRID_SAVES = OC(LCALL_AU_ARGS_REGS_HYBRID_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_MEM_HYBRID_SAVES = OC(LCALL_AU_ARGS_MEM_HYBRID_SAVES);
inline constexpr OPCODE OC_LCALL_AU_ARGS_BOTH_HYBRID_SAVES = OC(LCALL_AU_ARGS_BOTH_HYBRID_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_REGS_CALLER_SAVES = OC(LCALL_AU_V_ARGS_REGS_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_MEM_CALLER_SAVES = OC(LCALL_AU_V_ARGS_MEM_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_BOTH_CALLER_SAVES = OC(LCALL_AU_V_ARGS_BOTH_CALLER_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_REGS_CALLEE_SAVES = OC(LCALL_AU_V_ARGS_REGS_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_MEM_CALLEE_SAVES = OC(LCALL_AU_V_ARGS_MEM_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_BOTH_CALLEE_SAVES = OC(LCALL_AU_V_ARGS_BOTH_CALLEE_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_REGS_HYBRID_SAVES = OC(LCALL_AU_V_ARGS_REGS_HYBRID_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_MEM_HYBRID_SAVES = OC(LCALL_AU_V_ARGS_MEM_HYBRID_SAVES);
inline constexpr OPCODE OC_LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES = OC(LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES);
static_assert(OC_LCALL_AU_V_ARGS_REGS_CALLER_SAVES == OC_LCALL_AU_ARGS_BOTH_HYBRID_SAVES + 1 &&
              OC_LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES == OC_LCALL_AU_ARGS_REGS_CALLER_SAVES + 17);
