// The DWARF sections written from a small DIE tree: offsets, abbreviations, forms by value, strings, routine ranges
// and the expressions of locations.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dwarf/die_store.h"
#include "dwarf/output.h"
#include "dwarf_fixture.h"
#include "kit/operations.h"
#include "util/streams.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

constexpr int64_t language_c99 = 0x0c;

class DwarfOutputTest : public DwarfStoreTest {
 protected:
  void SetUp() override {
    DwarfStoreTest::SetUp();
    dwarf_get_unit_header()->root = unit;
    dwarf_get_unit_header()->version = dwarf_version;
    dwarf_get_unit_header()->address_size = dwarf_address_size;
    dwarf_mark_die(unit);
    text(unit, slot_producer, "qxc test");
    number(unit, slot_language, language_c99);
    text(unit, slot_name, "t.c");
    VOM_Routine_Ranges().clear();
    file = tmpfile();
    asm_output_file = file;
    VOM_Forget_Section();
  }

  void TearDown() override {
    asm_flush();
    asm_output_file = nullptr;
    fclose(file);
    VOM_Routine_Ranges().clear();
    DwarfStoreTest::TearDown();
  }

  std::string written() {
    dwarf_write_sections(dwarf_get_unit_header());
    asm_flush();
    fflush(file);
    std::string assembly;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;) assembly += char(c);
    return assembly;
  }

  static bool has(const std::string& assembly, const std::string& line) {
    return assembly.find(line) != std::string::npos;
  }

  FILE* file = nullptr;
};

