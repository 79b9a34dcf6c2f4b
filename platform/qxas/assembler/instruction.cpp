// Reads an instruction's operands as its opcode's rules ask for them.

#include <algorithm>
#include <cctype>
#include <limits>

#include "isa.h"
#include "pass.h"

namespace qx::as {
namespace {

// Mnemonics match in any letter case: a lower-case copy is looked up, while the error keeps the
// source's spelling. compares_with_zero is an output, which tells InstructionReader that one
// operand of the returned opcode is not in the text.
const Opcode& opcode_for(std::string_view written, Scanner& in, bool& compares_with_zero) {
  std::string mnemonic(written);
  for (char& c : mnemonic) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Opcode* opcode = find_opcode(mnemonic);
  if (!opcode) throw Error("unknown instruction '" + std::string(written) + "'");
  // `bcc y,label` is `brcc y,0,label`.
  compares_with_zero = opcode->shape == Shape::Jump && in.rest().find('(') == std::string_view::npos;
  // The "r" goes after the first letter, so "bne" becomes "brne". The result is used untested, so
  // each Jump opcode needs such a partner in the table.
  return compares_with_zero ? *find_opcode(mnemonic.insert(1, "r")) : *opcode;
}

// Whether a "(" opens the index and base of an address, and not its displacement.
bool opens_registers(Scanner& in) {
  // A comma inside the first parentheses, or a "%" right after the opening one, means registers.
  // "(8+8)(,%x)" is cut to "(8+8" and so begins with a displacement; "(,%x)" has none.
  if (in.peek() != '(') return false;
  const std::string_view inside = in.rest().substr(0, in.rest().find(')'));
  return inside.find(',') != inside.npos || Scanner(inside.substr(1)).peek() == '%';
}

bool fits_signed_32(int64_t value) { return value == static_cast<int32_t>(value); }

}  // namespace

// Serves one instruction. Operands are read in the order of the opcode's rules, and an Index rule
// has to be followed directly by its Base, because read_address fills both.
class InstructionReader {
 public:
  InstructionReader(Pass& pass, Scanner& in, const Opcode& opcode) : pass_(pass), in_(in), instruction_{&opcode} {}

  Instruction read(bool compares_with_zero) {
    const Opcode& opcode = *instruction_.opcode;
    // With compares_with_zero, operand 1 is skipped and keeps its initial value as the 0. In `bcc
    // y,label` operand 0 takes y, and operand 2 then takes the comma and the label.
    for (unsigned i = 0; i < opcode.operand_count; ++i)
      if (!(compares_with_zero && i == 1)) read_operand(i);
    const std::string problem = check_operands(instruction_);
    if (!problem.empty()) throw Error(problem);
    return instruction_;
  }

 private:
  void read_operand(unsigned i) {
    const OperandRule& rule = instruction_.opcode->rules[i];
    Operand& operand = instruction_.operands[i];
    if (rule.syntax == Syntax::Base) return;
    // Tested before the comma is asked for, or leaving out the operand would be an error. The kind
    // is still set: a mask where the rule takes nothing else, otherwise an integer.
    if (rule.syntax == Syntax::Optional && in_.at_end()) {
      operand.kind = rule.kinds == kMask ? kMask : kInteger;
      return;
    }
    // A subscript follows its operand without a comma, as in `a(b)`. A pair is written `(a,b)`:
    // PairFirst takes the "(", this line the comma and PairSecond the ")".
    if (i > 0 && rule.syntax != Syntax::Subscript) in_.expect(",");
    if (rule.syntax == Syntax::Index) return read_address(operand, instruction_.operands[i + 1]);
    if (rule.syntax == Syntax::Label) return read_label();
    if (rule.syntax == Syntax::Number) {
      instruction_.displacement = pass_.constant(in_, "a service", 0, std::numeric_limits<int32_t>::max());
      return;
    }
    if (rule.syntax == Syntax::Subscript || rule.syntax == Syntax::PairFirst) in_.expect("(");
    operand = read_plain();
    if (rule.syntax == Syntax::Subscript || rule.syntax == Syntax::PairSecond) in_.expect(")");
  }

  Operand read_register() {
    const char* const start = in_.rest().data();
    if (!in_.accept("%")) in_.fail("a register");
    const std::string_view word = in_.word();
    const std::string_view name(start, word.data() + word.size() - start);
    if (const std::optional<Operand> found = find_register(name)) return *found;
    throw Error("unknown register '" + std::string(name) + "'");
  }

  Operand read_plain() {
    if (in_.peek() == '%') return read_register();
    if (in_.at_end() || in_.peek() == ',') in_.fail("an operand");
    const bool parenthesised = in_.peek() == '(';
    const int64_t value = pass_.constant(in_);
    // A digit right after a closed parenthesis cannot continue an expression, so it is the second
    // part of a mask. "(32)0" gives value 32 and bit 0; "(32)" alone is the integer 32.
    if (!parenthesised || !std::isdigit(static_cast<unsigned char>(in_.peek()))) return {kInteger, value};
    const uint64_t bit = in_.number();
    if (value < 0 || value > 63 || bit > 1) throw Error("a mask immediate is (0..63)0 or (0..63)1");
    return {kMaskImmediate, static_cast<int64_t>(mask_immediate(value, bit))};
  }

