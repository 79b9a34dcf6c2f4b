// Builtin routine entries, the builtin vector types and the predefined macros.

#include <sstream>
#include <string>
#include <vector>

#include "cfei/builtin_functions.h"
#include "cfei/macro.h"
#include "cfei/sys_predef.h"
#include "front_end_fixture.h"
#include "intrin/intrin.h"
#include "kit/builtin_types.h"
#include "kit/macros.h"
#include "kit/operations.h"

namespace {

using namespace kit;

class Builtins : public testing::Test {
 protected:
  // The options come first, then the builtin table, then the front end and a new translation unit.
  // Tests rely on that unit having no routines yet: one generated entry must make routine_count
  // return 1.
  void SetUp() override {
    run_with("-O0");
    builtin_table_init();
    start_front_end();
    begin_translation_unit();
  }
};

// Spells a type as C text by joining the pieces that form_type_text hands to its callback.
std::string type_text(const a_type* type) {
  // Static, so that the lambda reaches it without a capture. It keeps its content between calls
  // and must be cleared first; the result is a copy, so an earlier one survives the next call.
  static std::string text;
  text.clear();
  form_type_text(type, [](const char* part) { text += part; });
  return text;
}

// Lists the declared parameter types of a routine as text, in order. An empty result means that
// the parameter list is empty.
std::vector<std::string> parameters(const a_routine* routine) {
  std::vector<std::string> texts;
  for (const a_param_type* p = routine->type->routine->param_type_list; p; p = p->next) {
    texts.push_back(type_text(p->declared_type));
    // Parameters are numbered from 1. The text has already been pushed, so the size is 1 for the
    // first parameter.
    EXPECT_EQ(p->param_num, texts.size());
  }
  return texts;
}

// Counts the routines linked into the primary scope, which shows whether a request made a new
// entry or found an old one.
int routine_count() {
  int count = 0;
  for (const a_routine* r = il_header().primary_scope->routines; r; r = r->next) ++count;
  return count;
}

// Names are looked up without the "__builtin_" prefix that the generated entries carry. 0 means
// not found, and the number found is the id that CFEI_Gen_Routine_Builtin_Function takes.
TEST_F(Builtins, NamesAreLookedUpAmongTheStandardBuiltins) {
  EXPECT_EQ(get_builtin_function_kind("abs"), 187);
  EXPECT_EQ(get_builtin_function_kind("alloca"), 207);
  EXPECT_EQ(get_builtin_function_kind("VAMXV"), 0);  // a target builtin
  EXPECT_EQ(get_builtin_function_kind("no_such_builtin"), 0);
  // The length limit lies between these two calls: 53 characters are merely unknown, while 54 end
  // the process.
  EXPECT_EQ(get_builtin_function_kind(std::string(53, 'x').c_str()), 0);
  EXPECT_DEATH(get_builtin_function_kind(std::string(54, 'x').c_str()), "get_builtin_function_kind");
}

TEST_F(Builtins, AnEntryIsMadeOnceAndMarkedAsNeeded) {
  a_routine* memcpy_entry = CFEI_Gen_Routine_Builtin_Function(774);
  // The second request must return the same pointer and leave a single routine in the scope, since
  // callers compare and mark the shared entry.
  EXPECT_EQ(CFEI_Gen_Routine_Builtin_Function(774), memcpy_entry);
  EXPECT_EQ(routine_count(), 1);
  EXPECT_EQ(il_header().routines, memcpy_entry);
  EXPECT_STREQ(memcpy_entry->name, "__builtin_memcpy");
  EXPECT_TRUE(memcpy_entry->definition_needed && memcpy_entry->compiler_generated && memcpy_entry->called);
  EXPECT_TRUE(memcpy_entry->referenced && memcpy_entry->needed);
  EXPECT_EQ(memcpy_entry->storage_class, sc_extern);
  EXPECT_EQ(memcpy_entry->parent_scope, il_header().primary_scope);
  EXPECT_EQ(type_text(memcpy_entry->type->routine->return_type), "void *");
  EXPECT_EQ(parameters(memcpy_entry), (std::vector<std::string>{"void *", "const void *", "unsigned long"}));
}

// A declaration already in the primary scope with the same builtin kind is returned and marked as
// needed, with no second entry beside it.
TEST_F(Builtins, TheSourcesOwnDeclarationIsReused) {
  a_routine* own = il_new<a_routine>();
  own->name = "__builtin_abs";
  own->builtin_function_kind = 187;
  il_header().primary_scope->routines = own;
  EXPECT_EQ(CFEI_Gen_Routine_Builtin_Function(187), own);
  EXPECT_TRUE(own->definition_needed);
  EXPECT_EQ(routine_count(), 1);
}

// A hand-picked sample with explicit types: plain and complex arithmetic, malloc, which has no
// prefix, and vector searches from each of the three parameter families that EveryVectorSearch
// covers in full.
TEST_F(Builtins, PrototypesFollowTheTableAndTheVectorFamilies) {
  const std::string int_p = "int *", long_p = "long *", double_p = "double *";
  const struct {
    uint16_t id;
    const char* name;
    const char* returns;
    std::vector<std::string> parameters;
  } cases[] = {
      {1198, "__builtin___maxvl", "int", {}},
      {467, "__builtin_cpowf", "float _Complex", {"float _Complex", "float _Complex"}},
      {466, "__builtin_cpow", "double _Complex", {"double _Complex", "double _Complex"}},
      {770, "malloc", "void *", {"unsigned long"}},
      {1206, "__builtin___umax", "unsigned int", {"unsigned int", "unsigned int"}},
      {1211, "__builtin_VIMXV", "void", {int_p, int_p, int_p, int_p, int_p}},
      {1214, "__builtin_VLMXVL", "void", {long_p, long_p, long_p, long_p, long_p}},
      {1212, "__builtin_VDMXVL", "void", {double_p, long_p, double_p, long_p, double_p}},
      {1236, "__builtin_VAMXVA", "void", {"float *", int_p, int_p, "float *", int_p, "float *", int_p, int_p, int_p}},
      {1291,
       "__builtin_VLSQAL",
       "void",
       {long_p, long_p, long_p, long_p, long_p, long_p, long_p, long_p, long_p, long_p, long_p, long_p}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const a_routine* entry = CFEI_Gen_Routine_Builtin_Function(c.id);
    EXPECT_STREQ(entry->name, c.name);
    // This flag is what tells an empty parameter list, as for __builtin___maxvl, from a C
    // declaration that says nothing about its parameters.
    EXPECT_TRUE(entry->type->routine->prototyped);
    EXPECT_EQ(type_text(entry->type->routine->return_type), c.returns);
    EXPECT_EQ(parameters(entry), c.parameters);
  }
}

// The whole prototype table, row by row as it is documented: ids, names, the return type, and the parameters as
// types, "one of the return type", "two of the return type" or "none".
constexpr const char* prototype_rows = R"(187 | __builtin_abs | int | int
648, 718 | __builtin_imaxabs, __builtin_labs | long | long
735 | __builtin_llabs | long long | long long
207 | __builtin_alloca | void * | unsigned long
466, 467, 468 | __builtin_cpow, __builtin_cpowf, __builtin_cpowl | double complex, float complex, long double complex | two of the return type
543, 544, 550 | __builtin_fabs, __builtin_fabsf, __builtin_fabsl | double, float, long double | one of the return type
587, 588, 593 | __builtin_fmax, __builtin_fmaxf, __builtin_fmaxl | double, float, long double | two of the return type
594, 595, 600 | __builtin_fmin, __builtin_fminf, __builtin_fminl | double, float, long double | two of the return type
770 | malloc | void * | unsigned long
774 | __builtin_memcpy | void * | void *, const void *, unsigned long
1192, 1193 | __builtin___imax, __builtin___imin | int | int, int
1194, 1195 | __builtin___llmax, __builtin___llmin | long long | long long, long long
1196, 1197 | __builtin___lmax, __builtin___lmin | long | long, long
1202, 1203 | __builtin___ullmax, __builtin___ullmin | unsigned long long | two of the return type
1204, 1205 | __builtin___ulmax, __builtin___ulmin | unsigned long | two of the return type
1206, 1207 | __builtin___umax, __builtin___umin | unsigned int | two of the return type
1198 | __builtin___maxvl | int | none
1428 | __builtin_allocate_on_stack | void * | unsigned long
1429 | __builtin_deallocate_on_stack | void * | unsigned long
)";

// Cuts text at each separator and keeps empty parts; text without a separator comes back as one
// part. "int, int" split at ", " gives "int" twice.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t end = text.find(separator, at);
    // At the last part end is npos, and the huge length that results is cut by substr to what
    // remains.
    parts.push_back(text.substr(at, end - at));
    if (end == std::string::npos) return parts;
    at = end + separator.size();
  }
}

