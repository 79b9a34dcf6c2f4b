/*
 * Checks when two memory accesses count as apart, possibly in conflict or surely in conflict, by
 * asking the disambiguator about stores, gathers and calls built by hand. The fixture's helpers
 * make address sums, then stores whose derivations point to those sums, and a test compares the
 * answers for pairs of them, often in both orders. Where several rules could give the same answer,
 * the printed trace shows which one spoke. The answers also depend on global switches and on flags
 * of variables, so the order of statements within a test matters. The last tests leave operations
 * aside and work on type spellings, symbol records and alias groups directly.
 */
#include <deque>

#include "../routine_fixture.h"
#include "disamb/alias.h"
#include "disamb/alias_group.h"
#include "disamb/linear_form.h"
#include "dump_graph/dump_graph.h"
#include "il/fe_hooks.h"

namespace {

// Owns what the operations point to for as long as a test runs: sum() makes addresses, store()
// hangs one on an operation through a derivation, and element() adds subscripts to such a store.
class Disamb : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Set after the base class has done its own set-up, so that nothing done there can undo it.
    DIS_compare_contexts = DIS_compare_subscripts = true;
  }

  // The constant becomes the first pair, as a multiple of the unit term: sum(8, {{1, &p}}) holds 8
  // * unit + 1 * p. A constant of zero gets its pair too.
  SUM* sum(int64_t constant, std::vector<SUM_PAIR> pairs = {}) {
    pairs.insert(pairs.begin(), {constant, &unit});
    return &sums.emplace_back(SUM{pair_lists.emplace_back(pairs)});
  }

  // Without an address the store gets a sum over a fresh term of its own. Two such stores have
  // nothing in common that could be subtracted, so only the rules on variables can tell them
  // apart.
  OPER* store(VAR* var, SUM* address = nullptr) {
    OPER* op = OPER_New_Store({OP_AST, dtype_value_kind(var->dtype)}, temp(var->dtype),
                              memory_address(var, temp(DTYPE_P64), temp()).displaced(number(0)));
    derivation& derived = derivations.emplace_back();
    derived.size = derived.align = DTYPE_Bytes(var->dtype);
    derived.address = address ? address : sum(0, {{1, &others.emplace_back()}});
    op->derivation() = &derived;
    return op;
  }

  // An element of a matrix of doubles with ten columns, at `base`.
  OPER* element(VAR* var, TERM* base, SUM_PAIR row, int64_t row_constant, SUM_PAIR column) {
    // The byte address is base + 80 * row + 8 * column. With {1, &i}, a constant of 1 and {1, &k}
    // it is 80 + p + 8k + 80i.
    std::vector<SUM_PAIR> pairs = {{1, base}, {8 * column.coefficient, column.term}};
    // A row given as {} has no term and is the constant row alone, which adds no pair.
    if (row.term) pairs.push_back({80 * row.coefficient, row.term});
    OPER* op = store(var, sum(80 * row_constant, pairs));
    SUM *row_index = row.term ? sum(row_constant, {row}) : sum(row_constant), *column_index = sum(0, {column});
    // Rows come first, 80 bytes apart, then columns, 8 bytes apart. These nodes describe the same
    // element as the address above; a change to one needs the same change in the other.
    op->derivation()->iinfo_nodes = subscripts.emplace_back(
        std::vector<iinfo_node>{{sum(80), row_index, sum(0), row_index}, {sum(8), column_index, sum(0), column_index}});
    return op;
  }

  static VAR* member(VAR* record, int offset, uint64_t size, int dimensions = 0) {
    VAR* var = VAR_Create_Scalar("m", size, offset, 4, dimensions, DTYPE_SI32);
    VAR_Add_Member(record, var);
    return var;
  }

  // The terms are alike in content, so only their addresses tell one from another. They must not
  // be copied into place.
  TERM unit{}, i{}, j{}, k{}, p{}, q{};
  // Deques, because adding at the end leaves references to the earlier elements valid. In a
  // vector, growth would move the elements under the pointers already handed out.
  std::deque<TERM> others;
  std::deque<std::vector<SUM_PAIR>> pair_lists;
  std::deque<std::vector<iinfo_node>> subscripts;
  std::deque<SUM> sums;
  std::deque<derivation> derivations;
};

