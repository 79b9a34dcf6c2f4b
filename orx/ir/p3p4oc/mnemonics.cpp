// The assembler's name for each opcode: the stem of its group, completed by one of the rules below.

#include <array>
#include <iterator>

#include "p3p4oc/opcode.h"
#include "util/fatal.h"

namespace {

using std::string;

// A rule gives this for a combination that is no instruction.
const string NONE;

template <class... Types>
bool among(operand_type_code type, Types... types) {
  return ((type == types) || ...);
}

bool is_narrow_signed(operand_type_code type) { return among(type, TC_SI8, TC_SI16, TC_SI32); }
bool is_narrow_unsigned(operand_type_code type) { return among(type, TC_I8, TC_I16, TC_I32); }
// A pointer counts as a signed 64-bit number, so integer() spells TC_P64 with "s.l" like TC_SI64.
// Rules that must refuse pointers have to do so themselves.
bool is_long_signed(operand_type_code type) { return among(type, TC_SI64, TC_P64); }
bool is_short_float(operand_type_code type) { return among(type, TC_F32, TC_F64); }
// Relies on the order of comparison_code: everything numbered up to CMP_LE passes. The rules use
// it to keep integers away from the comparisons that concern NaN.
bool is_ordered(comparison_code comparison) { return comparison <= CMP_LE; }

// Both arguments are evaluated before the call, so a mnemonic is built even where it is then
// refused. The code that builds it must therefore cope with every type, not only the admitted
// ones.
string when(bool exists, const string& mnemonic) { return exists ? mnemonic : NONE; }

// Has no refusal of its own: a float other than F32 and F64 falls to ".q", and a type that is
// neither float nor narrow integer falls to ".l". Callers reject what does not exist.
string format_suffix(operand_type_code type) {
  if (TC_Is_Float(type)) return type == TC_F32 ? ".s" : type == TC_F64 ? ".d" : ".q";
  return is_narrow_signed(type) || is_narrow_unsigned(type) ? ".w" : ".l";
}

// Only integers of up to 32 bits need to be told how they fill a 64-bit register; for other types
// this is empty.
string extension_suffix(operand_type_code type) {
  return is_narrow_signed(type) ? ".sx" : is_narrow_unsigned(type) ? ".zx" : "";
}

string half_suffix(operation_word word) { return word.half() == HALF_LO ? ".lo" : word.half() == HALF_UP ? ".up" : ""; }

string condition(operation_word word) {
  // Indexed by the number of the comparison, so the order must stay that of comparison_code.
  constexpr const char* CONDITIONS[] = {"eq",    "ne",    "gt",    "ge",    "lt",    "le",  "eqnan",
                                        "nenan", "gtnan", "genan", "ltnan", "lenan", "nan", "num"};
  return CONDITIONS[word.comparison()];
}

string shift_stem(operation_word word) {
  constexpr const char* STEMS[] = {"sll", "srl", "sla", "sra"};
  return STEMS[word.shift()];
}

// What the flags of the group, whichever it has, add at the end.
string flag_suffixes(operation_word word) {
  constexpr const char* ROUNDINGS[] = {"", ".rz", ".rp", ".rm", ".rn", ".ra"};
  string text;
  // Each field is asked for only after has() has said that the group carries it. The order of
  // these lines is the order of the suffixes in the mnemonic.
  if (word.has(MOD_inexact) && word.inexact()) text += ".nex";
  // Unlike the other flags this one adds text for both of its values, so a group that has it
  // cannot go without a suffix.
  if (word.has(MOD_finds_last)) text += word.finds_last() ? ".lst" : ".fst";
  if (word.has(MOD_rounding)) text += ROUNDINGS[word.rounding()];
  if (word.has(MOD_uncached) && word.uncached()) text += ".nc";
  // The sense is reversed: the suffix marks the absence of the flag, and a non-overtaking
  // operation is spelled without one.
  if (word.has(MOD_non_overtaking) && !word.non_overtaking()) text += ".ot";
  return text;
}

namespace rules {

string none(const string&, operation_word) { return NONE; }
string plain(const string& stem, operation_word) { return stem; }

// Scalar instructions, and the vector ones that are named like them.

string integer(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // Signed types carry "s" and unsigned ones "u" before the format. SI32 adds "s.w.sx" to the
  // stem, I32 "u.w" and I64 "u.l"; the unsigned forms name no extension.
  if (is_narrow_signed(type)) return stem + "s.w.sx";
  if (is_long_signed(type)) return stem + "s.l";
  return when(TC_Is_Unsigned(type), stem + "u" + format_suffix(type));
}

// The type test comes on top of that in integer(), which would also accept unsigned types,
// pointers and the 8-bit and 16-bit types.
string extreme(const string& stem, operation_word word) {
  return when(among(word.type(), TC_SI32, TC_SI64), integer(stem, word));
}

string any_float(const string& stem, operation_word word) { return stem + format_suffix(word.type()); }

string short_float(const string& stem, operation_word word) {
  return when(is_short_float(word.type()), any_float(stem, word) + flag_suffixes(word));
}

string conditional_move(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // An unsigned type passes none of the three tests, so such a combination has an opcode number
  // but no mnemonic. The condition comes last here, after a dot; branch() puts it before the
  // format.
  return when(is_narrow_signed(type) || is_long_signed(type) || is_short_float(type),
              stem + format_suffix(type) + "." + condition(word));
}

string branch(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // OP_IF_CMPZ admits just two integer types, the other groups any signed one. Integers must also
  // have an ordered comparison, while F32 and F64 may use the NaN conditions too. With SI32 and
  // "gt" the stem is followed by "gt.w".
  const bool integer_exists = word.is(OP_IF_CMPZ) ? among(type, TC_SI32, TC_SI64) : TC_Is_Signed(type);
  return when(is_short_float(type) || (integer_exists && is_ordered(word.comparison())),
              stem + condition(word) + format_suffix(type));
}

string float_to_float(const string& stem, operation_word word) {
  const operand_type_code to = word.result_type(), from = word.type();
  // OP_FCNV may convert to any float type, the other groups only between F32 and F64. The
  // destination is spelled first: from F64 to F32 gives ".s.d".
  const bool exists = word.is(OP_FCNV) ? TC_Is_Float(to) : is_short_float(to) && is_short_float(from);
  return when(exists && to != from, stem + format_suffix(to) + format_suffix(from));
}

string float_to_integer(const string& stem, operation_word word) {
  const operand_type_code to = word.result_type(), from = word.type();
  // A 32-bit result may come from F32 or F64, a 64-bit one only from F64 and only signed.
  const bool exists = among(to, TC_SI32, TC_I32) ? is_short_float(from) : to == TC_SI64 && from == TC_F64;
  // OP_FIX always truncates, so its rounding is written here and not read from a field. From F64
  // to SI32 it ends in ".w.d.sx.rz".
  const string rounding = word.is(OP_FIX) ? ".rz" : flag_suffixes(word);
  return when(exists, stem + format_suffix(to) + format_suffix(from) + extension_suffix(to) + rounding);
}

string integer_to_float(const string& stem, operation_word word) {
  const operand_type_code to = word.result_type(), from = word.type();
  // The unsigned and pointer sources are admitted for OP_VILFLOAT alone. A 64-bit source converts
  // only to F64, whereas SI32 converts to F32 as well.
  const bool from_long = from == TC_SI64 || (word.is(OP_VILFLOAT) && among(from, TC_I64, TC_P64));
  const bool exists = from == TC_SI32 ? is_short_float(to) : from_long && to == TC_F64;
  return when(exists, stem + format_suffix(to) + format_suffix(from));
}

string store(const string& stem, operation_word word) {
  // The letters tell the width, not the sign, since a store drops the upper bits either way. A
  // 32-bit integer is "l" and F32 is "u", the letters that packed_broadcast() uses for the lower
  // and upper half; remaining types use the bare stem.
  const operand_type_code type = word.type();
  if (among(type, TC_SI8, TC_I8)) return stem + "1b";
  if (among(type, TC_SI16, TC_I16)) return stem + "2b";
  if (among(type, TC_SI32, TC_I32)) return stem + "l";
  return type == TC_F32 ? stem + "u" : stem;
}

string load(const string& stem, operation_word word) {
  // A load is named like the store of its type, plus the extension that fills the register: SI16
  // gives "2b.sx" after the stem, and I32 gives "l.zx".
  string mnemonic = store(stem, word) + extension_suffix(word.type());
  if (!word.dismissable()) return mnemonic;
  // The "d" goes in front of the whole name. Types that pass neither test have no dismissable
  // form, although their ordinary load exists.
  return when(TC_Is_Word_Integer(word.type()) || TC_Is_Float(word.type()), "d" + mnemonic);
}

string shift(const string&, operation_word word) {
  const operand_type_code type = word.second_type();
  // This must precede the test for TC_N64, because the logical right shift is the one shift which
  // that type has.
  if (word.shift() == SHIFT_LSR) return when(!is_narrow_signed(type), "srl");
  if (type == TC_N64) return NONE;
  if (word.shift() == SHIFT_LSL) return "sll";
  // An arithmetic right shift of an unsigned 64-bit number brings in zeros, so the logical
  // instruction does it.
  if (word.shift() == SHIFT_ASHR && type == TC_I64) return "srl";
  // What is left depends on the type: an arithmetic right shift of SI32 becomes "sra.w.sx".
  return shift_stem(word) + format_suffix(type) + extension_suffix(type);
}

string and_or(const string&, operation_word word) {
  // The stem is not used, because one group covers both instructions. A form with a negated
  // operand has a number but no mnemonic.
  return when(word.negated_operands() == NEGATE_NONE, word.logic() == LOGIC_AND ? "and" : "or");
}

string exclusive_or(const string& stem, operation_word word) { return when(word.equivalence() == LOGIC_NEQV, stem); }
string load_immediate(const string& stem, operation_word word) { return word.upper() ? stem + ".sl" : stem; }

// Vector instructions.

string vector_integer(const string& stem, operation_word word) {
  return when(TC_Is_Word_Integer(word.type()), integer(stem, word));
}

string vector_extreme(const string& stem, operation_word word) {
  return when(!TC_Is_Unsigned(word.type()), vector_integer(stem, word));
}

string vector_shift(const string& stem, operation_word word) {
  const operand_type_code type = word.second_type();
  if (!among(type, TC_SI32, TC_SI64, TC_I32, TC_I64)) return NONE;
  // Logical shifts name no format, while the others do. Unlike the scalar rule, this one keeps the
  // group's stem and writes no ".zx" for I32.
  if (word.shift() == SHIFT_LSL || word.shift() == SHIFT_LSR) return stem + shift_stem(word);
  return stem + shift_stem(word) + format_suffix(type) + (type == TC_SI32 ? ".sx" : "");
}

string vector_memory(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // Only what brings SI32 elements into a register can extend them, so stores and scatters get no
  // ".sx". A 2D load of SI32 adds "l2d.sx" to the stem, and then the flags.
  const bool extends_sign = type == TC_SI32 && word.is(OP_VLD, OP_VLD2D, OP_VGT);
  return when(TC_Is_Word_Integer(type) || is_short_float(type), store(stem, word) +
                                                                    (word.is(OP_VLD2D, OP_VST2D) ? "2d" : "") +
                                                                    (extends_sign ? ".sx" : "") + flag_suffixes(word));
}

// Compared in 64 bits, a zero-extended I32 is in the right order as a signed number.
string signed_format_suffix(operand_type_code type) { return format_suffix(type == TC_I32 ? TC_SI64 : type); }

string form_mask(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // Floats take any comparison, integers only an ordered one. For "gt", SI32 gives ".w.gt" and I32
  // gives ".l.gt".
  return when(is_short_float(type) || (among(type, TC_SI32, TC_SI64, TC_I32) && is_ordered(word.comparison())),
              stem + signed_format_suffix(type) + "." + condition(word));
}

string extreme_element(const string& stem, operation_word word) {
  const operand_type_code type = word.type();
  // Here ".sx" follows the flags: the first SI32 element is spelled ".w.fst.sx".
  return when(among(type, TC_SI32, TC_SI64, TC_I32),
              stem + signed_format_suffix(type) + flag_suffixes(word) + (type == TC_SI32 ? ".sx" : ""));
}

string no_pointer(const string& stem, operation_word word) { return when(word.type() != TC_P64, stem); }

string sum(const string& stem, operation_word word) {
  return no_pointer(stem + format_suffix(word.type()) + extension_suffix(word.type()), word);
}

string broadcast(const string& stem, operation_word word) { return word.second_type() == TC_F32 ? stem + "u" : stem; }

// Packed instructions.

string packed(const string& stem, operation_word word) { return stem + half_suffix(word) + flag_suffixes(word); }
// The instruction works on the whole packed register, so a single half names nothing.
string both_halves(const string& stem, operation_word word) { return when(word.half() == HALF_PN, stem); }
string packed_shift(const string& stem, operation_word word) { return packed(stem + shift_stem(word), word); }

string packed_integer(const string& stem, operation_word word) {
  // Any type but SI32 is spelled "u"; a rule that needs a narrower choice tests the type first, as
  // packed_extreme() does.
  return packed(stem + (word.type() == TC_SI32 ? "s" : "u"), word);
}

string packed_extreme(const string& stem, operation_word word) {
  return when(word.type() == TC_SI32, packed_integer(stem, word));
}

string packed_to_integer(const string& stem, operation_word word) {
  return when(word.result_type() == TC_SI32, packed(stem, word));
}

string packed_to_float(const string& stem, operation_word word) {
  return when(word.result_type() == TC_F32 && word.type() == TC_SI32, packed(stem, word));
}

string packed_form_mask(const string& stem, operation_word word) {
  // A mask is formed for one half at a time, so the combined form is refused. The lower half of
  // F32 with "gt" gives ".s.lo.gt".
  return when(word.half() != HALF_PN && (word.type() == TC_F32 || is_ordered(word.comparison())),
              stem + format_suffix(word.type()) + half_suffix(word) + "." + condition(word));
}

// One half is moved by the ordinary instruction for that half.
string packed_broadcast(const string& stem, operation_word word) {
  return word.half() == HALF_PN ? "p" + stem : stem + (word.half() == HALF_LO ? "l" : "u");
}

string packed_memory(const string& stem, operation_word word) {
  // For both halves the stem is already complete and takes no "p", so packed_broadcast() is asked
  // only about a single half.
  const string mnemonic = word.half() == HALF_PN ? stem : packed_broadcast(stem, word);
  return when(among(word.type(), TC_SI32, TC_I32, TC_F32), mnemonic + flag_suffixes(word));
}

}  // namespace rules

// One row for each opcode group. Rows are matched to descriptors by position alone, so both tables
// have to expand the same list in the same order; the assertion below compares only their lengths.
struct spelling {
  const char* stem;
  string (*rule)(const string& stem, operation_word word);
};

constexpr spelling spellings[] = {
#define FIELD(name)
#define OPCODE_GROUP(group, stem, rule, ...) {stem, rules::rule},
#include "p3p4oc/opcode_groups.def"
};
static_assert(std::size(spellings) == opcode_descriptor_table.size());

string spell(OPCODE opcode) {
  const operation_word word = OC_Word(opcode);
  // The position is the distance of the descriptor from the start of its table. This works because
  // OC_Group_Descriptor returns a reference into that table and not a copy.
  const spelling& row = spellings[&OC_Group_Descriptor(word) - opcode_descriptor_table.data()];
  return row.rule(row.stem, word);
}

// The table ends before the last packed mask opcode and the mask pairs, which name no instruction.
constexpr int MNEMONIC_TABLE_SIZE = 2493;
// Every number that the loop below passes to spell() must be an opcode, or OC_Word stops with an
// internal error.
static_assert(MNEMONIC_TABLE_SIZE <= OPCODE_COUNT);

// Spelled once, on the first question, after start-up has laid out the opcodes; a lookup then allocates nothing.
const std::array<string, MNEMONIC_TABLE_SIZE>& mnemonic_table() {
  static const auto table = [] {
    std::array<string, MNEMONIC_TABLE_SIZE> spelled;
    // Starts past OC_NULL, which OC_Word rejects; entry 0 stays empty.
    for (int number = OC_NULL + 1; number < MNEMONIC_TABLE_SIZE; ++number) spelled[number] = spell(OPCODE(number));
    return spelled;
  }();
  return table;
}

const string& spelling_of(OPCODE opcode) {
  // Tested before the table is touched, so a number outside it, negative ones included, is
  // answered without building or reading anything.
  if (opcode <= OC_NULL || opcode >= MNEMONIC_TABLE_SIZE) return NONE;
  return mnemonic_table()[opcode];
}

}  // namespace

// An empty spelling stands for "no instruction", both for refused combinations and for numbers
// outside the table.
bool OC_Has_Mnemonic(OPCODE opcode) { return !spelling_of(opcode).empty(); }

const char* opcode_mnemonic(OPCODE opcode) {
  require(OC_Has_Mnemonic(opcode), "Unknown OPCODE.");
  // The pointer leads into the static table, whose strings do not change once built, so callers
  // need not copy or free it.
  return spelling_of(opcode).c_str();
}
