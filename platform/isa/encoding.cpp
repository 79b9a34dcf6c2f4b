// Instructions as words and as text. An operand's field numbers the choices that its rule allows, kind after kind.

#include <algorithm>

#include "isa.h"

namespace qx {
namespace {

// The opcode's number takes the bits from 54 up, and the operand fields are packed downwards from
// bit 53. Where there is a displacement, it takes bits 0 to 31.
constexpr unsigned kOpcodeShift = 54;
// Counts 0 to 63, each with a bit of 0 or 1.
constexpr unsigned kMaskImmediates = 128;
// In rising order of the enum's values. encode_field adds up the kinds that compare lower than the
// operand's, while decode_field walks this list, so the two agree only in this order.
constexpr OperandKind kKinds[] = {kScalar, kVector, kMask, kInteger, kMaskImmediate};

struct NamedRegister {
  std::string_view name;
  unsigned number;
};
constexpr NamedRegister kNamedRegisters[] = {{"%sl", kSl}, {"%fp", kFp},   {"%lr", kLr},  {"%sp", kSp},
                                             {"%tp", kTp}, {"%got", kGot}, {"%plt", kPlt}};

struct Bank {
  std::string_view prefix;
  OperandKind kind;
  unsigned size;
};
// "%vm" has to come before "%v": find_register stops at the first prefix that matches without a
// number behind it, so "%vm1" would end at "%v" with "m1" left over.
constexpr Bank kBanks[] = {
    {"%s", kScalar, kScalarRegisters}, {"%vm", kMask, kMaskRegisters}, {"%v", kVector, kVectorRegisters}};

// How many codes a kind takes up in the field: none if the rule forbids it. Both ends of an
// integer range count, so -64 to 63 gives 128.
unsigned choices(const OperandRule& rule, OperandKind kind) {
  if (!(rule.kinds & kind)) return 0;
  for (const Bank& bank : kBanks)
    if (bank.kind == kind) return bank.size;
  return kind == kInteger ? rule.highest - rule.lowest + 1 : kMaskImmediates;
}

// The fewest bits that tell the choices apart. A scalar register or an integer from 0 to 255 makes
// 64 + 256 = 320 choices and needs 9 bits; a rule with a single choice needs none.
unsigned field_width(const OperandRule& rule) {
  unsigned total = 0, width = 0;
  for (OperandKind kind : kKinds) total += choices(rule, kind);
  while (1u << width < total) ++width;
  return width;
}

// 2 * count + bit
unsigned mask_immediate_code(uint64_t value) {
  // The count is at most 63, so the lowest bit is still the opposite of the leading ones.
  // 0x00FFFFFFFFFFFFFF ends in 1, so bit is 0; its 56 ones leave a count of 8, and the code is 16.
  // The value must have the shape that mask_immediate makes, because nothing but its low bit and
  // its number of ones is looked at.
  const bool bit = !(value & 1);
  return 2 * (64 - __builtin_popcountll(bit ? ~value : value)) + bit;
}

// Numbers the operand within its kind, then skips the codes of the kinds before it. With scalars
// and 0 to 255 allowed, %s3 becomes 3 and the integer 5 becomes 64 + 5 = 69.
unsigned encode_field(const OperandRule& rule, const Operand& operand) {
  unsigned code = operand.kind == kMaskImmediate ? mask_immediate_code(operand.value)
                  : operand.kind == kInteger     ? operand.value - rule.lowest
                                                 : operand.value;
  for (OperandKind kind : kKinds)
    if (kind < operand.kind) code += choices(rule, kind);
  return code;
}

// Undoes encode_field by taking off one kind's choices after another: 69 is not below 64, leaves
// 5, and falls among the integers.
std::optional<Operand> decode_field(const OperandRule& rule, unsigned code) {
  for (OperandKind kind : kKinds) {
    if (code < choices(rule, kind)) {
      if (kind == kMaskImmediate) return Operand{kind, static_cast<int64_t>(mask_immediate(code / 2, code % 2))};
      return Operand{kind, int64_t{code} + (kind == kInteger ? rule.lowest : 0)};
    }
    code -= choices(rule, kind);
  }
  // A field may have room for more codes than there are choices: 320 choices in 9 bits leave 320
  // to 511 without a meaning.
  return std::nullopt;
}

// These syntaxes print the instruction's displacement, so the low half of the word is reserved for
// it.
bool has_displacement(const Opcode& opcode) {
  return std::any_of(opcode.rules.begin(), opcode.rules.end(), [](const OperandRule& rule) {
    return rule.syntax == Syntax::Index || rule.syntax == Syntax::Label || rule.syntax == Syntax::Number;
  });
}

std::string describe(const OperandRule& rule) {
  std::string text;
  auto offer = [&](OperandKind kind, const std::string& what) {
    if (rule.kinds & kind) text += (text.empty() ? "" : " or ") + what;
  };
  offer(kVector, "a vector register");
  offer(kScalar, "a scalar register");
  offer(kMask, "a mask register");
  offer(kMaskImmediate, "a mask immediate");
  // A range of one value is named by that value alone, as in "expected 0, not 3".
  const std::string highest = std::to_string(rule.highest);
  offer(kInteger,
        rule.lowest == rule.highest ? highest : "an integer from " + std::to_string(rule.lowest) + " to " + highest);
  return text;
}

std::string check_operand(const OperandRule& rule, const Operand& operand) {
  const bool out_of_range = operand.kind == kInteger && (operand.value < rule.lowest || operand.value > rule.highest);
  if (!(rule.kinds & operand.kind) || out_of_range) return "expected " + describe(rule) + ", not " + to_text(operand);
  // An integer passes here, since a zero may stand in place of a register pair.
  if (rule.pair && (operand.kind & (kScalar | kMask)) && operand.value % 2)
    return "a register pair must start at an even register, not " + to_text(operand);
  if (rule.written && operand.kind == kMask && operand.value == 0) return "%vm0 cannot be written";
  return "";
}

}  // namespace

// The count must stay below 64, as a shift by the full width is undefined. (8)1 is
// 0xFF00000000000000, (8)0 is 0x00FFFFFFFFFFFFFF, and (0)1 is 0.
uint64_t mask_immediate(unsigned count, bool bit) { return bit ? ~(~0ull >> count) : ~0ull >> count; }

std::optional<Operand> find_register(std::string_view name) {
  for (const Bank& bank : kBanks) {
    if (name.substr(0, bank.prefix.size()) != bank.prefix) continue;
    const std::string_view digits = name.substr(bank.prefix.size());
    // Leaves the banks but not the search: "%sl" matches the prefix "%s" and is then found among
    // the named registers. Two digits at most also keep the number from overflowing.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != digits.npos) break;
    unsigned number = 0;
    for (char digit : digits) number = number * 10 + (digit - '0');
    if (number < bank.size) return Operand{bank.kind, number};
  }
  for (const NamedRegister& named : kNamedRegisters)
    if (named.name == name) return Operand{kScalar, named.number};
  return std::nullopt;
}

std::string check_operands(const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  for (unsigned i = 0; i < opcode.operand_count; ++i) {
    std::string problem = check_operand(opcode.rules[i], instruction.operands[i]);
    if (!problem.empty()) return problem;
  }
  // The rules look at one operand at a time, so a condition on two of them together is tested
  // here.
  if (opcode.shape == Shape::Lanes && opcode.operation == Operation::Divide &&
      instruction.operands[1].kind != kVector && instruction.operands[2].kind != kVector)
    return "the dividend or the divisor must be a vector register";
  return "";
}

uint64_t encode(const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  // The number is the opcode's place in the table, so the pointer must come from all_opcodes().
  // Adding one keeps 0 free, and an all-zero word does not decode.
  uint64_t word = static_cast<uint64_t>(&opcode - all_opcodes().data() + 1) << kOpcodeShift;
  unsigned shift = kOpcodeShift;
  for (unsigned i = 0; i < opcode.operand_count; ++i) {
    // The first operand gets the highest bits: two fields of 6 bits start at bits 48 and 42.
    shift -= field_width(opcode.rules[i]);
    word |= uint64_t{encode_field(opcode.rules[i], instruction.operands[i])} << shift;
  }
  // Without the cast to unsigned, a negative displacement would be sign-extended over the opcode
  // and operand fields.
  return has_displacement(opcode) ? word | static_cast<uint32_t>(instruction.displacement) : word;
}

std::optional<Instruction> decode(uint64_t word) {
  // An opcode field of 0 wraps round to the largest number and fails the bounds test below.
  const uint64_t index = (word >> kOpcodeShift) - 1;
  if (index >= all_opcodes().size()) return std::nullopt;
  const Opcode& opcode = all_opcodes()[index];
  Instruction instruction{&opcode};
  unsigned shift = kOpcodeShift;
  for (unsigned i = 0; i < opcode.operand_count; ++i) {
    const unsigned width = field_width(opcode.rules[i]);
    shift -= width;
    const std::optional<Operand> operand = decode_field(opcode.rules[i], word >> shift & ((1u << width) - 1));
    if (!operand) return std::nullopt;
    instruction.operands[i] = *operand;
  }
  if (has_displacement(opcode)) instruction.displacement = static_cast<int32_t>(word);
  // Encoding again catches bits set outside the fields, so a word that decodes is the one that
  // encode gives back. The check catches what a field alone cannot show, such as a pair that
  // starts at an odd register.
  if (!check_operands(instruction).empty() || encode(instruction) != word) return std::nullopt;
  return instruction;
}

std::string to_text(const Operand& operand) {
  if (operand.kind == kMaskImmediate) {
    const unsigned code = mask_immediate_code(operand.value);
    return "(" + std::to_string(code / 2) + (code % 2 ? ")1" : ")0");
  }
  // Names go before numbers, so %s11 prints as "%sp"; find_register takes either.
  for (const NamedRegister& named : kNamedRegisters)
    if (operand.kind == kScalar && operand.value == named.number) return std::string(named.name);
  for (const Bank& bank : kBanks)
    if (bank.kind == operand.kind) return std::string(bank.prefix) + std::to_string(operand.value);
  return std::to_string(operand.value);
}

std::string to_text(const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  const std::string displacement = std::to_string(instruction.displacement);
  std::string text = opcode.mnemonic;
  for (unsigned i = 0; i < opcode.operand_count; ++i) {
    const Operand& operand = instruction.operands[i];
    // %s0 is a register like the others and is still printed; a zero integer or %vm0 counts as
    // left out.
    const bool absent = operand.value == 0 && (operand.kind & (kInteger | kMask));
    const std::string separator = i == 0 ? " " : ",";
    switch (opcode.rules[i].syntax) {
      case Syntax::Plain: text += separator + to_text(operand); break;
      case Syntax::Optional: text += absent ? "" : separator + to_text(operand); break;
      case Syntax::Index: text += separator + displacement + "(" + (absent ? "" : to_text(operand)); break;
      case Syntax::Base:
        // With displacement 16, no index and no base leave "16(", which is cut to "16". A base
        // alone gives "16(,%s1)" and an index alone "16(%s2)".
        if (absent && text.back() == '(')
          text.pop_back();
        else
          text += absent ? ")" : "," + to_text(operand) + ")";
        break;
      case Syntax::Subscript: text += "(" + to_text(operand) + ")"; break;
      case Syntax::PairFirst: text += separator + "(" + to_text(operand); break;
      case Syntax::PairSecond: text += separator + to_text(operand) + ")"; break;
      // A negative displacement brings its own sign: ".-8", but ".+8".
      case Syntax::Label: text += separator + (instruction.displacement < 0 ? "." : ".+") + displacement; break;
      case Syntax::Number: text += separator + displacement; break;
    }
  }
  return text;
}

}  // namespace qx