TEST_F(Disamb, Fields) {
  PACK* pack = PACK_Create("r", 8, 64, ALLOC_AUTO, LINFO_INTERN);
  VAR* record = VAR_Create_Record("r", 64, 0, 64, 0, 8);
  VAR_Set_Pack(pack, record);
  auto disjoint = [&](VAR* a, VAR* b, int size) { return DIS_Fields_Disjoint(pack, pack, a, b, size, size); };

  EXPECT_TRUE(disjoint(member(record, 0, 4), member(record, 4, 4), 4));
  // Bytes 0 to 1 and 2 to 3 do not meet, yet the fields are not reported as apart. False means not
  // proven disjoint, rather than overlapping.
  EXPECT_FALSE(disjoint(member(record, 0, 2), member(record, 2, 2), 2));
  // The record covers its own field at 60 to 63, so an access to the whole may touch it.
  EXPECT_FALSE(disjoint(record, member(record, 60, 4), 4));
  // An array whose size is unknown or zero has no known end, but its start at 8 still parts it
  // from the field at 4 to 7.
  for (uint64_t size : {SIZE_UNKNOWN, uint64_t{0}}) {
    VAR* tail = member(record, 8, size, 1);
    EXPECT_TRUE(disjoint(tail, member(record, 4, 4), 4));
    EXPECT_FALSE(disjoint(tail, tail, 4));
  }

  // A member of an array of records may be that of any element.
  VAR* array = VAR_Create_Record("a", 32, 16, 8, 1, 8);
  VAR_Add_Member(record, array);
  // The array covers bytes 16 to 47. The field at 40 lies within that range, where a later element
  // may have its own copy of this member.
  VAR* first = member(array, 16, 4);
  EXPECT_FALSE(disjoint(first, member(record, 40, 4), 4));
  EXPECT_TRUE(disjoint(first, member(array, 20, 4), 4));
}

// Two accesses through one base, offset and displacement are told apart by their fields, when their groups take
// part in the test and both carry a field reference.
TEST_F(Disamb, SameAddressComparesFields) {
  PACK* pack = PACK_Create("r", 8, 64, ALLOC_AUTO, LINFO_INTERN);
  VAR* record = VAR_Create_Record("r", 64, 0, 64, 0, 8);
  VAR_Set_Pack(pack, record);
  // Shared by the accesses below, since each call of temp() would otherwise give them different
  // addresses.
  VALUE *base = temp(DTYPE_P64), *offset = temp();
  auto access = [&](VAR* var, bool derived = true) {
    OPER* op =
        OPER_New_Store({OP_AST, TC_SI32}, temp(DTYPE_SI32), memory_address(var, base, offset).displaced(number(0)));
    if (derived) op->derivation() = &derivations.emplace_back();
    return op;
  };
  // The bytes are 0 to 3, 4 to 7 and 2 to 5, so the third overlaps both others.
  VAR *first = member(record, 0, 4), *second = member(record, 4, 4), *overlapping = member(record, 2, 4);
  EXPECT_TRUE(DIS_Same_Address_Disjoint(access(first), access(second)));
  EXPECT_FALSE(DIS_Same_Address_Disjoint(access(first), access(overlapping)));
  EXPECT_FALSE(DIS_Same_Address_Disjoint(access(first), access(second, false)));
  OPER* other_base = access(second);
  // With a different base the distance between the two records is unknown, and fields at 0 and 4
  // may fall on the same bytes.
  other_base->base() = temp(DTYPE_P64);
  EXPECT_FALSE(DIS_Same_Address_Disjoint(access(first), other_base));
}