// The front end spells complex types with the keyword.
std::string spelled(std::string type) {
  // The 8 characters are the blank and the word, so "float complex" becomes "float _Complex".
  // Types without the word pass unchanged.
  if (const size_t at = type.find(" complex"); at != std::string::npos) type.replace(at, 8, " _Complex");
  return type;
}

// Expands each row into one check per id. For the cpow row and i = 1, id 467 must be
// __builtin_cpowf, return "float _Complex" and take two parameters of that type.
TEST_F(Builtins, EveryRowOfThePrototypeTable) {
  std::istringstream rows(prototype_rows);
  int checked = 0;
  for (std::string line; std::getline(rows, line);) {
    const std::vector<std::string> fields = split(line, " | ");
    ASSERT_EQ(fields.size(), 4u) << line;
    const std::vector<std::string> ids = split(fields[0], ", "), names = split(fields[1], ", ");
    const std::vector<std::string> returns = split(fields[2], ", ");
    // Ids and names are paired by position, so unequal lists would read past the end of one of
    // them.
    ASSERT_EQ(ids.size(), names.size()) << line;
    for (size_t i = 0; i < ids.size(); ++i, ++checked) {
      SCOPED_TRACE(names[i]);
      // A row gives either one return type shared by all its ids or one for each id.
      const std::string result = spelled(returns.size() == 1 ? returns[0] : returns[i]);
      std::vector<std::string> expected;
      // The two phrases refer to the return type of this id, not of the row. "none" leaves the
      // expected list empty, and other text is a literal list of types.
      if (fields[3] == "one of the return type")
        expected = {result};
      else if (fields[3] == "two of the return type")
        expected = {result, result};
      else if (fields[3] != "none")
        expected = split(fields[3], ", ");
      const a_routine* entry = CFEI_Gen_Routine_Builtin_Function(uint16_t(std::stoi(ids[i])));
      EXPECT_EQ(entry->name, names[i]);
      EXPECT_TRUE(entry->type->routine->prototyped);
      EXPECT_EQ(type_text(entry->type->routine->return_type), result);
      EXPECT_EQ(parameters(entry), expected);
    }
  }
  // Counts ids, not rows. Without it, a table that lost rows or was not read at all would pass.
  EXPECT_EQ(checked, 34);
}

