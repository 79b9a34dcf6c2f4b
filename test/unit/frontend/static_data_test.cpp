/*
 * Turns constant initializers of file-scope variables into the init items of a packet and compares
 * those with lists written out by hand. Each test builds its types and constants in the front
 * end's IL; filled attaches a constant to a variable, generates the static data and returns the
 * packet, which items flattens into offset, repeat count and value. In the expected lists, padding
 * and unfilled tails appear as zero items whose repeat count is a number of bytes.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>
#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "symbols_fixture.h"

namespace {

using namespace kit;

// What one initial item places: its offset, repeat count and integer value.
using Item = std::tuple<int64_t, uint64_t, int64_t>;

class StaticData : public SymbolTest {
 protected:
  static a_constant* number(a_type* type, int64_t value) {
    a_constant* constant = il_new<a_constant>();
    constant->kind = ck_integer;
    constant->type = type;
    constant->integer.value = uint64_t(value);
    return constant;
  }
  // The packet of a new file-scope variable of the type, filled from the constant.
  static PACK* filled(a_type* type, a_constant* initializer) {
    a_variable* variable = file_variable("v", type);
    variable->init_kind = initk_static;
    variable->initializer = initializer;
    IL1_Gen_Var_Static_Init(variable, initializer);
    return IL1_Pack_Var_Type(variable)->pack;
  }
  // An item whose data is no integer constant yields -999, so it shows up as a mismatch instead of
  // being read as a number.
  static std::vector<Item> items(const PACK* pack) {
    std::vector<Item> result;
    for (uint64_t i = 0; i < pack->init_count; ++i) {
      const init_item& item = pack->init_items[i];
      result.emplace_back(item.offset, item.repeat, CONST_Is_Int(item.data) ? CONST_Int_Value(item.data) : -999);
    }
    return result;
  }
};

TEST_F(StaticData, StringsArraysAndRecordsWithTheirGaps) {
  a_constant* text = il_new<a_constant>();
  text->kind = ck_string;
  text->type = builder::array_type(integer(ik_char), 4);
  // The length 4 includes the terminating zero. Each of the four characters gets its own item, and
  // the other 10 - 4 = 6 bytes of the variable become one zero item at offset 4.
  text->string = {"abc", 4, 1};
  EXPECT_EQ(items(filled(builder::array_type(integer(ik_char), 10), text)),
            (std::vector<Item>{{0, 1, 'a'}, {1, 1, 'b'}, {2, 1, 'c'}, {3, 1, 0}, {4, 6, 0}}));

  // The array has 400 bytes and its one element takes 4, so the tail is 396 zero bytes, not 99
  // zero ints.
  a_type* hundred = builder::array_type(integer(), 100);
  EXPECT_EQ(items(filled(hundred, aggregate(hundred, {number(integer(), 1)}))),
            (std::vector<Item>{{0, 1, 1}, {4, 396, 0}}));

  // The int is aligned to 4, which leaves bytes 1 to 3 as a gap that needs its own zero item.
  a_type* pair = builder::struct_type("pair", {{"c", integer(ik_char)}, {"i", integer()}});
  EXPECT_EQ(items(filled(pair, aggregate(pair, {number(integer(ik_char), 1), number(integer(), 2)}))),
            (std::vector<Item>{{0, 1, 1}, {1, 3, 0}, {4, 1, 2}}));

  a_constant* repeat = il_new<a_constant>();
  repeat->kind = ck_init_repeat;
  repeat->first_constant = number(integer(ik_short), 7);
  // For a data item the repeat counts elements: three shorts of 7 fill bytes 0 to 5, and the
  // missing fourth short is two zero bytes at offset 6.
  repeat->count = 3;
  a_type* shorts = builder::array_type(integer(ik_short), 4);
  EXPECT_EQ(items(filled(shorts, aggregate(shorts, {repeat}))), (std::vector<Item>{{0, 3, 7}, {6, 2, 0}}));
}

TEST_F(StaticData, EmptyMembersTakeTheirEmptyElements) {
  a_type* empty = builder::struct_type("empty", {});
  a_type* record = builder::struct_type("st", {{"i", integer()}, {"e", empty}, {"i2", integer()}});
  // The empty aggregate produces no item but must still be consumed for e; otherwise i2 would be
  // paired with it instead of with 1.
  EXPECT_EQ(items(filled(record, aggregate(record, {number(integer(), 0), aggregate(empty, {}), number(integer(), 1)}))),
            (std::vector<Item>{{0, 1, 0}, {4, 1, 1}}));
}

TEST_F(StaticData, BitFieldsShareTheirBytes) {
  a_type* flags = builder::struct_type("flags", {{"a", integer()}, {"b", integer()}});
  a_field* a = builder::field_named(flags, "a");
  a_field* b = builder::field_named(flags, "b");
  // The builder laid out two plain ints, so the fields are changed by hand: a takes bits 0 to 2
  // and b bits 3 to 7 of byte 0. The values 5 and 1 then combine to 5 + (1 << 3) = 13, or 0x0D,
  // and the other three bytes of the int are zero.
  a->is_bit_field = b->is_bit_field = true;
  a->bit_size = 3;
  b->bit_size = 5;
  b->offset = 0;
  b->offset_bit_remainder = 3;
  flags->size = 4;
  EXPECT_EQ(items(filled(flags, aggregate(flags, {number(integer(), 5), number(integer(), 1)}))),
            (std::vector<Item>{{0, 1, 0x0D}, {1, 3, 0}}));
}

TEST_F(StaticData, AFlexibleMemberGrowsThePacket) {
  a_type* tail = builder::array_type(integer(), 0);
  // An unknown bound and a size of 0 make the array a flexible member. Its three ints add 12 bytes
  // to the 4 of n, hence the packet size of 16.
  tail->array.bound_unknown = true;
  tail->size = 0;
  a_type* record = builder::struct_type("flex", {{"n", integer()}, {"a", tail}});
  PACK* pack = filled(record, aggregate(record, {number(integer(), 3),
                                                 aggregate(tail, {number(integer(), 1), number(integer(), 2),
                                                                  number(integer(), 3)})}));
  EXPECT_EQ(pack->size, 16u);
  EXPECT_EQ(items(pack), (std::vector<Item>{{0, 1, 3}, {4, 1, 1}, {8, 1, 2}, {12, 1, 3}}));
}

TEST_F(StaticData, AddressesWithOffsetsAndNullPointers) {
  a_variable* x = file_variable("x", builder::array_type(integer(), 4));
  a_constant* address = il_new<a_constant>();
  address->kind = ck_address;
  address->type = pointer_to(integer());
  address->address.kind = abk_variable;
  address->address.variable = x;
  address->address.offset = 8;
  PACK* pack = filled(pointer_to(integer()), address);
  ASSERT_EQ(pack->init_count, 1u);
  // An address with an offset is a sum node over the symbol, here x plus 8 bytes, and its base
  // must be the same symbol that x has elsewhere.
  const LTCONST* plus = VALUE_As_Ltconst(pack->init_items[0].data);
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->lttype, LTCONST_plus);
  EXPECT_EQ(LTCONST_Base(plus)->var, IL1_Pack_Var_Type(x));

  // A null pointer that the front end left as an int fills all eight bytes of the pointer.
  PACK* null = filled(pointer_to(integer()), number(integer(), 0));
  ASSERT_EQ(null->init_count, 1u);
  EXPECT_EQ(null->init_items[0].data->dtype, DTYPE_P64);
}

}  // namespace