TEST_F(Disamb, PointersReachOnlyWhatEscapes) {
  OPER* indirect = store(variable(DTYPE_SI64, ALLOC_TEMPLATE));
  OPER* local = store(variable(DTYPE_SI64));
  OPER* call = OPER_New_Call(OP_TCALL, temp(DTYPE_P64), {}, {});
  // Taking the address is the one thing that changes between the passes. It turns the answer for
  // both the pointer access and the call, and for the call only to possible, as the callee need
  // not touch the variable.
  for (bool taken : {false, true}) {
    local->var()->address_taken = taken;
    EXPECT_EQ(DIS_Refs_Disjoint(indirect, local), !taken);
    EXPECT_EQ(DIS_Refs_Disjoint(local, indirect), !taken);
    EXPECT_EQ(DIS_Oper_Call_Ref(call, local).answer, taken ? DIS_POSSIBLE_CONFLICT : DIS_NO_CONFLICT);
  }
  // The callee may recurse: the routine's own static, its address never taken, may change across the call, also with
  // the default GLOB_non_recursive.
  ASSERT_TRUE(GLOB_non_recursive);
  EXPECT_EQ(DIS_Oper_Call_Ref(call, store(variable(DTYPE_SI64, ALLOC_STATIC))).answer, DIS_POSSIBLE_CONFLICT);

  OPER* other = store(variable(DTYPE_SI64, ALLOC_TEMPLATE, "w"));
  EXPECT_FALSE(DIS_Refs_Disjoint(indirect, other));
  // Sets both the restrict flag and the trace, so that the text below can show that restrict gave
  // the answer.
  other->var()->restricted = P2OPT_dis_show_alias_result = true;
  EXPECT_EQ(printed_by([&] { EXPECT_TRUE(DIS_Refs_Disjoint(indirect, other)); }),
            "no conflict       : Restrict    : v - w\n");
  // The restrict flag is still set here, so this also shows that a definite conflict outweighs it.
  other->var()->definite_conflict = true;
  EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(local, other), DIS_DEFINITE_CONFLICT);
}

TEST_F(Disamb, Addresses) {
  // Both accesses are to this one variable and eight bytes long, which leaves the decision to the
  // addresses.
  VAR* var = variable(DTYPE_F64, ALLOC_TEMPLATE);
  // Distances of 0, 8 and 4 bytes give the same place, neighbours and a partial overlap. 16i + 8
  // and 16j differ by 8 modulo 16 and cannot meet, whereas 8i + 8 and 16j are both 16 when i and j
  // are 1.
  const struct {
    SUM *a, *b;
    DIS_ANSWER answer;
  } cases[] = {
      {sum(8, {{1, &p}}), sum(8, {{1, &p}}), DIS_DEFINITE_CONFLICT},
      {sum(8, {{1, &p}}), sum(0, {{1, &p}}), DIS_NO_CONFLICT},
      {sum(4, {{1, &p}}), sum(0, {{1, &p}}), DIS_POSSIBLE_CONFLICT},  // misaligned, as in a packed record
      {sum(8, {{16, &i}}), sum(0, {{16, &j}}), DIS_NO_CONFLICT},
      {sum(8, {{8, &i}}), sum(0, {{16, &j}}), DIS_POSSIBLE_CONFLICT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(store(var, c.a), store(var, c.b)), c.answer) << &c - cases;
    EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(store(var, c.b), store(var, c.a)), c.answer) << &c - cases;
  }
}