// The vector searches, run by run in id order: three families of four runs of seven, the place in a run giving the
// element and the index type.
TEST_F(Builtins, EveryVectorSearch) {
  // Four runs in a row share a parameter pattern, so run / 4 selects the family: 0 to 3 the first,
  // 4 to 7 the second, 8 to 11 the third.
  constexpr const char* runs[] = {
      "VAMXV VDMXV VQMXV VIMXV VDMXVL VQMXVL VLMXVL",  "VAMXP VDMXP VQMXP VIMXP VDMXPL VQMXPL VLMXPL",
      "VASXP VDSXP VQSXP VISXP VDSXPL VQSXPL VLSXPL",  "VASXV VDSXV VQSXV VISXV VDSXVL VQSXVL VLSXVL",
      "VAMXVA VDMXVA VQMXVA VIMXVA VDMVAL VQMVAL VLMVAL", "VAMXPA VDMXPA VQMXPA VIMXPA VDMPAL VQMPAL VLMPAL",
      "VASXVA VDSXVA VQSXVA VISXVA VDSVAL VQSVAL VLSVAL", "VASXPA VDSXPA VQSXPA VISXPA VDSPAL VQSPAL VLSPAL",
      "VAMXMA VDMXMA VQMXMA VIMXMA VDMMAL VQMMAL VLMMAL", "VAMXQA VDMXQA VQMXQA VIMXQA VDMQAL VQMQAL VLMQAL",
      "VASXMA VDSXMA VQSXMA VISXMA VDSMAL VQSMAL VLSMAL", "VASXQA VDSXQA VQSXQA VISXQA VDSQAL VQSQAL VLSQAL",
  };
  constexpr const char* families[] = {"TITIT", "TIITITIII", "TIITIITIIIII"};
  // Read by the place in the run, side by side with indexes: place 4 searches doubles with long
  // indexes, place 1 doubles with int indexes.
  const char* elements[] = {"float *", "double *", "long double *", "int *", "double *", "long double *", "long *"};
  const char* indexes[] = {"int *", "int *", "int *", "int *", "long *", "long *", "long *"};
  // The id grows with each name and does not restart with a run. VAMXVA opens run 4, so its id is
  // 1208 + 4 * 7 = 1236, and TIITITIII gives it nine parameters.
  uint16_t id = 1208;
  for (size_t run = 0; run < std::size(runs); ++run) {
    const std::vector<std::string> names = split(runs[run], " ");
    ASSERT_EQ(names.size(), 7u);
    for (size_t place = 0; place < names.size(); ++place, ++id) {
      SCOPED_TRACE(names[place]);
      std::vector<std::string> expected;
      for (const char* code = families[run / 4]; *code; ++code)
        expected.push_back(*code == 'T' ? elements[place] : indexes[place]);
      const a_routine* entry = CFEI_Gen_Routine_Builtin_Function(id);
      EXPECT_EQ(entry->name, "__builtin_" + names[place]);
      EXPECT_EQ(type_text(entry->type->routine->return_type), "void");
      EXPECT_EQ(parameters(entry), expected);
    }
  }
  // Twelve runs of seven names are 84 ids, from 1208 to 1291, and the counter ends one past the
  // last.
  EXPECT_EQ(id, 1292);
}

