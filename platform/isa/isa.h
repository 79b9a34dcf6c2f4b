// The QX instruction set as data: what each mnemonic takes and does, and how an instruction is encoded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registers.h"

namespace qx {

constexpr unsigned kInstructionSize = 8;
constexpr unsigned kMaxOperands = 5;

// Where an instruction gets its values and puts its results.
enum class Shape : uint8_t {
  Address,
  UpperAddress,
  Scalar,
  ScalarInPlace,
  Quad,
  Load,
  DismissableLoad,
  Store,
  ConditionalMove,
  Branch,
  Jump,
  Call,
  NextAddress,
  MonitorCall,
  HostCall,
  NoEffect,
  SetLength,
  GetLength,
  GetMaxLength,
  GetLane,
  SetLane,
  MaskLogic,
  GetMaskWord,
  SetMaskWord,
  // These depend on the vector length.
  VectorLoad,
  VectorStore,
  Lanes,
  Sequence,
  Rotate,
  Merge,
  Compress,
  Expand,
  Reduce,
  Extreme,
  Recurrence,
  FormMask,
  CountMask,
};

// What it computes from them.
enum class Operation : uint8_t {
  None,
  Copy,
  Convert,
  Add,
  Subtract,
  Multiply,
  Divide,
  Compare,
  Relate,
  Max,
  Min,
  And,
  Or,
  Xor,
  Equivalent,
  NotAnd,
  Not,
  ShiftLeft,
  ShiftRight,
  ShiftRightSigned,
  DoubleShiftLeft,
  DoubleShiftRight,
  ShiftAndAdd,
  Shuffle,
  LeadingZeros,
  CountOnes,
  PastLastOne,
  ReverseBits,
  ReverseBytes,
  SquareRoot,
  Reciprocal,
  InverseRoot,
  InverseRootOrZero,
  FusedAdd,
  FusedSubtract,
  NegatedFusedAdd,
  NegatedFusedSubtract,
  AddThenMultiply,
  SubtractThenMultiply,
  MultiplyThenAdd,
  MultiplyThenSubtract,
  // How a vector access finds its addresses.
  Strided,
  Tiled,
  Listed,
};

enum class Type : uint8_t { None, S8, U8, S16, U16, S32, U32, S64, U64, F32, F64, F128 };
enum class Half : uint8_t { Unpacked, Lower, Upper, Both };
enum class Rounding : uint8_t { NearestEven, TowardZero, Up, Down, NearestAway };

// The outcomes of `Relate`. A condition is the set of those for which it holds.
enum Outcome : uint8_t { kLess = 1, kEqual = 2, kGreater = 4, kUnordered = 8, kAlways = 15 };

enum OperandKind : uint8_t { kScalar = 1, kVector = 2, kMask = 4, kInteger = 8, kMaskImmediate = 16 };

// How an operand is written.
enum class Syntax : uint8_t {
  Plain,
  Optional,  // last, and 0 or %vm0 when left out
  Index,     // disp(index,base)
  Base,
  Subscript,  // after a vector, in parentheses
  PairFirst,  // (first,second)
  PairSecond,
  Label,  // these two are the displacement and nothing else
  Number,
};

struct OperandRule {
  uint8_t kinds = 0;
  int16_t lowest = 0;  // of an integer
  int16_t highest = 0;
  Syntax syntax = Syntax::Plain;
  bool written = false;
  bool typed = false;  // a value of the instruction's type, and no count, stride or bit pattern
  bool pair = false;   // an even register and the next
};

struct Opcode {
  std::string mnemonic;
  Shape shape;
  Operation operation;
  Type type;    // of the result
  Type source;  // of the operands
  uint8_t condition = kAlways;
  Half half = Half::Unpacked;
  Rounding rounding = Rounding::NearestEven;
  uint16_t latency = 0;
  uint8_t operand_count = 0;
  std::array<OperandRule, kMaxOperands> rules{};

  bool uses_length() const { return shape >= Shape::VectorLoad; }
};

struct Operand {
  OperandKind kind = kInteger;
  int64_t value = 0;  // a register's number, or all the bits of an immediate
};

struct Instruction {
  const Opcode* opcode = nullptr;
  std::array<Operand, kMaxOperands> operands{};
  int32_t displacement = 0;
};

const std::vector<Opcode>& all_opcodes();
const Opcode* find_opcode(std::string_view mnemonic);

// "%s3", "%fp", "%v0" or "%vm1" as an operand.
std::optional<Operand> find_register(std::string_view name);

// The value of (count)bit.
uint64_t mask_immediate(unsigned count, bool bit);

// Why the operands are not allowed, or nothing.
std::string check_operands(const Instruction& instruction);

// The instruction must have passed the check.
uint64_t encode(const Instruction& instruction);
std::optional<Instruction> decode(uint64_t word);

// A branch's target is written relative to ".", so that the text assembles anywhere.
std::string to_text(const Instruction& instruction);
std::string to_text(const Operand& operand);

}  // namespace qx