TEST_F(Disamb, FactsDecideBetweenTwoElements) {
  VAR* var = variable(DTYPE_F64, ALLOC_TEMPLATE);
  OPER *at_i = store(var, sum(0, {{8, &i}})), *at_j = store(var, sum(0, {{8, &j}}));
  // The accesses lie 8 * (i - j) bytes apart, so what counts is whether i - j can be zero. With
  // GT, i - j > 0 excludes it, but i - j + 1 > 0 allows i = j. With EQ and 1, i - j is -1, a
  // distance of 8 bytes. With EQ_MOD, 1 makes i - j odd and so not zero, while 2 makes it even.
  const struct {
    ASSRT_TYPE type;
    int constant;  // of i - j + constant
    DIS_ANSWER answer;
  } cases[] = {
      {ASSRT_GT, 0, DIS_NO_CONFLICT},       {ASSRT_GT, 1, DIS_POSSIBLE_CONFLICT},
      {ASSRT_EQ, 0, DIS_DEFINITE_CONFLICT}, {ASSRT_EQ, 1, DIS_NO_CONFLICT},
      {ASSRT_NE, 0, DIS_NO_CONFLICT},       {ASSRT_NE, 1, DIS_POSSIBLE_CONFLICT},
      {ASSRT_EQ_MOD, 1, DIS_NO_CONFLICT},   {ASSRT_EQ_MOD, 2, DIS_POSSIBLE_CONFLICT},
  };
  for (const auto& c : cases) {
    // The fact and its table last for one pass only, so at_i is pointed to the new ones before
    // anything is asked.
    ASSRT fact{nullptr, 0, sum(c.constant, {{1, &i}, {-1, &j}}), 1, 2};
    ASSRT_INFO facts{};
    facts.facts[c.type] = &fact;
    at_i->derivation()->assrt_info = &facts;
    EXPECT_EQ(DIS_Oper_Ref_Ref(at_i, true, at_j, false), c.answer) << &c - cases;
    EXPECT_EQ(DIS_Oper_Ref_Ref(at_j, false, at_i, true), c.answer) << &c - cases;
    // The flag beside an operation admits that operation's facts. Here it stands with at_j, which
    // has none, so the fact on at_i must not count.
    EXPECT_EQ(DIS_Oper_Ref_Ref(at_i, false, at_j, true), DIS_POSSIBLE_CONFLICT);
  }
}

TEST_F(Disamb, SubscriptsCountOnlyWithinOneArray) {
  VAR* var = variable(DTYPE_F64, ALLOC_TEMPLATE);
  OPER* row_i = element(var, &p, {1, &i}, 0, {1, &j});
  // The addresses alone would not settle this: p + 80i + 8j and p + 80i + 80 + 8k are equal when j
  // = k + 10. It is the row subscripts, i and i + 1, that keep them apart.
  EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(row_i, element(var, &p, {1, &i}, 1, {1, &k})), DIS_NO_CONFLICT);
  // Nothing relates p to q, so different rows of the two matrices may still be the same memory.
  EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(row_i, element(var, &q, {1, &i}, 1, {1, &k})), DIS_POSSIBLE_CONFLICT);
  // p[0][j] may be a walk through all of the matrix.
  EXPECT_EQ(DIS_Oper_LocCon_Ref_Ref(element(var, &p, {}, 0, {1, &j}), element(var, &p, {}, 1, {1, &k})),
            DIS_POSSIBLE_CONFLICT);
}

TEST_F(Disamb, Banks) {
  auto bank = [&](SUM* a, SUM* b) {
    return DIS_Address_Conflict(DIS_RES_BANK, false, {false, 8, {a}}, {false, 8, {b}});
  };
  const int all_banks = 4 * GLOB_mem_banks;
  EXPECT_EQ(bank(sum(8, {{1, &p}}), sum(0, {{1, &p}})), DIS_NO_CONFLICT);
  // The distance is a whole multiple of all_banks whatever i is, which leads back to the same
  // bank. Steps of 16 in the next case do so for some values of i only.
  EXPECT_EQ(bank(sum(all_banks, {{all_banks, &i}}), sum(0)), DIS_DEFINITE_CONFLICT);
  EXPECT_EQ(bank(sum(16, {{16, &i}}), sum(0)), DIS_POSSIBLE_CONFLICT);
}

