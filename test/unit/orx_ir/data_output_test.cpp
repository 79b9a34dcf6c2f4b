/*
 * Checks the assembler text written for static data, from whole packets down to single directives.
 * The fixture builds packets with initial values, finish_module lays out and writes the level, and
 * lines() reduces the text to one line for comparison with an expected string. Reading output()
 * also empties it, so a comparison covers what was written since the last read. The current
 * section is remembered between writes, and the order of calls therefore decides whether a section
 * directive appears.
 */
#include "symtab/data_output.h"

#include <algorithm>

#include "symbol_fixture.h"
#include "vom/string_escape.h"

namespace {

class DataOutput : public SymbolFixture {
 protected:
  // The item count given to PACK_Create must match the list, because the copy below fills
  // init_items without a check of its own.
  static PACK* data(const char* name, uint64_t size, int align, std::initializer_list<init_item> items,
                    LINFO_TYPE linfo = LINFO_DEFINED) {
    PACK* pack = PACK_Create(name, align, size, ALLOC_STATIC, linfo, items.size());
    std::copy(items.begin(), items.end(), pack->init_items);
    return pack;
  }

  static init_item ints(int n, uint64_t repeat = 1) { return {0, repeat, CONST_Int(DTYPE_SI32, n)}; }
  static init_item zeros(uint64_t bytes) { return {0, bytes, CONST_Int(DTYPE_SI8, 0)}; }

  // The list is assigned and not extended, so a second call for the same packet would replace the
  // first alias.
  static void add_alias(PACK* pack, const char* name) {
    pack->aliases = SYMTAB_New_Name_Node(name);
    pack->aliases->global = true;
  }

  // The lines of output(), joined by "; ", with blanks for tabs.
  std::string lines() {
    std::string text;
    for (char c : output()) {
      // A tab is dropped at the start of the text or after a blank, which also covers the start of
      // a line, as the line end before it became "; ". So a tab, .size, a tab and o,24 come out as
      // ".size o,24; ".
      if (c == '\n')
        text += "; ";
      else if (c != '\t' || (!text.empty() && text.back() != ' '))
        text += c == '\t' ? ' ' : c;
    }
    return text;
  }

  // Delayed packets are resolved and the level laid out before anything is written from its
  // queues. The queues are used up on the way: a second call with no new packets gives an empty
  // text.
  std::string finish_module() {
    SYMTAB_Resolve_Delayed_Packs();
    PACK_Layout_Level(true);
    SYMTAB_Finish_Level();
    PACK_Output_Externals();
    PACK_Output_Sections();
    return lines();
  }