// Two ways to fail: 1300 has a name but no prototype, and the message tells the user which builtin
// it was. 0 and 2779 are refused with a message that names the function itself. 0 is also what the
// name lookup returns for an unknown name.
TEST_F(Builtins, ABuiltinWithoutAPrototypeEndsTheCompilation) {
  EXPECT_DEATH(CFEI_Gen_Routine_Builtin_Function(1300), "Unavailable builtin function : __builtin_cosdl");
  EXPECT_DEATH(CFEI_Gen_Routine_Builtin_Function(0), "CFEI_Gen_Routine_Builtin_Function");
  EXPECT_DEATH(CFEI_Gen_Routine_Builtin_Function(2779), "CFEI_Gen_Routine_Builtin_Function");
}

// The kinds are the ends of the ranges 821 to 824 and 1463 to 1515 and the neighbours just
// outside, where an error in a bound would show.
TEST_F(Builtins, OpenMPRuntimeBuiltinsAreExternalRoutinesOfTwoRanges) {
  const std::pair<uint16_t, bool> cases[] = {{820, false},  {821, true},  {824, true},  {825, false},
                                             {1462, false}, {1463, true}, {1515, true}, {1516, false}};
  a_routine routine{};
  routine.storage_class = sc_extern;
  for (const auto& [id, expected] : cases) {
    routine.builtin_function_kind = id;
    EXPECT_EQ(CFEI_Is_OpenMP_Runtime_Builtin(&routine), expected) << id;
  }
  // The kind alone is not enough: 821 was accepted with external storage and is refused once the
  // routine is static.
  routine.builtin_function_kind = 821;
  routine.storage_class = sc_static;
  EXPECT_FALSE(CFEI_Is_OpenMP_Runtime_Builtin(&routine));
}