TEST_F(Disamb, DumpsDerivationsAndAnswers) {
  VAR* var = variable(DTYPE_F64, ALLOC_TEMPLATE);
  BBLOCK* block = new_bblock();
  // Two stores of eight bytes to one variable at 0 and 8: apart in memory, which is the "loc: no"
  // looked for below.
  append(block, store(var, sum(0)));
  append(block, store(var, sum(8)));
  DGOPT_show_derivations = DGOPT_show_disambiguation = true;
  const std::string dump = printed_by(dump_flow_graph);
  for (const char* part : {"            best_align:  undetermined\n            address:\n                plus(\n"
                           "                    times(\n                        8\n",
                           "    stat 0    vs. stat 1     loc: no        bus/card: definite  bank: no      \n"})
    EXPECT_NE(dump.find(part), std::string::npos) << part << "\nis not in\n" << dump;
}

TEST_F(Disamb, StrictAliasing) {
  // A type is its spelling.
  static auto spelling = [](fe_entity* type) { return reinterpret_cast<char*>(type); };
  // The first character gives the kind of type, and a letter such as d matches none of the
  // predicates. Hooks not filled in here stay empty, so a rule that asks another one needs it
  // added.
  fe_query_table hooks{};
  hooks.skipTypeReferences = [](fe_entity* type) { return type; };
  hooks.isArrayType = [](fe_entity* type) { return *spelling(type) == '['; };
  hooks.isPointerType = [](fe_entity* type) { return *spelling(type) == '*'; };
  hooks.isCharacterType = [](fe_entity* type) { return *spelling(type) == 'c'; };
  hooks.isIntegerType = [](fe_entity* type) { return *spelling(type) == 'i' || *spelling(type) == 'u'; };
  // Agrees to any pair, so it may be asked only about two integer types; otherwise "i" and "d"
  // would pass as aliases.
  hooks.integralTypesTheSameExceptForSignedness = [](fe_entity*, fe_entity*) { return true; };
  // Looks at the first character alone, which makes any two pointers identical whatever they point
  // to.
  hooks.identicalTypes = [](fe_entity* a, fe_entity* b) { return *spelling(a) == *spelling(b); };
  // Dropping the first character gives the inner type: "[i" becomes "i", which is then an integer
  // like "u".
  hooks.typePointedTo = hooks.underlyingArrayElementType = [](fe_entity* type) {
    return reinterpret_cast<fe_entity*>(spelling(type) + 1);
  };
  FEHOOK_Install(hooks);

  // The strings are taken by value because the entities point into their characters, which must be
  // writable and last until the answer is back.
  auto may_alias = [](std::string a, std::string b) {
    sym_info info_a{}, info_b{};
    info_a.entity = reinterpret_cast<fe_entity*>(a.data());
    info_b.entity = reinterpret_cast<fe_entity*>(b.data());
    VAR var_a, var_b;
    var_a.info = &info_a;
    var_b.info = &info_b;
    return ALIAS_Types_May_Alias(&var_a, &var_b);
  };
  EXPECT_TRUE(may_alias("[i", "u"));
  EXPECT_TRUE(may_alias("*c", "*d"));
  EXPECT_TRUE(may_alias("c", "*d"));
  EXPECT_FALSE(may_alias("i", "d"));
  EXPECT_FALSE(may_alias("*d", "d"));
}

