/*
 * Checks the catalogue of builtin functions from three sides: the two name tables that lead from a
 * name to a number, the routines made for those numbers, and the registers recorded for them. The
 * plain tests read only the name tables, while the fixture tests work on routines and call
 * builtin_table_init after changing a setting, because the names and flags depend on the settings
 * in force when the table is built. The long number lists state the expected catalogue
 * independently; they are expanded to single numbers and compared with what the catalogue gives. A
 * number is thus the key that joins the tables, the setters, the names and the register rows.
 */
#include "intrin/intrin.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "../open_routine.h"
#include "intrin/register_usage.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/internal_variables.h"
#include "symtab/rdecl.h"
#include "util/scoped_value.h"

namespace {

using Intrinsics = OpenRoutineTest;

// A null routine reads as "none", so a builtin without a variant can be compared as a string like
// the others.
std::string name_of(const RDECL* routine) { return routine ? routine->name : "none"; }

// The arrays below are indexed by the builtin's number itself, so they have LAST_BUILTIN + 1
// places and place 0 stays unused.
constexpr int LAST_BUILTIN = 2778;

// The numbers of a list of numbers and ranges: "189-194 387".
std::vector<int> numbers_in(const char* list) {
  // Order and repeats are kept, which lets a caller notice a number listed twice. "189-194 387"
  // gives 189, 190, 191, 192, 193, 194, 387.
  std::vector<int> numbers;
  std::istringstream ranges(list);
  for (std::string range; ranges >> range;) {
    const size_t dash = range.find('-');
    // Without a dash, find gives npos and substr then takes the whole word, so the same expression
    // serves a single number, which becomes a range of one.
    const int first = std::stoi(range.substr(0, dash));
    const int last = dash == range.npos ? first : std::stoi(range.substr(dash + 1));
    for (int n = first; n <= last; n++) numbers.push_back(n);
  }
  return numbers;
}

// Samples at the edges of the numbering. A plain name and its prefixed form can share a number, as
// both forms of abort do, but memcpy without the prefix gives 0, the answer for a name that is not
// found. The checked forms lie 257 after their originals: 1757 + 257 is 2014, which the lookup
// cannot reach by name.
TEST(Builtins, NamesLeadToTheirNumbers) {
  const std::pair<const char*, int> cases[] = {
      {"abort", 186},
      {"__builtin_abort", 186},
      {"__atomic_add_fetch", 231},
      {"__builtin_memcpy", 774},
      {"memcpy", 0},
      {"__builtin_va_start", 1148},
      {"__builtin_launder", 1177},  // the target's row wins
      {"__builtin_vec_acos_chk", 1775},
      {"__builtin_packed_vec_highreso_spowf_chk", 2031},
      {"__builtin_qx_vst2ddf", 2778},
      {"__builtin_packed_vec_powisf", 1757},
      {"__builtin_packed_vec_powisf_chk", 0},  // 2014 has no name
      {"__builtin_packed_vec_powsf_chk", 2013},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(builtin_lookup(name), number) << name;
}

// Both tables hold exactly the listed names under the listed numbers, and the checked forms by their rule.
TEST(Builtins, EveryNumberHasItsNames) {
  // A row covers a run of consecutive numbers, with the names in the order of the numbers and
  // separated by blanks. The rows are included inside the initializer, so the included text may
  // hold nothing but such rows.
  const struct {
    int first, last;
    const char* prefix;
    const char* names;
  } ranges[] = {
#include "builtin_numbers.inc"
  };
  std::map<int, std::set<std::string>> expected;
  for (const auto& range : ranges) {
    std::istringstream names(range.names);
    int number = range.first;
    for (std::string name; names >> name; ++number) {
      // A trailing star marks a name that is also known without the prefix: "abort*" after
      // "__builtin_" stands for both __builtin_abort and abort. The star has to go before either
      // form is stored.
      const bool also_plain = name.back() == '*';
      if (also_plain) name.pop_back();
      expected[number].insert(range.prefix + name);
      if (also_plain) expected[number].insert(name);
    }
    // After the last name the counter stands one past the range, so a name left out or added shows
    // up at its own row. The next row starts again from its own first number.
    EXPECT_EQ(number, range.last + 1) << range.first;
  }
  // The vector routines 1518 to 1774 each have a checked form 257 further on, but for 2014, which has no name.
  constexpr int first_checked = 1518, last_checked = 1774, checked_distance = 257, unnamed_checked = 2014;
  // The originals end at 1774 and their checked forms run from 1775 to 2031, so the loop never
  // reads a name that it has added itself. The number skipped is that of 1757.
  for (int number = first_checked; number <= last_checked; ++number)
    if (number + checked_distance != unnamed_checked)
      for (const std::string& name : std::set<std::string>(expected[number]))
        expected[number + checked_distance].insert(name + "_chk");

  // Gathered in the same shape as the expected names, so one comparison finds a missing name, an
  // extra one and one under the wrong number. Being sets, they do not show a row that is repeated
  // word for word.
  std::map<int, std::set<std::string>> tabled;
  for (const auto* table : {&builtin_name_table(), &target_builtin_table()})
    for (const builtin_name_row& row : *table) tabled[row.number].insert(row.name);
  EXPECT_EQ(tabled, expected);
  // A name in both tables is found in the target's, whose numbers come after the standard ones.
  std::map<std::string, int> found;
  // The map is walked in ascending order of number and an assignment replaces the one before, so a
  // name with two numbers ends with the higher, which is the target's.
  for (const auto& [number, names] : expected)
    for (const std::string& name : names) found[name] = number;
  for (const auto& [name, number] : found) EXPECT_EQ(builtin_lookup(name), number) << name;
}

// The front end declares the target's builtins in the order of its table.
TEST(Builtins, TargetTableOrder) {
  // Only the first nine rows stand out of numerical order, so they are compared as a list.
  std::vector<int> head;
  for (size_t i = 0; i != 9; ++i) head.push_back(target_builtin_table()[i].number);
  EXPECT_EQ(head, (std::vector<int>{1178, 1177, 1176, 1143, 1146, 1147, 1148, 952, 1182}));
  // Starting at 9 compares the tenth row with 1182, the last of the head, so the ascending part
  // joins on to it. The strict comparison also rules out a number repeated there.
  for (size_t i = 9; i < target_builtin_table().size(); ++i)
    EXPECT_LT(target_builtin_table()[i - 1].number, target_builtin_table()[i].number) << i;
}

// A standard builtin's number is the place of its key in byte order: the name without "__builtin_", or an atomic or
// synchronisation name without its first two underscores.
TEST(Builtins, StandardNumbersFollowTheOrderOfTheKeys) {
  constexpr int standard_count = 1174;
  std::vector<std::string> keys(standard_count + 1);
  for (const builtin_name_row& row : builtin_name_table()) {
    // An assertion, not an expectation, because the number is used as an index into keys just
    // below.
    ASSERT_LE(row.number, standard_count) << row.name;
    const std::string_view name = row.name;
    const bool atomic = name.rfind("__atomic_", 0) == 0 || name.rfind("__sync_", 0) == 0;
    // "__atomic_add_fetch" gives the key "atomic_add_fetch", and "__builtin_memcpy" gives
    // "memcpy".
    const std::string key(atomic ? name.substr(2) : builtin_without_prefix(name));
    // Where a number has both a plain and a prefixed name, the prefixed one supplies the key
    // whichever row comes first; a plain name only fills an empty place.
    if (name.rfind(kBuiltinPrefix, 0) == 0 || keys[row.number].empty()) keys[row.number] = key;
  }
  // Begins at 2 because each step looks back at the number before it. The strict order also means
  // that two neighbouring numbers cannot share a key.
  for (int number = 2; number <= standard_count; ++number) {
    ASSERT_FALSE(keys[number].empty()) << number;
    EXPECT_LT(keys[number - 1], keys[number]) << number;
  }
  // The size follows from the numbering: 1175 to 2778 are 1604 numbers; five of them have no name,
  // and five standard builtins (952, 1143, 1146, 1147 and 1148) are declared again, which makes
  // 1604 rows.
  EXPECT_EQ(target_builtin_table().size(), 1604u);
  for (const builtin_name_row& row : target_builtin_table())
    for (int unnamed : {1175, 1179, 1180, 1181, 2014}) EXPECT_NE(row.number, unnamed) << row.name;

  // The target's table opens with three of its own and the standard builtins that it declares again, each row with
  // the condition under which the front end declares it.
  const struct {
    int number;
    const char* condition;
  } head[] = {{1178, "g+(90000-)L+(90000)s+(202000)"},
              {1177, "g+(70100-)mx(1914-)"},
              {1176, "gc"},
              {1143, "gx"},
              {1146, "gx"},
              {1147, "gx"},
              {1148, "gx"},
              {952, "gx(40500-)"},
              {1182, "gx"}};
  for (size_t i = 0; i < std::size(head); ++i) {
    const builtin_name_row& row = target_builtin_table()[i];
    EXPECT_EQ(row.number, head[i].number) << i;
    EXPECT_STREQ(row.condition, head[i].condition) << i;
  }
  // A standard row has a null condition, not an empty string, so a reader of conditions has to
  // allow for a null pointer.
  for (const builtin_name_row& row : builtin_name_table()) EXPECT_EQ(row.condition, nullptr) << row.name;
}

// The cases cover the ways a name can depend on the setting: acos and pow change, sincos and amt
// are the fast routine in both settings, and the rest keep one name that is not a fast one.
TEST_F(Intrinsics, FastMathChoosesTheRoutineAndItsAttributes) {
  const struct {
    builtin_kind builtin;
    const char* exact;
    const char* fast;
  } cases[] = {
      {BFK_acos, "acos", "__fast_acos"},
      {BFK_popcountl, "lpopcnt", "__fast_lpopcnt"},
      {BFK_spow, "pow", "__fast_pow"},
      {BFK_rand, "rand", "__fast_rand"},
      {BFK_sincos, "__fast_sincos", "__fast_sincos"},
      {BFK_amt, "__fast_amt", "__fast_amt"},
      {BFK_isnan, "isnan", "isnan"},
      {BFK_trap, "__trap", "__trap"},
      {BFK_memcpy, "__vec_memcpy", "__vec_memcpy"},
      {BFK_atomic_load_4, "__atomic_load_4", "__atomic_load_4"},
      {BFK_va_arg_pack, "__va_arg_pack", "__va_arg_pack"},
      {BFK_omp_set_num_threads, "omp_set_num_threads", "omp_set_num_threads"},
      {BFK_vec_sqrt_m_chk, "__vec_sqrt_m_chk_v1", "__vec_sqrt_m_chk_v1"},
  };
  for (bool fast : {false, true}) {
    const scoped_value setting(GLOB_fast_math, fast);
    // The table is filled from the settings, so it has to be built again after the change and
    // before a routine is asked for.
    builtin_table_init();
    for (const auto& c : cases) EXPECT_EQ(name_of(INTRIN_Routine(c.builtin)), fast ? c.fast : c.exact);
    // The flag follows the setting together with the name: the exact acos is without nse, the fast
    // one has it.
    EXPECT_EQ(INTRIN_Routine(BFK_acos)->nse, fast);
    // Two calls of these must never be merged or dropped.
    for (builtin_kind stateful : {BFK_rand, BFK_atomic_load_4, BFK_memcpy})
      EXPECT_FALSE(INTRIN_Routine(stateful)->nse || INTRIN_Routine(stateful)->dr);
  }
}

// The flags each setter gives, as the routine carries them; every routine also has al, in and ex.
TEST_F(Intrinsics, SettersGiveTheirFlags) {
  for (bool fast : {false, true}) {
    const scoped_value setting(GLOB_fast_math, fast);
    builtin_table_init();
    const RDECL* acos = INTRIN_Routine(BFK_acos);
    EXPECT_TRUE(acos->al && acos->in && acos->ex);
    // Under fast math all four flags have to be set; without it the expectation is met as soon as
    // one of them is clear.
    EXPECT_EQ(acos->nma && acos->dr && acos->nse && acos->ar, fast);
    const RDECL* vector = INTRIN_Routine(BFK_vec_acos);
    // Vector routines carry these flags in both settings, but not nse, which sets them apart from
    // a fast scalar routine.
    EXPECT_TRUE(vector->va && vector->vector_family && vector->nma && vector->dr && vector->ar);
    EXPECT_FALSE(vector->nse || vector->vm || vector->packed_family);
    const RDECL* random = INTRIN_Routine(BFK_rand);
    // Only these two flags are looked at here; that rand never has nse or dr is checked in the
    // test before.
    EXPECT_EQ(random->nma && random->ar, fast);
    // An atomic operation writes through its argument under fast math too.
    EXPECT_FALSE(INTRIN_Routine(BFK_atomic_load_4)->nma);
    EXPECT_FALSE(INTRIN_Routine(BFK_omp_set_num_threads)->ar);
  }
  // The last setting has gone out of scope with the loop, so the table is built once more under
  // the settings that hold outside it.
  builtin_table_init();
  INTRIN_Set_Name_Only(BFK_omp_set_num_threads, "__mine");
  EXPECT_EQ(std::string(INTRIN_Name(BFK_omp_set_num_threads)), "__mine");
  // A setter may also be applied to a table that is already filled. This one turns a vm routine
  // into one that is also of the packed family.
  INTRIN_Set_Packed_Vm(BFK_vec_fdiv, "__vec_fdiv");
  EXPECT_TRUE(INTRIN_Routine(BFK_vec_fdiv)->vm && INTRIN_Routine(BFK_vec_fdiv)->packed_family);
}

// Which setter each builtin went through, told apart by the flags that it gives under fast math, against the
// documented member lists. Every routine is made with `in`, so one that no setter touched looks like one whose
// name alone was set.
TEST_F(Intrinsics, EveryBuiltinHasItsFamilysSetter) {
  // The letters are those that setter_of gives below: F for dr, nse, nma and ar together, R for ar
  // without dr and nse, N for a name alone, V and v for vector routines without and with vm, and P
  // and p for the packed ones without and with vm.
  const std::pair<char, const char*> families[] = {
      {'F',
       "189-194 214-219 222-230 350-352 364-366 379-383 387 395-396 400 414-416 418 422-423 433-435 438-439 "
       "460-468 475-479 483-486 514-519 527-534 536-540 603 621 623 625 675 679 681 687-688 729 731 748-751 "
       "755-757 761-762 833 835-836 838 842-846 918-926 939-940 945 1106-1113 1182-1183 1304-1310 1323-1326 "
       "1350-1369 1373-1382 1386-1391 1431-1462 1516-1517"},
      {'R',
       "231-232 234-236 238-239 241-246 248-250 252-253 255-257 260-261 263-267 269-271 274-275 277-281 "
       "283-287 289-293 295-297 299-300 302-304 306-307 309-313 315-320 322-324 326-327 329-335 337-339 1009 "
       "1011-1013 1055 1057-1059 1061 1063-1065 1092 1094-1096 1144 1208-1291 1327-1349 1392-1409 1417-1424 "
       "1184-1190 1192-1197 1201-1207 1292-1294 1298-1303 1311-1322 1370-1372 1410-1415 1427"},
      {'N', "349 424 426-427 774-775 777 912-914 1416 1428-1429 1121 1136"},
      {'V',
       "1518-1537 1540-1605 1608-1617 1620-1657 1668-1720 1775-1794 1797-1862 1865-1874 1877-1914 1925-1977 "
       "2044-2047 2056-2069 2091-2097 2393-2406 2421-2427 2448-2456 2054-2055 2098-2111"},
      {'v',
       "1538-1539 1606-1607 1618-1619 1795-1796 1863-1864 1875-1876 2032-2043 2070-2090 2112-2302 2305-2392 "
       "2407-2420 2428-2447 2459-2464 2765-2778"},
      {'P', "1721-1774 1978-2013 2015-2031 2048-2050"},
      {'p',
       "2051-2053 2483-2497 2504-2509 2516-2521 2528-2533 2540-2545 2552-2557 2564-2569 2576-2581 2588-2593 "
       "2600-2635 2642-2683 2690-2761"},
  };
  // A dash means that no family claims the number, and it is later read as N.
  std::string expected(LAST_BUILTIN + 1, '-');
  for (const auto& [setter, members] : families) {
    for (int n : numbers_in(members)) {
      // Has to come before the assignment, which would hide the earlier letter.
      EXPECT_EQ(expected[n], '-') << n << " is listed twice";
      expected[n] = setter;
    }
  }
  // Needed to tell the families apart: without fast math a routine such as acos lacks the full set
  // of flags that marks F.
  const scoped_value fast(GLOB_fast_math, true);
  builtin_table_init();
  // The vector flag is tested first, because vector routines also carry dr, nma and ar and would
  // otherwise have to be sorted out from the scalar families.
  const auto setter_of = [](const RDECL* r) {
    if (r->va) return r->vm ? (r->packed_family ? 'p' : 'v') : (r->packed_family ? 'P' : 'V');
    if (r->dr && r->nse && r->nma && r->ar) return 'F';
    if (r->ar && !r->dr && !r->nse) return 'R';  // an atomic operation keeps its memory access
    // A mixture that none of the families gives becomes a question mark, which matches no letter
    // in the list and so fails the test with the builtin's number and name.
    return r->nma || r->ar ? '?' : 'N';
  };
  for (int n = 1; n <= LAST_BUILTIN; n++) {
    const auto builtin = static_cast<builtin_kind>(n);
    const char* name = INTRIN_Name_Of_Row(builtin);
    // The checked form that the name tables leave unnamed takes its family from its packed original.
    if (!name || !*name || builtin_lookup(name) != n) continue;
    EXPECT_EQ(setter_of(INTRIN_Routine(builtin)), expected[n] == '-' ? 'N' : expected[n]) << n << " " << name;
  }
}

// The name that each builtin's call invokes, against the documented rule of its family and the listed exceptions, with
// fast math and without. A key is the builtin's name without "__builtin_".
TEST_F(Intrinsics, EveryBuiltinHasItsFamilysName) {
  // OWN keeps the builtin's full name. For a key such as acos, FAST gives __fast_acos under fast
  // math and acos without it, RUNTIME puts two underscores before the key, and FAST_ALWAYS gives
  // the fast name in both settings.
  enum Rule : char { OWN, FAST, RUNTIME, FAST_ALWAYS };
  std::vector<Rule> rule(LAST_BUILTIN + 1, OWN);
  // Numbers in none of the lists keep OWN, the value that the vector was filled with. A number
  // given twice would take the rule of the later call.
  const auto follow = [&](Rule given, const char* members) {
    for (int n : numbers_in(members)) rule[n] = given;
  };
  follow(FAST,
         "189-194 214-219 222-230 350-352 364-366 379-383 387 395-396 400 414-416 418 422-423 433-435 438-439 460-468 "
         "475-479 483-486 514-519 527-534 536-540 603 621 623 625 675 679 681 687-688 729 731 748-751 755-757 761-762 "
         "833 835-836 838 842-846 918-926 939-940 945 1106-1113 1182-1183 1304-1310 1323-1326 1350-1369 1373-1382 "
         "1386-1391 1431-1462 1516-1517 1327-1349 1392-1409 1417-1424");
  follow(RUNTIME,
         "1144 1208-1291 1518-1537 1540-1605 1608-1617 1620-1657 1668-1720 1775-1794 1797-1862 1865-1874 1877-1914 "
         "1925-1977 2044-2047 2056-2069 2091-2097 2393-2406 2421-2427 2448-2456 2054-2055 2098-2111 1538-1539 "
         "1606-1607 1618-1619 1795-1796 1863-1864 1875-1876 2032-2043 2070-2090 2112-2302 2305-2392 2407-2420 "
         "2428-2447 2459-2464 2765-2778 1721-1774 1978-2013 2015-2031 2048-2050 2051-2053 2483-2497 2504-2509 "
         "2516-2521 2528-2533 2540-2545 2552-2557 2564-2569 2576-2581 2588-2593 2600-2635 2642-2683 2690-2761");
  follow(FAST_ALWAYS, "1292-1294 1298-1303 1311-1322 1370-1372 1410-1415");
  // These names replace what the rule would build, but the rule still decides whether the fast
  // prefix is dropped afterwards. So 1443 is __fast_cpow with fast math and cpow without, as FAST
  // applies to it, while 424 follows OWN and stays __fast_clrsb in both settings.
  const std::map<int, std::string> listed = {
      {414, "__builtin_cimag"},
      {415, "__builtin_cimagf"},
      {416, "__builtin_cimagl"},
      {433, "__builtin_conj"},
      {434, "__builtin_conjf"},
      {435, "__builtin_conjl"},
      {475, "__builtin_creal"},
      {476, "__builtin_crealf"},
      {477, "__builtin_creall"},
      {675, "__builtin_isfinite"},
      {679, "__builtin_isinf"},
      {681, "__builtin_isinff"},
      {687, "__builtin_isnan"},
      {688, "__builtin_isnanf"},
      {1379, "__builtin_isinf_sign"},
      {1516, "__builtin_nint"},
      {1517, "__builtin_nintf"},
      {438, "__inline_copysign"},
      {439, "__inline_copysignf"},
      {833, "__fast_popcnt"},
      {835, "__fast_lpopcnt"},
      {836, "__fast_llpopcnt"},
      {1182, "__cdiv"},
      {1431, "__cdiv"},
      {1433, "__cdiv"},
      {1183, "__cdivf"},
      {1432, "__cdivf"},
      {1434, "__cdivf"},
      {1435, "__fast_cpowi4"},
      {1437, "__fast_cpowi4"},
      {1436, "__fast_cpowi4f"},
      {1438, "__fast_cpowi4f"},
      {1439, "__fast_cpowi8"},
      {1441, "__fast_cpowi8"},
      {1440, "__fast_cpowi8f"},
      {1442, "__fast_cpowi8f"},
      {1443, "__fast_cpow"},
      {1445, "__fast_cpow"},
      {1444, "__fast_cpowf"},
      {1446, "__fast_cpowf"},
      {1447, "__fast_iipow"},
      {1448, "__fast_iipow"},
      {1449, "__fast_llpow"},
      {1450, "__fast_llpow"},
      {1451, "__fast_powi8"},
      {1453, "__fast_powi8"},
      {1452, "__fast_powi8f"},
      {1454, "__fast_powi8f"},
      {1455, "__fast_pow"},
      {1457, "__fast_pow"},
      {1456, "__fast_powf"},
      {1458, "__fast_powf"},
      {1459, "__fast_powi"},
      {1461, "__fast_powi"},
      {1460, "__fast_powif"},
      {1462, "__fast_powif"},
      {1184, "__cdivl"},
      {1185, "__cmull"},
      {1186, "__fdivl"},
      {1187, "__fmull"},
      {1201, "__ulfixl"},
      {1427, "__vprefetch"},
      {349, "__vec_bzero"},
      {424, "__fast_clrsb"},
      {426, "__fast_clrsbl"},
      {427, "__fast_clrsbll"},
      {774, "__vec_memcpy"},
      {775, "__vec_memmove"},
      {777, "__vec_memset"},
      {912, "__signbit"},
      {913, "__signbitf"},
      {914, "__signbitl"},
      {1416, "__print_traceback"},
      {1428, "__allocate_on_stack"},
      {1429, "__deallocate_on_stack"},
      {1136, "abort"},
      {1875, "__vec_sqrt_m_chk_v1"},
      {1876, "__vec_sqrtf_m_chk_v1"},
      // Where the catalogue keeps a sound routine in place of the documented one: sincos returns both results in
      // registers, which the C routine does not; a trap must end with its own signal; the library's setjmp takes a
      // larger buffer than the builtin's; and C leaves the name powi to the program.
      {919, "__fast_sincos"},
      {920, "__fast_sincosf"},
      {921, "__fast_sincosl"},
      {1121, "__trap"},
      {907, "__orx_qx_setjmp"},
      {763, "__orx_qx_longjmp"}};
  // Looked up only without fast math, and before the other names. Under fast math these three
  // follow FAST like their neighbours.
  const std::map<int, std::string> exact = {{843, "__powidf2"}, {844, "__powisf2"}, {845, "__powitf2"}};
  // Members of the FAST lists whose name must not be shortened, since the same routine is called
  // in both settings.
  const std::set<int> keep_fast = {919, 920, 921};

  for (bool fast : {false, true}) {
    const scoped_value setting(GLOB_fast_math, fast);
    builtin_table_init();
    for (int n = 1; n <= LAST_BUILTIN; n++) {
      const auto builtin = static_cast<builtin_kind>(n);
      const std::string own = INTRIN_Name_Of_Row(builtin);
      if (own.empty() || builtin_lookup(own) != n) continue;
      // The rules work on this key: __builtin_acos gives acos, from which the fast name
      // __fast_acos is put together.
      const std::string key(builtin_without_prefix(own));
      std::string name;
      if (!fast && exact.count(n)) {
        name = exact.at(n);
      } else if (listed.count(n)) {
        name = listed.at(n);
      } else {
        switch (rule[n]) {
          case OWN: name = own; break;
          case FAST:
          case FAST_ALWAYS: name = "__fast_" + key; break;
          case RUNTIME: name = "__" + key; break;
        }
      }
      const bool shortened = rule[n] == FAST && !(n >= 1518 && n <= 2458) && !keep_fast.count(n);
      // Seven is the length of "__fast_", so __fast_lpopcnt becomes lpopcnt. A listed name without
      // that prefix, such as __inline_copysign, passes through unchanged.
      if (!fast && shortened && name.rfind("__fast_", 0) == 0) name.erase(0, 7);
      EXPECT_EQ(INTRIN_Name(builtin), name) << n << (fast ? " with" : " without") << " fast math";
    }
  }
}

// Goes from a scalar builtin to its vector and packed forms, first under the default settings and
// then with checked and precise forms asked for. A builtin without such a form gives a null
// routine, read here as "none".
TEST_F(Intrinsics, VectorForms) {
  builtin_table_init();
  EXPECT_EQ(name_of(INTRIN_Vector_Variant(BFK_acos)), "__vec_acos");
  EXPECT_EQ(name_of(INTRIN_Vector_Variant(BFK_acoshl)), "none");
  EXPECT_EQ(name_of(INTRIN_Packed_Variant(BFK_acos)), "none");
  EXPECT_EQ(name_of(INTRIN_Packed_Variant(BFK_powf)), "__packed_vec_c_powf");
  EXPECT_TRUE(INTRIN_Packed_Variant(BFK_powf)->packed_family);
  EXPECT_TRUE(INTRIN_Routine(BFK_vec_fdiv)->vm);
  EXPECT_FALSE(INTRIN_Routine(BFK_vec_acos)->vm);

  // Both settings must be in place before the table is built again, because the choice among the
  // vector forms is made from them.
  const scoped_value checked(P2OPT_vec_intrin_with_check, true);
  const scoped_value precise(P2OPT_vec_precise_math, true);
  builtin_table_init();
  // Both settings show in one name: highreso from the precise mathematics and the ending _chk from
  // the check.
  EXPECT_EQ(name_of(INTRIN_Vector_Variant(BFK_pow)), "__vec_highreso_pow_chk");
  // This is the routine of number 2014: the name tables do not list it, yet the catalogue has its
  // name and the packed form leads to it.
  EXPECT_EQ(name_of(INTRIN_Packed_Variant(BFK_powisf)), "__packed_vec_powisf_chk");
  // These have no checked form.
  EXPECT_EQ(name_of(INTRIN_Vector_Variant(BFK_isnan)), "__vec_isnan");
  // Here the vector form is the scalar builtin's own routine, which is why the pointers are
  // compared and not the names.
  EXPECT_EQ(INTRIN_Vector_Variant(BFK_creal), INTRIN_Routine(BFK_creal));
}

TEST_F(Intrinsics, ARoutineOutlivesItsFirstCaller) {
  builtin_table_init();
  const RDECL* routine = INTRIN_Routine(BFK_memset);
  // Making the declaration must leave the caller's memory level as the current one, or the
  // caller's later allocations would land on another level.
  EXPECT_EQ(current_pool_level, ROUTINE_LEVEL);
  // Closes the level of the routine that first asked for the declaration and opens another
  // routine. A declaration kept in routine memory would not survive this, and the pointer held
  // here would no longer lead to it.
  p2mem_end_level();
  begin_routine();
  EXPECT_EQ(INTRIN_Routine(BFK_memset), routine);
  // The symbol table must find the same object by name, not a second declaration.
  EXPECT_EQ(RDECL_Find("__vec_memset"), routine);
}

TEST_F(Intrinsics, RegisterUsage) {
  builtin_table_init();
  // Null is the answer both for a builtin without a row and, in the next line, for a routine that
  // is no builtin at all.
  EXPECT_EQ(INTRIN_Register_Usage(INTRIN_Routine(BFK_abort)), nullptr);
  EXPECT_EQ(INTRIN_Register_Usage(RDECL_Create("f")), nullptr);
  // 0xfc is bits 2 to 7, the same set that bits(2, 7) builds in the test of the rows.
  EXPECT_EQ(INTRIN_Register_Usage(INTRIN_Routine(BFK_vec_pow_chk))->mask, 0xfcu);

  testing::internal::CaptureStderr();
  INTRIN_Dump_Register_Usage();
  const std::string dump = testing::internal::GetCapturedStderr();
  // The text begins with the end of a line and runs on to the next routine's name, so it fixes the
  // whole entry: one line of scalar and one of vector registers, with nothing between them and
  // __vec_fdivf.
  EXPECT_NE(dump.find("\n__vec_fdiv\n    : %s0 %s62 %s63\n    : %v0 %v2 %v3 %v4\n__vec_fdivf\n"), dump.npos);
}

// The builtins with a row, by their numbers: 539 of them.
TEST_F(Intrinsics, RegisterUsageRows) {
  const char* const listed =
      "232, 234-236, 239, 241-246, 248-250, 252-253, 255-257, 261, 263-265, 267, 269-271, 275, 277-279, 281, 283-285, "
      "287, 289-291, 293, 295-297, 299-300, 302-304, 307, 309-311, 313, 315-320, 322-324, 327, 329-333, 335, 337-339, "
      "349, 774-775, 777, 1009, 1011-1013, 1055, 1057-1059, 1061, 1063-1065, 1092, 1094-1096, 1144, 1191, 1427, "
      "1518-1569, 1571, 1573-1574, 1578-1646, 1648, 1650-1653, 1671-1688, 1709-1826, 1828, 1830-1831, 1835-1903, 1905, "
      "1907-1910, 1928-1945, 1966-2043, 2048-2053";
  std::vector<int> expected;
  for (const char* at = listed; *at;) {
    char* end;
    // strtol leaves end at the first character after the digits: a dash for a range, a comma or
    // the end of the text for a single number. With "234-236, 239" the first round reads 234,
    // finds the dash and reads 236.
    const int first = int(std::strtol(at, &end, 10));
    const int last = *end == '-' ? int(std::strtol(end + 1, &end, 10)) : first;
    for (int n = first; n <= last; ++n) expected.push_back(n);
    // Steps over the comma and the blank; at the end of the text it moves nothing and the loop
    // stops.
    at = end + std::strspn(end, ", ");
  }
  builtin_table_init();
  std::vector<int> rows;
  // One routine is enough to ask for all the rows, because the usage is found by the number in its
  // intrinsic field, which the loops overwrite.
  RDECL* routine = RDECL_Create("probe");
  for (int n = 1; n < bfk_count; ++n) {
    routine->intrinsic = n;
    if (const intrinsic_registers* row = INTRIN_Register_Usage(routine)) {
      rows.push_back(n);
      // The top two bits are registers 62 and 63, which a row always includes, as in the dump of
      // __vec_fdiv above.
      EXPECT_EQ(row->scalar >> 62, 3u) << n;
    }
  }
  EXPECT_EQ(expected.size(), 539u);
  EXPECT_EQ(rows, expected);

  // Sets the bits from first to last, both included, for values from 0 to 63. For 2 and 7 the
  // first part is 0xff, the second clears bits 0 and 1, and 0xfc is left.
  auto bits = [](int first, int last) { return (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first); };
  // Scalar registers 0 to 7, 10, 12 and 61 to 63. A row that adds a range such as 53 to 63
  // overlaps it, which does no harm in a union of bits.
  const uint64_t common = bits(0, 7) | bits(10, 10) | bits(12, 12) | bits(61, 63);
  const struct {
    int number;
    uint64_t scalar, vector, mask;
  } telling[] = {
      {232, bits(0, 2) | bits(7, 7) | bits(62, 63), 0, 0},
      {318, bits(0, 0) | bits(62, 63), 0, 0},
      {774, common | bits(53, 63), bits(0, 7) | bits(63, 63), 0},
      {777, common | bits(57, 63), bits(0, 7) | bits(63, 63), 0},
      {349, common | bits(58, 63), bits(0, 7) | bits(63, 63), 0},
      {1009, bits(0, 4) | bits(7, 7) | bits(62, 63), 0, 0},
      {1055, bits(0, 1) | bits(62, 63), 0, 0},
      {1144, bits(0, 2) | bits(62, 63), 0, 0},
      {1191, bits(0, 0) | bits(62, 63), 0, 0},
      {1427, common | bits(60, 60), bits(0, 7), 0},
      {1683, common, bits(0, 7), 0},
      {1586, common, bits(0, 8), bits(2, 7)},
      {2032, bits(0, 0) | bits(62, 63), bits(0, 0) | bits(2, 4), 0},
      {2048, bits(0, 0) | bits(62, 63), bits(0, 0) | bits(2, 5), 0},
  };
  for (const auto& row : telling) {
    routine->intrinsic = row.number;
    const intrinsic_registers* usage = INTRIN_Register_Usage(routine);
    // Stops the test here, since the checks that follow read through the pointer.
    ASSERT_NE(usage, nullptr) << row.number;
    EXPECT_EQ(usage->scalar, row.scalar) << row.number;
    EXPECT_EQ(usage->vector, row.vector) << row.number;
    EXPECT_EQ(usage->mask, row.mask) << row.number;
  }
}

TEST_F(Intrinsics, SincosTakesOneArgumentAndGivesTwoResults) {
  builtin_table_init();
  // Only the third hook is given. It makes a four-byte scalar whatever type is asked for, which
  // fits the single-precision results used here.
  IL1_Set_Internal_Variable_Hooks(
      {nullptr, nullptr, [](DTYPE type) { return VAR_Create_Scalar("W", 4, 0, 4, 0, type); }, nullptr});
  OPER* sine = OPER_Create_Call(OP_TCALL, 1, 1);
  // The call starts with a stack pointer of its own so that the check below can show it being
  // carried over to the new call.
  sine->stack_pointer() = TEMP_Create(DTYPE_P64, "sp");

  const OPER* call = INTRIN_Gen_Sincos_Call(BFK_sincosf, sine);
  ASSERT_EQ(call->results().size(), 2);
  ASSERT_EQ(call->arguments().size(), 1);
  // The second result has the builtin's precision, single for sincosf.
  EXPECT_EQ(call->result_types()[1], TC_F32);
  EXPECT_EQ(call->stack_pointer(), sine->stack_pointer());
  EXPECT_EQ(INTRIN_Kind(OPER_Get_Callee(call)), BFK_sincosf);
  // A builtin outside the sincos family ends the process with status 1. The expectation runs that
  // in a child process, so the test itself goes on.
  EXPECT_EXIT(INTRIN_Gen_Sincos_Call(BFK_sin, sine), testing::ExitedWithCode(1), "Unexpected builtin function kind");
}

}  // namespace