TEST_F(Builtins, TheOptimisersQuestionsAboutRoutines) {
  a_source_file* source = add_source_file("t.c", "/src/t.c", false);
  add_source_lines(source, 1, 10);
  // The last argument of add_source_file marks a system header. The position returned for its
  // lines is the base for placing a declaration inside it.
  const uint32_t header_line = add_source_lines(add_source_file("stdio.h", "/usr/include/stdio.h", true), 1, 10);
  a_routine* own = il_new<a_routine>();
  own->decl_position.seq = 3;
  // Position 3 falls among the ten lines of t.c, which is not a system header.
  EXPECT_EQ(opp_is_library_routine(own), 0);
  own->decl_position.seq = header_line + 2;
  EXPECT_EQ(opp_is_library_routine(own), 1) << "declared in a system header";

  a_routine* builtin = opp_gen_builtin_routine(774);
  EXPECT_STREQ(builtin->name, "__builtin_memcpy");
  EXPECT_EQ(opp_is_library_routine(builtin), 1);
  a_routine square_root{}, allocator{};
  // The lookup returns int, while the kind is kept in 16 bits.
  square_root.builtin_function_kind = uint16_t(get_builtin_function_kind("sqrt"));
  allocator.builtin_function_kind = uint16_t(get_builtin_function_kind("malloc"));
  EXPECT_EQ(opp_intrinsic_has_fast_variant(&square_root), 1);
  EXPECT_EQ(opp_intrinsic_is_allocator(&square_root), 0);
  EXPECT_EQ(opp_intrinsic_is_allocator(&allocator), 1);
  EXPECT_EQ(opp_intrinsic_has_fast_variant(&allocator), 0);
  // Back to the user's file, so that the header position no longer makes it a library routine and
  // the kind set below is put to the test.
  own->decl_position.seq = 3;
  EXPECT_EQ(opp_intrinsic_has_fast_variant(own) + opp_intrinsic_is_allocator(own), 0) << "no builtin at all";
  // The routine now has the kind of memcpy, which opp_is_library_routine accepts for the generated
  // entry. Being a constructor has to outweigh it.
  own->builtin_function_kind = builtin->builtin_function_kind;
  own->special_kind = sfk_constructor;
  EXPECT_EQ(opp_is_library_routine(own), 0) << "a special routine is not the builtin";
}

// Adds the predefined macros and vector types to the started front end. A test sets the options it
// needs, calls enter and then looks up macros or types.
class Predefinitions : public Builtins {
 protected:
  void SetUp() override {
    Builtins::SetUp();
    // The hooks are global and one test installs more of them, so both sets are emptied before the
    // predefinition hooks go in. Clearing afterwards would remove those as well.
    macro_hooks() = {};
    predefinition_hooks() = {};
    CFEI_Install_Predefinition_Hooks();
  }

  // Enters the predefinitions for a language and mode. Options such as GLOB_parallel are read on
  // the way, so they must be set before the call. A test may call it again: macros of the former
  // round that no longer apply are then gone.
  static void enter(bool cplusplus, bool gnu_mode) {
    // Resets the whole mode, so nothing but the two flags below differs from the defaults.
    predefinition_mode() = {};
    predefinition_mode().cplusplus = cplusplus;
    predefinition_mode().gnu_mode = gnu_mode;
    enter_predefinitions();
  }

  static std::string body(const char* name) {
    const a_macro* macro = find_macro(name);
    // A dash stands for a macro that is not defined, which keeps it apart from one with an empty
    // body.
    return macro ? macro->body : "-";
  }
};

TEST_F(Predefinitions, TheVectorTypesAreTypedefsOfTheFileScope) {
  enter(false, true);
  std::vector<std::string> names;
  // The scope's list is filtered for typedefs, so types of other kinds in it do not disturb the
  // comparison of names and order.
  for (const a_type* type = il_header().primary_scope->types; type; type = type->next)
    if (type->kind == tk_typeref) names.push_back(type->name);
  EXPECT_EQ(names, (std::vector<std::string>{"vr256p", "vr256si", "vr256sl", "vr256ui", "vr256ul", "vr256sf", "vr256df",
                                             "vm256"}));
  // Sizes are in bytes for 256 elements: 256 * 4 = 1024 for int and 256 * 8 = 2048 for double. The
  // mask has one bit per element, 256 / 8 = 32 bytes, held in four unsigned longs. The alignment
  // is that of the element.
  const struct {
    const char* name;
    uint64_t size;
    uint32_t alignment;
    const char* element;
    bool is_mask;
  } cases[] = {
      {"vr256p", 2048, 8, "void *", false},         {"vr256si", 1024, 4, "int", false},
      {"vr256ul", 2048, 8, "unsigned long", false}, {"vr256sf", 1024, 4, "float", false},
      {"vr256df", 2048, 8, "double", false},        {"vm256", 32, 8, "unsigned long", true},
  };
  for (const auto& c : cases) {
    // The lookup gives the typedef; size, alignment and element belong to the vector type beneath
    // it.
    const a_type* vector = skip_typedefs(builtin_vector_typedef(c.name));
    ASSERT_NE(vector, nullptr) << c.name;
    EXPECT_EQ(vector->kind, tk_vector);
    EXPECT_EQ(vector->size, c.size) << c.name;
    EXPECT_EQ(vector->alignment, c.alignment) << c.name;
    EXPECT_EQ(type_text(vector->type), c.element) << c.name;
    EXPECT_EQ(vector->vector.is_mask, c.is_mask) << c.name;
  }
  EXPECT_EQ(builtin_vector_typedef("vr128si"), nullptr);
}

