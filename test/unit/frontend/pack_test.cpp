/*
 * Checks how front-end types, variables and constants become symbols, and which packets give them
 * storage. A type is packed into a template, and a variable into a symbol that usually has a
 * packet; the tests then follow the links from there to members, pointees, parameter copies and
 * aliases. Packing keeps state between calls: a repeated request gives the symbol made before, and
 * the numbers in generated names come from running counters. The order of the packing calls
 * therefore decides the expected names, and a call added in the middle of a test can shift those
 * after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "const/const.h"
#include "symbols_fixture.h"

namespace {

using namespace kit;

using Packing = SymbolTest;

// Lists one level only: a nested record counts as a single name, and its own members need a second
// call on that member.
std::vector<std::string> member_names(const VAR* record) {
  std::vector<std::string> names;
  for (const VAR* member : VAR_Members(record)) names.push_back(member->name.c_str());
  return names;
}

// Array bounds are held as constants, not plain integers, so they are unwrapped before they are
// compared.
int64_t bound(const VALUE* value) { return CONST_Int_Value(value); }

TEST_F(Packing, TemplatesOfScalarsArraysAndComplexValues) {
  VAR* w = IL1_Pack_Type(integer());
  ASSERT_TRUE(w);
  EXPECT_STREQ(w->name, "W.int");
  EXPECT_STREQ(w->pack->name, "T.int");
  EXPECT_STREQ(w->user_defined_name, "int");
  EXPECT_EQ(w->pack->alloc, ALLOC_TEMPLATE);
  EXPECT_EQ(w->pack->align.modulus, 4);
  EXPECT_EQ(w->dtype, DTYPE_SI32);
  EXPECT_EQ(IL1_Pack_Type(builder::typedef_type("t", integer())), w) << "made once, through typedefs too";

  VAR* table = IL1_Pack_Type(builder::array_type(builder::array_type(integer(), 20), 10));
  EXPECT_STREQ(table->name, "W.__array.0");
  // int[10][20] keeps its dimensions from the outermost inwards: 10 * 20 elements of 4 bytes make
  // 800, and the upper bounds are inclusive, 9 and 19.
  EXPECT_EQ(table->size, 800u);
  EXPECT_EQ(table->esize, 4u);
  ASSERT_EQ(table->dinfo_count, 2);
  EXPECT_EQ(bound(table->dinfo[0].ubound), 9);
  EXPECT_EQ(bound(table->dinfo[1].ubound), 19);
  EXPECT_EQ(bound(table->dinfo[1].lbound), 0);
  a_type* rows = builder::array_type(builder::array_type(integer(), 20), 10);
  // Only one level is marked, and yet the array as a whole gets no symbol.
  rows->type->array.is_variable_length = true;
  EXPECT_EQ(IL1_Pack_Array_Var(rows, "rows", 0), nullptr) << "a level of variable length has no layout";

  // A complex value is packed as a record of its two parts; with doubles, the imaginary part lies
  // 8 bytes after the real one.
  VAR* z = IL1_Pack_Type(of_kind(tk_complex, floating(fk_double), 16, 8));
  EXPECT_STREQ(z->name, "W.double_Complex");
  EXPECT_TRUE(VAR_Is_Record(z) && z->is_complex);
  EXPECT_EQ(member_names(z), (std::vector<std::string>{"W.double_Complex.real", "W.double_Complex.imag"}));
  EXPECT_EQ(z->members->next->offset, 8);
  EXPECT_EQ(z->members->dtype, DTYPE_F64);

  // A routine type gives null, so a caller cannot count on a template for every type.
  EXPECT_EQ(IL1_Pack_Type(builder::routine_type(integer(), {})), nullptr);
  EXPECT_STREQ(IL1_Pack_Type(pointer_to(floating(fk_float)))->name, "W.__ptr.0");
}

TEST_F(Packing, RecordMembersWithBitFieldsNestingAndFieldSymbols) {
  a_type* inner = builder::struct_type("in", {{"d", floating(fk_double)}});
  a_type* outer = builder::struct_type("out", {{"c", integer(ik_char)}, {"flags", integer()}, {"i", inner}});
  a_field* flags = builder::field_named(outer, "flags");
  flags->offset = 6;  // a bit field that starts in the int's third byte
  flags->is_bit_field = true;
  flags->bit_size = 3;

  VAR* w = IL1_Pack_Type(outer);
  EXPECT_EQ(member_names(w), (std::vector<std::string>{"W.out.c", "W.out.flags", "W.out.i"}));
  const VAR* bits = w->members->next;
  // The front end's offset 6 is a byte inside the int that holds the bit field. The symbol gets
  // the start of that int, 4, which is the offset for loading the whole unit.
  EXPECT_EQ(bits->offset, 4);
  EXPECT_TRUE(bits->is_bit_field);
  const VAR* nested = bits->next;
  EXPECT_EQ(member_names(nested), (std::vector<std::string>{"W.out.i.d"}));
  EXPECT_EQ(nested->members->offset, nested->offset) << "members lie at their offsets in the packet";
  EXPECT_EQ(nested->members->user_defined_name.c_str(), std::string("struct out.i.d"));

  // A field's symbol is its own record's, not the copy inside another record.
  EXPECT_EQ(SYM_Hook_Field_Of(FE_Entity(flags)), bits);
  // The template of `in` is requested only after `out` was packed, when a symbol for d already
  // exists inside `out`. This is the order in which the hook could wrongly lead to the nested
  // copy.
  VAR* in_template = IL1_Pack_Type(inner);
  EXPECT_EQ(SYM_Hook_Field_Of(FE_Entity(builder::field_named(inner, "d"))), in_template->members);
  // The same field d is at 0 in the template of its own record, but at the offset of `i` inside
  // `out`.
  EXPECT_EQ(in_template->members->offset, 0);
  // The info entries form a chain of their own, in step with the members: the second entry leads
  // to the second member's symbol.
  ASSERT_TRUE(w->info && w->info->first_member);
  EXPECT_EQ(w->info->first_member->next_member->var, bits);
  EXPECT_FALSE(w->is_packed || bits->is_packed);

  // A packed record says so, and so does each field of it, also in an array of such records.
  a_type* packed = builder::struct_type("tight", {{"c", integer(ik_char)}, {"i", integer()}});
  packed->class_info->is_packed = true;
  // The record and its fields carry separate flags. All are set before the first packing call,
  // because a template is made once and then handed out again.
  for (a_field* field = packed->class_info->field_list; field; field = field->next) field->is_packed = true;
  // The members of the array's symbol are those of its element record, so the same checks fit both
  // types.
  for (VAR* tight : {IL1_Pack_Type(packed), IL1_Pack_Type(builder::array_type(packed, 3))}) {
    EXPECT_TRUE(tight->is_packed);
    EXPECT_TRUE(tight->members->is_packed && tight->members->next->is_packed);
  }
}

// Symbol names begin with V., followed by the routine's name for locals and parameters. Packet
// names differ more: a file-scope variable keeps its plain name, while a local gets .LP., the
// routine, a number and its own name.
TEST_F(Packing, VariablesByStorageAndScope) {
  VAR* global = IL1_Pack_Var_Type(file_variable("g", integer()));
  EXPECT_STREQ(global->name, "V.g");
  EXPECT_STREQ(global->pack->name, "g");
  EXPECT_EQ(global->pack->linfo, LINFO_COMMON) << "a tentative definition";
  EXPECT_TRUE(global->pack->common);

  a_variable* file_static = file_variable("s", integer(), sc_static);
  // The static initializer keeps `s` out of bss; the local static `x` below has none and goes
  // there.
  file_static->init_kind = initk_static;
  VAR* s = IL1_Pack_Var_Type(file_static);
  EXPECT_STREQ(s->pack->name, "s");
  EXPECT_EQ(s->pack->linfo, LINFO_INTERN);
  EXPECT_FALSE(s->pack->bss);

  a_routine* routine = builder::routine("f", builder::routine_type(integer(), {}));
  a_variable* local_static = builder::variable(routine->assoc_scope, "x", integer(), sc_static);
  local_static->is_local_to_function = true;
  a_variable* local = builder::variable(routine->assoc_scope, "y", floating(fk_double), sc_auto);
  local->is_local_to_function = true;
  VAR* x = IL1_Pack_Var_Type(local_static);
  VAR* y = IL1_Pack_Var_Type(local);
  // Static and automatic locals draw on one counter, so x takes 0 and y takes 1.
  EXPECT_STREQ(x->pack->name, ".LP.f.0.x");
  EXPECT_STREQ(x->name, "V.f.x");
  EXPECT_EQ(x->pack->alloc, ALLOC_STATIC);
  EXPECT_EQ(x->pack->level, MODULE_LEVEL) << "static storage outlives the routine";
  EXPECT_TRUE(x->pack->bss);
  EXPECT_STREQ(y->pack->name, ".LP.f.1.y");
  EXPECT_EQ(y->pack->alloc, ALLOC_AUTO);
  EXPECT_FALSE(y->address_taken);
  // Asking again returns the same symbol and uses up no number, which is why the next new local
  // below gets 2.
  EXPECT_EQ(IL1_Pack_Var_Type(local), y);
  // The next routine's packets number on, so that no two local packets of the module share a name.
  IL1_Pack_Reset(1);
  // The current routine's name is global state. It is switched for this one packing and set back
  // to f before the parameters of f are packed.
  GLOB_routine_name = "g";
  a_routine* next = builder::routine("g", builder::routine_type(integer(), {}));
  a_variable* next_local = builder::variable(next->assoc_scope, "y", integer(), sc_auto);
  next_local->is_local_to_function = true;
  EXPECT_STREQ(IL1_Pack_Var_Type(next_local)->pack->name, ".LP.g.2.y");
  GLOB_routine_name = "f";

  a_variable* parameter = builder::parameter(routine, "p", integer());
  VAR* p = IL1_Pack_Var_Type(parameter);
  EXPECT_EQ(p->pack, nullptr) << "scalar parameters get their storage when the entry is laid out";
  EXPECT_STREQ(p->name, "V.f.p");
  VAR* rows =
      IL1_Pack_Var_Type(builder::parameter(routine, "rows", builder::array_type(builder::array_type(integer(), 3), 2)));
  EXPECT_EQ(rows->dtype, DTYPE_P64) << "an array parameter is the pointer that it arrives as";
  EXPECT_EQ(rows->size, 8u);
  ASSERT_TRUE(SYM_Pointee_Symbol(rows));
  // The pointee is one row, int[3], with 3 * 4 = 12 bytes; the outer dimension of 2 is lost when
  // the array becomes a pointer.
  EXPECT_EQ(SYM_Pointee_Symbol(rows)->size, 12u);
  // A complex parameter arrives as its two parts; the routine keeps them together in storage of its own.
  VAR* z = IL1_Pack_Var_Type(builder::parameter(routine, "z", of_kind(tk_complex, floating(fk_double), 16, 8)));
  ASSERT_TRUE(z->pack);
  EXPECT_EQ(z->pack->alloc, ALLOC_AUTO);
  // A record parameter does have this flag set, as ParameterPointers shows, so the two kinds of
  // record-shaped parameter must be kept apart.
  EXPECT_FALSE(z->pack->local_parg_copy) << "no copy of a record argument is made for it";
}

TEST_F(Packing, AnAliasNamesTheStorageOfItsTarget) {
  a_variable* a = file_variable("a", builder::array_type(integer(), 10));
  a_variable* b = file_variable("b", builder::array_type(integer(), 10), sc_extern);
  b->aliased_variable = a;
  // The alias is packed before its target, so the shared packet has to be reached through
  // `aliased_variable` and cannot depend on `a` having been packed already.
  VAR* alias = IL1_Pack_Var_Type(b);
  VAR* target = IL1_Pack_Var_Type(a);
  EXPECT_EQ(alias->pack, target->pack);
  EXPECT_TRUE(alias->is_gnu_alias);
  EXPECT_STREQ(alias->user_defined_name, "b");
  // The packet records the other names of its storage, so that b can be found from a's packet
  // although it has none of its own.
  ASSERT_TRUE(target->pack->aliases);
  EXPECT_STREQ(target->pack->aliases->name, "b");
  EXPECT_TRUE(target->pack->aliases->global);
}

// Each level of indirection gets a numbered symbol: for int ***p, U.0.p is *p and U.1.p is **p.
// The chain ends there, so ***p has no symbol and code that walks the pointees must expect null.
TEST_F(Packing, PointeesStopAtTheIndirectLevel) {
  a_variable* p = file_variable("p", pointer_to(pointer_to(pointer_to(integer()))));
  VAR* var = IL1_Pack_Var_Type(p);
  EXPECT_TRUE(var->pointer);
  VAR* first = SYM_Pointee_Symbol(var);
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->name, "U.0.p");
  EXPECT_STREQ(first->pack->name, "R.0.p");
  EXPECT_STREQ(first->user_defined_name, "*(p)");
  EXPECT_TRUE(first->pointed_to_by);
  VAR* second = SYM_Pointee_Symbol(first);
  ASSERT_TRUE(second);
  EXPECT_STREQ(second->name, "U.1.p");
  EXPECT_EQ(SYM_Pointee_Symbol(second), nullptr);
  EXPECT_EQ(SYM_Base_Symbol(first), var);

  // The qualifier belongs to the pointer's type, but the mark is looked up on the symbol of what
  // it points to.
  a_variable* restricted = file_variable("q", builder::qualified_type(pointer_to(floating(fk_float)), tq_restrict));
  EXPECT_TRUE(SYM_Pointee_Symbol(IL1_Pack_Var_Type(restricted))->restricted);
}

TEST_F(Packing, WhatMayAliasAnythingSaysSo) {
  a_type* any_short = builder::typedef_type("any_short", integer(ik_short));
  // The flag sits on the typedef, not on short. The packer has to notice it before it looks
  // through the typedef, and must make a separate template, whereas a plain typedef such as `t`
  // above shares the template of its type.
  any_short->may_alias = true;
  VAR* through_typedef = IL1_Pack_Type(any_short);
  EXPECT_STREQ(through_typedef->name, "W.any_short.may_alias");
  EXPECT_TRUE(through_typedef->may_alias);
  EXPECT_FALSE(IL1_Pack_Type(integer(ik_short))->may_alias) << "the plain type's template stays as it is";

  a_type* record = builder::struct_type("any", {{"value", floating(fk_float)}});
  record->may_alias = true;
  VAR* members = IL1_Pack_Type(record);
  EXPECT_TRUE(members->may_alias && members->members->may_alias);

  // For a type without the flag this gives a second template, made once and separate from the
  // plain one. For a type that carries the flag, it is the template that IL1_Pack_Type returns
  // anyway.
  VAR* any_float = IL1_Pack_May_Alias_Type(floating(fk_float));
  EXPECT_TRUE(any_float->may_alias);
  EXPECT_EQ(any_float->dtype, DTYPE_F32);
  EXPECT_FALSE(IL1_Pack_Type(floating(fk_float))->may_alias);
  EXPECT_EQ(IL1_Pack_May_Alias_Type(floating(fk_float)), any_float);
  EXPECT_EQ(IL1_Pack_May_Alias_Type(any_short), through_typedef);

  // The pointer is an ordinary object; the mark applies to what is read through it. An array, in
  // contrast, takes the mark from its elements.
  VAR* pointer = IL1_Pack_Var_Type(file_variable("half", pointer_to(any_short)));
  EXPECT_FALSE(pointer->may_alias);
  EXPECT_TRUE(SYM_Pointee_Symbol(pointer)->may_alias);
  EXPECT_TRUE(IL1_Pack_Var_Type(file_variable("s", builder::array_type(any_short, 4)))->may_alias);
}

TEST_F(Packing, StringConstantsShareTheLiteralCounter) {
  a_constant* text = il_new<a_constant>();
  text->kind = ck_string;
  text->type = builder::array_type(integer(ik_char), 3);
  // The length counts bytes with the terminator: 3 for "hi", and 4 for the two 2-byte characters
  // of the wide string below.
  text->string = {"hi", 3, 1};
  VAR* constant = IL1_Pack_Variable(text);
  EXPECT_STREQ(constant->name, "C.V.__string.0");
  EXPECT_STREQ(constant->pack->name, ".LP.__string.0");
  EXPECT_TRUE(constant->pack->rodata);
  // There is one item per character: item 1 is the i, and item 2 is the terminator at offset 2.
  ASSERT_EQ(constant->pack->init_count, 3u);
  EXPECT_TRUE(CONST_Is_Int(constant->pack->init_items[1].data, 'i'));
  EXPECT_EQ(constant->pack->init_items[2].offset, 2);
  EXPECT_EQ(bound(constant->dinfo[0].ubound), 2);
  EXPECT_TRUE(constant->info && constant->info->kind == SYM_CONSTANT);
  // A literal given as plain text takes the next number after the front end's constant, 1 after 0,
  // so their names cannot clash.
  EXPECT_STREQ(IL1_Pack_String_Literal("abc")->name, "C.V.__string.1");

  a_constant* wide = il_new<a_constant>();
  wide->kind = ck_string;
  wide->type = builder::array_type(integer(ik_unsigned_short), 2);
  wide->string = {"\x41\x01\0\0", 4, 2};
  VAR* pairs = IL1_Pack_Variable(wide);
  EXPECT_EQ(pairs->dtype, DTYPE_I16);
  // The two bytes are joined with the low one first: 0x41 + 0x01 * 256 = 0x141.
  EXPECT_TRUE(CONST_Is_Int(pairs->pack->init_items[0].data, 0x141));

  // The text only names the constant: a literal longer than the text buffer keeps its start and compiles.
  const std::string long_text(20000, 'a');
  a_constant* text_long = il_new<a_constant>();
  text_long->kind = ck_string;
  text_long->type = builder::array_type(integer(ik_char), long_text.size() + 1);
  text_long->string = {long_text.c_str(), long_text.size() + 1, 1};
  VAR* long_constant = IL1_Pack_Variable(text_long);
  EXPECT_EQ(long_constant->pack->init_count, long_text.size() + 1) << "every character is kept";
  // Only the name is cut: 8191 characters and a terminator fill 8192 bytes, while the packet holds
  // all 20001 items.
  EXPECT_EQ(std::strlen(long_constant->user_defined_name), 8191u);
  EXPECT_NE(std::string(long_constant->user_defined_name).find("aaaa"), std::string::npos);
}

// A variable that names a register keeps its storage, so that every phase before the register exists reads and
// writes one place; the register is named at the asm statements that use it.
TEST_F(Packing, NamedRegisterVariablesKeepTheirStorage) {
  a_routine* routine = builder::routine("f", builder::routine_type(integer(), {}));
  a_variable* scalar = builder::variable(routine->assoc_scope, "r", integer(ik_long), sc_register);
  scalar->is_local_to_function = true;
  // A code is the first code of its bank plus the register's number, so this one must come back as
  // scalar register 5.
  scalar->asm_register = kit::first_scalar_register_code + 5;
  VAR* r = IL1_Pack_Var_Type(scalar);
  ASSERT_TRUE(r->pack);
  EXPECT_EQ(r->pack->alloc, ALLOC_AUTO);
  EXPECT_TRUE(r->pack->is_register);
  EXPECT_TRUE(r->rvd_safe);
  EXPECT_FALSE(r->reg_temp_is_valid);
  const IL1_named_register named = IL1_Named_Register(scalar);
  EXPECT_EQ(named.bank, REG_BANK_SCALAR);
  EXPECT_EQ(named.number, 5);

  const struct {
    uint16_t code;
    REG_BANK bank;
    int number;
  } codes[] = {{kit::first_vector_register_code + 63, REG_BANK_VECTOR, 63},
               {kit::first_mask_register_code, REG_BANK_MASK, 0}};
  // The front-end variable is changed in place and not packed again, since IL1_Named_Register
  // takes the variable itself and must follow its present code.
  for (const auto& code : codes) {
    scalar->asm_register = code.code;
    EXPECT_EQ(IL1_Named_Register(scalar).bank, code.bank) << code.code;
    EXPECT_EQ(IL1_Named_Register(scalar).number, code.number) << code.code;
  }
  // The mask register's code from the loop is still set, so this shows that an assembler name
  // takes precedence over the code.
  scalar->asm_name = "r";
  EXPECT_EQ(IL1_Named_Register(scalar).bank, IL1_named_register{}.bank) << "an assembler name is no register";
}

// A record parameter has two symbols. The slot is the pointer that arrives, without a packet; the
// other is the routine's own copy, which has storage. SYM_Param_Copy_Var leads from the slot to
// the copy, and the slot's pointee has the record's size, two ints or 8 bytes.
TEST_F(Packing, ParameterPointers) {
  a_type* record = builder::struct_type("r", {{"a", integer()}, {"b", integer()}});
  a_routine* routine = builder::routine("f", builder::routine_type(record, {record}));
  a_variable* parameter = builder::parameter(routine, "s", record);
  VAR* slot = IL1_Pack_Parameter_Variable(parameter);
  EXPECT_STREQ(slot->name, "V.P.f.s");
  EXPECT_EQ(slot->dtype, DTYPE_P64);
  EXPECT_EQ(slot->pack, nullptr);
  VAR* own = IL1_Pack_Var_Type(parameter);
  EXPECT_TRUE(own->pack->local_parg_copy);
  EXPECT_EQ(SYM_Param_Copy_Var(slot), own);
  ASSERT_TRUE(SYM_Pointee_Symbol(slot));
  EXPECT_EQ(SYM_Pointee_Symbol(slot)->size, 8u);

  // Null is accepted here and gives a slot that belongs to no declared parameter.
  EXPECT_STREQ(IL1_Pack_Parameter_Variable(nullptr)->name, "V.P.f._rv_");
  // The name is formed from the requested type, I64, while the symbol itself gets the signed type
  // SI64.
  VAR* hidden = IL1_Pack_Parameter_Name(DTYPE_I64);
  EXPECT_STREQ(hidden->name, "V.P.f._IP_.I64");
  EXPECT_EQ(hidden->dtype, DTYPE_SI64);
}

}  // namespace
