// The first word of every operation: its group, and the modifier fields that say which variant of the group is meant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "const/dtype.h"

enum operation_group : uint16_t {
#define GROUP(name, layout, modifiers, properties) OP_##name,
#include "oper/groups.def"
};

inline constexpr const char* operation_group_names[] = {
#define GROUP(name, layout, modifiers, properties) #name,
#include "oper/groups.def"
};
inline constexpr int operation_group_count = std::size(operation_group_names);

// Call and entry operations keep arrays of these, so the size is fixed.
enum operand_type_code : int32_t {
#define TYPE_CODE(name, bits, dtype) TC_##name,
#include "oper/type_codes.def"
};
inline constexpr std::string_view operand_type_names =
#define TYPE_CODE(name, bits, dtype) #name "."
#include "oper/type_codes.def"
    ;

// The width in bits and the data type of a value of each code.
inline constexpr int type_code_bits[] = {
#define TYPE_CODE(name, bits, dtype) bits,
#include "oper/type_codes.def"
};
inline constexpr DTYPE type_code_dtypes[] = {
#define TYPE_CODE(name, bits, dtype) dtype,
#include "oper/type_codes.def"
};
constexpr int TC_Width(operand_type_code t) { return type_code_bits[t]; }
constexpr DTYPE TC_Dtype(operand_type_code t) { return type_code_dtypes[t]; }
static_assert(std::size(type_code_bits) <= 32, "a type field has 5 bits");

// clang-format off
// The NAN forms also hold when the operands are unordered; CNAN holds only then, and CNUM only when they are not.
enum comparison_code : uint8_t {
  CMP_EQ, CMP_NE, CMP_GT, CMP_GE, CMP_LT, CMP_LE,
  CMP_EQNAN, CMP_NENAN, CMP_GTNAN, CMP_GENAN, CMP_LTNAN, CMP_LENAN, CMP_CNAN, CMP_CNUM
};
// clang-format on

enum volatility_kind : uint8_t { NV, MEM_VOL, SUPER_VOL };  // ordinary, volatile access, barrier
enum logic_kind : uint8_t { LOGIC_AND, LOGIC_OR };
enum equivalence_kind : uint8_t { LOGIC_EQV, LOGIC_NEQV };  // NEQV is the exclusive or
enum argument_passing : uint8_t { ARGS_REGS, ARGS_MEM, ARGS_BOTH };
enum register_saving : uint8_t { CALLER_SAVES, CALLEE_SAVES, HYBRID_SAVES };
enum shift_kind : uint8_t { SHIFT_LSL, SHIFT_LSR, SHIFT_ASHL, SHIFT_ASHR, SHIFT_LSZ, SHIFT_LSRZ, SHIFT_LSRS };
enum operand_negation : uint8_t { NEGATE_NONE, NEGATE_LEFT, NEGATE_RIGHT, NEGATE_BOTH };
enum rounding_mode : uint8_t { ROUND_RW, ROUND_RZ, ROUND_RP, ROUND_RM, ROUND_RN, ROUND_RA };
enum packed_half : uint8_t { HALF_LO, HALF_UP, HALF_PN, HALF_LO_UP };  // PN: both at once; LO_UP: one after the other

// Pointers count as integers here.
constexpr bool TC_Is_Integer(operand_type_code t) { return t <= TC_SI64; }
constexpr bool TC_Is_Signed(operand_type_code t) { return t == TC_SI8 || t == TC_SI16 || t == TC_SI32 || t == TC_SI64; }
constexpr bool TC_Is_Unsigned(operand_type_code t) { return t == TC_I8 || t == TC_I16 || t == TC_I32 || t == TC_I64; }
constexpr bool TC_Is_Float(operand_type_code t) { return t >= TC_F32 && t <= TC_F128; }
// The types in which integer arithmetic is done: pointers, and 32 or 64 bits.
constexpr bool TC_Is_Word_Integer(operand_type_code t) { return t == TC_P64 || (t >= TC_I32 && t <= TC_SI64); }

// The comparison that gives the same answer for exchanged operands, and the ones that give the opposite answer.
comparison_code OPER_Comp_Swap(comparison_code code);
comparison_code OPER_Comp_Negate_Int(comparison_code code);
comparison_code OPER_Comp_Negate_Float(comparison_code code);
// Whether the comparison holds of two operands in the order that CONST_Compare gives them, unordered included.
bool OPER_Comp_Holds(comparison_code code, int order);
// The opposite in the IL, where, unlike on the machine, a floating NE is true of a NaN: there EQ and NE are
// opposites in every type.
comparison_code OPER_Comp_Negate_In_IL(comparison_code code, operand_type_code type);

enum modifier_id : uint8_t {
#define MODIFIER(name, type, first_bit, width, values) MOD_##name,
#include "oper/modifiers.def"
};