TEST_F(Predefinitions, MacrosDependOnTheLanguageAndTheSettings) {
  using bodies = std::vector<std::pair<const char*, const char*>>;
  // An expected value of "-" demands that the macro is absent, following body.
  auto expect = [](const bodies& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(body(name), value) << name;
  };
  // C in GNU mode with default settings: the macros that need C++, parallel code or a mode other
  // than GNU are missing.
  enter(false, true);
  expect({{"__ORX__", "1"},
          {"__ORX_VERSION__", "30201"},
          {"__qx__", "1"},
          {"unix", "1"},
          {"__SIZE_TYPE__", "long unsigned int"},
          {"__ORX_IA64_ABI", "-"},
          {"__STRICT_ANSI__", "-"},
          {"_REENTRANT", "-"},
          {"_GNU_SOURCE", "-"}});

  // Both options are set before the second round, which also switches to C++ outside GNU mode.
  // Strict mode removes "unix", a name open to programs, but not "__unix__".
  P1OPT_strict_ansi_mode = true;
  GLOB_parallel = true;
  enter(true, false);
  expect({{"__ORX_IA64_ABI", "1"},
          {"__ORX__", "1"},
          {"unix", "-"},
          {"__unix__", "1"},
          {"_REENTRANT", "1"},
          {"__STRICT_ANSI__", "1"},
          {"__gnuc_va_list", "va_list"},
          {"_GNU_SOURCE", "1"}});

  // The compiler's macros come before the target's, and the report closes the sequence.
  std::vector<std::string> order;
  for (const a_macro* macro = macro_list(); macro; macro = macro->next) order.push_back(macro->name);
  EXPECT_EQ(order.front(), "__ORX_IA64_ABI");
  EXPECT_EQ(order[1], "__ORX__");
  // The first row of the target's table. The three places before it hold the ABI macro, which C++
  // adds, then __ORX__ and __ORX_VERSION__.
  EXPECT_EQ(order[3], "__need_stdc_predef");
  EXPECT_EQ(order.back(), "__ATOMIC_SEQ_CST");
}

// The target's macros as they are entered, a row a line: name, replacement text, whether the source may touch it,
// and when it is there ("parallel": under GLOB_parallel, "strict": unless P1OPT_strict_ansi_mode, "gnu": outside GNU
// mode, "c++": in C++).
constexpr const char* target_macro_rows = R"(__need_stdc_predef | 1 | protected | always
unix | 1 | open | strict
__unix | 1 | open | always
__unix__ | 1 | open | always
__linux | 1 | open | always
__linux__ | 1 | open | always
linux | 1 | open | always
__gnu_linux__ | 1 | open | always
__qx | 1 | protected | always
__qx__ | 1 | protected | always
_LP64 | 1 | protected | always
__LP64__ | 1 | protected | always
__ELF__ | 1 | protected | always
__BIGGEST_ALIGNMENT__ | 16 | open | always
__GCC_IEC_559 | 2 | protected | always
__GCC_IEC_559_COMPLEX | 2 | protected | always
__PTRDIFF_TYPE__ | long int | protected | always
__SIZE_TYPE__ | long unsigned int | protected | always
__WCHAR_TYPE__ | int | protected | always
__WINT_TYPE__ | unsigned int | protected | always
__STDC_ISO_10646__ | 201103L | protected | always
__NO_INLINE__ | 1 | protected | always
_REENTRANT | 1 | protected | parallel
_THREAD_SAFE | 1 | protected | parallel
__STRICT_ANSI__ | 1 | open | gnu
__gnuc_va_list | va_list | open | gnu
_GNU_SOURCE | 1 | open | c++
__ATOMIC_RELAXED | 0 | protected | always
__ATOMIC_CONSUME | 1 | protected | always
__ATOMIC_ACQUIRE | 2 | protected | always
__ATOMIC_RELEASE | 3 | protected | always
__ATOMIC_ACQ_REL | 4 | protected | always
__ATOMIC_SEQ_CST | 5 | protected | always
)";

