// Makes constants, shares the common ones, and converts between types.

#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "const/const.h"
#include "const/ltconst.h"
#include "kit/integers.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "util/fatal.h"

using kit::FloatKind;
using kit::FloatValue;

namespace {

const_value make_constant(DTYPE dtype, FloatValue bits) {
  const_value constant;
  constant.VALUE_type = VALUE_CONST;
  constant.dtype = dtype;
  constant.bits = bits;
  return constant;
}

const_value* new_constant(DTYPE dtype, FloatValue bits) {
  return pool_new<const_value>(current_symbol_pool(), make_constant(dtype, bits));
}

// A floating pattern of which only the leading bits are set, given by its most significant word.
FloatValue from_top_word(DTYPE dtype, uint64_t word) {
  // The word goes to `high` for 128 bits and else to `low`; an F32 pattern stands in the low half
  // of that word, as 0x3f800000 for 1.0.
  return DTYPE_Width(dtype) == 128 ? FloatValue{0, word} : FloatValue{word, 0};
}

// Constants are told apart by their bits, not by comparison: -0.0 is not the shared zero.
class SharedConstants {
 public:
  SharedConstants() {
#define INTEGERS(dtype, ...) \
  for (int64_t n : std::initializer_list<int64_t>{__VA_ARGS__}) add_integer(dtype, n);
#define PATTERNS(dtype, ...) \
  for (uint64_t word : std::initializer_list<uint64_t>{__VA_ARGS__}) add(dtype, from_top_word(dtype, word));
#include "const/well_known_constants.def"
  }

  // `bits` must already be in stored form, as the whole words are compared: -1 in SI32 is sought
  // as 64 ones. The pointer stays valid, because the table is filled only by the constructor and
  // an unordered_map does not move its elements.
  const_value* find(DTYPE dtype, FloatValue bits) {
    auto found = records_.find({dtype, bits.low, bits.high});
    return found == records_.end() ? nullptr : &found->second;
  }

 private:
  // Every integer constant that the compiler makes is looked up here, so the search is a hash, not a tree.
  struct key {
    DTYPE dtype;
    uint64_t low, high;
    bool operator==(const key& other) const {
      return dtype == other.dtype && low == other.low && high == other.high;
    }
  };
  struct key_hash {
    size_t operator()(const key& k) const {
      constexpr uint64_t MIX = 0x9e3779b97f4a7c15;  // odd, with its bits spread evenly
      // `*` binds tighter than `^`, so each field is mixed in after a multiplication. An odd
      // factor can be undone modulo 2^64, hence two keys that differ in a single field get
      // different 64-bit results.
      return ((uint64_t(k.dtype) * MIX ^ k.low) * MIX ^ k.high) * MIX;
    }
  };

  void add(DTYPE dtype, FloatValue bits) { records_[{dtype, bits.low, bits.high}] = make_constant(dtype, bits); }
  void add_integer(DTYPE dtype, int64_t n) {
    // For a floating type the number itself is converted, so 1 in F64 is stored as
    // 0x3ff0000000000000 and not as the pattern 1.
    add(dtype,
        DTYPE_Is_Float(dtype) ? kit::float_from_integer(DTYPE_Float_Kind(dtype), n, true) : FloatValue{uint64_t(n)});
  }

