// Expands the rows of instructions.def into one opcode for each spelling.

#include "isa.h"

#include <map>
#include <unordered_map>

namespace qx {
namespace {

// One way to fill a {name} of a pattern, with what it says about the instruction.
struct Suffix {
  const char* text;
  // The defaults from here on mean that the suffix says nothing on the matter; expand then keeps
  // what the row or an earlier suffix has set.
  Type type = Type::None;
  Type source = Type::None;
  uint8_t condition = 0;
  Half half = Half::Unpacked;
  Rounding rounding = Rounding::NearestEven;
};

// Shorthands for suffixes that set a single property and leave the types alone.
Suffix when(const char* text, uint8_t condition) { return {text, Type::None, Type::None, condition}; }
Suffix in(const char* text, Half half) { return {text, Type::None, Type::None, 0, half}; }
Suffix rounded(const char* text, Rounding way) { return {text, Type::None, Type::None, 0, Half::Unpacked, way}; }

using SuffixSets = std::map<std::string_view, std::vector<Suffix>>;

// Keyed by the name between the braces of a pattern. The order within a set decides the order of
// the opcodes, and with it their numbers in the encoding.
SuffixSets suffix_sets() {
  using T = Type;
  // Without kUnordered, so "ne" does not hold when an operand is a NaN; "nenan" is the one that
  // adds it.
  constexpr uint8_t kUnequal = kLess | kGreater;
  SuffixSets sets = {
      {"int32", {{"s.w.sx", T::S32}, {"u.w", T::U32}}},
      {"int64", {{"s.l", T::S64}, {"u.l", T::U64}}},
      {"int", {{"s.w.sx", T::S32}, {"u.w", T::U32}, {"s.l", T::S64}, {"u.l", T::U64}}},
      {"signed", {{"s.w.sx", T::S32}, {"s.l", T::S64}}},
      {"packed_int", {{"s", T::S32}, {"u", T::U32}}},
      {"word", {{".w", T::S32}, {".l", T::S64}}},
      {"extended", {{".w.sx", T::S32}, {".w.zx", T::U32}, {".l", T::S64}}},
      {"vector_shift", {{".w.sx", T::S32}, {".w", T::U32}, {".l", T::S64}}},
      {"float", {{".s", T::F32}, {".d", T::F64}}},
      {"quad_compare", {{".q", T::F64, T::F128}}},
      {"precision", {{".d.s", T::F64, T::F32}, {".s.d", T::F32, T::F64}}},
      {"quad_precision",
       {{".q.s", T::F128, T::F32}, {".q.d", T::F128, T::F64}, {".s.q", T::F32, T::F128}, {".d.q", T::F64, T::F128}}},
      {"to_float", {{".s.w", T::F32, T::S32}, {".d.w", T::F64, T::S32}, {".d.l", T::F64, T::S64}}},
      {"to_integer",
       {{".w.s.sx", T::S32, T::F32},
        {".w.s.zx", T::U32, T::F32},
        {".w.d.sx", T::S32, T::F64},
        {".w.d.zx", T::U32, T::F64},
        {".l.d", T::S64, T::F64}}},
      {"packed_to_float", {{".s.w", T::F32, T::S32}}},
      {"packed_to_integer", {{".w.s", T::S32, T::F32}}},
      {"truncate", {rounded(".rz", Rounding::TowardZero)}},
      {"round",
       {{""},
        {".rn"},
        rounded(".rz", Rounding::TowardZero),
        rounded(".rp", Rounding::Up),
        rounded(".rm", Rounding::Down),
        rounded(".ra", Rounding::NearestAway)}},
      {"load", {{"", T::U64}, {"l.sx", T::S32}, {"l.zx", T::U32}, {"u", T::F32}}},
      {"narrow_load", {{"2b.sx", T::S16}, {"2b.zx", T::U16}, {"1b.sx", T::S8}, {"1b.zx", T::U8}}},
      {"vector_load", {{"", T::U64}, {"l.sx", T::S32}, {"l", T::U32}, {"u", T::F32}}},
      {"tile_load", {{"2d", T::U64}, {"l2d.sx", T::S32}, {"l2d", T::U32}, {"u2d", T::F32}}},
      {"store", {{"", T::U64}, {"l", T::U32}, {"u", T::F32}}},
      {"narrow_store", {{"2b", T::U16}, {"1b", T::U8}}},
      {"cache", {{""}, {".nc"}}},
      {"overtake", {{""}, {".ot"}}},
      {"hint", {{""}, {".t"}, {".nt"}}},
      {"both", {in("", Half::Both)}},
      {"one_half", {in(".lo", Half::Lower), in(".up", Half::Upper)}},
      {"half", {in(".lo", Half::Lower), in(".up", Half::Upper), in("", Half::Both)}},
      // When a lane replaces the extreme so far.
      {"greatest", {when(".fst", kGreater), when(".lst", kGreater | kEqual)}},
      {"least", {when(".fst", kLess), when(".lst", kLess | kEqual)}},
      {"cc",
       {when("eq", kEqual), when("ne", kUnequal), when("gt", kGreater), when("ge", kGreater | kEqual),
        when("lt", kLess), when("le", kLess | kEqual)}},
      {"fcc",
       {when("num", kUnequal | kEqual), when("nan", kUnordered), when("eqnan", kEqual | kUnordered),
        when("nenan", kUnequal | kUnordered), when("gtnan", kGreater | kUnordered),
        when("genan", kGreater | kEqual | kUnordered), when("ltnan", kLess | kUnordered),
        when("lenan", kLess | kEqual | kUnordered)}},
  };
  // Floating-point comparisons take the integer conditions too, put in front of their own.
  sets["fcc"].insert(sets["fcc"].begin(), sets["cc"].begin(), sets["cc"].end());
  return sets;
}

// The operands of instructions.def, mostly named as in docs/qx-machine.md.
constexpr OperandRule typed(OperandRule rule) { return rule.typed = true, rule; }
// These helpers change a copy and return it, so one rule can be built from another without
// touching it.
constexpr OperandRule written(OperandRule rule) { return rule.written = true, rule; }
constexpr OperandRule or_vector(OperandRule rule) { return rule.kinds |= kVector, rule; }
constexpr OperandRule as(Syntax syntax, OperandRule rule) { return rule.syntax = syntax, rule; }

// Operands that are read and not tied to the instruction's type, such as addresses and counts.
constexpr OperandRule FromS = {kScalar}, FromV = {kVector}, FromM = {kMask};
constexpr OperandRule S = typed(written(FromS)), V = written(FromV), M = written(FromM);
// The same range with two meanings. Y is a value of the instruction's type, so fit_rules cuts its
// integers to 0 for floating point; Bits and Stride keep the whole range.
constexpr OperandRule Bits = {kScalar | kInteger, -64, 63}, Stride = Bits, Y = typed(Bits);
constexpr OperandRule Z = typed({kScalar | kMaskImmediate});
constexpr OperandRule N = {kScalar | kInteger, 0, 255};
constexpr OperandRule VS = or_vector(FromS), VY = or_vector(Y), VZ = or_vector(Z), VN = or_vector(N);
// 0 to 256 makes 257 integers, which with 64 scalar registers is 321 choices and still fits in 9
// bits.
constexpr OperandRule Length = {kScalar | kInteger, 0, kMaxLength};
constexpr OperandRule Selector = {kScalar | kInteger, 0, 15};
constexpr OperandRule MaskWord = {kInteger, 0, kMaskWords - 1};
// Both limits stay at 0, so there is one choice and it takes no bits in the word.
constexpr OperandRule Zero = {kInteger};
constexpr OperandRule SwapMode = as(Syntax::Optional, {kInteger, 0, 1});
constexpr OperandRule Under = as(Syntax::Optional, FromM);
// An index or base that is left out is the integer 0. The displacement is no operand of its own;
// it is printed with the index.
constexpr OperandRule Index = as(Syntax::Index, Bits), Base = as(Syntax::Base, {kScalar | kInteger});
constexpr OperandRule Subscript = as(Syntax::Subscript, N);
constexpr OperandRule PairFirst = as(Syntax::PairFirst, FromV), PairSecond = as(Syntax::PairSecond, FromV);
// The operand itself is always 0 and takes no field; what is written in its place is the
// displacement.
constexpr OperandRule Label = as(Syntax::Label, Zero), Number = as(Syntax::Number, Zero);
// Allows no kind at all, which marks the end of a row's operands.
constexpr OperandRule Nothing = {};

struct Row {
  const char* pattern;
  Shape shape;
  Operation operation;
  Type type;
  uint16_t latency;
  // A row with fewer operands leaves the rest as empty rules, where fit_rules stops counting.
  std::array<OperandRule, kMaxOperands> rules;
};

constexpr Row kRows[] = {
#define INSTRUCTION(pattern, shape, operation, type, latency, ...) \
  {pattern, Shape::shape, Operation::operation, Type::type, latency, {__VA_ARGS__}},
#include "instructions.def"
#undef INSTRUCTION
};

// Narrows the row's rules to what the types of this spelling allow.
void fit_rules(Opcode& opcode) {
  // An instruction whose suffixes and row name no separate source reads the type that it produces.
  if (opcode.source == Type::None) opcode.source = opcode.type;
  for (OperandRule& rule : opcode.rules) {
    if (!rule.kinds) break;
    ++opcode.operand_count;
    // A conversion can have different types on its two sides: for ".d.s" the written operand is
    // F64 and the read ones are F32.
    const Type type = rule.written ? opcode.type : opcode.source;
    // Relies on the floating-point types coming last in Type. The narrower range also shrinks the
    // field: Y goes from 64 + 128 choices in 8 bits to 64 + 1 in 7.
    if (rule.typed && type >= Type::F32) rule.lowest = rule.highest = 0;
    // A 128-bit value fills two registers, and so does a mask for both halves of packed lanes.
    rule.pair = (rule.typed && type == Type::F128) || (rule.kinds == kMask && opcode.half == Half::Both);
  }
}

// Fills the first {name} in each possible way and calls itself on the rest, until no brace is
// left. A pattern "x{word}{cache}" gives x.w, x.w.nc, x.l and x.l.nc, in that order. The opcode is
// passed by value, so the branches do not affect one another.
void expand(std::string_view pattern, Opcode opcode, const SuffixSets& sets, std::vector<Opcode>& opcodes) {
  const size_t open = pattern.find('{');
  opcode.mnemonic += pattern.substr(0, open);
  if (open == pattern.npos) {
    fit_rules(opcode);
    opcodes.push_back(std::move(opcode));
    return;
  }
  const size_t close = pattern.find('}');
  // A name that is in no set makes at() throw.
  for (const Suffix& suffix : sets.at(pattern.substr(open + 1, close - open - 1))) {
    Opcode longer = opcode;
    longer.mnemonic += suffix.text;
    if (suffix.type != Type::None) longer.type = suffix.type;
    if (suffix.source != Type::None) longer.source = suffix.source;
    if (suffix.condition) longer.condition = suffix.condition;
    if (suffix.half != Half::Unpacked) longer.half = suffix.half;
    // A suffix cannot put a property back to its default. ".rn" therefore changes nothing but the
    // mnemonic, and means the same as no suffix.
    if (suffix.rounding != Rounding::NearestEven) longer.rounding = suffix.rounding;
    expand(pattern.substr(close + 1), std::move(longer), sets, opcodes);
  }
}

}  // namespace

// Built at the first call and constant afterwards, so pointers into it stay valid. An opcode's
// position is its number in the encoding: inserting or moving a row or suffix renumbers what
// follows, and words encoded before no longer decode to the same instructions.
const std::vector<Opcode>& all_opcodes() {
  static const std::vector<Opcode> table = [] {
    const SuffixSets sets = suffix_sets();
    std::vector<Opcode> opcodes;
    for (const Row& row : kRows) {
      // The source stays None until a suffix or fit_rules sets it.
      Opcode opcode{"", row.shape, row.operation, row.type, Type::None};
      opcode.latency = row.latency;
      opcode.rules = row.rules;
      expand(row.pattern, opcode, sets, opcodes);
    }
    return opcodes;
  }();
  return table;
}

const Opcode* find_opcode(std::string_view mnemonic) {
  // The keys are views of the mnemonics inside the table, which works because the table is never
  // changed. If two opcodes shared a mnemonic, emplace would keep the first.
  static const auto by_mnemonic = [] {
    std::unordered_map<std::string_view, const Opcode*> map;
    for (const Opcode& opcode : all_opcodes()) map.emplace(opcode.mnemonic, &opcode);
    return map;
  }();
  const auto found = by_mnemonic.find(mnemonic);
  return found == by_mnemonic.end() ? nullptr : found->second;
}

}  // namespace qx
