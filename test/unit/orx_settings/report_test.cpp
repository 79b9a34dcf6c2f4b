/*
 * Checks the reporting code by raising messages and comparing exact text from stderr or a listing
 * file. The position tests work directly on a table shared by the whole process, so they clear it
 * before relying on its numbering. Most diagnostics tests go through one helper that applies
 * options, sets the routine's line range, raises messages and captures the output. Listing tests
 * raise theirs between the fixture's open(), which starts a listing and a routine, and close(),
 * which ends both and returns the file's text. Calls expected to end the program run under gtest's
 * exit and death assertions, in a child process, so the parent's state stays usable afterwards.
 */
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>

#include "directive/loop_directives.h"
#include "report/diagnostic.h"
#include "report/listing.h"
#include "report/messages.h"
#include "report/report.h"
#include "settings_fixture.h"

using testing::ExitedWithCode;

namespace {

// The default name keeps its directory because the outputs differ: diagnostics print "dir/a.c"
// whole, while the vectorization list prints only "a.c".
POSITION* at(uint32_t line, const char* file = "dir/a.c") { return POSITION_Create(1, line, file); }

TEST(Position, FilesAreNumberedOnceAndUnknownReadsAsZero) {
  // File ids are expected to start at 1 here, which holds only if positions made by earlier tests
  // are gone.
  POSITION_Clear_All();
  // Three positions but two files: "a.c" takes id 1, "b.h" takes id 2, and the second use of "a.c"
  // gets 1 again.
  const POSITION *first = at(3, "a.c"), *second = at(4, "b.h"), *third = at(5, "a.c");
  EXPECT_EQ(POSITION_Get_File_Id(second), 2u);
  EXPECT_EQ(POSITION_Get_File_Id(third), 1u);
  // This id counts positions, not files: 1 is the first one created and 0 stands for the unknown
  // position.
  EXPECT_EQ(POSITION_By_Id(1), first);
  EXPECT_EQ(POSITION_By_Id(0), UNKNOWN_POSITION);
  EXPECT_EQ(POSITION_Get_Line(UNKNOWN_POSITION), 0u);
  EXPECT_STREQ(POSITION_Get_File_Name(nullptr), "");

  std::string directives;
  POSITION_Emit_File_Directives([&](int number, const char* name) { directives += std::to_string(number) + name; });
  // The first file is emitted twice, as number 0 and again under its own id 1; the other files
  // follow by id.
  EXPECT_EQ(directives, "0a.c1a.c2b.h");

  // The table keeps its own copy of a name: the caller's text may change afterwards.
  std::string scratch = "dir/c.c";
  // Both strings have seven characters, so the assignment below overwrites the same buffer. A
  // table that kept the caller's pointer would now read "dir/zzz" and give "dir/c.c" a new id
  // instead of 3.
  at(6, scratch.c_str());
  scratch = "dir/zzz";
  EXPECT_EQ(POSITION_Get_File_Id(at(7, "dir/c.c")), 3u);
  EXPECT_STREQ(POSITION_Get_File(3)->name, "dir/c.c");
  // Registering a known name returns the existing entry, through either function. Only "d.h" is
  // new, so it gets the next id, 4.
  EXPECT_EQ(POSITION_Register_Module_File("a.c"), POSITION_Get_File(1));
  EXPECT_EQ(POSITION_Register_File("dir/c.c"), POSITION_Get_File(3));
  EXPECT_EQ(POSITION_Register_File("d.h")->id, 4u);

  // The copy has the same contents but another address, so a position is recognised by where it
  // lives and not by what it holds.
  const POSITION forged = *first;
  EXPECT_EXIT(POSITION_Get_Line(&forged), ExitedWithCode(1), "Illegal POSITION detected");
  // A record released with its table is no longer a position, whatever its memory holds.
  POSITION_Clear_All();
  EXPECT_EXIT(POSITION_Get_Line(first), ExitedWithCode(1), "Illegal POSITION detected");
}

template <typename Raise>
std::string diagnostics(const char* options, Raise raise) {
  run_with(options);
  REPORT_Listing_Setup(10);
  REPORT_Routine_Line_Range(0, 8);
  return stderr_of([&] {
    raise();
    REPORT_Diagnostic_Output();
  });
}

// The table's shape: how many entries each category has, ascending numbers but for the last entry, which reports an
// unknown one, and the end marker.
TEST(Diagnostics, MessageTableShape) {
  std::map<int, int> per_category;
  std::set<int> numbers;
  size_t n = 0;
  // Stops at the end marker, so afterwards n is the number of real entries, n - 1 is the last of
  // them and n is the marker itself.
  for (; message_table[n].category != CATEGORY_END; ++n) {
    ++per_category[message_table[n].category];
    EXPECT_TRUE(numbers.insert(message_table[n].number).second) << message_table[n].number;
    // The last entry has number 0, smaller than its predecessor's, and is therefore exempt from
    // the ascending check.
    if (n > 0 && message_table[n].number != 0) EXPECT_LT(message_table[n - 1].number, message_table[n].number);
  }
  EXPECT_EQ(n, 405u);
  // The counts add up to the 405 entries checked above, so a message added to the table changes
  // both expectations.
  EXPECT_EQ(per_category, (std::map<int, int>{{0, 9}, {11, 3}, {12, 40}, {13, 8}, {14, 4}, {21, 28}, {22, 111}, {31, 2},
                                                {32, 86}, {40, 88}, {41, 11}, {51, 15}}));
  EXPECT_STREQ(message_table[n - 1].text, "Illegal optimization message -- please report.");
  EXPECT_EQ(message_table[n - 1].number, 0);
  EXPECT_EQ(message_table[n].number, -1);
  EXPECT_EQ(message_table[n].text, nullptr);
  // These two texts end in a blank that belongs to the message; trimming it would change the
  // printed output.
  for (int trailing_blank : {505, 1533}) {
    const char* text = message_table[get_message_table_entry(trailing_blank)].text;
    EXPECT_EQ(text[std::strlen(text) - 1], ' ') << trailing_blank;
  }
  // The end marker carries number -1, yet looking up -1 exits with status 1: the marker does not
  // count as a match.
  EXPECT_EXIT(get_message_table_entry(-1), ExitedWithCode(1), "");
}

TEST(Diagnostics, AreWrittenByLineThenSubjectThenNumberUpToTheLevel) {
  const auto raise = [] {
    REPORT_Vector_Diag(MSG_VECTORIZED_LOOP, at(9));
    REPORT_Vector_Diag(MSG_VGT_GENERATED, at(4));
    REPORT_Vector_Diag(MSG_FMA_APPLIED, at(3));
    REPORT_Vector_Diag(MSG_VECTORIZED_LOOP, at(3));
    // The text contains a conversion specifier and must come out as "f%s", which shows that it is
    // not used as a format.
    REPORT_Vector_Diag(MSG_INLINED, at(3), "f%s");
    REPORT_Vector_Diag(MSG_DECIDE_UNVECTORIZABLE, at(3));
    REPORT_Vector_Diag(MSG_UNVECTORIZED_LOOP, UNKNOWN_POSITION);
    REPORT_Vector_Diag(MSG_UNVECTORIZED_LOOP, nullptr);
  };
  const std::string results =
      "simdgen: vec( 103): , line 0: Unvectorized loop.\n"
      "simdgen: inl(1222): dir/a.c, line 3: Inlined: f%s\n"
      "simdgen: vec( 101): dir/a.c, line 3: Vectorized loop.\n";
  EXPECT_EQ(diagnostics("-O2", raise), results);
  // Level 3 adds messages 128 and 506 to the default set, each sorted into its place.
  // MSG_DECIDE_UNVECTORIZABLE appears at neither level.
  EXPECT_EQ(diagnostics("-fdiag-vector=3", raise),
            results +
                "simdgen: vec( 128): dir/a.c, line 3: Fused multiply-add operation applied.\n"
                "simdgen: dtl( 506): dir/a.c, line 4: VGT generated\n");
}

TEST(Diagnostics, RepeatsAreDroppedButNotThoseOfAnotherFile) {
  const auto raise = [] {
    // The second "y" is a repeat, but "x" is not: the extra text is part of what makes a message
    // distinct. The two keep the order in which they were raised, "y" before "x".
    for (const char* name : {"y", "x", "y"}) REPORT_Vector_Diag(MSG_ARRAY_RETAINED, at(3), name);
    // Without a text, the same message at the same place adds no line beside those that have one.
    REPORT_Vector_Diag(MSG_ARRAY_RETAINED, at(3));
    REPORT_Vector_Diag(MSG_ARRAY_RETAINED, at(3, "b.h"), "y");
    for (int line : {5, 6}) REPORT_Vector_Diag(MSG_TOO_LARGE_TO_OPTIMIZE, at(line));
  };
  EXPECT_EQ(diagnostics("-fdiag-vector=2", raise),
            "simdgen: vec( 129): dir/a.c, line 3: Array is retained.: y\n"
            "simdgen: vec( 129): dir/a.c, line 3: Array is retained.: x\n"
            "simdgen: vec( 129): b.h, line 3: Array is retained.: y\n"
            "simdgen: opt(1011): dir/a.c, line 5: Too large to optimize -- reduce program or loop size.\n");
}

// Extra texts: a text as it stands (never a format), a symbol by the name that the symbol table gives it, left out
// without one; any other kind is an internal error.
TEST(Diagnostics, ExtraTextsOfEachKind) {
  // The hook is global, so it is saved here and put back at the end. The EXPECT checks between do
  // not leave the function when they fail, so the restoring line is still reached.
  const auto saved = diagnostic_symbol_name;
  diagnostic_symbol_name = [](const void* symbol) { return static_cast<const char*>(symbol); };
  // The texts are linked through their first member, so they are built from the tail: text, then
  // named, then nameless. The null symbol gets a null name from the hook and adds nothing, not
  // even a separator, which gives ": %s: v".
  diagnostic_text nameless{nullptr, DIAGNOSTIC_TEXT_SYMBOL_11, nullptr};
  diagnostic_text named{&nameless, DIAGNOSTIC_TEXT_SYMBOL, "v"};
  diagnostic_text text{&named, DIAGNOSTIC_TEXT_STRING_25, "%s"};
  run_with("-O2");
  EXPECT_EQ(stderr_of([&] { REPORT_Diagnostic_Output_Without_Message(MSG_VECTORIZED_LOOP, "a.c", 2, &text); }),
            "simdgen: vec( 101): a.c, line 2: Vectorized loop.: %s: v\n");
  const diagnostic_text other{nullptr, 9, "x"};
  EXPECT_EXIT(diagnostic_text_of(other), ExitedWithCode(1), "report/diagnostic");
  diagnostic_symbol_name = saved;
}

// Names that look internal are not shown to the user, and the message number often changes to a
// variant without the name: 116 with "__rtp" becomes 117, 110 with "__io" becomes 180. Number 118
// with "a$1" keeps its number but loses the text. A bare "__" and the ordinary "memcpy" pass
// through unchanged.
TEST(Diagnostics, InternalNamesAreHidden) {
  const struct {
    int raised;
    const char* text;
    const char* shown;
    // Rows that leave this out expect the name to be hidden; only the last two expect to see it.
    bool with_text = false;
  } cases[] = {{116, "__rtp", "117"},    {110, "__vec_memcpy", "109"}, {110, "__io", "180"},
               {116, "__mine", "109"},   {118, "a$1", "118"},          {120, "__t", "121"},
               {120, "__", "120", true}, {116, "memcpy", "116", true}};
  for (const auto& c : cases) {
    const std::string line =
        diagnostics("-fdiag-vector=2 -qP1OPT_report_directly", [&] { REPORT_Vector_Diag(c.raised, at(9), c.text); });
    EXPECT_TRUE(contains(line, c.shown));
    EXPECT_EQ(static_cast<bool>(contains(line, c.text)), c.with_text) << line;
  }
}

TEST(Diagnostics, ThoseThatEndTheCompilation) {
  run_with("-O2");
  // The expected text is a regular expression, so the dots around 2268 match any character,
  // including the parentheses that would otherwise form a group.
  EXPECT_EXIT(report_diagnostic_with_text(2268, at(3), "x"), ExitedWithCode(1),
              "Restriction: err.2268.: dir/a.c, line 3: Unsupported feature: x");
  EXPECT_EXIT(REPORT_Vector_Diag(104, at(3)), ExitedWithCode(1), "report/diagnostic");
}

TEST(Demangle, KeepsTheSuffixAndWhatItCannotRead) {
  EXPECT_STREQ(CFEI_Demangle_Name("_Z3foov"), "foo()");
  EXPECT_STREQ(CFEI_Demangle_Name("_Z3fooi$1"), "foo(int)$1");
  // The length prefix promises nine characters but only five follow, so the name is malformed and
  // comes back as it was.
  EXPECT_STREQ(CFEI_Demangle_Name("_Z9short"), "_Z9short");
  // A lone "i" is the mangling of the type int; it must stay a plain name and not become "int".
  EXPECT_STREQ(CFEI_Demangle_Name("i"), "i");
  EXPECT_EQ(CFEI_Demangle_Name(nullptr), nullptr);
  // The name is well formed, but its demangled text is longer than 15000 characters. The call
  // complains on stderr and returns the very pointer it was given; EXPECT_EQ on char pointers
  // compares addresses.
  const std::string huge = "_Z15000" + std::string(15000, 'a') + "v";
  EXPECT_TRUE(contains(stderr_of([&] { EXPECT_EQ(CFEI_Demangle_Name(huge.c_str()), huge.c_str()); }), "overflowed"));
}

class Listing : public testing::Test {
 protected:
  // The program name matters because it selects the C or the C++ compiler's options. The
  // diagnostic levels are set to 0 first, and the caller's options follow them.
  void open(const std::string& options, const char* program = "qxc") {
    run_with("-fdiag-vector=0 -fdiag-parallel=0 -fdiag-inline=0 -listing-file-name " + path + " " + options, program);
    report_source source;
    source.lines = {{"dir/a.c", 10, 0, 0, "", "void f() {"},      {"dir/a.c", 11, 1, 1, "+------>", "for (i)"},
                    {"dir/a.c", 12, 2, 2, "|+----->", "for (j)"}, {"dir/a.c", 13, 3, 2, "||", "a ="},
                    {"dir/a.c", 15, 3, 2, "++-----", "b;"},       {"dir/a.c", 16, 4, 0, "", "}"}};
    REPORT_Open_Listing(source);
    REPORT_Routine_Begin(routine);
  }