  std::unordered_map<key, const_value, key_hash> records_;
};

// Outside the pools, so that the records outlive every level.
SharedConstants& well_known_constants() {
  static SharedConstants constants;
  return constants;
}

// Gives the stored form of an integer. The byte 0xff becomes 64 ones in SI8, as the shift up and
// the arithmetic shift down copy its top bit, but stays 255 in I8. Types of 64 bits or more return
// early, which also keeps the shift count below 64 and not negative.
uint64_t wrap_to(DTYPE dtype, uint64_t value) {
  const int unused_bits = 64 - DTYPE_Width(dtype);
  if (unused_bits <= 0) return value;
  if (DTYPE_Is_Signed(dtype) || DTYPE_Is_Pointer(dtype)) return int64_t(value << unused_bits) >> unused_bits;
  return value & kit::low_bits_mask(DTYPE_Width(dtype));
}

// A value whose exponent is all ones, with the given two leading bits of the fraction.
VALUE* special_float(DTYPE dtype, uint64_t leading_fraction) {
  // Indexed by FloatKind, so the order must be Single, Double, Quad. A Quad has 112 fraction bits,
  // of which 48 lie in the upper word.
  constexpr int FRACTION_BITS_IN_TOP_WORD[] = {23, 52, 48};
  const int fraction_bits = FRACTION_BITS_IN_TOP_WORD[int(DTYPE_Float_Kind(dtype))];
  const int sign_position = std::min(DTYPE_Width(dtype), 64) - 1;
  // Ones from the end of the fraction up to, but without, the sign. For a quiet NaN in F64 this is
  // 0x7ff0000000000000, and the leading bits 0b10 shifted by 50 make it 0x7ff8000000000000.
  const uint64_t exponent = kit::low_bits_mask(sign_position) & ~kit::low_bits_mask(fraction_bits);
  return CONST_Float_Pattern(dtype, from_top_word(dtype, exponent | leading_fraction << (fraction_bits - 2)));
}

VALUE* convert_to_integer(DTYPE dtype, const const_value* from) {
  // The stored word is already extended by the signedness of the source, so widening needs no
  // more: SI32 -1 gives 64 ones in I64, while I32 0xffffffff gives 4294967295 in SI64.
  if (DTYPE_Is_Integer_Or_Pointer(from->dtype)) return CONST_Int(dtype, from->bits.low);
  if (!DTYPE_Is_Float(from->dtype)) return nullptr;
  const auto value = kit::float_to_integer(DTYPE_Float_Kind(from->dtype), from->bits, !DTYPE_Is_Unsigned(dtype));
  return value ? CONST_Int(dtype, *value) : nullptr;
}

// The signedness that counts here is that of the source, whereas convert_to_integer goes by the
// target. Imaginary and complex sources give null, as does a conversion that fails.
VALUE* convert_to_float(DTYPE dtype, const const_value* from) {
  const FloatKind kind = DTYPE_Float_Kind(dtype);
  if (DTYPE_Is_Integer_Or_Pointer(from->dtype))
    return CONST_Float_Pattern(dtype, kit::float_from_integer(kind, from->bits.low, !DTYPE_Is_Unsigned(from->dtype)));
  if (!DTYPE_Is_Float(from->dtype)) return nullptr;
  const kit::FloatResult result = kit::float_convert(kind, DTYPE_Float_Kind(from->dtype), from->bits);
  return result.failed ? nullptr : CONST_Float_Pattern(dtype, result.value);
}

// The shared records that CONST_Int hands out. The others of the shared table are reached through CONST_Float or by
// the optimiser directly, and any other value gets a record of its own.
bool int_is_shared(DTYPE shared_type, uint64_t value) {
  struct row {
    DTYPE dtype;
    std::initializer_list<int64_t> values;
  };
  // A value listed here is shared only if the table has a record for it too; otherwise CONST_Int
  // still makes a new one.
  static const row rows[] = {
      {DTYPE_P64, {0}},
      {DTYPE_SI8, {0, 1}},
      {DTYPE_SI16, {0, 1}},
      {DTYPE_SI32, {0, 1, 2, 3, 4, 6, 8, 16, 24, 31, 32, 63, -1}},
      {DTYPE_SI64, {0, 1, 2, 3, 4, 8, 16, 32, 63, 255, 256, -1}},
      {DTYPE_I32, {0, 1, 2, 4, 8, 16, 32, -1}},
      {DTYPE_I64, {0, 1, 2, 4, 8, 16, 32, -1}},
  };
  // `value` comes in wrapped, so the listed numbers are wrapped before the comparison: -1 in the
  // I32 row matches 0xffffffff.
  for (const row& shared : rows)
    if (shared.dtype == shared_type)
      for (int64_t listed : shared.values)
        if (wrap_to(shared_type, listed) == value) return true;
  return false;
}

// The check ensures that VALUE_As_Const does not give null, so callers may dereference the result
// at once.
const const_value* constant_of(const VALUE* value) {
  require(VALUE_Is_Const(value), "Unexpected constant kind.");
  return VALUE_As_Const(value);
}

}  // namespace

FloatKind DTYPE_Float_Kind(DTYPE dtype) {
  switch (DTYPE_Part(dtype)) {
    case DTYPE_F32: return FloatKind::Single;
    case DTYPE_F64: return FloatKind::Double;
    case DTYPE_F128: return FloatKind::Quad;
    default: internal_error("Unexpected floating width.");
  }
}

int64_t CONST_Int_Value(const VALUE* constant) { return constant_of(constant)->bits.low; }
uint64_t CONST_Unsigned_Value(const VALUE* constant) { return constant_of(constant)->bits.low; }

