/*
 * Checks how the front end's types and constants map to IL-1 dtypes, operand codes and constant
 * values. The tests send tables of types, some built by hand into unusual shapes, through the
 * dtype, operand code and promoted code functions, and pin down by death tests which kinds are
 * refused. Two settings affect the results: the signedness of plain char, chosen when the front
 * end is started, and the option that controls volatile accesses.
 */
#include <gtest/gtest.h>

#include "const/const.h"
#include "oper/operation_word.h"
#include "symbols_fixture.h"

namespace {

using namespace kit;

using TypeCodes = SymbolTest;

// The signedness of an enumeration's values is kept in its supplement, apart from the integer kind
// beneath it. The size stays 4 for every kind, yet an enumeration over char is expected to be 8
// bits wide, so the kind decides the dtype and not the size.
a_type* unsigned_enum(int kind, bool values_are_unsigned) {
  a_type* type = il_new<a_type>();
  type->kind = tk_integer;
  type->size = 4;
  type->integer.int_kind = uint8_t(kind);
  type->integer.is_enum = true;
  type->integer.enum_info = il_new<an_enum_supplement>();
  type->integer.enum_info->values_are_unsigned = values_are_unsigned;
  return type;
}

TEST_F(TypeCodes, DtypesAndOperandCodesOfEachKind) {
  // Ten rows of ten shorts, 200 bytes. The lookup has to descend through both array levels to
  // reach the short.
  a_type* shorts = of_kind(tk_array, of_kind(tk_array, integer(ik_short), 20, 2), 200, 2);
  a_type* record = builder::struct_type("s", {{"a", integer()}});
  // Promotion widens 8-bit and 16-bit operands to 32 bits and keeps their signedness: unsigned
  // char becomes TC_I32, where C itself would promote it to int. Wider types keep their code.
  struct Case {
    a_type* type;
    DTYPE dtype;
    int code, promoted;
  } cases[] = {
      {integer(ik_char), DTYPE_SI8, TC_SI8, TC_SI32},  // plain char is signed on this target
      {integer(ik_unsigned_char), DTYPE_I8, TC_I8, TC_I32},
      {integer(ik_unsigned_short), DTYPE_I16, TC_I16, TC_I32},
      {integer(ik_unsigned_int), DTYPE_I32, TC_I32, TC_I32},
      {integer(ik_long_long), DTYPE_SI64, TC_SI64, TC_SI64},
      {integer(ik_unsigned_long), DTYPE_I64, TC_I64, TC_I64},
      {unsigned_enum(ik_int, true), DTYPE_I32, TC_I32, TC_I32},
      {unsigned_enum(ik_int, false), DTYPE_SI32, TC_SI32, TC_SI32},
      {unsigned_enum(ik_char, true), DTYPE_I8, TC_I8, TC_I32},
      {floating(fk_long_double), DTYPE_F128, TC_F128, TC_F128},
      {of_kind(tk_complex, floating(fk_double), 16, 8), DTYPE_C128, TC_C128, TC_C128},
      {of_kind(tk_imaginary, floating(fk_float), 4, 4), DTYPE_J32, TC_J32, TC_J32},
      {pointer_to(integer()), DTYPE_P64, TC_P64, TC_P64},
      {shorts, DTYPE_SI16, TC_SI16, TC_SI16},
      {of_kind(tk_vector, floating(fk_float), 1024, 4), DTYPE_F32, TC_F32, TC_F32},
      {record, DTYPE_REC, TC_REC, TC_REC},
      {builder::typedef_type("u", integer(ik_unsigned_int)), DTYPE_I32, TC_I32, TC_I32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IL1_Type_Dtype(c.type), c.dtype) << int(c.dtype);
    EXPECT_EQ(IL1_Type_Operand_Code(c.type), c.code) << int(c.dtype);
    EXPECT_EQ(IL1_Type_Promoted_Operand_Code(c.type), c.promoted) << int(c.dtype);
  }
  // A pointer to member has a dtype, since it occupies storage, but is refused as an operand.
  EXPECT_EQ(IL1_Type_Dtype(of_kind(tk_ptr_to_member, integer(), 8, 8)), DTYPE_P64);
  EXPECT_DEATH(IL1_Type_Operand_Code(of_kind(tk_ptr_to_member, integer(), 8, 8)), "Unknown type kind.");
  EXPECT_DEATH(IL1_Type_Dtype(integer(ik_int128)), "128-bit integer");
}

// Every integer kind under both settings of plain char: its dtype, operand code and promoted code, and the same of an
// enumeration over it whose values are unsigned. The further kind past unsigned long long is refused here.
TEST_F(TypeCodes, IntegerKinds) {
  // The operand codes are written as numbers here, so a renumbering of the TC constants is
  // noticed. Unsigned codes are odd and the signed code of the same width is one higher: 1 and 2
  // for 8 bits, up to 7 and 8 for 64 bits.
  const struct {
    int kind;
    DTYPE dtype;
    int code, promoted;
    DTYPE unsigned_enum_dtype;
  } kinds[] = {
      {ik_signed_char, DTYPE_SI8, 2, 6, DTYPE_I8}, {ik_unsigned_char, DTYPE_I8, 1, 5, DTYPE_I8},
      {ik_short, DTYPE_SI16, 4, 6, DTYPE_I16},     {ik_unsigned_short, DTYPE_I16, 3, 5, DTYPE_I16},
      {ik_int, DTYPE_SI32, 6, 6, DTYPE_I32},       {ik_unsigned_int, DTYPE_I32, 5, 5, DTYPE_I32},
      {ik_long, DTYPE_SI64, 8, 8, DTYPE_I64},      {ik_unsigned_long, DTYPE_I64, 7, 7, DTYPE_I64},
      {ik_long_long, DTYPE_SI64, 8, 8, DTYPE_I64}, {ik_unsigned_long_long, DTYPE_I64, 7, 7, DTYPE_I64},
  };
  for (bool plain_char_signed : {true, false}) {
    // The types are fetched again after each start. The rows name their signedness or are signed
    // by definition, so they must come out alike under both settings; plain char is checked apart,
    // below the inner loop.
    kit::start_front_end(plain_char_signed);
    for (const auto& row : kinds) {
      EXPECT_EQ(IL1_Type_Dtype(integer(row.kind)), row.dtype) << row.kind;
      EXPECT_EQ(IL1_Type_Operand_Code(integer(row.kind)), row.code) << row.kind;
      EXPECT_EQ(IL1_Type_Promoted_Operand_Code(integer(row.kind)), row.promoted) << row.kind;
      EXPECT_EQ(IL1_Type_Dtype(unsigned_enum(row.kind, true)), row.unsigned_enum_dtype) << row.kind;
      EXPECT_EQ(IL1_Type_Dtype(unsigned_enum(row.kind, false)), row.dtype) << row.kind;
    }
    EXPECT_EQ(IL1_Type_Dtype(integer(ik_char)), plain_char_signed ? DTYPE_SI8 : DTYPE_I8);
    EXPECT_EQ(IL1_Type_Operand_Code(integer(ik_char)), plain_char_signed ? 2 : 1);
    EXPECT_EQ(IL1_Type_Promoted_Operand_Code(integer(ik_char)), plain_char_signed ? 6 : 5);
    // Where plain char is signed, an enumeration of unsigned values needs the kind switched to
    // unsigned char. Where it is already unsigned the kind stays, and the dtype is DTYPE_I8 in
    // both cases.
    EXPECT_EQ(IL1_Integer_Type_Kind(unsigned_enum(ik_char, true)), plain_char_signed ? ik_unsigned_char : ik_char);
    EXPECT_EQ(IL1_Type_Dtype(unsigned_enum(ik_char, true)), DTYPE_I8);
  }
  // Goes back to the default setting of plain char after the loop has ended with the unsigned one.
  kit::start_front_end();
  EXPECT_DEATH(IL1_Type_Operand_Code(integer(ik_int128)), "Unknown integer kind\\.");
  EXPECT_DEATH(IL1_Type_Promoted_Operand_Code(integer(ik_int128)), "Unknown integer kind\\.");
}

// Floating kind 4 is a plain floating type only; kind 3 is no type at all.
TEST_F(TypeCodes, FloatingKinds) {
  a_type* quad = floating(fk_long_double);
  // of_kind copies the floating kind from the element, so it is overwritten afterwards to allow
  // combinations that the element would not give. The size is 16 throughout, and DTYPE_C256 is
  // still expected for the long double complex, which shows that the kind is what counts.
  const auto with_kind = [](a_type_kind kind, a_type* element, int float_kind) {
    a_type* type = of_kind(kind, element, 16, 16);
    type->float_kind = uint8_t(float_kind);
    return type;
  };
  EXPECT_EQ(IL1_Type_Dtype(with_kind(tk_float, nullptr, fk_float128)), DTYPE_F128);
  EXPECT_EQ(IL1_Type_Operand_Code(with_kind(tk_float, nullptr, fk_float128)), TC_F128);
  EXPECT_EQ(IL1_Type_Dtype(with_kind(tk_complex, quad, fk_long_double)), DTYPE_C256);
  EXPECT_EQ(IL1_Type_Operand_Code(with_kind(tk_imaginary, quad, fk_long_double)), 18);
  EXPECT_DEATH(IL1_Type_Dtype(with_kind(tk_float, nullptr, 3)), "Unknown floating kind\\.");
  EXPECT_DEATH(IL1_Type_Dtype(with_kind(tk_complex, quad, fk_float128)), "Unknown complex kind\\.");
  EXPECT_DEATH(IL1_Type_Operand_Code(with_kind(tk_imaginary, quad, fk_float128)), "Unknown imaginary kind\\.");
  EXPECT_DEATH(IL1_Type_Dtype(of_kind(tk_error, nullptr, 0, 1)), "Unknown type");
  // Void is treated as an unsigned byte, which agrees with the size of 1 that it gets in the size
  // constants.
  EXPECT_EQ(IL1_Type_Operand_Code(void_type()), TC_I8);
  EXPECT_EQ(IL1_Type_Dtype(void_type()), DTYPE_I8);
}

TEST_F(TypeCodes, ConstantsAndSizes) {
  a_constant* imaginary = il_new<a_constant>();
  imaginary->kind = ck_imaginary;
  imaginary->type = of_kind(tk_imaginary, floating(fk_double), 8, 8);
  // The bits of the double 2.0: the exponent field 0x400 is 1024, less the bias 1023 is 1, and the
  // fraction is zero, so 2 to the power 1. The constant comes out as an ordinary DTYPE_F64, not as
  // an imaginary one.
  imaginary->float_value = {0x4000000000000000, 0};
  VALUE* value = IL1_Constant_Value(imaginary);
  EXPECT_EQ(value->dtype, DTYPE_F64);
  EXPECT_EQ(CONST_Double_Value(value), 2.0);

  a_constant* number = il_new<a_constant>();
  number->kind = ck_integer;
  number->type = integer(ik_short);
  number->integer.value = uint64_t(-3);
  EXPECT_TRUE(CONST_Is_Int(IL1_Constant_Value(number), -3));
  EXPECT_EQ(IL1_Constant_Value(number)->dtype, DTYPE_SI16);

  EXPECT_TRUE(CONST_Is_Int(IL1_Type_Size_Constant(DTYPE_SI64, void_type()), 1));
  // The int takes 4 bytes, 4 more align the double, and the double takes 8: 16 in all.
  EXPECT_TRUE(CONST_Is_Int(
      IL1_Type_Size_Constant(DTYPE_SI64, builder::struct_type("p", {{"a", integer()}, {"b", floating(fk_double)}})),
      16));

  // Strings, addresses and pointers to members are address-sized numbers; a valueless constant is a zero of its type.
  for (a_constant_kind kind : {ck_string, ck_address, ck_ptr_to_member, ck_void}) {
    // Each constant is typed short on purpose. The first three kinds must ignore that type and
    // become DTYPE_P64, while the valueless one must follow it and ignore the stored 99.
    a_constant* constant = il_new<a_constant>();
    constant->kind = kind;
    constant->type = integer(ik_short);
    constant->integer.value = kind == ck_void ? 99 : 64;
    VALUE* made = IL1_Constant_Value(constant);
    EXPECT_EQ(made->dtype, kind == ck_void ? DTYPE_SI16 : DTYPE_P64) << int(kind);
    EXPECT_TRUE(CONST_Is_Int(made, kind == ck_void ? 0 : 64)) << int(kind);
  }
  a_constant* difference = il_new<a_constant>();
  difference->kind = ck_label_difference;
  // A label difference is reported as a restriction with exit code 1, unlike the unknown kind
  // below, which stops as an internal error. Both run in a child process, so the test goes on
  // afterwards.
  EXPECT_EXIT(IL1_Constant_Value(difference), testing::ExitedWithCode(1),
              "Restriction: Not supported yet: label difference\\.");
  difference->kind = ck_aggregate;
  EXPECT_DEATH(IL1_Constant_Value(difference), "Unknown constant kind\\.");

  a_type* vla = of_kind(tk_array, integer(), 0, 4);
  vla->array.is_variable_length = true;
  // An array of variable length has no constant size. The answer is null, which callers have to
  // test for.
  EXPECT_EQ(IL1_Size_Constant(DTYPE_SI64, vla), nullptr);
}

TEST_F(TypeCodes, VolatileAccessFollowsTheElementsAndTheSetting) {
  a_type* volatile_int = builder::qualified_type(integer(), tq_volatile);
  EXPECT_TRUE(IL1_Is_Volatile_Access(volatile_int));
  // The array itself carries no qualifier; the volatility is found on its element type.
  EXPECT_TRUE(IL1_Is_Volatile_Access(of_kind(tk_array, volatile_int, 40, 4)));
  EXPECT_FALSE(IL1_Is_Volatile_Access(integer()));
  // The same type gives a different answer once the option is off, so the option is consulted at
  // each call and not stored with the type.
  P1OPT_volatile = false;
  EXPECT_FALSE(IL1_Is_Volatile_Access(volatile_int));
}

}  // namespace