  scoped_value<bool> zeros_in_bss_{GLOB_alloc_zero_init_vars_in_bss, true};
};

TEST_F(DataOutput, EveryPacketGetsItsOwnAlignment) {
  // The one integer fills 4 of the 16 bytes, and the remaining 12 follow as .zero 12. The .balign
  // 16 comes with the entry into .data, the .balign 64 with the packet itself.
  data("a", 16, 64, {ints(1)});
  data("b", 4, 32, {ints(2)})->section = "mine";
  EXPECT_EQ(finish_module(),
            ".data; .balign 16; .globl a; .balign 64; .type a,@object; .size a,16; a:; .int 1; .zero 12; "
            ".globl b; .section mine,\"aw\",@progbits; .balign 32; .type b,@object; .size b,4; b:; .int 2; ");
}

TEST_F(DataOutput, ReadOnlyPacketsKeepTheirSectionAndAliases) {
  // A named section wins over .rodata for the first packet, so .rodata has to be entered again for
  // the second. The second is internal and gets no .globl of its own, but its alias does.
  PACK *named = data("a", 4, 4, {ints(1)}), *local = data("b", 4, 4, {ints(2)}, LINFO_INTERN);
  named->rodata = local->rodata = true;
  named->section = "mine";
  add_alias(local, "other");
  EXPECT_EQ(finish_module(),
            ".section .rodata; .balign 16; .globl a; .section mine,\"aw\",@progbits; .balign 4; .type a,@object; a:; "
            ".int 1; .section .rodata; .balign 4; .type b,@object; b:; .int 2; .globl other; .set other,b; ");
}

TEST_F(DataOutput, InitialData) {
  VAR* target = variable("t", 8, 8, ALLOC_STATIC, LINFO_EXTERN);
  // A name this long shows that the symbol text is not cut to a fixed buffer.
  const std::string long_name(10000, 'n');
  const init_item items[] = {
      zeros(1),
      zeros(2),
      ints(-7, 2),
      ints(9, 0),
      {0, 1, CONST_Int(DTYPE_SI16, -1)},
      {0, 1, CONST_Float(DTYPE_F32, -0.0)},
      {0, 1, CONST_Make(DTYPE_F128, 1)},
      {0, 1, CONST_Add_Address_Offset(LTCONST_Var_Address(DTYPE_P64, target), CONST_Int(DTYPE_SI64, 4))},
      {0, 1, LTCONST_Rdecl_Address(DTYPE_SI64, RDECL_Create(long_name.c_str()))},
      {0, 1, CONST_New_String("hi", 3)},
      ints(0),
  };
  // The result is the number of bytes written, with no padding between items: 3 + 8 + 0 + 2 + 4 +
  // 16 + 8 + 8 + 3 + 4 = 56. Neighbouring zeros merge into one .zero, a repeat count of 0 writes
  // nothing, and the F128 goes out as two quadwords, the low one first.
  EXPECT_EQ(PACK_Output_Init_Data(std::size(items), items), 56u);
  EXPECT_EQ(lines(),
            ".zero 3; .rept 2; .int 4294967289; .endr; .short 65535; .int 2147483648; .long 0; "
            ".long 4611404543450677248; .long (t + 4); .long " +
                long_name + "; .string \"hi\"; .zero 4; ");
}

// A defined packet of zeros is a definition in .bss, not a common block, which would merge with another definition.
TEST_F(DataOutput, ZeroedPackets) {
  data("plain", 8, 8, {zeros(8)})->visibility = VISIBILITY_HIDDEN;
  PACK_Mark_Seen(data("local", 4, 4, {ints(0)}, LINFO_INTERN), false);
  // Internal, without an alias and not marked as seen, this packet leaves no trace in the expected
  // text.
  data("unused", 4, 4, {ints(0)}, LINFO_INTERN);
  add_alias(data("twice", 4, 4, {ints(0)}), "other");
  PACK* shared = data("tls", 4, 4, {ints(0)});
  shared->thread = shared->weak = true;
  // A named section keeps even a zeroed packet out of .bss; its zeros are written out through the
  // .data path.
  data("placed", 4, 4, {ints(0)})->section = "mine";
  EXPECT_EQ(finish_module(),
            ".section .bss; .hidden plain; .globl plain; .balign 8; .type plain,@object; .size plain,8; plain:; .zero 8; "
            ".local local; .comm local,4,4; "
            ".globl twice; .balign 4; .type twice,@object; .size twice,4; twice:; .zero 4; "
            ".globl other; .set other,twice; "
            ".section .tbss; .balign 16; .weak tls; .balign 4; .type tls,@object; .size tls,4; tls:; .zero 4; "
            ".data; .balign 16; .globl placed; .section mine,\"aw\",@progbits; "
            ".balign 4; .type placed,@object; .size placed,4; placed:; .zero 4; ");
  EXPECT_EQ(finish_module(), "");
}

TEST_F(DataOutput, OnlyTrueZerosGoToBss) {
  const struct {
    bool zeros_in_bss;
    VALUE* item;
    bool in_bss;
  } cases[] = {
      {true, CONST_Int(DTYPE_SI32, 0), true},
      {false, CONST_Int(DTYPE_SI32, 0), false},
      {true, CONST_Float(DTYPE_F32, 0.0), true},
      {true, CONST_Float(DTYPE_F32, -0.0), false},
  };
  for (const auto& c : cases) {
    scoped_value setting(GLOB_alloc_zero_init_vars_in_bss, c.zeros_in_bss);
    // The sign bit of -0.0 is set, so its bytes are not all zero and .bss would turn it into +0.0.
    PACK* pack = data("v", 4, 4, {{0, 1, c.item}});
    PACK_Mark_Seen(pack, true);
    EXPECT_EQ(pack->bss, c.in_bss);
    EXPECT_EQ(current_symbol_level().bss_queue.size(), size_t{c.in_bss});
    // Both queues are emptied so that the next row counts from 0, whichever queue this packet went
    // to.
    current_symbol_level().bss_queue.clear();
    current_symbol_level().data_queue.clear();
  }
}

// Thread-local data stays thread-local in a section of its own.
TEST_F(DataOutput, AThreadLocalPacketKeepsItsSectionThreadLocal) {
  PACK* pack = data("t", 4, 4, {ints(5)});
  // The flag shows up as the T in "awT"; an ordinary packet in a named section gets "aw".
  pack->thread = true;
  pack->section = "mine";
  EXPECT_EQ(finish_module(),
            ".data; .balign 16; .globl t; .section mine,\"awT\",@progbits; .balign 4; .type t,@object; .size t,4; "
            "t:; .int 5; ");
}

// Another module may use a local packet by a global alias alone.
TEST_F(DataOutput, AnAliasKeepsAnUnreferencedLocalPacket) {
  // Under this setting an internal packet that nothing refers to is left out, as "dropped" is. The
  // aliased one is written without a .globl for its own name.
  scoped_value suppress(P2OPT_suppress_unreferenced_locals, true);
  add_alias(data("aliased", 4, 4, {ints(3)}, LINFO_INTERN), "other");
  data("dropped", 4, 4, {ints(4)}, LINFO_INTERN);
  EXPECT_EQ(finish_module(),
            ".data; .balign 16; .balign 4; .type aliased,@object; .size aliased,4; aliased:; .int 3; "
            ".globl other; .set other,aliased; ");
}

TEST_F(DataOutput, ExternalAndCommonPackets) {
  PACK* external = data("maybe", 4, 4, {}, LINFO_EXTERN);
  external->weak = true;
  external->visibility = VISIBILITY_HIDDEN;
  data("tls", 4, 4, {}, LINFO_COMMON)->thread = true;
  // Without the common flag the packet becomes a definition in .bss with its 2 bytes written out.
  // The expected text does not follow the order of creation: "block" comes first of the common
  // packets and "tls" last.
  data("own", 2, 2, {}, LINFO_COMMON)->common = false;
  data("block", 40, 8, {}, LINFO_COMMON);
  EXPECT_EQ(finish_module(),
            ".weak maybe; .comm block,40,8; "
            ".section .bss; .globl own; .balign 2; .type own,@object; .size own,2; own:; .zero 2; "
            ".tls_common tls,4,4; ");
}

TEST_F(DataOutput, RoutineAliasesAndConstructors) {
  RDECL *both = RDECL_Create("both"), *early = RDECL_Create("early"), *alias = RDECL_Create("alias");
  both->ini = both->fin = both->we = early->ini = early->hc = alias->ex = true;
  // The priority is padded to five digits in the section name, .init_array.00101. A routine
  // without one goes to the plain .init_array, and "both" is entered in the constructor and the
  // destructor array.
  early->ctor_priority = 101;
  alias->aliased = both;
  RDECL_Output_Level();
  EXPECT_EQ(lines(),
            ".globl alias; .set alias,both; "
            ".weak both; .section .init_array,\"aw\",@init_array; .balign 8; .long both; "
            ".section .init_array.00101,\"aw\",@init_array; .balign 8; .long early; "
            ".weak both; .section .fini_array,\"aw\",@fini_array; .balign 8; .long both; ");
}

TEST_F(DataOutput, StringsAreWrittenByteForByte) {
  VOM_String("a\0b", 3);
  // The length 4 takes in the terminating zero, so .string is used, which adds that zero itself.
  // With length 3 the last byte is b and .ascii must be used, or the data would grow by one byte.
  VOM_String("a\0b", 4);
  VOM_String("", 0);
  VOM_Asciz("\"'\\?\a\t\r\x7f\xc3");
  VOM_File(2, "dir\\a\"b.c");
  // These options change the escapes for the text that follows: the bell turns from \a into \007,
  // and the question mark gains a backslash.
  scoped_value c_output(string_escape_options, StringEscapeOptions{true, true, false});
  VOM_Asciz("?\a");
  EXPECT_EQ(lines(), R"(.ascii "a\000b"; .string "a\000b"; .ascii ""; .asciz "\"\'\\?\a\t\r\177\303"; )"
                     R"(.file 2 "dir\\a\"b.c"; .asciz "\?\007"; )");
}