// The name at `index` of a list such as "AND.OR."; empty past its end.
constexpr std::string_view nth_listed_name(std::string_view list, int index) {
  for (; index > 0 && !list.empty(); --index) list.remove_prefix(list.find('.') + 1);
  return list.substr(0, list.find('.'));
}

struct modifier_field {
  int first_bit;
  int width;
  std::string_view value_names;

  constexpr uint32_t mask() const { return ((1u << width) - 1) << first_bit; }
};

inline constexpr modifier_field modifier_fields[] = {
#define MODIFIER(name, type, first_bit, width, values) {first_bit, width, values},
#include "oper/modifiers.def"
};

// Which modifiers each group has, one bit for each modifier_id.
inline constexpr uint32_t operation_group_modifiers[] = {
#define F(name) (1u << MOD_##name)
#define GROUP(name, layout, modifiers, properties) F(volatility) | modifiers,
#include "oper/groups.def"
#undef F
};

// A value, built like `operation_word(OP_SHIFT, TC_SI32).with_shift(SHIFT_ASHR)`. See modifiers.def for its fields.
class operation_word {
 public:
  constexpr operation_word(operation_group group) : bits_(group) {}

  // The type goes where the group keeps it: in type(), or in second_type() for moves and shifts. A group that has
  // neither ignores it.
  constexpr operation_word(operation_group group, operand_type_code code) : bits_(group) {
    if (has(MOD_type))
      set_type(code);
    else if (has(MOD_second_type))
      set_second_type(code);
  }

  constexpr operation_word(operation_group group, operand_type_code code, comparison_code relation)
      : operation_word(group, code) {
    set_comparison(relation);
  }

  static constexpr operation_word from_bits(uint32_t bits) {
    operation_word word(operation_group{});
    word.bits_ = bits;
    return word;
  }

  constexpr uint32_t bits() const { return bits_; }
  constexpr operation_group group() const { return operation_group(bits_ & group_mask); }
  // The group's field has room for more groups than there are: a word that names one of those has been damaged, and
  // has no layout, properties or name.
  constexpr bool is_known_group() const { return group() < operation_group_count; }
  constexpr const char* group_name() const { return operation_group_names[group()]; }

  // True when the group is one of those given.
  template <class... Groups>
  constexpr bool is(Groups... groups) const {
    return ((group() == groups) || ...);
  }

  constexpr bool has(modifier_id id) const { return operation_group_modifiers[group()] >> id & 1; }
  constexpr uint32_t field(modifier_id id) const {
    return (bits_ & modifier_fields[id].mask()) >> modifier_fields[id].first_bit;
  }
  constexpr void set_field(modifier_id id, uint32_t value) {
    const modifier_field& field = modifier_fields[id];
    bits_ = (bits_ & ~field.mask()) | (value << field.first_bit & field.mask());
  }

#define MODIFIER(name, Type, first_bit, width, values)                    \
  constexpr Type name() const { return Type(field(MOD_##name)); }         \
  constexpr void set_##name(Type value) { set_field(MOD_##name, value); } \
  [[nodiscard]] constexpr operation_word with_##name(Type value) const {  \
    operation_word word = *this;                                          \
    word.set_##name(value);                                               \
    return word;                                                          \
  }
#include "oper/modifiers.def"

  // The word of another group, with every modifier that the two groups share.
  [[nodiscard]] constexpr operation_word with_group(operation_group other) const {
    operation_word word(other);
    const uint32_t shared = operation_group_modifiers[group()] & operation_group_modifiers[other];
    for (int id = 0; shared >> id; ++id)
      if (shared >> id & 1) word.bits_ |= bits_ & modifier_fields[id].mask();
    return word;
  }

  friend constexpr bool operator==(operation_word a, operation_word b) { return a.bits_ == b.bits_; }
  friend constexpr bool operator!=(operation_word a, operation_word b) { return a.bits_ != b.bits_; }

 private:
  static constexpr uint32_t group_mask = 0x1ff;
  uint32_t bits_;
};

// Sets a field that is chosen at run time.
inline void OPER_Set_Field(operation_word* word, modifier_id field, uint32_t value) { word->set_field(field, value); }
// The same on the bits of a word: those of `keep_mask` stay, and `value` goes in at `shift`.
inline void OPER_Set_Field(uint32_t* word, uint32_t value, uint32_t keep_mask, int shift) {
  *word = (*word & keep_mask) | value << shift;
}

// These append to a text. OP_Format gives, for example, "SLOAD.NV.ND.SI32".
void OP_Format(std::string& text, operation_word word);
void OPER_Append_Opcode_Name(std::string& text, operation_group group);
// The same into a bounded buffer (text.h): each returns the new end, or `limit` when the buffer is full.
char* OP_Format(char* end, char* limit, operation_word word);
char* OPER_Append_Opcode_Name(char* end, char* limit, operation_group group);
void OPER_Append_Type_Name(std::string& text, operand_type_code type);