double CONST_Double_Value(const VALUE* constant) {
  require(CONST_Is_Float(constant), "Unexpected constant kind.");
  // A double's pattern fits in the low word; the copy below reads it as a double without breaking
  // the aliasing rules.
  const uint64_t bits =
      kit::float_convert(FloatKind::Double, DTYPE_Float_Kind(constant->dtype), constant_of(constant)->bits).value.low;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Called for its effect: the table is built now and not at the first lookup.
void CONST_Init_Shared() { well_known_constants(); }

VALUE* CONST_New_Int(DTYPE dtype, int64_t value) { return new_constant(dtype, {wrap_to(dtype, value)}); }

VALUE* CONST_Int(DTYPE dtype, int64_t value) {
  DTYPE shared_type = dtype;
  switch (DTYPE_Btype(dtype)) {
    case BTYPE_P: break;
    case BTYPE_SI: require(DTYPE_Has_Machine_Width(dtype), "Unexpected signed integer width"); break;
    case BTYPE_I:
    case BTYPE_F:
      require(DTYPE_Has_Machine_Width(dtype), "Unexpected unsigned integer width");
      // A floating type shares the unsigned records of its width, so the result may not have type
      // `dtype`: CONST_Int(DTYPE_F64, 0) can return the I64 zero, while an unlisted pattern gets a
      // record of type F64.
      shared_type = DTYPE_Make(BTYPE_I, DTYPE_Width(dtype));
      break;
    default: internal_error("Unexpected dtype kind.");
  }
  const uint64_t wrapped = wrap_to(dtype, value);
  VALUE* shared = int_is_shared(shared_type, wrapped) ? well_known_constants().find(shared_type, {wrapped}) : nullptr;
  return shared ? shared : CONST_New_Int(dtype, value);
}

VALUE* CONST_Long(DTYPE dtype, int64_t value) { return CONST_Int(dtype, value); }
VALUE* CONST_Index(DTYPE dtype, int64_t value) { return CONST_Int(dtype, value); }

VALUE* CONST_New_Wide(DTYPE dtype, FloatValue bits) {
  if (DTYPE_Width(dtype) <= 64) bits = {wrap_to(dtype, bits.low)};
  return new_constant(dtype, bits);
}

// The search is under `dtype` itself, so unlike CONST_Int this returns a constant of that very
// type. It uses the bits before CONST_New_Wide wraps them; stray bits above the width would miss a
// shared record.
VALUE* CONST_Float_Pattern(DTYPE dtype, FloatValue bits) {
  VALUE* shared = well_known_constants().find(dtype, bits);
  return shared ? shared : CONST_New_Wide(dtype, bits);
}

VALUE* CONST_Float(DTYPE dtype, double value) {
  FloatValue bits;
  std::memcpy(&bits.low, &value, sizeof value);
  return CONST_Float_Pattern(dtype, kit::float_convert(DTYPE_Float_Kind(dtype), FloatKind::Double, bits).value);
}

// Widening a float to double is exact, so the detour loses nothing.
VALUE* CONST_Float_From_Single(DTYPE dtype, float value) { return CONST_Float(dtype, value); }

// Does not consult the shared table, whose key holds no imaginary part: 1+0i and 1+2i would look
// the same there.
VALUE* CONST_New_Complex(DTYPE dtype, FloatValue real, FloatValue imaginary) {
  const_value* constant = new_constant(dtype, real);
  constant->imaginary_bits = imaginary;
  return constant;
}

// The length is explicit, so a NUL among the characters does not end the string.
VALUE* CONST_New_String(const char* chars, uint64_t length) {
  const_value* constant = new_constant(DTYPE_STRING, {});
  constant->chars = SYMTAB_Concat(std::string_view(chars, length));
  constant->length = length;
  return constant;
}

VALUE* CONST_Make(DTYPE dtype, int64_t n) {
  if (DTYPE_Is_Integer_Or_Pointer(dtype)) return CONST_Int(dtype, n);
  // Relies on the order of the BTYPE enumerators: whatever comes after BTYPE_J is refused.
  require(DTYPE_Btype(dtype) <= BTYPE_J, "Unexpected constant kind.");
  const FloatValue bits = kit::float_from_integer(DTYPE_Float_Kind(dtype), n, true);
  // A complex constant gets `n` as its real part and a zero imaginary part. For an imaginary type,
  // DTYPE_Part gives the floating type.
  return DTYPE_Is_Complex(dtype) ? CONST_New_Complex(dtype, bits, {}) : CONST_Float_Pattern(DTYPE_Part(dtype), bits);
}

VALUE* CONST_Make_Truth(DTYPE dtype, bool truth) { return CONST_Make(dtype, truth); }

VALUE* CONST_Bit_Mask(DTYPE dtype, int shift, int width) {
  // With shift 8 and width 4 the mask 0xf moves to 0xf00, and its complement in I32 is 0xfffff0ff.
  // This is a new record even for a common value, so it must not be compared by address.
  return CONST_New_Int(dtype, ~kit::integer_shift_left(kit::low_bits_mask(width), shift).value);
}

VALUE* CONST_Infinity(DTYPE dtype, bool negative) {
  VALUE* infinity = special_float(dtype, 0b00);
  // special_float leaves the sign bit clear, so the negative infinity is made by negation.
  return negative ? CONST_Negate(infinity) : infinity;
}
VALUE* CONST_Quiet_NaN(DTYPE dtype) { return special_float(dtype, 0b10); }
VALUE* CONST_Signalling_NaN(DTYPE dtype) { return special_float(dtype, 0b01); }
VALUE* CONST_Record_Zero() { return well_known_constants().find(DTYPE_REC, {}); }
// A pair of mask registers has no integer arithmetic, so its zero is taken from the shared records directly.
VALUE* CONST_No_Mask(bool packed) { return well_known_constants().find(packed ? DTYPE_I128 : DTYPE_I64, {}); }

// A value that is already of type `dtype` comes back as the same record. Anything but a constant
// gives null and no error, on which Rewriter::converted relies.
VALUE* CONST_Convert(DTYPE dtype, VALUE* constant) {
  const const_value* from = VALUE_As_Const(constant);
  if (!from) return nullptr;
  if (from->dtype == dtype) return constant;
  if (DTYPE_Is_Integer_Or_Pointer(dtype)) return convert_to_integer(dtype, from);
  return DTYPE_Is_Float(dtype) ? convert_to_float(dtype, from) : nullptr;
}

VALUE* CONST_Cast(DTYPE dtype, VALUE* constant) {
  if (const LTCONST* ltconst = VALUE_As_Ltconst(constant)) {
    // A resolved value is still refused if the family differs, as from P to SI, even at equal
    // width.
    const bool same_family = DTYPE_Btype(dtype) == DTYPE_Btype(ltconst->dtype);
    return same_family && ltconst->value_resolved ? CONST_Int(dtype, ltconst->value) : nullptr;
  }
  require(VALUE_Is_Const(constant), "Unexpected constant kind.");
  return CONST_Convert(dtype, constant);
}

bool CONST_Unify_Types(VALUE** a, VALUE** b) {
  if (!VALUE_Is_Const(*a) || !VALUE_Is_Const(*b)) return false;
  if ((*a)->dtype == (*b)->dtype) return true;
  // An integer paired with a floating constant is refused, and both pointers are then left as they
  // were.
  if (!(CONST_Is_Int(*a) && CONST_Is_Int(*b)) && !(CONST_Is_Float(*a) && CONST_Is_Float(*b))) return false;
  // The common type is never the narrower, so neither conversion can fail.
  const DTYPE common = dtype_common((*a)->dtype, (*b)->dtype);
  *a = CONST_Convert(common, *a);
  *b = CONST_Convert(common, *b);
  return true;
}

VALUE* CONST_Get_High_Half(const VALUE* constant) {
  require(CONST_Is_Int(constant));
  // The stored word of a negative SI32 is sign-extended, so its high half is -1.
  return CONST_Int(DTYPE_SI32, CONST_Int_Value(constant) >> 32);
}

VALUE* CONST_Get_Low_Half(const VALUE* constant) {
  require(CONST_Is_Int(constant));
  // The low half is signed: 0x180000000 gives 1 as its high half and -2147483648 here. To join the
  // halves again, take this one as unsigned.
  return CONST_Int(DTYPE_SI32, CONST_Int_Value(constant));
}

VALUE* CONST_Get_High_Qword(const VALUE* constant) { return CONST_Int(DTYPE_I64, constant_of(constant)->bits.high); }
VALUE* CONST_Get_Low_Qword(const VALUE* constant) { return CONST_Int(DTYPE_I64, constant_of(constant)->bits.low); }

VALUE* CONST_Float_Bits(const VALUE* constant) {
  require(constant->dtype == DTYPE_F32 || constant->dtype == DTYPE_F64);
  // Moves an F32 to the upper half: 1.0 goes from 0x3f800000 to 0x3f80000000000000. An F64 is
  // shifted by 0.
  return CONST_Int(DTYPE_I64, CONST_Unsigned_Value(constant) << (64 - DTYPE_Width(constant->dtype)));
}

// For an F32 this does not undo CONST_Float_Bits: it reads the low half, so a register image must
// first be shifted down by 32.
VALUE* CONST_From_Bits(DTYPE dtype, const VALUE* constant) {
  require(dtype == DTYPE_F32 || dtype == DTYPE_F64);
  // Wrapping comes first, so that leftover upper bits cannot hide a shared record from the lookup.
  return CONST_Float_Pattern(dtype, {wrap_to(dtype, CONST_Unsigned_Value(constant))});
}