  void read_label() {
    const Value target = pass_.expression(in_);
    if (!target.plus) throw Error("expected a label");
    // An undefined symbol has no section and so is left to the linker too. A weak one is left
    // although its place is known, because another definition may replace it.
    if (target.plus->section != pass_.section_ || target.plus->binding == Symbol::Binding::Weak)
      return pass_.add_fixup(offset(), R_QX_BRANCH32, target);
    const int64_t distance = require_constant(subtract(target, pass_.dot_));
    if (distance % kInstructionSize) throw Error("the target is not at an instruction");
    set_displacement(distance);
  }

  void read_address(Operand& index, Operand& base) {
    const Value displacement = opens_registers(in_) ? Value{} : pass_.expression(in_);
    const std::optional<Relocation> suffix = read_suffix();
    if (in_.accept("(")) {
      if (in_.peek() != ',') index = read_plain();
      if (in_.accept(",")) base = read_register();
      in_.expect(")");
    }
    if (suffix) return relocate(*suffix, displacement);
    if (displacement.is_constant()) return set_displacement(displacement.constant);
    if (!displacement.plus || !displacement.plus->section) return pass_.add_fixup(offset(), R_QX_DISP32, displacement);

    // The symbol lies in a section whose final address is unknown here, so it is reached only
    // through a register announced for that same section. With 256 announced, a symbol at 264
    // becomes displacement 8 on that register. A scalar base in the source leaves no room for it.
    const std::optional<Pass::BaseRegister>& announced = pass_.base_;
    const Shape shape = instruction_.opcode->shape;
    if (!announced || announced->address.plus->section != displacement.plus->section || base.kind == kScalar ||
        (shape != Shape::Load && shape != Shape::Store))
      throw Error("an address does not fit in a displacement; use @LO and @HI");
    base = {kScalar, announced->number};
    set_displacement(require_constant(subtract(displacement, announced->address)));
  }

  std::optional<Relocation> read_suffix() {
    if (!in_.accept("@")) return std::nullopt;
    const std::string_view name = in_.word();
    const std::string_view half = name.substr(name.size() - std::min<size_t>(name.size(), 2));
    if (half == "LO" || half == "HI")
      for (const RelocationPair& pair : kRelocationPairs)
        if (name.substr(0, name.size() - 2) == pair.prefix) return static_cast<Relocation>(pair.low + (half == "HI"));
    throw Error("unknown suffix '@" + std::string(name) + "'");
  }

  // With a plain number both halves are known here and need no fixup: 0x180000000 gives 1 for HI
  // and -2147483648 for LO, which is 0x80000000 read as signed.
  void relocate(Relocation type, const Value& value) {
    if (value.is_constant() && (type == R_QX_LO || type == R_QX_CALL_LO))
      instruction_.displacement = static_cast<int32_t>(value.constant);
    else if (value.is_constant() && (type == R_QX_HI || type == R_QX_CALL_HI))
      instruction_.displacement = static_cast<int32_t>(value.constant >> 32);
    else
      pass_.add_fixup(offset(), type, value);
  }

  void set_displacement(int64_t value) {
    const Shape shape = instruction_.opcode->shape;
    // These two shapes also accept 32 bits written as an unsigned number, so 0xffffffff is stored
    // as -1. For the others it is out of range.
    const bool takes_pattern = shape == Shape::Address || shape == Shape::UpperAddress;
    if (!fits_signed_32(value) && !(takes_pattern && value == static_cast<uint32_t>(value)))
      throw Error("the displacement " + std::to_string(value) + " does not fit in 32 bits");
    instruction_.displacement = static_cast<int32_t>(value);
  }

  // Uses dot_ and not here(), since instruction() has already enlarged the section and here() is
  // now the end of this instruction.
  uint64_t offset() const { return pass_.dot_.constant; }

  Pass& pass_;
  Scanner& in_;
  Instruction instruction_;
};

void Pass::instruction(std::string_view mnemonic, Scanner& in) {
  if (mnemonic.front() == '.') throw Error("unknown directive '" + std::string(mnemonic) + "'");
  // The space is taken first, so that an error that a later pass no longer has moves no label.
  const uint64_t offset = section_->size;
  section_->append_zeros(kInstructionSize);
  section_->alignment = std::max<uint64_t>(section_->alignment, kInstructionSize);
  bool compares_with_zero = false;
  const Opcode& opcode = opcode_for(mnemonic, in, compares_with_zero);
  if (!(section_->flags & SHF_EXECINSTR)) throw Error("section '" + section_->name + "' is not for instructions");
  if (offset % kInstructionSize) throw Error("the instruction is not at a multiple of 8 bytes");
  try {
    section_->patch(offset, encode(InstructionReader(*this, in, opcode).read(compares_with_zero)), kInstructionSize);
  } catch (const Error& error) {
    throw Error(std::string(mnemonic) + ": " + error.what());
  }
}

}  // namespace qx::as