  // The routine must end before the listing is closed, and the file is read only after that, when
  // its text is complete. The file is then removed, so open() can be called again in the same
  // test.
  std::string close() {
    REPORT_Routine_End(routine);
    REPORT_Close_Listing();
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    std::filesystem::remove(path);
    return text.str();
  }

  // The process id keeps test processes that run at the same time from writing to one another's
  // file.
  const std::string path = testing::TempDir() + "listing." + std::to_string(getpid());
  // The last two numbers match the first and last index of the six source lines given in open().
  const report_routine routine{"_Z1fv", "dir/a.c", 0, 5};
};

TEST_F(Listing, DiagnosticsAndMarks) {
  open("-report-diagnostics -report-format -report-inline -finline-functions");
  for (int number : {MSG_UNVECTORIZED_LOOP, MSG_PARALLELIZED_BY_PARALLEL}) REPORT_Vector_Diag(number, at(11));
  for (int number : {MSG_ALTERNATE_CODE_GENERATED, MSG_VECTORIZED_LOOP}) REPORT_Vector_Diag(number, at(12));
  REPORT_Vector_Diag(MSG_INLINED, at(14), "g");
  REPORT_Vector_Diag(MSG_VGT_GENERATED, at(13));
  REPORT_Vector_Diag(MSG_FMA_APPLIED, at(15));
  EXPECT_EQ(stderr_of([] { REPORT_Line_Message_Codes(2); }), " vec( 101) opt(1409)");
  const std::string text = close();
  EXPECT_TRUE(contains(text,
                       "FILE NAME: dir/a.c\n\nFUNCTION NAME: f()\nDIAGNOSTIC LIST\n\n"
                       " LINE              DIAGNOSTIC MESSAGE\n\n"
                       "    11: par(1802): Parallelized by \"parallel\", and parallel routine generated.\n"
                       "    11: vec( 103): Unvectorized loop.\n"
                       "    12: opt(1409): Alternate code generated.\n"
                       "    12: vec( 101): Vectorized loop.\n"
                       "    14: inl(1222): Inlined: g\n"
                       "    15: vec( 128): Fused multiply-add operation applied.\n\n\n"));
  EXPECT_TRUE(contains(text,
                       "    11: P------>   for (i)\n"
                       "    12: |C----->   for (j)\n"
                       "    13: ||       F a =\n"
                       "    15: ++-----  F b;\n"));
  EXPECT_TRUE(contains(text, "INLINE LIST\n\n    14: inl(1222): Inlined: g\n\n\n"));
}

TEST_F(Listing, VectorizationList) {
  open("-report-vector -qP1OPT_report_vector_sort");
  vector_list_node* later = REPORT_Vector_List_Root();
  vector_list_node* outer = REPORT_Vector_List_Add_Sibling(later);
  vector_list_node* inner = REPORT_Vector_List_Add_Child(outer);
  const POSITION* own = at(12);
  REPORT_Vector_List_Set_Position(later, at(16));
  REPORT_Vector_List_Set_Position(outer, at(11));
  REPORT_Vector_List_Set_Position(inner, own);
  loop_directive_set directives{};
  directives.lopt_ = LOPT_RUNTIME_VECTOR | LOPT_UNROLLED;
  directives.unrolled_count = 4;
  REPORT_Vector_List_Loop_Transforms(outer, MSG_UNVECTORIZED_LOOP, &directives);
  // Both texts are internal names and are dropped. What remains is the same message at the same
  // line, so the list shows it once.
  REPORT_Vector_List_Diag(inner, MSG_UNVECTORIZABLE_DEPENDENCY, at(12), "__t");
  REPORT_Vector_List_Diag(inner, MSG_UNVECTORIZABLE_DEPENDENCY, at(12), "__u");
  // This message leaves no entry in the list, while the idiom raised after it is printed ahead of
  // the dependency.
  REPORT_Vector_List_Diag(inner, MSG_VREG_CANCELED, own);
  REPORT_Vector_List_Diag(inner, MSG_IDIOM_DETECTED, own, "SUM");
  // Loops for which no transformation call was made, the inner one and the last one, are headed
  // "Vectorized loop." The last one has no messages either, and its heading shows no line number.
  EXPECT_TRUE(contains(close(), R"(VECTORIZATION LIST

  LOOP BEGIN: (a.c:11)
    <Unvectorized loop.>
    **  Runtime-tested vector loop. (a.c:11)
    **  Unrolled loop. : The unroll time is 4. (a.c:11)

    LOOP BEGIN: (a.c:12)
      <Vectorized loop.>
      *** Idiom detected. : SUM (a.c:12)
      *** Unvectorizable dependency. (a.c:12)
    LOOP END
  LOOP END

  LOOP BEGIN: (a.c:)
    <Vectorized loop.>
  LOOP END
)"));
}

// Every transformation flag of a loop, in the order of its bits, each with its message and extra text.
TEST_F(Listing, VectorizationListNamesEveryLoopTransformation) {
  open("-report-vector");
  vector_list_node* loop = REPORT_Vector_List_Root();
  REPORT_Vector_List_Set_Position(loop, at(11));
  loop_directive_set directives{};
  // Sets the fourteen lowest bits, one for each of the fourteen lines expected below.
  directives.lopt_ = 0x3fff;
  directives.rerolled_info = 3;
  directives.unrolled_count = 4;
  // With this value the unrolled flag is reported as "Outer loop unrolled loop."; the previous
  // test leaves it at zero and gets "Unrolled loop."
  directives.unrolled_info = 1;
  REPORT_Vector_List_Loop_Transforms(loop, MSG_PARTIALLY_VECTORIZED_LOOP, &directives);
  EXPECT_TRUE(contains(close(), R"(
  LOOP BEGIN: (a.c:11)
    <Partially vectorized loop.>
    **  Collapsed loop. (a.c:11)
    **  Copied loop. (a.c:11)
    **  Fused loop. (a.c:11)
    **  Interchanged loop. (a.c:11)
    **  Parallelized loop. (a.c:11)
    **  Rerolled loop. : The reroll time is 3. (a.c:11)
    **  Runtime-tested copied loop. (a.c:11)
    **  Runtime-tested scalar loop. (a.c:11)
    **  Runtime-tested vector loop. (a.c:11)
    **  Runtime-tested short loop. (a.c:11)
    **  Splited loop. (a.c:11)
    **  Strip-mined loop. (a.c:11)
    **  Strip-mining loop. (a.c:11)
    **  Outer loop unrolled loop. : The unroll time is 4. (a.c:11)
  LOOP END
)"));
}

// Each piece of a message's line fills at most its buffer, and a failure of the list names its own unit.
TEST_F(Listing, VectorizationListPiecesAreBoundedAndFailuresNameTheList) {
  open("-report-vector");
  vector_list_node* loop = REPORT_Vector_List_Root();
  REPORT_Vector_List_Set_Position(loop, at(11));
  // A loop without directives is allowed: null adds no transformation lines.
  REPORT_Vector_List_Loop_Transforms(loop, MSG_VECTORIZED_LOOP, nullptr);
  REPORT_Vector_List_Diag(loop, MSG_IDIOM_DETECTED, at(11), std::string(2000, 'x').c_str());
  // The death assertion runs the call in a child, so the list in this process is untouched and can
  // still be closed and checked.
  EXPECT_DEATH(REPORT_Vector_List_Loop_Transforms(loop, 9999, nullptr),
               "Internal Error: report/vector: get_message_table_entry");
  // Of the 2000 characters 1021 remain. The blank that normally precedes "(a.c:11)" is cut as
  // well, since it ends the same piece, but the position itself is a separate piece and survives.
  EXPECT_TRUE(contains(close(), "    *** Idiom detected. : " + std::string(1021, 'x') + "(a.c:11)\n"));
}

TEST_F(Listing, OptionsComeOnceAndNothingElseOutlivesItsRoutine) {
  open("-report-option -report-cg -report-vector -traceback=VERBOSE", "qxc++");
  REPORT_Set_Code_Generation_Message("  frame\n");
  REPORT_Vector_List_Root();
  // Ends the routine and begins it again, so close() finishes a second one. That one must show "No
  // message." where the first printed its frame text.
  REPORT_Routine_End(routine);
  REPORT_Routine_Begin(routine);
  const std::string text = close();
  // Equal first and last positions mean at most one occurrence; the parts checked below prove that
  // there is one.
  EXPECT_EQ(text.find("PARAMETER"), text.rfind("PARAMETER"));
  for (const char* part :
       {"FILE NAME : dir/a.c\n\n  PARAMETER : \n\n      Optimization Options : \n        -On ",
        "        -floop-count                             : 5000\n",
        "        -traceback                               : VERBOSE\n",
        "        -ftemplate-depth                         : 1024\n", "CODE GENERATION LIST\n\n  frame\n\n\n",
        "VECTORIZATION LIST\n\n  No message.\n\n\n", "CODE GENERATION LIST\n\n  No message.\n\n\n"})
    EXPECT_TRUE(contains(text, part));
  // This option belongs to the C compiler's rows, and the listing was opened as "qxc++".
  EXPECT_FALSE(contains(text, "-fgnu89-inline"));
}

// Every group and row of the options listing, in order; some rows are only for the C or only for the C++ compiler.
TEST_F(Listing, OptionsListingHasEveryGroupAndRowInOrder) {
  // ANY has two uses: on a row it means shown for each program, and as a program's kind, for
  // "simdgen", it matches no C or C++ row, leaving the language group with its title alone.
  enum shown_for { ANY, C, CXX };
  // Some labels, such as "-std" and "-frestrict", stand twice, once for each language, because
  // their places among the rows differ; a given program prints only one of them.
  const std::vector<std::pair<std::string, std::vector<std::pair<shown_for, std::string>>>> groups = {
      {"Optimization Options : ",
       {{ANY, "-On"},
        {ANY, "-fargument-alias"},
        {ANY, "-fargument-noalias"},
        {ANY, "-fassociative-math"},
        {ANY, "-faggressive-associative-math"},
        {CXX, "-fcheck-noexcept-violation"},
        {ANY, "-fcse-after-vectorization"},
        {ANY, "-ffast-math"},
        {ANY, "-fignore-induction-variable-overflow"},
        {ANY, "-fignore-volatile"},
        {ANY, "-fivdep"},
        {ANY, "-floop-collapse"},
        {ANY, "-floop-count"},
        {ANY, "-floop-fusion"},
        {ANY, "-floop-interchange"},
        {ANY, "-floop-normalize"},
        {ANY, "-floop-split"},
        {ANY, "-floop-strip-mine"},
        {ANY, "-floop-unroll"},
        {ANY, "-floop-unroll-complete"},
        {ANY, "-floop-unroll-max-times"},
        {ANY, "-fmatrix-multiply"},
        {ANY, "-fmove-loop-invariants"},
        {ANY, "-fmove-loop-invariants-if"},
        {ANY, "-fmove-loop-invariants-unsafe"},
        {ANY, "-fmove-nested-loop-invariants-outer"},
        {ANY, "-fnaked-ivdep"},
        {ANY, "-fnamed-alias"},
        {ANY, "-fnamed-noalias"},
        {ANY, "-fouterloop-unroll"},
        {ANY, "-fouterloop-unroll-max-size"},
        {ANY, "-fouterloop-unroll-max-times"},
        {ANY, "-fprecise-math"},
        {ANY, "-freciprocal-math"},
        {ANY, "-freplace-loop-equation"},
        {ANY, "-fstrict-aliasing"},
        {ANY, "-fthis-pointer-alias"},
        {ANY, "-fthis-pointer-noalias"},
        {ANY, "-mlist-vector"},
        {ANY, "-mretain-all"},
        {ANY, "-mretain-list-vector"},
        {ANY, "-mretain-none"},
        {ANY, "-msched-none"},
        {ANY, "-msched-insns"},
        {ANY, "-msched-block"},
        {ANY, "-mvector"},
        {ANY, "-mvector-advance-gather"},
        {ANY, "-mvector-advance-gather-limit"},
        {ANY, "-mvector-dependency-test"},
        {ANY, "-mvector-floating-divide-instruction"},
        {ANY, "-mvector-fma"},
        {ANY, "-mvector-intrinsic-check"},
        {ANY, "-mvector-iteration"},
        {ANY, "-mvector-iteration-unsafe"},
        {ANY, "-mvector-loop-count-test"},
        {ANY, "-mvector-low-precise-divide-function"},
        {ANY, "-mvector-merge-conditional"},
        {ANY, "-mvector-packed"},
        {ANY, "-mvector-power-to-explog"},
        {ANY, "-mvector-power-to-sqrt"},
        {ANY, "-mvector-reduction"},
        {ANY, "-mvector-shortloop-reduction"},
        {ANY, "-mvector-sqrt-instruction"},
        {ANY, "-mvector-threshold"},
        {ANY, "-mwork-vector-kind=none"}}},
      {"Parallelization Options : ",
       {{ANY, "-fopenmp"},
        {ANY, "-mparallel"},
        {ANY, "-mparallel-innerloop"},
        {ANY, "-mparallel-omp-routine"},
        {ANY, "-mparallel-outerloop-strip-mine"},
        {ANY, "-mparallel-sections"},
        {ANY, "-mparallel-threshold"},
        {ANY, "-mschedule-dynamic"},
        {ANY, "-mschedule-runtime"},
        {ANY, "-mschedule-static"},
        {ANY, "-mschedule-chunk-size"},
        {ANY, "-pthread"}}},
      {"Inlining Options : ",
       {{ANY, "-finline"},
        {ANY, "-finline-copy-arguments"},
        {ANY, "-finline-functions"},
        {ANY, "-finline-max-depth"},
        {ANY, "-finline-max-function-size"},
        {ANY, "-finline-max-times"}}},
      {"Code Generation Options : ",
       {{ANY, "-finstrument-functions"}, {ANY, "-fpic | -fPIC"}, {ANY, "-cprobe"}, {ANY, "-p"}}},
      {"Debugging Options : ", {{ANY, "-g"}, {ANY, "-minit-stack"}, {ANY, "-traceback"}}},
      {"Language Options : ",
       {{C, "-fallow-keyword-macros"},
        {C, "-fgnu89-inline"},
        {C, "-frestrict"},
        {C, "-fsigned-char"},
        {C, "-std"},
        {CXX, "-fdefer-inline-template-instantiation"},
        {CXX, "-fno-defer-inline-template-instantiation"},
        {CXX, "-fexceptions"},
        {CXX, "-fext-numeric-literals"},
        {CXX, "-ffor-scope"},
        {CXX, "-fno-for-scope"},
        {CXX, "-fimplicit-include"},
        {CXX, "-frestrict"},
        {CXX, "-frtti"},
        {CXX, "-ftemplate-depth"},
        {CXX, "-std"}}},
      {"Message Options : ",
       {{ANY, "-Wall"},
        {ANY, "-Wcomment"},
        {ANY, "-Werror"},
        {ANY, "-Wno-div-by-zero"},
        {ANY, "-Wunknown-pragma"},
        {ANY, "-Wunused"},
        {ANY, "-Wunused-but-set-parameter"},
        {ANY, "-Wunused-but-set-variable"},
        {ANY, "-Wunused-parameter"},
        {ANY, "-Wunused-value"},
        {ANY, "-Wunused-variable"},
        {ANY, "-fdiag-inline"},
        {ANY, "-fdiag-parallel"},
        {ANY, "-fdiag-vector"},
        {ANY, "-fdiag-system-header"},
        {ANY, "-pedantic"},
        {ANY, "-pedantic-errors"},
        {ANY, "-w"}}},
      {"List Output Options : ",
       {{ANY, "-report-file"},
        {ANY, "-report-append-mode"},
        {ANY, "-report-all"},
        {ANY, "-report-cg"},
        {ANY, "-report-diagnostics"},
        {ANY, "-report-format"},
        {ANY, "-report-inline"},
        {ANY, "-report-option"},
        {ANY, "-report-vector"}}},
      {"Miscellaneous Options : ", {{ANY, "-v"}}},
  };
  // The first pair is spelled out so that the element type of the whole list can be deduced from
  // it.
  for (const auto& [program, compiler] : {std::pair{"qxc", C}, {"qxc++", CXX}, {"simdgen", ANY}}) {
    open("-report-option", program);
    const std::string text = close();
    std::string expected;
    for (const auto& [title, rows] : groups) {
      expected += "      " + title + "\n";
      for (const auto& [shown, label] : rows)
        if (shown == ANY || shown == compiler) expected += "        " + label + "\n";
      expected += "\n";
    }
    // Only the names: the values are the options' own.
    std::string names;
    // The heading with its blank line is 16 characters long, so the scan starts at the first group
    // title.
    for (size_t line = text.find("  PARAMETER : \n\n") + 16, end; line < text.size(); line = end + 1) {
      end = text.find('\n', line);
      std::string row = text.substr(line, end - line);
      // Option rows are indented by eight blanks and group titles by six, so only rows are cut.
      // The cut goes back from " : " over the padding: "        -floop-count      : 5000" becomes
      // "        -floop-count".
      if (row.rfind("        ", 0) == 0) row = row.substr(0, row.find_last_not_of(' ', row.find(" : ")) + 1);
      names += row + "\n";
    }
    // Comparing one character beyond the expected text requires another blank line there, so an
    // extra row or group after the last one fails too.
    EXPECT_EQ(names.substr(0, expected.size() + 1), expected + "\n") << program;
  }
}

// There are ten loop marks but seven line marks, so the last three rows end in the padding of the
// left column; those trailing blanks are part of the expected text.
TEST_F(Listing, TheLegendOfTheMarks) {
  open("-report-format");
  REPORT_Loop_Structure_List();
  EXPECT_TRUE(contains(close(),
                       " Loop Mark                              Line Mark\n"
                       " ---------                              ---------\n"
                       " C - Conditionally Vectorized           C - Vector Scatter\n"
                       " P - Parallelized                       F - Fused-multiply-add\n"
                       " S - Partially Vectorized               G - Vector Gather\n"
                       " U - Unrolled                           I - Inlined\n"
                       " V - Vectorized                         M - Vector Matrix Multiply\n"
                       " W - Collapsed and Vectorized           R - Retain\n"
                       " Y - Parallelized and Vectorized        V - Vreg\n"
                       " X - Interchanged and Vectorized        \n"
                       " + - Not Vectorized                     \n"
                       " * - Expanded                           \n"
                       "\n"));
}

TEST_F(Listing, AnEmptyOneIsRemovedUnlessItIsNoPlainFile) {
  // The listing is closed without ending the routine, so nothing has been written and the file is
  // removed.
  open("-report-cg");
  REPORT_Close_Listing();
  EXPECT_FALSE(std::filesystem::exists(path));

  // The link can be created only because the first close removed the file at this path. This time
  // the path leads to a device, so closing must leave it alone.
  std::filesystem::create_symlink("/dev/null", path);
  open("-report-cg");
  REPORT_Close_Listing();
  // Returns true only if something was there to delete, which proves that the link survived and
  // also cleans it up.
  EXPECT_TRUE(std::filesystem::remove(path));
}

// Rows are numbered in the order statements are met, a loop before its body. The outer block and
// the empty statement get no row. The last number is the row of the enclosing statement: 1 for the
// expression inside the "for", and 0 for the two loops directly in the block.
TEST_F(Listing, StatementTable) {
  run_with("-Zshow_stmt_info");
  report_statement missing_body{kit::stmk_empty};
  missing_body.empty = true;
  // The "for" built from 8, 1, 11, 1 prints as row 1 with the values 1, 1, 11, 8: the last
  // initializer comes first and the first one last. The expression, given only its kind, prints 1
  // and 10, the same values as the block around the loops.
  const report_statement body{
      kit::stmk_block, 7, 1, 10, 0, {{kit::stmk_for, 8, 1, 11, 1, {{kit::stmk_expr}}}, {kit::stmk_while, 9, 1, 12, 2, {missing_body}}}};
  EXPECT_TRUE(contains(stderr_of([&] { REPORT_Statement_Table(routine, body); }),
                       "    1     1   1    11     8    0  for      \n"
                       "    2     0   1    10     0    1  expr     \n"
                       "    3     2   1    12     9    0  while    \n"
                       " ---\n"
                       "\n"));
}

}  // namespace