TEST_F(DataOutput, Directives) {
  {
    // With no output file the call must not record .text as the current section. Otherwise the
    // next call would take the section as already entered and write nothing; the one after it is
    // skipped for just that reason.
    scoped_value closed(asm_output_file, nullptr);
    VOM_Text_Section();
  }
  VOM_Text_Section();
  VOM_Text_Section();
  VOM_Data8(0);
  VOM_Data8(1ULL << 32);
  VOM_Set_Value("size", -16, "16 Bytes");
  VOM_Emit_Cfi(CFI_DEF_CFA, 11, 8);
  VOM_Basic_Type(CONST_Int(DTYPE_SI16, -2), 3);

  scoped_value traceback(P3OPT_emit_traceback_info, true);
  // The hook writes to the same output, so its line lands directly after the .loc that called it.
  scoped_value hook(VOM_trace_label_hook, [](int, int line) { VOM_Emit_Text_Number("# line ", line); });
  VOM_Loc(1, 20, 3, {{"is_stmt", 0}});
  EXPECT_EQ(output(),
            "\t.text\n\t.8byte\t0\n\t.8byte\t0x100000000\n\t.set\tsize,\t0xfffffffffffffff0\t# 16 Bytes\n"
            "\t.cfi_def_cfa\t11,8\n-2,-2,-2\n\t.loc\t1 20 3 is_stmt 0\n# line 20\n");
}

