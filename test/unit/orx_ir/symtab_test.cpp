/*
 * Checks the symbol table: generated names, trees of variables in packets, frame layout, address
 * constants, use marking, and temps with their sets. A test makes its symbols at module level or,
 * after open_routine, at routine level, and many of the checks depend on which of the two it was.
 * Uses are recorded by marking a packet or constant directly, or by adding statements that a later
 * pass reads. The layout then gives places to marked packets, and address constants get their
 * values from it, so marking has to come before PACK_Layout_Level in the tests that expect
 * offsets.
 */
#include <climits>
#include <vector>

#include "const/temp_set.h"
#include "oper/construct.h"
#include "symbol_fixture.h"
#include "util/numeric.h"

namespace {

class Symbols : public SymbolFixture {
 protected:
  // Makes an automatic packet and marks it as used, without which the layout would give it no
  // place. The order of these calls is the order in which the locals come into use.
  static PACK* used_local(uint64_t size, int align) {
    PACK* pack = variable("local", size, align, ALLOC_AUTO)->pack;
    PACK_Mark_Seen(pack, true);
    return pack;
  }

  // With no element count the member is a 4-byte scalar; otherwise it is an array of that many
  // 4-byte elements. The offset counts from the start of the packet, not of the record.
  static VAR* member(VAR* record, const char* name, int64_t offset, int elements = 0) {
    VAR* var = VAR_Create_Scalar(name, 4 * std::max(elements, 1), offset, 4, elements > 0, DTYPE_SI32);
    VAR_Add_Member(record, var);
    return var;
  }

  // struct { int a; struct { int x, y; } pairs[4]; int b; }
  struct Record {
    // Offsets for the struct above: `pairs` starts at 4 and has four elements of 8 bytes, so `b`
    // lies at 4 + 32 = 36 and the whole takes 40. `x` and `y` are given the places they have in
    // the first element, 4 and 8.
    Record() {
      root = VAR_Create_Record("r", 40, 0, 40, 0, 4);
      VAR_Set_Pack(PACK_Create("p", 4, 40, ALLOC_AUTO, LINFO_INTERN), root);
      a = member(root, "a", 0);
      VAR_Add_Member(root, pairs = VAR_Create_Record("pairs", 32, 4, 8, 1, 4));
      x = member(pairs, "x", 4);
      y = member(pairs, "y", 8);
      b = member(root, "b", 36);
    }
    VAR *root, *a, *pairs, *x, *y, *b;
  };

  // Lists the chosen variables in the order of the walk, a space after each, so one text shows
  // both the selection and the order.
  template <class Predicate>
  static std::string names(VarTree vars, Predicate wanted) {
    std::string text;
    for (const VAR* var : vars)
      if (wanted(var)) text += var->name.c_str() + std::string(" ");
    return text;
  }

