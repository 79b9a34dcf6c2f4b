// Type queries, identity, conversions and the texts of types and constants.

#include <gtest/gtest.h>

#include <string>

#include "kit/builder.h"

namespace kit {
namespace {

namespace b = builder;

// Starts the front end and opens a new translation unit before each test, since the types that the
// tests look up or build belong to a running front end.
class Types : public testing::Test {
 protected:
  void SetUp() override {
    start_front_end();
    begin_translation_unit();
  }
  static a_type* ik(int kind) { return integer_type_of_kind(kind); }
  static a_type* fk(int kind) { return float_type_of_kind(kind); }
};

// The callback receives only a piece of text and no context, so the pieces gather in this shared
// string. Whoever forms a text has to clear it first, or the previous text stays in front.
std::string text;
void collect(const char* piece) { text += piece; }

// Returns a copy, so that two calls in one failure message don't overwrite each other's text.
std::string type_text(const a_type* type) {
  text.clear();
  form_type_text(type, collect);
  return text;
}

TEST_F(Types, TargetSizes) {
  EXPECT_EQ(ik(ik_char)->size, 1u);
  EXPECT_EQ(ik(ik_int)->size, 4u);
  EXPECT_EQ(ik(ik_unsigned_long)->size, 8u);
  EXPECT_EQ(ik(ik_int128)->size, 16u);
  EXPECT_EQ(fk(fk_long_double)->size, 16u);
  EXPECT_EQ(make_pointer_type(ik(ik_int))->size, 8u);
  EXPECT_TRUE(plain_char_is_signed());
  EXPECT_FALSE(integer_kind_is_signed(ik_unsigned_long_long));
  // The tables below rely on this: they compare the types of integer and float kinds by pointer.
  EXPECT_EQ(ik(ik_int), ik(ik_int)) << "one type a kind";
  EXPECT_EQ(ptrdiff_type(), ik(ik_long));
}

TEST_F(Types, UsualArithmeticConversions) {
  // A bool is an integer type over unsigned char that only its flag tells apart, so it promotes to
  // int like the other narrow kinds.
  a_type* boolean = il_new<a_type>();
  boolean->kind = tk_integer;
  boolean->integer.int_kind = ik_unsigned_char;
  boolean->integer.is_bool = true;
  a_type* complex_float = il_new<a_type>();
  complex_float->kind = tk_complex;
  complex_float->float_kind = fk_float;
  const struct {
    a_type *a, *b, *expected;
  } cases[] = {
      {ik(ik_char), ik(ik_short), ik(ik_int)},
      {boolean, ik(ik_unsigned_short), ik(ik_int)},
      {ik(ik_int), ik(ik_unsigned_int), ik(ik_unsigned_int)},
      {ik(ik_long), ik(ik_unsigned_int), ik(ik_long)},
      {ik(ik_long), ik(ik_unsigned_long_long), ik(ik_unsigned_long_long)},
      {ik(ik_long_long), ik(ik_unsigned_long), ik(ik_unsigned_long_long)},
      {ik(ik_unsigned_int), ik(ik_long_long), ik(ik_long_long)},
      {ik(ik_long), fk(fk_float), fk(fk_float)},
      {fk(fk_double), fk(fk_float), fk(fk_double)},
      {fk(fk_long_double), ik(ik_int), fk(fk_long_double)},
      {complex_float, fk(fk_float), complex_float},
      {b::typedef_type("size_t", ik(ik_unsigned_long)), ik(ik_int), ik(ik_unsigned_long)},
  };
  // Results are compared by pointer, so the typedef row must yield the very unsigned long beneath
  // size_t. For long long with unsigned long, both 8 bytes wide, the signed type ranks higher but
  // can't hold every unsigned value, so the answer is unsigned long long, the type of neither
  // operand.
  for (const auto& c : cases)
    EXPECT_EQ(usual_arithmetic_conversion_type(c.a, c.b), c.expected) << type_text(c.a) << ", " << type_text(c.b);

  // Neither operand is the answer here: the result is complex like one and double like the other.
  // Its fields are checked instead of its address, and two parts of 8 bytes make the size 16.
  a_type* widened = usual_arithmetic_conversion_type(complex_float, fk(fk_double));
  EXPECT_EQ(widened->kind, tk_complex);
  EXPECT_EQ(widened->float_kind, fk_double);
  EXPECT_EQ(widened->size, 16u);
}

TEST_F(Types, Identity) {
  a_type* i = ik(ik_int);
  a_type* const_int = b::qualified_type(i, tq_const);
  a_type* int_t = b::typedef_type("int_t", i);
  a_type* s = b::struct_type("s", {{"a", i}});
  // Same tag and same members as s, yet a separate declaration: structs are identical only to
  // themselves.
  a_type* t = b::struct_type("s", {{"a", i}});
  // An enumeration is an integer type with a flag, and stays distinct from the unsigned int that
  // represents it.
  a_type* enumeration = il_new<a_type>();
  enumeration->kind = tk_integer;
  enumeration->integer.int_kind = ik_unsigned_int;
  enumeration->integer.is_enum = true;
  const struct {
    a_type *a, *b;
    // Ignoring qualifiers reaches the top level only: const int then matches int, but a pointer to
    // const int still differs from a pointer to int. An array counts its element's qualifiers as
    // its own, so there they are ignored too.
    unsigned flags;
    bool identical;
  } cases[] = {
      {i, int_t, 0, true},
      {i, ik(ik_unsigned_int), 0, false},
      {i, const_int, 0, false},
      {i, const_int, ftk_ignore_qualifiers, true},
      {make_pointer_type(i), make_pointer_type(int_t), 0, true},
      {make_pointer_type(i), make_pointer_type(const_int), ftk_ignore_qualifiers, false},
      {b::array_type(i, 4), b::array_type(int_t, 4), 0, true},
      {b::array_type(i, 4), b::array_type(i, 5), 0, false},
      {b::array_type(const_int, 4), b::array_type(i, 4), ftk_ignore_qualifiers, true},
      {s, s, 0, true},
      {s, t, 0, false},
      {enumeration, ik(ik_unsigned_int), 0, false},
      {b::routine_type(i, {i}), b::routine_type(int_t, {i}), 0, true},
      {b::routine_type(i, {i}), b::routine_type(i, {i}, true), 0, false},
      {b::routine_type(i, {i}), b::routine_type(i, {ik(ik_long)}), 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(f_identical_types(c.a, c.b, c.flags), c.identical) << type_text(c.a) << " / " << type_text(c.b);
}

TEST_F(Types, Queries) {
  a_type* i = ik(ik_int);
  a_type* volatile_int = b::qualified_type(i, tq_volatile);
  // Built from the inside out: two rows of three volatile ints. One step down gives a row, which
  // is still an array; the innermost element is the int with its qualifier kept.
  a_type* matrix = b::array_type(b::array_type(volatile_int, 3), 2);
  EXPECT_EQ(array_element_type(matrix)->kind, tk_array);
  EXPECT_EQ(innermost_array_element_type(matrix), volatile_int);
  EXPECT_TRUE(type_is_volatile(matrix)) << "the elements of a volatile array are volatile";
  EXPECT_FALSE(type_is_volatile(make_pointer_type(volatile_int)));
  // The qualifiers lie on two layers, const around volatile int, with a typedef on top; the query
  // has to gather them from all of these.
  EXPECT_EQ(type_qualifiers_through_typedefs(b::typedef_type("cv", b::qualified_type(volatile_int, tq_const))),
            tq_const | tq_volatile);
  EXPECT_EQ(type_pointed_to(b::typedef_type("p", make_pointer_type(i))), i);

  // The flag marks this array as variable in length. An array of fixed length 2 around it counts
  // as variable too, because the query looks into the elements.
  a_type* vla = b::array_type(i, 0);
  vla->array.is_variable_length = true;
  EXPECT_TRUE(is_vla_type(b::array_type(vla, 2)));
  EXPECT_FALSE(is_vla_type(matrix));

  EXPECT_TRUE(is_integral_type(b::typedef_type("t", i)));
  EXPECT_FALSE(is_integral_type(fk(fk_float)));
  EXPECT_TRUE(is_arithmetic_type(fk(fk_float)));
  EXPECT_TRUE(is_class_struct_union_type(b::struct_type("s", {})));
  EXPECT_TRUE(is_pointer_type(make_pointer_type(i)));
}

TEST_F(Types, Texts) {
  a_type* i = ik(ik_int);
  a_type* c = ik(ik_char);
  // The texts are C declarators without a name. A pointer to an array or a routine needs
  // parentheses, as "int *[10]" would be an array of pointers; a const pointer has its qualifier
  // after the star; a typedef shows its own name, not the type beneath.
  const struct {
    a_type* type;
    const char* text;
  } cases[] = {
      {ik(ik_unsigned_int), "unsigned int"},
      {make_pointer_type(b::struct_type("s", {})), "struct s *"},
      {make_pointer_type(make_pointer_type(c)), "char **"},
      {make_pointer_type(b::qualified_type(c, tq_const)), "const char *"},
      {b::qualified_type(make_pointer_type(i), tq_const), "int *const"},
      {b::array_type(make_pointer_type(i), 10), "int *[10]"},
      {make_pointer_type(b::array_type(i, 10)), "int (*)[10]"},
      {make_pointer_type(b::routine_type(void_type(), {i}, true)), "void (*)(int, ...)"},
      {b::routine_type(i, {}), "int (void)"},
      {b::typedef_type("size_t", ik(ik_unsigned_long)), "size_t"},
      {fk(fk_long_double), "long double"},
  };
  for (const auto& c : cases) EXPECT_EQ(type_text(c.type), c.text);
}

TEST_F(Types, ConstantTexts) {
  auto constant_text = [](const a_constant* constant) {
    text.clear();
    form_constant_text(constant, collect);
    return text;
  };
  a_constant* minus_one = b::integer(ik(ik_long), -1)->constant;
  // The same -1 in an unsigned type reads as 2^64 - 1, and the text gains a U suffix.
  a_constant* big = b::integer(ik(ik_unsigned_long), -1)->constant;
  EXPECT_EQ(constant_text(minus_one), "-1");
  EXPECT_EQ(constant_text(big), "18446744073709551615U");

  a_constant* string = il_new<a_constant>();
  string->kind = ck_string;
  string->string.value = "a\"b\n";
  // Counts the four characters and the terminating null, which the text leaves out.
  string->string.length = 5;
  string->string.char_size = 1;
  EXPECT_EQ(constant_text(string), "\"a\\\"b\\n\"");

  a_constant* half = il_new<a_constant>();
  half->kind = ck_float;
  half->type = fk(fk_double);
  // The first word holds the bits of the double: exponent field 0x3FE is 1022, less the bias of
  // 1023 gives -1, and with no fraction the value is 2^-1.
  half->float_value = {0x3FE0000000000000, 0};
  EXPECT_EQ(constant_text(half), "0.5");
}

TEST(Constants, BytesAndFloats) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04};
  // The first byte is the least significant, so taking only two bytes gives 0x0201.
  EXPECT_EQ(bytes_to_target_integer(bytes, 4), 0x04030201u);
  EXPECT_EQ(bytes_to_target_integer(bytes, 2), 0x0201u);

  // The NaN is given in the 32 bits of a float: exponent all ones and a fraction that isn't zero.
  // The other values are doubles.
  const FloatValue nan{0x7FC00000, 0}, minus_zero{0x8000000000000000, 0}, minus_two{0xC000000000000000, 0};
  const FloatValue infinity{0x7FF0000000000000, 0};
  EXPECT_TRUE(float_value_is_nan(nan, fk_float));
  EXPECT_FALSE(float_value_is_nan(nan, fk_double)) << "the same bits are a small double";
  EXPECT_TRUE(float_value_is_not_finite(infinity, fk_double));
  EXPECT_FALSE(float_value_is_not_finite(minus_two, fk_double));
  EXPECT_TRUE(float_value_is_negative(minus_two, fk_double));
  // Negative means less than zero, so the sign bit alone isn't enough: minus zero has it set.
  EXPECT_FALSE(float_value_is_negative(minus_zero, fk_double));
  EXPECT_FALSE(float_value_is_negative(nan, fk_float));
  // -2.0 in quad: sign, exponent 0x4000, no fraction.
  EXPECT_EQ(float_value_to_quad(fk_double, minus_two), (FloatValue{0, 0xC000000000000000}));
  // A long double is in quad form already and comes back unchanged, with its sign and exponent in
  // the second word.
  EXPECT_EQ(float_value_to_quad(fk_long_double, FloatValue{0, 0xC000000000000000}),
            (FloatValue{0, 0xC000000000000000}));
}

}  // namespace
}  // namespace kit