// The rows of the symbol and data directives, one writer each, and the function in front of each writer.
TEST_F(DataOutput, EachDirectiveRowThroughItsWriter) {
  VOM_Forget_Section();
  // The order of the section rows matters: VOM_Data_Section_B writes nothing because the row
  // before it left .data current. Bytes and shorts are cut to their width, 0x1c8 giving 200, but
  // VOM_Emit_Data4 writes its argument whole. VOM_Emit_Cfi prints only the operands that a
  // directive takes, so .cfi_endproc drops both.
  const std::pair<void (*)(), const char*> rows[] = {
      {[] { VOM_Section_Data(); }, "\t.data\n"},
      {[] { VOM_Section_Bss(); }, "\t.section\t.bss\n"},
      {[] { VOM_Section_Data_Alt(); }, "\t.data\n"},
      {[] { VOM_Data_Section_B(); }, ""},
      {[] { VOM_Section_Named(".rodata", nullptr); }, "\t.section .rodata\n"},
      {[] { VOM_Emit_Pushsection(".note", "\"\""); }, "\t.pushsection .note,\"\"\n"},
      {[] { VOM_Emit_Popsection(); }, "\t.popsection\n"},
      {[] { VOM_Emit_Label("g", LABEL_GLOBAL); }, "\t.globl g\ng:\n"},
      {[] { VOM_Emit_Label("s", LABEL_STATIC); }, "s:\n"},
      {[] { VOM_Emit_Local_Label(".L1"); }, ".L1:\n"},
      {[] { VOM_Emit_Globl("g"); }, "\t.globl\tg\n"},
      {[] { VOM_Emit_Local("l"); }, "\t.local\tl\n"},
      {[] { VOM_Emit_Weak("w"); }, "\t.weak w\n"},
      {[] { VOM_Emit_Hidden("h"); }, "\t.hidden h\n"},
      {[] { VOM_Emit_Protected("p"); }, "\t.protected p\n"},
      {[] { VOM_Emit_Internal("i"); }, "\t.internal i\n"},
      {[] { VOM_Emit_Type_Object("o"); }, "\t.type\to,@object\n"},
      {[] { VOM_Emit_Type_Function("f"); }, "\t.type\tf,@function\n"},
      {[] { VOM_Emit_Size("o", 24); }, "\t.size\to,24\n"},
      {[] { VOM_Emit_Size_To_Here("f"); }, "\t.size\tf,\t.-f\n"},
      {[] { VOM_Emit_Comm("c", 24, 8); }, ".comm c,24,8\n"},
      {[] { VOM_Emit_Tls_Common("t", 8, 8); }, "\t.tls_common t,8,8\n"},
      {[] { VOM_Emit_Set_Symbol("a", "b"); }, "\t.set\ta,b\n"},
      {[] { VOM_Emit_Set_Value("v", 255, nullptr); }, "\t.set\tv,\t0xff\n"},
      {[] { VOM_Emit_Balign(8); }, "\t.balign 8\n"},
      {[] { VOM_Emit_Balign_Plain(8); }, ".balign 8\n"},
      {[] { VOM_Emit_Byte(200); }, "\t.byte\t200\n"},
      {[] { VOM_Emit_Byte(0x1c8); }, "\t.byte\t200\n"},
      {[] { VOM_Emit_Short(65535); }, "\t.short\t65535\n"},
      {[] { VOM_Emit_Short(-1); }, "\t.short\t65535\n"},
      {[] { VOM_Emit_Int(4000000000u); }, "\t.int\t4000000000\n"},
      {[] { VOM_Emit_Long(UINT64_MAX); }, "\t.long\t18446744073709551615\n"},
      {[] { VOM_Emit_Long_Symbol("x+8"); }, "\t.long\tx+8\n"},
      {[] { VOM_Long_Symbol_B("x+8"); }, "\t.long\tx+8\n"},
      {[] { VOM_Emit_Data1(0); }, "\t.byte\t0\n"},
      {[] { VOM_Emit_Data2(0xab); }, "\t.2byte\t0xab\n"},
      {[] { VOM_Emit_Data4(0x1234567890); }, "\t.4byte\t0x1234567890\n"},
      {[] { VOM_Emit_Data4_Symbol("x"); }, "\t.4byte\tx\n"},
      {[] { VOM_Emit_Data8_Symbol("x@dtpoff"); }, "\t.8byte\tx@dtpoff\n"},
      {[] { VOM_Emit_Zero(16); }, "\t.zero\t16\n"},
      {[] { VOM_Emit_Rept(3); }, "\t.rept\t3\n"},
      {[] { VOM_Emit_Endr(); }, "\t.endr\n"},
      {[] { VOM_Emit_Ident("qx"); }, "\t.ident \"qx\"\n"},
      {[] { VOM_Emit_File(0, "a.c"); }, "\t.file \"a.c\"\n"},
      {[] { VOM_Emit_Comment("note"); }, "# note\n"},
      {[] { VOM_Emit_Instruction_Text("nop"); }, "\tnop\n"},
      {[] { VOM_Emit_Cfi(CFI_OFFSET, 9, 0); }, "\t.cfi_offset\t9,0\n"},
      {[] { VOM_Emit_Cfi(CFI_STARTPROC); }, "\t.cfi_startproc\n"},
      {[] { VOM_Emit_Cfi(CFI_ENDPROC, 1, 2); }, "\t.cfi_endproc\n"},
      {[] { VOM_Emit_Cfi(CFI_DEF_CFA_OFFSET, 176, 2); }, "\t.cfi_def_cfa_offset\t176\n"},
      {[] { VOM_Emit_Cfi(CFI_DEF_CFA_REGISTER, 9, 2); }, "\t.cfi_def_cfa_register\t9\n"},
      {[] { VOM_Emit_Cfi(CFI_SECTIONS, 1, 2); }, "\t.cfi_sections\t1\n"},
      {[] { VOM_Emit_Cfi_Sections(".debug_frame"); }, "\t.cfi_sections\t.debug_frame\n"},
  };
  for (const auto& [write, text] : rows) {
    // The text is read after each writer, so a row sees its own output alone.
    write();
    EXPECT_EQ(output(), text);
  }
}