TEST_F(DwarfOutputTest, UnitHeaderOffsetsAndStrings) {
  die_record* int_type = child(unit, DW_TAG_base_type);
  number(int_type, slot_byte_size, 4);
  number(int_type, slot_encoding, DW_ATE_signed);
  text(int_type, slot_name, "int");
  die_record* global = child(unit, DW_TAG_variable);
  text(global, slot_name, "counter");
  reference(global, slot_type, int_type);
  flag(global, slot_external);
  die_record* other = child(unit, DW_TAG_variable);
  text(other, slot_name, "counter");
  reference(other, slot_type, int_type);

  const std::string assembly = written();
  // The unit's own DIE is at 0xb; "int" (three characters) is inline, "counter" shares one label.
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x1\t# (DIE (0xb) DW_TAG_compile_unit)\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.string\t\"int\"\t# DW_AT_name\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.4byte\t.LASF1\t# DW_AT_name: \"counter\"\n")) << assembly;
  EXPECT_FALSE(has(assembly, ".LASF2")) << assembly;
  EXPECT_TRUE(has(assembly, ".LASF0:\n\t.string\t\"qxc test\"\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t\t\t# DW_AT_external\n")) << assembly;
  // Without routines the unit has no code range, but its line table.
  EXPECT_FALSE(has(assembly, "DW_AT_low_pc")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.4byte\t.Ldebug_line0\t# DW_AT_stmt_list\n")) << assembly;

  // Unit: code, producer strp 4, language 1, name "t.c" 4, stmt_list 4 = 14 at 0xb; int: code, 1, 1, 4 = 7 at
  // 0x19; each variable: code, strp 4, type 4 (+ flag) = 9 at 0x20 and 0x29; end of children: 0x32 - 4 = 0x2e.
  EXPECT_TRUE(has(assembly, "\t.4byte\t0x2f\t# Length of Compilation Unit Info\n")) << assembly;
  EXPECT_TRUE(has(assembly, "(DIE (0x29) DW_TAG_variable)")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.4byte\t0x19\t# DW_AT_type\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.byte\t0\t# end of children of DIE 0xb\n")) << assembly;
  // The two variables differ by their external flag alone, so they have two abbreviations.
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x4\t# (abbrev code)\n")) << assembly;
}

// A tag outside the comment names, the lexical block, is described by the default comment in both sections.
TEST_F(DwarfOutputTest, OnlyTheNamedTagsShowTheirNames) {
  die_record* block = child(unit, DW_TAG_lexical_block);
  die_record* subrange = child(block, DW_TAG_subrange_type);
  number(subrange, slot_upper_bound, 3);
  const std::string assembly = written();
  EXPECT_TRUE(has(assembly, "\t.uleb128 0xb\t# default\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x2\t# default\n")) << assembly;
  EXPECT_FALSE(has(assembly, "DW_TAG_lexical_block")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x21\t# (TAG: DW_TAG_subrange_type)\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.byte\t0\t# end of children of DIE 0x19\n")) << assembly;
}

TEST_F(DwarfOutputTest, FormsFollowTheValues) {
  die_record* array = child(unit, DW_TAG_array_type);
  die_record* range = child(array, DW_TAG_subrange_type);
  number(range, slot_upper_bound, 3000000000);
  die_record* small = child(array, DW_TAG_subrange_type);
  number(small, slot_upper_bound, 300);
  die_record* enumeration = child(unit, DW_TAG_enumeration_type);
  number(enumeration, slot_byte_size, 4);
  die_record* enumerator = child(enumeration, DW_TAG_enumerator);
  text(enumerator, slot_name, "e");
  number(enumerator, slot_const_value, -2);
  die_record* member = child(unit, DW_TAG_member);
  number(member, slot_const_value, int64_t(1) << 40);

  const std::string assembly = written();
  EXPECT_TRUE(has(assembly, "\t.8byte\t0xb2d05e00\t# DW_AT_upper_bound\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x2f\t# (DW_AT_upper_bound)\n\t.uleb128 0x7\t# (DW_FORM_data8)\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.2byte\t0x12c\t# DW_AT_upper_bound\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.sleb128 -2\t# DW_AT_const_value\n")) << assembly;
  // A 64-bit constant keeps its bits.
  EXPECT_TRUE(has(assembly, "\t.sleb128 1099511627776\t# DW_AT_const_value\n")) << assembly;
}

TEST_F(DwarfOutputTest, RoutinesGetTheirRangesAndLocations) {
  VOM_Routine_Ranges().append(".L_1.0", ".L_1.0", "", "");
  VOM_Routine_Ranges().append("f", ".L_1.0", ".L_1.EoE", "");
  die_record* routine = child(unit, DW_TAG_subprogram);
  flag(routine, slot_external);
  text(routine, slot_name, "f");
  number(routine, slot_frame_base, 0);
  die_record* parameter = child(routine, DW_TAG_formal_parameter);
  text(parameter, slot_name, "p");
  number(parameter, slot_location, DW_OP_fbreg);
  parameter->location_operand = -200;
  parameter->location_indirection = 1;
  die_record* in_register = child(routine, DW_TAG_formal_parameter);
  number(in_register, slot_location, DW_OP_reg0 + 2);
  die_record* local = child(routine, DW_TAG_variable);
  number(local, slot_location, DW_OP_addr);
  text(local, slot_linkage_name, "table");
  number(local, slot_data_member_location, 16);
  // A definition without code in this unit is dropped, with its children.
  die_record* missing = child(unit, DW_TAG_subprogram);
  text(missing, slot_name, "gone");
  child(missing, DW_TAG_formal_parameter);

  const std::string assembly = written();
  EXPECT_TRUE(has(assembly, ".Le1.0:\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.8byte\t.Le1.0-.L_1.0\t# DW_AT_high_pc\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.8byte\t.L_1.EoE-.L_1.0\t# DW_AT_high_pc\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x4\t# DW_AT_location\n\t.byte\t0x91\t# DW_OP_fbreg\n\t.sleb128 -200\n"
                            "\t.byte\t0x6\t# DW_OP_deref\n"))
      << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x1\t# DW_AT_location\n\t.byte\t0x52\t# DW_OP_reg2\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.8byte\ttable+16\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.byte\t0x9c\t# DW_OP_call_frame_cfa\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t\t\t# DW_AT_GNU_all_call_sites\n")) << assembly;
  EXPECT_FALSE(has(assembly, "gone")) << assembly;
  EXPECT_TRUE(VOM_Routine_Ranges().empty());
}

TEST_F(DwarfOutputTest, RecipesOfMembersNamespacesAndVirtualRoutines) {
  die_record* type = child(unit, DW_TAG_class_type);
  text(type, slot_name, "c");
  number(type, slot_byte_size, 8);
  die_record* member_union = child(type, DW_TAG_union_type);
  number(member_union, slot_byte_size, 4);
  number(member_union, slot_accessibility, 3);
  // A virtual member function with an object parameter: its vtable index takes two ULEB128 bytes, and the object
  // pointer names its first child whatever the slot holds.
  VOM_Routine_Ranges().append(".L_1.0", ".L_1.0", "", "");
  die_record* method = child(type, DW_TAG_subprogram);
  text(method, slot_name, "m");
  flag(method, slot_declaration);
  number(method, slot_virtuality, 1);
  number(method, slot_vtable_elem_location, 200);
  reference(method, slot_object_pointer, type);
  die_record* self = child(method, DW_TAG_formal_parameter);
  flag(self, slot_artificial);
  die_record* anonymous = child(unit, DW_TAG_namespace);
  number(anonymous, slot_decl_file, 1);
  number(anonymous, slot_decl_line, 7);
  number(anonymous, slot_decl_column, 11);

  const std::string assembly = written();
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x17\t# (TAG: DW_TAG_union_type)\n")) << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x32\t# (DW_AT_accessibility)\n\t.uleb128 0xb\t# (DW_FORM_data1)\n"))
      << assembly;
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x3\t# DW_AT_vtable_elem_location \n\t.byte\t0x10\t# DW_OP_constu\n"
                            "\t.uleb128 0xc8\n"))
      << assembly;
  char object_pointer[64];
  snprintf(object_pointer, sizeof object_pointer, "\t.4byte\t0x%lx\t# DW_AT_object_pointer\n",
           (unsigned long)self->info_offset);
  EXPECT_TRUE(has(assembly, object_pointer)) << assembly;
  // The anonymous namespace writes no coordinates: its abbreviation is its tag, children and sibling alone.
  EXPECT_FALSE(has(assembly, "DW_AT_decl_line")) << assembly;
}

TEST_F(DwarfOutputTest, AUnitWhoseCodeLiesInTwoSectionsHasNoOneRange) {
  VOM_Routine_Ranges().append(".L_1.0", ".L_1.0", "", "");
  VOM_Routine_Ranges().append("f", ".L_1.0", ".L_1.EoE", "");
  VOM_Routine_Ranges().append("placed", ".L_2.0", ".L_2.EoE", ".text.apart");
  die_record* placed = child(unit, DW_TAG_subprogram);
  text(placed, slot_name, "placed");

  const std::string assembly = written();
  EXPECT_FALSE(has(assembly, ".Le1.0")) << assembly;
  EXPECT_FALSE(has(assembly, "(DW_AT_low_pc)\n\t.uleb128 0x1\t# (DW_FORM_addr)\n\t.uleb128 0x12\t# (DW_AT_high_pc)\n"
                             "\t.uleb128 0x7\t# (DW_FORM_data8)\n\t.uleb128 0x10"))
      << assembly;
  EXPECT_TRUE(has(assembly, "\t.8byte\t.L_2.EoE-.L_2.0\t# DW_AT_high_pc\n")) << assembly;
}

TEST_F(DwarfOutputTest, AnAbbreviationCodeAbove127TakesTwoBytes) {
  // Each subset of these slots makes a member abbreviation of its own; every value takes one byte.
  const int slots[] = {slot_decl_file,       slot_decl_line,         slot_decl_column,
                       slot_byte_size,       slot_bit_size,          slot_bit_offset,
                       slot_data_member_location, slot_accessibility};
  constexpr int members = 130;
  for (int subset = 0; subset < members; ++subset) {
    die_record* member = child(unit, DW_TAG_member);
    for (int bit = 0; bit < 8; ++bit)
      if (subset & (1 << bit)) number(member, slots[bit], 1);
  }
  const std::string assembly = written();

  std::vector<unsigned long> offsets;
  for (size_t at = 0; (at = assembly.find("(DIE (0x", at)) != std::string::npos; at += 8)
    offsets.push_back(std::stoul(assembly.substr(at + 6, 12), nullptr, 16));
  ASSERT_EQ(offsets.size(), size_t(members + 1));
  // offsets[0] is the unit's. Member n takes code n + 2 and has as many slots as n has bits: member 125 (code 127,
  // six slots) still has a one-byte code, member 126 (code 128, six) and member 127 (code 129, seven) have two.
  EXPECT_EQ(offsets[127] - offsets[126], 1u + 6u);
  EXPECT_EQ(offsets[128] - offsets[127], 2u + 6u);
  EXPECT_EQ(offsets[129] - offsets[128], 2u + 7u);
  EXPECT_TRUE(has(assembly, "\t.uleb128 0x80\t# (DIE (" )) << assembly;
}

}  // namespace