// The rules of the alias test in the order in which they are tried, each with the reason that it traces.
TEST_F(Disamb, AliasRulesAnswerInTheirOrder) {
  P2OPT_dis_show_alias_result = true;
  // Drops the returned answer, since the printed line names both the answer and the rule behind
  // it.
  auto traced = [](const OPER* a, const OPER* b) { return printed_by([&] { DIS_Alias_Conflict(a, b); }); };
  VAR *x = variable(DTYPE_SI64, ALLOC_STATIC, "x"), *y = variable(DTYPE_SI64, ALLOC_STATIC, "y");
  VAR* work = variable(DTYPE_SI64, ALLOC_STATIC, "W.1");
  OPER *on_x = store(x), *on_y = store(y), *on_work = store(work);
  EXPECT_EQ(traced(on_x, on_y), "possible conflict : Final       : x - y\n");
  {
    // With both switches on, the trace shows that the one for a constant conflict is tried before
    // the one that forces none. Both are restored at the closing brace.
    const scoped_value always(P2OPT_dis_alias_always_possible_conflict, true);
    const scoped_value force(P2OPT_dis_alias_force_noconflict, true);
    EXPECT_EQ(traced(on_x, on_y), "possible conflict : Always      : x - y\n");
  }

  // Named variables are apart only inside the vectoriser, and a work area is not one of them.
  {
    const scoped_value named(P2OPT_dis_named_alias, false);
    EXPECT_EQ(traced(on_x, on_y), "possible conflict : Final       : x - y\n");
    // Stays on to the end of the block, so the alias group answer below is given with the
    // vectoriser flag still set.
    const scoped_value vectorizing(PHASE2_in_vectorizer, true);
    EXPECT_EQ(traced(on_x, on_y), "no conflict       : Vector      : x - y\n");
    EXPECT_EQ(traced(on_x, on_work), "possible conflict : Final       : x - W.1\n");
    // Code generation puts every two symbols in one group, before the rule for named variables is reached.
    const scoped_value generating(PHASE2_in_phase3, true);
    EXPECT_EQ(traced(on_x, on_y), "definite conflict : Alias Group : x - y\n");
  }

  // Two gathers that may be reordered never conflict, unless a variable says it must.
  VALUE* lanes = temp(DTYPE_SI32);
  // One gather that keeps its place is enough to withdraw the reordering rule for the pair.
  auto gather = [&](VAR* var, bool keeps_place) {
    return OPER_New_Load(operation_word(OP_VGT, TC_SI64).with_no_reorder(keeps_place), temp(),
                         memory_address(var, temp(DTYPE_P64)), {nullptr, lanes});
  };
  EXPECT_EQ(traced(gather(x, false), gather(y, false)), "no conflict       : Gather reorder : x - y\n");
  EXPECT_EQ(traced(gather(x, false), gather(y, true)), "possible conflict : Final       : x - y\n");

  // Through one base, an unknown alias stays possible; elsewhere it is reached only after the groups and types.
  y->has_unknown_alias = true;
  EXPECT_EQ(traced(on_x, on_y), "possible conflict : Unknown Alias : x - y\n");
  // The shared base remains for the later checks of x against y.
  on_y->base() = on_x->base();
  EXPECT_EQ(traced(on_x, on_y), "possible conflict : Same base   : x - y\n");
  // Cleared so that the next answer rests on restrict and not on the unknown alias.
  y->has_unknown_alias = false;
  y->restricted = true;
  EXPECT_EQ(traced(on_x, on_y), "no conflict       : Restrict    : x - y\n");
  x->definite_conflict = true;
  EXPECT_EQ(traced(on_x, on_work), "definite conflict : Definite conflict : x - W.1\n");
}