  static void add_statement(OPER* op) { BBLOCK_Append_Stat(new_bblock(), new_stat(op)); }
};

TEST_F(Symbols, GeneratedNamesCarryTheRoutineNumber) {
  EXPECT_STREQ(SYMTAB_Make_Unique_Name("spill_v", 3), "?2spill_v.3");
  // The extreme integers have the longest digits, and the smallest one a sign as well, so these
  // names show that nothing is cut off.
  EXPECT_STREQ(SYMTAB_Make_Unique_Name("t", INT_MAX), "?2t.2147483647");
  EXPECT_STREQ(SYMTAB_Make_Routine_Qualified_Name("p", "t", -12, INT_MIN), "p?2t.-12.-2147483648");
  EXPECT_STREQ(SYMTAB_Make_Label_Name("auto_size"), ".Lauto_size");
  RDECL* global = RDECL_Create("f");
  open_routine();
  // Inside a routine its number goes in front, so the same stem and number give different names in
  // different routines.
  EXPECT_STREQ(SYMTAB_Make_Unique_Name("spill_v", 3), "?2.1?2spill_v.3");
  open_routine();
  EXPECT_STREQ(SYMTAB_Make_Unique_Name("spill_v", 3), "?2.2?2spill_v.3");
  EXPECT_STREQ(routine_frame.auto_size_name, ".L.2.2auto_size");
  RDECL_Create("f");
  // Declaring the name again inside a routine does not hide the module's declaration: the lookup
  // still gives the first one.
  EXPECT_EQ(RDECL_Find("f"), global);
  std::string text = "call ";
  RDECL_Append_Name(text, global);
  RDECL_Append_Name(text += ' ', nullptr);
  RDECL_Append_Name_Unchecked(text += ' ', global);
  EXPECT_EQ(text, "call f (ERROR: NULL RDECL) f");

  // Into a bounded buffer: what fits, and the end when it is full.
  char buffer[12];
  char* end = RDECL_Append_Name(buffer, std::end(buffer), global);
  // Each call starts where the last one ended. Two names take 2 of the 12 characters, and the text
  // for a null variable is cut to the 10 that remain, which leaves no terminator.
  end = RDECL_Append_Name_Unchecked(end, std::end(buffer), global);
  EXPECT_STREQ(buffer, "ff");
  EXPECT_EQ(VAR_Append_Name(end, std::end(buffer), nullptr), std::end(buffer));
  EXPECT_EQ(std::string(buffer, std::size(buffer)), "ff(ERROR: NU");
}

TEST_F(Symbols, AlignmentsAndAddressTexts) {
  // The pair asks for numbers that leave 4 when divided by 16: from 5 the next is 20, while 4
  // already is one.
  EXPECT_EQ(PALIGN_Align_Up(5, PALIGN(16, 4)), 20);
  EXPECT_EQ(PALIGN_Align_Up(4, PALIGN(16, 4)), 4);
  EXPECT_STREQ(SYMTAB_Concat(), "");

  VAR* wide = variable("wide", 16, 16, ALLOC_STATIC);
  wide->esize = 16;
  // The preferred alignment is 8 here although both the element size and the packet's alignment
  // are 16.
  EXPECT_EQ(VAR_Pref_Align(wide), 8);
  VAR* record = VAR_Create_Record("r", 8, 0, 8, 0, 2);
  VAR_Set_Pack(wide->pack, record);
  VAR* member = VAR_Create_Scalar("m", 4, 16, 4, 0, DTYPE_SI32);
  VAR_Add_Member(record, member);
  // Offset 16 in a packet aligned to 16 would allow more, but the record was made with an
  // alignment of 2, and that limits its member.
  EXPECT_EQ(VAR_Pref_Align(member), 2);

  // A variable made at module level may be reached from any routine.
  EXPECT_TRUE(wide->address_taken);
  auto address = [](const VAR* var) {
    std::string text;
    VAR_Append_Address(text, var, true);
    return text;
  };
  EXPECT_EQ(address(wide), "wide");
  // The text is the packet's name plus the offset in the packet. An alias, as set up next, is
  // written by its own name with no offset.
  EXPECT_EQ(address(member), "wide + 0x10");
  member->is_gnu_alias = true;
  member->user_defined_name = "other";
  EXPECT_EQ(address(member), "other");

  open_routine();
  EXPECT_FALSE(variable("local", 4, 4, ALLOC_AUTO)->address_taken);
  EXPECT_EQ(RDECL_Find("unknown"), nullptr);
  // An automatic variable has no symbol to be addressed by, so asking for its address text stops.
  EXPECT_DEATH(address(variable("local", 4, 4, ALLOC_AUTO)), "Unknown allocation.");
}

TEST_F(Symbols, TreesAreWalkedAndCloned) {
  open_routine();
  Record r;
  auto all = [](const VAR*) { return true; };
  // A record comes before its members, and the member added last comes first.
  EXPECT_EQ(names(PACK_All_Vars(r.root->pack), all), "r b pairs y x a ");
  EXPECT_EQ(names(VAR_Tree(r.pairs), all), "pairs y x ");

  PACK* other = PACK_Create("q", 8, 200, ALLOC_AUTO, LINFO_INTERN);
  // The clone's root is placed at 104 and its members keep their distance from it: `x` shared
  // offset 4 with `pairs` and lands on 104 too, while `y` moves to 108 and is filtered out below.
  // The new names carry the routine's number, 1, and the given number, 7.
  VAR_Clone_Tree_Into_Pack(other, r.pairs, 104, "c", 7, true);
  EXPECT_EQ(names(PACK_All_Vars(other), [&](const VAR* var) { return var->pack == other && var->offset == 104; }),
            "pairs?2c.1.7 x?2c.1.7 ");
}

// A member's names are spelt out when read, as they stood when the member was made, into the pool of the member's
// level.
TEST_F(Symbols, AMemberIsNamedAfterItsRecordWhenItsNameIsRead) {
  VAR* record = VAR_Create_Record("V.s", 8, 0, 8, 0, 4);
  record->user_defined_name = "s";
  VAR* first = VAR_Create_Record(nullptr, 8, 0, 8, 0, 4);
  VAR_Name_After_Record(first, record, ".elem0");
  VAR* inner = VAR_Create_Scalar(nullptr, 4, 4, 4, 0, DTYPE_SI32);
  VAR_Name_After_Record(inner, first, ".elem1");
  // Renaming the record after its members were made must not show in their names.
  record->name = "V.t";
  // Whether there is a user name can be asked before either name has been spelt out.
  EXPECT_TRUE(inner->user_defined_name);
  EXPECT_STREQ(inner->name, "V.s.elem0.elem1");
  EXPECT_STREQ(inner->user_defined_name, "s.elem0.elem1");

  // Once one of the record's names is spelt out, its members' two names go on from different starts.
  EXPECT_STREQ(first->user_defined_name, "s.elem0");
  VAR* complex = VAR_Create_Scalar(nullptr, 4, 0, 4, 0, DTYPE_F32);
  // The fourth argument is a separate ending for the user's name; without it both names get the
  // same ending.
  VAR_Name_After_Record(complex, first, ".real", " (real)");
  EXPECT_STREQ(complex->user_defined_name, "s.elem0 (real)");
  EXPECT_STREQ(complex->name, "V.s.elem0.real");

  const VarName copy = inner->name;
  // The pointers are compared, not the texts: a copied name shares the text already spelt out.
  EXPECT_EQ(copy.c_str(), inner->name.c_str());
  VAR* unnamed = VAR_Create_Record("V.u", 4, 0, 4, 0, 4);
  VAR* member = VAR_Create_Scalar(nullptr, 4, 0, 4, 0, DTYPE_SI32);
  VAR_Name_After_Record(member, unnamed, ".x");
  // The record has no user name to build on, so the member has none either, although its internal
  // name can be formed.
  EXPECT_FALSE(member->user_defined_name);

  // Made at module level and first read in a routine, a name outlives the routine.
  open_routine();
  EXPECT_STREQ(first->name, "V.s.elem0");
  // Ends the routine in which the name was first read. Had the text been put in that routine's
  // pool, the memory taken by the next call could overwrite it.
  open_routine();
  SYMTAB_Concat("a routine's own names take the released pool's memory");
  EXPECT_STREQ(first->name, "V.s.elem0");
}

TEST_F(Symbols, Covers) {
  open_routine();
  Record r;
  EXPECT_TRUE(VAR_Covers(r.pairs, r.x));
  EXPECT_FALSE(VAR_Covers(r.pairs, r.y));  // not at the start of an element
  EXPECT_FALSE(VAR_Covers(r.x, r.b));
  // Covers bytes 4 to 19. `x` recurs every 8 bytes at 4, 12, 20 and 28, so two of its four places
  // lie outside; the eight words further down reach byte 35 and take in all of them.
  VAR* words = member(r.root, "words", 4, 4);  // the first half of `pairs`
  EXPECT_FALSE(VAR_Covers(words, r.x));
  EXPECT_TRUE(VAR_Covers(member(r.root, "all_words", 4, 8), r.x));
}

TEST_F(Symbols, AnAddressReachesItsArrayOrItsWholePacket) {
  for (bool unscoped : {false, true}) {
    // Puts the old setting back at the end of each round, so the second round and later tests do
    // not inherit it.
    scoped_value setting(P2OPT_unscoped_pack_ptr_refs, unscoped);
    open_routine();
    Record r, untouched;
    OPER* op = OPER_Create(OP_SADDR);
    op->var() = r.y;
    add_statement(op);
    SYMTAB_Mark_Address_Taken();
    auto taken = [](const VAR* var) { return var->address_taken; };
    // Taking the address of `y` marks the whole array around it, `x` included, and the enclosing
    // record, but not `a` or `b`. With the setting on, everything in the packet is marked. The
    // second record has a packet of its own and stays unmarked either way.
    EXPECT_EQ(names(VAR_Tree(r.root), taken), unscoped ? "r b pairs y x a " : "r pairs y x ");
    EXPECT_EQ(names(VAR_Tree(untouched.root), taken), "");
  }
}

TEST_F(Symbols, LayoutPadsOnlyWhenNothingFits) {
  struct Local {
    uint64_t size;
    int align;
    int64_t offset;
  };
  // At each offset the layout takes the largest alignment that fits without padding. In the second
  // row the 3-byte local goes to 0, since it came before the other one aligned to 16; at 3 only
  // the single byte fits, at 4 the 4-byte local, at 8 the 8-byte one, and at 16 the last.
  const struct {
    std::vector<Local> locals;  // in the order in which they come into use
    int64_t frame;
  } cases[] = {
      {{{4, 4, 24}, {8, 8, 16}, {16, 16, 0}}, 32},
      {{{4, 4, 4}, {8, 8, 8}, {3, 16, 0}, {16, 16, 16}, {1, 1, 3}}, 32},
      // Only 16-byte locals are left at offset 3: padded to 16, and no further.
      {{{3, 16, 0}, {16, 16, 16}}, 32},
      // Of one alignment, the first to come into use comes first.
      {{{8, 8, 0}, {8, 8, 8}, {2, 2, 16}}, 32},
  };
  for (const auto& c : cases) {
    open_routine();
    std::vector<PACK*> packs;
    for (const Local& local : c.locals) packs.push_back(used_local(local.size, local.align));
    // Never marked as used, so it must neither get a place nor enlarge the frame.
    PACK* unused = variable("unused", 100, 4, ALLOC_AUTO)->pack;
    PACK_Layout_Level(true);
    for (size_t i = 0; i < packs.size(); ++i) EXPECT_EQ(packs[i]->offset, c.locals[i].offset) << i;
    // The frame's size is rounded up to 16: the first row ends at 28 and the last at 18, and both
    // give 32.
    EXPECT_EQ(routine_frame.offset, c.frame);
    EXPECT_FALSE(unused->allocated);
  }

  open_routine();
  // An alignment with a remainder, here 4 modulo 16, is refused by the layout.
  used_local(4, 4)->align = PALIGN(16, 4);
  EXPECT_DEATH(PACK_Layout_Level(true), "Bad packet alignment");
}

TEST_F(Symbols, AnOverAlignedLocalRaisesTheFrameAlignmentAtOnce) {
  open_routine();
  variable("static", 8, 256, ALLOC_STATIC);
  // The static variable's alignment of 256 leaves the frame alone. The locals below raise the
  // value when they are made, before any layout has run.
  EXPECT_EQ(GLOB_auto_align, 16);
  PACK *first = used_local(65, 64), *second = used_local(1, 64);
  EXPECT_EQ(GLOB_auto_align, 64);
  PACK_Layout_Level(true);
  EXPECT_EQ(first->offset, 0);
  // The first local ends at 65, so the next multiple of 64 is 128. The frame then ends at 129 and
  // is rounded up to 192.
  EXPECT_EQ(second->offset, 128);
  EXPECT_EQ(routine_frame.offset, 192);
}

TEST_F(Symbols, SpillSlotsLieBelowTheLocals) {
  scoped_value gap(GLOB_vec_spill_align_base, 128);
  open_routine();
  // This slot belongs to a routine that is closed by the next line; the offsets below show that
  // nothing of it carries over.
  VAR_Spill_Slot(DTYPE_I64, 1);
  open_routine();
  used_local(16, 8);
  PACK_Layout_Level(true);
  // Slots grow downward past the 16 bytes of locals: 16 + 8 gives -24, and the 16-byte slot after
  // it -40.
  EXPECT_EQ(VAR_Spill_Slot(DTYPE_I64, 1)->offset, -24);
  EXPECT_EQ(VAR_Spill_Slot(DTYPE_F128, 1)->offset, -40);
  // A slot of 256 elements takes 2048 bytes. The gap of 128 is put once in front of the first such
  // slot, and the second follows it directly.
  EXPECT_EQ(VAR_Spill_Slot(DTYPE_I64, 256)->offset, -40 - 128 - 2048);
  EXPECT_EQ(VAR_Spill_Slot(DTYPE_I64, 256)->offset, -40 - 128 - 4096);
  // The packet's size counts the slots alone, without the locals above them or the gap.
  EXPECT_EQ(routine_frame.spill_pack->size, 24u + 4096);

  // Slots made before the layout keep their place: the layout goes on behind them.
  open_routine();
  VAR_Spill_Slot(DTYPE_I64, 1);
  const int64_t spilled = routine_frame.spill_pack->offset;
  PACK* local = used_local(16, 8);
  PACK_Layout_Level(true);
  EXPECT_EQ(routine_frame.spill_pack->offset, spilled);
  EXPECT_EQ(local->offset, round_up(spilled, GLOB_auto_align));
}

TEST_F(Symbols, FrameAddressesAreResolvedByTheLayout) {
  // Sets the estimate to zero so that the stack base below is made up of the frame and the temps
  // only.
  scoped_value estimate(GLOB_spill_size, 0);
  open_routine();
  used_local(64, 16);
  VAR* var = variable("v", 32, 8, ALLOC_AUTO);
  var->offset = 24;
  LTCONST* address = LTCONST_Var_Address(DTYPE_P64, var);
  LTCONST* before = LTCONST_Create_Binary(DTYPE_P64, LTCONST_minus, address, CONST_Int(DTYPE_SI64, 8));
  // Marking the difference also brings the variable's packet into use, so the layout places it
  // behind the 64-byte local.
  LTCONST_Mark_Seen(before, true);

  VAR* argument = variable("argument", 8, 8, ALLOC_TEMPLATE);
  argument->pack->parg_block = true;
  LTCONST* above = LTCONST_Create_Binary(DTYPE_SI32, LTCONST_plus, LTCONST_Var_Address(DTYPE_SI32, argument),
                                         CONST_Int(DTYPE_SI32, 4));
  LTCONST_Mark_Seen(above, true);
  // Before the layout the width is unknown and reads as -1. Afterwards it is 13 bits, in keeping
  // with the stack base plus 4, 3188, which needs 12 bits and a sign.
  EXPECT_EQ(CONST_Signed_Width(above), -1);

  TEMP_Create(DTYPE_F64, "v")->vector_reg = true;
  TEMP_Create(DTYPE_SI32, "t");
  PACK_Layout_Level(true);
  // The packet lies at 64 and the variable 24 bytes into it, which gives 88; the difference made
  // above is 8 less.
  EXPECT_EQ(address->value, 88);
  // An offset in the frame, like the variable's, and no number that could stand for the address.
  EXPECT_EQ(before->value, 80);
  EXPECT_EQ(VALUE_Text(before), "(offset(V.v)(P64) - 0x8(SI64))(P64)");
  EXPECT_EQ(routine_frame.stack_base, 3184);  // 96 + 3072 + 12, aligned
  EXPECT_EQ(CONST_Signed_Width(above), 13);

  // A sum that comes into use after the layout does not wait for another.
  LTCONST* late = LTCONST_Create_Binary(DTYPE_P64, LTCONST_plus, address, CONST_Int(DTYPE_SI64, 2));
  LTCONST_Mark_Seen(late, true);
  EXPECT_TRUE(!late->value_resolved && late->value == 90);
}

TEST_F(Symbols, TheStackBaseMakesRoomForTheSpillsOfEveryTemp) {
  scoped_value estimate(GLOB_spill_size, 0);
  VAR* global = variable("global", 8, 8, ALLOC_STATIC);
  LTCONST* at_module_level = LTCONST_Var_Address(DTYPE_P64, global);
  open_routine();
  // Address constants are shared within a level, so the routine makes its own instead of reusing
  // the module's.
  EXPECT_NE(LTCONST_Var_Address(DTYPE_P64, global), at_module_level);
  for (int i = 0; i < 10; ++i) TEMP_Create(DTYPE_SI64, "s");
  TEMP_Create(DTYPE_I64, "m")->mask_reg = true;
  for (int i = 0; i < 2; ++i) TEMP_Create(DTYPE_F64, "v")->vector_reg = true;
  // The frame's size and the mark for a finished layout are set by hand, so the constants can be
  // resolved without laying anything out.
  routine_frame.offset = 100;
  current_symbol_level().frame_laid_out = true;
  SYMTAB_Resolve_Ltconsts();
  // Room is kept for each temp by its kind: 12 bytes for each of the ten plain ones, 48 for the
  // mask and 3072 for each of the two vectors. The sum is 6412.
  EXPECT_EQ(routine_frame.stack_base, 6416);  // 100 + 120 + 48 + 6144, aligned to 16
}

TEST_F(Symbols, StatementsMarkWhatTheyUse) {
  VAR *loaded = variable("loaded", 4, 4, ALLOC_STATIC), *unused = variable("unused", 4, 4, ALLOC_STATIC);
  RDECL *callee = RDECL_Create("callee"), *passed = RDECL_Create("passed");
  open_routine();
  add_statement(OPER_New_Load({OP_SLOAD, TC_SI32}, TEMP_Create(DTYPE_SI32, "t"), memory_address(loaded)));
  OPER* call = OPER_Create_Call(OP_PCALL, 0, 1);
  call->callee() = LTCONST_Rdecl_Address(DTYPE_P64, callee);
  call->arguments()[0] = LTCONST_Rdecl_Address(DTYPE_P64, passed);
  add_statement(call);

  // This pass reads the statements and marks what they use; until then nothing has been marked.
  SYMTAB_Resolve_Delayed_Packs();
  // The variable belongs to the module, so its packet is queued there even though the routine's
  // level is the current one.
  EXPECT_EQ(symbol_levels[MODULE_LEVEL].data_queue, std::vector<PACK*>{loaded->pack});
  EXPECT_FALSE(unused->pack->seen);
  // Being called marks a routine as seen, but only a use of its address as a value, as for the
  // argument, sets raddr_seen.
  EXPECT_TRUE(callee->seen && !callee->raddr_seen);
  EXPECT_TRUE(passed->raddr_seen);
}

TEST_F(Symbols, ADelayedPacketIsQueuedByTheNextUsePass) {
  PACK* pack = variable("late", 4, 4, ALLOC_STATIC)->pack;
  PACK_Delay(pack);
  PACK_Mark_Seen(pack, true);
  // Marking a delayed packet does not queue it. The use is remembered, together with the fact that
  // its address was needed, and takes effect in the pass below.
  EXPECT_TRUE(current_symbol_level().data_queue.empty());
  SYMTAB_Resolve_Delayed_Packs();
  EXPECT_EQ(current_symbol_level().data_queue.size(), 1u);
  EXPECT_TRUE(pack->raddr_seen);
}

// Written after one routine, a packet that later routines enlarge would be too small for them.
TEST_F(Symbols, AGrowingPacketWaitsForTheEndOfTheModule) {
  PACK* pack = variable("area", 8, 8, ALLOC_STATIC)->pack;
  pack->grows = true;
  PACK_Delay(pack);
  PACK_Mark_Seen(pack, true);
  open_routine();
  // With a routine still open, the pass has to leave the growing packet delayed; the same call
  // after the level has ended lets it go.
  SYMTAB_Resolve_Delayed_Packs();
  EXPECT_TRUE(pack->delayed);
  EXPECT_TRUE(symbol_levels[MODULE_LEVEL].data_queue.empty());
  p2mem_end_level();
  SYMTAB_Resolve_Delayed_Packs();
  EXPECT_FALSE(pack->delayed);
  EXPECT_EQ(symbol_levels[MODULE_LEVEL].data_queue, std::vector<PACK*>{pack});
}

TEST_F(Symbols, ALongStaticListIsMarkedWithoutRecursion) {
  constexpr size_t LENGTH = 200000;
  VAR* head = variable("last", 8, 8, ALLOC_STATIC);
  // Each new node's initial value holds the address of the node before it, so marking the last one
  // made reaches the whole chain. With one nested call for each node, 200000 of them could exhaust
  // the stack.
  for (size_t i = 1; i < LENGTH; ++i) {
    VALUE* next = LTCONST_Var_Address(DTYPE_P64, head);
    head = variable("node", 8, 8, ALLOC_STATIC);
    head->pack->init_items = SYMTAB_Alloc_Init_Items(head->pack->init_count = 1);
    head->pack->init_items[0] = {0, 1, next};
  }
  PACK_Mark_Seen(head->pack, true);
  EXPECT_EQ(current_symbol_level().data_queue.size(), LENGTH);
}

TEST_F(Symbols, UnusedTempsAreDroppedAndTheRestRenumbered) {
  open_routine();
  TEMP* temps[5];
  for (TEMP*& temp : temps) temp = TEMP_Create(DTYPE_SI32, "t");
  // No statement uses this temp; the frame pointer flag alone has to keep it.
  temps[4]->frame_ptr = true;
  add_statement(OPER_New_Assign(temps[1], temps[3]));
  TEMP_Remove_Unused();
  // Temps 1, 3 and 4 remain and become 0, 1 and 2 in their old order, so the next temp made gets
  // number 3.
  EXPECT_EQ(TEMP_Count(), 3);
  EXPECT_EQ(VALUE_Text(temps[3]), "t1(SI32)");
  EXPECT_EQ(TEMP_Get(2), temps[4]);
  EXPECT_EQ(TEMP_Get(3), nullptr);
  EXPECT_EQ(TEMP_Create(DTYPE_SI32, "t")->number, 3);
}

// A family's sets have room for the temps that exist when they are made, and stop when a later one is added.
TEST_F(Symbols, TempSetFamiliesHaveRoomForTheTempsOfTheirTime) {
  open_routine();
  std::vector<TEMP*> temps;
  while (TEMP_Count() < 40) temps.push_back(TEMP_Create(DTYPE_SI32, "t"));
  bit_set* live = TEMP_Live_Set_New_Empty();
  // Forty temps need two 32-bit words, which is 8 bytes and leaves room for the numbers 0 to 63.
  EXPECT_EQ(TEMP_Set_Byte_Count_Plus_One(live), 4u * 2 + 1);
  EXPECT_EQ(TEMP_Set_Bytes(), 4u * 2 + 4);
  TEMP_Live_Set_Add(live, temps.back());
  // Makes a new set and leaves `live` as it was, which the two containment checks confirm.
  bit_set* both = TEMP_Live_Set_New_With(live, temps[0]);
  EXPECT_EQ(TEMP_Set_Count(both), 2);
  EXPECT_TRUE(TEMP_Set_Contains(both, live) && !TEMP_Set_Contains(live, both));
  EXPECT_EQ(TEMP_Set_First(both), temps[0]);
  bit_set* rest = TEMP_Temp_Set_New_Full();
  TEMP_Temp_Set_Subtract(rest, both);
  // The full set holds the 40 temps that exist, not the 64 its words have room for: 40 - 2 = 38.
  EXPECT_EQ(TEMP_Set_Count(rest), 38);
  EXPECT_FALSE(TEMP_Set_Intersects(rest, both));

  while (TEMP_Count() <= 64) temps.push_back(TEMP_Create(DTYPE_SI32, "t"));
  // The newest temp has number 64, the first that does not fit in two words.
  EXPECT_EXIT(TEMP_Live_Set_Add(live, temps.back()), testing::ExitedWithCode(1), "No realloc for TEMP_live_set_pool.");

  // Each family takes its sets from its own pool, and stops with that pool's message.
  const struct {
    bit_set* (*make)(int size);
    void (*add)(bit_set*, const TEMP*);
    // A reference to the pool itself, since the check below compares its address with the one the
    // set recorded.
    pool_record& pool;
    const char* message;
  } families[] = {
      {TEMP_Temp_Set_New_Empty, TEMP_Temp_Set_Add, TEMP_temp_set_pool, "No realloc for TEMP_temp_set_pool."},
      {TEMP_P3_Set_New_Empty, TEMP_P3_Set_Add, P3MEM_Routine_Temp_Set_Pool, P3MEM_NO_REALLOC},
      {TEMP_P3b_Set_New_Empty, TEMP_P3b_Set_Add, P3MEM_Trace_Temp_Set_Pool, P3MEM_NO_REALLOC},
  };
  for (const auto& family : families) {
    // The pool has to be set up before its family makes a set from it.
    pool_init(family.pool);
    bit_set* set = family.make(40);
    EXPECT_EQ(set->pool, &family.pool);
    family.add(set, temps[39]);
    EXPECT_TRUE(TEMP_Set_Member(set, temps[39]));
    EXPECT_EXIT(family.add(set, temps.back()), testing::ExitedWithCode(1), family.message);
  }
  // Releases the pools together at the end, the live sets' pool included; the sets made above must
  // not be used after this.
  for (pool_record* pool :
       {&TEMP_live_set_pool, &TEMP_temp_set_pool, &P3MEM_Routine_Temp_Set_Pool, &P3MEM_Trace_Temp_Set_Pool})
    pool_release(*pool);
}

}  // namespace