// No part of the compiler writes the second dialect yet, so only here are its forms checked.
TEST_F(DataOutput, SecondDialectAndClassChecks) {
  // The alignment comes before the size in the arguments but after it in the text: 8 and 24 are
  // written as 24, 8.
  VOM_Emit_Comm_Short("c", 8, 0, 24);
  VOM_Lcomm("l", 0, true);
  VOM_Define_Symbol("a", DEFINE_GLOBAL, 16);
  VOM_Define_Symbol("b", DEFINE_LOCAL, 16);
  VOM_Define_Symbol("c", DEFINE_COMMON, 16);
  VOM_Define_Offset_Symbol("d", "a", 8);
  VOM_Pad(4);
  VOM_Skip(32);
  VOM_Target(1, 2, 3, 4);
  VOM_Label("g", LABEL_GLOBAL);
  EXPECT_EQ(output(),
            ".comm c, 24, 8\n.lcomm\tl\n.globl\tl\na := 0x10;\nb = 0x10;\nc ::= 0x10;\nd = (a + 0x8);\n    pad 0x4;\n"
            "\t.skip\t0x20;\ntarget clusters(1),memcards(2),membanks(3),refalign(4);\t.globl g\ng:\n");

  EXPECT_DEATH(VOM_Label("x", LABEL_CLASS(3)), "Bad label class");
  EXPECT_DEATH(VOM_Define_Symbol("x", DEFINE_CLASS(3), 0), "Bad define class");
  {
    // The test for an open file comes before the test of the class, so these bad classes are
    // ignored instead of ending the process.
    scoped_value closed(asm_output_file, nullptr);
    VOM_Label("x", LABEL_CLASS(3));
    VOM_Define_Symbol("x", DEFINE_CLASS(3), 0);
  }

  // Thread-local sections are aligned; a name that only begins like one is not.
  VOM_Section(".tbs", nullptr);
  VOM_Section(".tbss.x", "\"awT\",@nobits");
  // The section is already current by name, so nothing is written although the flags differ.
  VOM_Section(".tbss.x", "\"aw\"");
  VOM_Uleb128(0);
  VOM_Uleb128(300);
  VOM_Sleb128(-5);
  // An F128 value has no form here and adds nothing to the text.
  VOM_Basic_Type(CONST_Float(DTYPE_F128, 1), 2);
  EXPECT_EQ(output(),
            "\t.section .tbs\n\t.section .tbss.x,\"awT\",@nobits\n\t.balign 16\n\t.uleb128 0\n\t.uleb128 0x12c\n"
            "\t.sleb128 -5\n");
}

}  // namespace