// Two accesses through one address in one packet: of an argument block they conflict unless their fields are apart,
// of another packet they only may.
TEST_F(Disamb, AccessesInOnePacketAreApartOnlyByTheirFields) {
  P2OPT_dis_show_alias_result = true;
  PACK* pack = PACK_Create("r", 8, 64, ALLOC_AUTO, LINFO_INTERN);
  VAR* record = VAR_Create_Record("r", 64, 0, 64, 0, 8);
  VAR_Set_Pack(pack, record);
  VALUE *base = temp(DTYPE_P64), *offset = temp();
  auto access = [&](VAR* var) {
    OPER* op =
        OPER_New_Store({OP_AST, TC_SI32}, temp(DTYPE_SI32), memory_address(var, base, offset).displaced(number(0)));
    op->derivation() = &derivations.emplace_back();
    return op;
  };
  OPER *first = access(member(record, 0, 4)), *second = access(member(record, 4, 4));
  OPER* overlapping = access(member(record, 2, 4));
  // Joins the answer's number to the rule cut from the trace: "no conflict       : Unique pack : m
  // - m" gives "0 Unique pack". The end is found by " : m", which relies on member() naming each
  // field m. Padding after the rule is kept, and without any trace only the number is left.
  auto answer = [&](const OPER* a, const OPER* b) {
    DIS_ANSWER found = DIS_NO_CONFLICT;
    const std::string text = printed_by([&] { found = DIS_Alias_Conflict(a, b); });
    return std::to_string(found) + text.substr(text.find(':') + 1, text.find(" : m") - text.find(':') - 1);
  };
  EXPECT_EQ(answer(first, second), "0 Unique pack");
  EXPECT_EQ(answer(first, overlapping), "1 Unique pack");
  // The same operations are asked about again; the packet's flag is read at the time of the
  // question.
  pack->parg_block = true;
  EXPECT_EQ(answer(first, second), "0 Argument   ");
  EXPECT_EQ(answer(first, overlapping), "2 Argument   ");
}

// A field and the record right around it, in either order; not a field of a field, nor a pointer and its pointee.
TEST_F(Disamb, ParentFieldIsTheRecordAroundAField) {
  sym_info record_info{}, field_info{}, inner_info{}, pointer_info{}, pointee_info{};
  record_info.kind = SYM_STRUCT;
  field_info.kind = inner_info.kind = SYM_FIELD;
  field_info.parent = &record_info;
  inner_info.parent = &field_info;
  pointer_info.kind = SYM_SCALAR;
  pointee_info.kind = SYM_TYPE_STRUCT;
  pointer_info.pointed_to = &pointee_info;
  pointee_info.pointer = &pointer_info;
  // The variable called bare is given no symbol record, to check that the question can be asked of
  // one.
  VAR record, field, inner, pointer, pointee, bare;
  record.info = &record_info;
  field.info = &field_info;
  inner.info = &inner_info;
  pointer.info = &pointer_info;
  pointee.info = &pointee_info;
  pointer.pointer = pointee.pointed_to_by = true;

  EXPECT_TRUE(ALIAS_Is_Parent_Field(&field, &record));
  EXPECT_TRUE(ALIAS_Is_Parent_Field(&record, &field));
  EXPECT_TRUE(ALIAS_Is_Parent_Field(&inner, &field));
  // Only one step up the chain of parents counts, and inner is two steps below the record.
  EXPECT_FALSE(ALIAS_Is_Parent_Field(&inner, &record));
  EXPECT_FALSE(ALIAS_Is_Parent_Field(&record, &record));
  EXPECT_FALSE(ALIAS_Is_Parent_Field(&pointer, &pointee));
  EXPECT_FALSE(ALIAS_Is_Parent_Field(&field, &bare));
}

TEST_F(Disamb, EmptiedGroupsAreReused) {
  sym_info symbol{};
  // The groups are global, so those of an earlier test have to go before any are counted.
  ALIAS_Reset_Groups();
  alias_group* first = ALIAS_New_Group();
  first->members = ALIAS_New_Member(&symbol);
  // This group needs a member as well, or it too would be empty and could be the one handed out
  // again.
  ALIAS_New_Group()->members = ALIAS_New_Member(&symbol);
  // Having no members is what frees a group: the next request returns this same object, and the
  // count stays at two.
  first->members = {};
  EXPECT_EQ(ALIAS_New_Group(), first);
  EXPECT_EQ(ALIAS_Group_Count(), 2);
  // Also drops the groups' hold on the local symbol before it goes out of scope.
  ALIAS_Reset_Groups();
  EXPECT_EQ(ALIAS_First_Group(), nullptr);
}

}  // namespace