TEST_F(Predefinitions, TheTargetMacrosStandInTheirOrder) {
  // Once with every condition holding, once with none.
  for (const bool all : {true, false}) {
    // The strict option is turned round because "unix" is entered when it is off. __STRICT_ANSI__
    // follows GNU mode instead, so in the first pass both are present.
    P1OPT_strict_ansi_mode = !all;
    GLOB_parallel = all;
    enter(all, !all);
    std::vector<const a_macro*> entered;
    bool after_compiler = false;
    for (const a_macro* macro = macro_list(); macro; macro = macro->next) {
      // Tested before the flag is updated, so __ORX_VERSION__ itself, the last of the compiler's
      // macros, is left out.
      if (after_compiler) entered.push_back(macro);
      after_compiler |= std::string(macro->name) == "__ORX_VERSION__";
    }
    std::istringstream table(target_macro_rows);
    // Counts the macros entered, not the rows: a row whose condition fails moves on without using
    // one up.
    size_t at = 0;
    for (std::string line; std::getline(table, line);) {
      std::vector<std::string> cells;
      // Steps over the three characters of each separator and stops after the last cell. In "unix
      // | 1 | open | strict" the first bar is found at 4, the cell is "unix" and the next one
      // starts at 7.
      for (size_t from = 0, bar; from != std::string::npos; from = bar == std::string::npos ? bar : bar + 3) {
        bar = line.find(" | ", from);
        cells.push_back(line.substr(from, bar == std::string::npos ? bar : bar - from));
      }
      ASSERT_EQ(cells.size(), 4u) << line;
      // In the second pass the conditional rows must be absent, which is checked by name because
      // they have no place in the list.
      if (!all && cells[3] != "always") {
        EXPECT_EQ(body(cells[0].c_str()), "-") << line;
        continue;
      }
      ASSERT_LT(at, entered.size()) << line;
      const a_macro* macro = entered[at++];
      EXPECT_EQ(macro->name, cells[0]);
      EXPECT_EQ(macro->body, cells[1]) << line;
      EXPECT_EQ(macro->is_protected, cells[2] == "protected") << line;
    }
    // No macro may follow the table's last row: the first pass uses 33 and the second 27, as six
    // rows are conditional.
    EXPECT_EQ(at, entered.size());
  }
}

// __qx__ is protected, so its #undef is reported and has no effect. linux is open and disappears
// silently, which is why the error count is 1 and not 2.
TEST_F(Predefinitions, TheSourceMayUndefineOnlyUnprotectedMacros) {
  enter(false, false);
  const std::string messages = stderr_of([] {
    proc_undef("__qx__", {});
    proc_undef("linux", {});
  });
  EXPECT_EQ(error_count(), 1);
  EXPECT_TRUE(contains(messages, "#undef may not be used on this predefined name"));
  EXPECT_EQ(body("__qx__"), "1");
  EXPECT_EQ(body("linux"), "-");
}

TEST_F(Predefinitions, ThePredefinedMacrosAreReportedBeforeTheCommandLine) {
  P1OPT_output_defined_macros = true;
  // Must come before enter, because the report is written while the macros are being entered and
  // is captured from standard output.
  CFEI_Install_Macro_Hooks();
  const std::string report = stdout_of([] { enter(false, true); });
  const size_t predefined = report.find("#line 1 \"<predefined>\"");
  const size_t orx = report.find("#define __ORX__");
  const size_t command_line = report.find("#line 1 \"<command-line>\"");
  ASSERT_NE(predefined, std::string::npos) << report;
  // A missing __ORX__ line makes orx npos, the largest value. This comparison then still holds,
  // but the next one fails.
  EXPECT_LT(predefined, orx);
  EXPECT_LT(orx, command_line);
  // Needed besides the order: npos would pass as a position after __ORX__ if the command-line
  // marker were not there.
  EXPECT_NE(command_line, std::string::npos) << report;
}

}  // namespace
