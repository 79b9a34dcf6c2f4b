/*
 * Feeds command lines to the option code through run_with and then reads the global settings, the
 * messages on stderr or the exit status that come out of them. The variables named OPT_VAR_ hold
 * what the options said, and those named GLOB_, P1OPT_, P2OPT_, P3OPT_ and DGOPT_ hold what is
 * derived from them or set directly with -q. The state is global, so a test reads its results
 * before its next run_with, and a later run does not keep the options of an earlier one. Command
 * lines that must end the process run in a child process under EXPECT_EXIT. Further tests call the
 * pieces directly: table lookup, level presets, suffixes, string splitting, output file handling,
 * dumps and the steps around the high-level optimizer.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "option/opp.h"
#include "settings_fixture.h"
#include "util/streams.h"

using testing::ExitedWithCode;
using words = std::vector<std::string>;

namespace {

// Checks the table in two ways. Looking a row up by its own name must give that row, which fails
// if another row with the same name, or one that also matches it, is found first. Parsing the
// option in several forms then has nothing to compare: the check is that the parser gets through,
// since a crash or an exit there would end the whole test program.
TEST(OptionTable, NoRowHidesAnotherAndEachHasTheVariableItsParserNeeds) {
  // Leaves out the rows at both ends, the one for unknown options and the one for input files,
  // because neither is found by an option name.
  for (int id = OPT_ID_unknown + 1; id < OPT_ID_input_file; ++id) {
    const option_row& row = option_tbl[id];
    EXPECT_EQ(lookup_option(row.name), id) << row.name;
    // Bare, with an equals sign and with a comma are the forms in which a value can follow a name.
    // The separate word "2" after it serves options that take their value from the next argument
    // and is an input file for the others. Forms that an option does not accept only produce
    // messages.
    for (const char* value : {"", "=2", ",2"}) {
      FILE_NODE* files;
      // Starts from the defaults for each form, so that a value stored by one option cannot
      // influence how the next one is parsed.
      set_option_defaults();
      // The captured text is dropped on purpose, since many of these combinations are wrong uses
      // and their messages say nothing about the table.
      stderr_of([&] { parse_option_nodes(make_option_nodes(words{std::string(row.name) + value, "2"}), &files); });
    }
  }
}

// Covers how values attach to options and what counts as an input file, then how a suffix gives a
// file's kind.
TEST(Options, ValuesAndInputFiles) {
  // Mixes joined and separate values. The second -o wins, and its separate value may start with a
  // dash. -B collects instead, giving "a:b" from "a" and "b". After -- a word is an input file
  // even if it starts with a dash, and as "-file" has no suffix, it is -x ir that makes it
  // compilable.
  run_with("-ofirst.s -o -second.s -x ir -gdwarf-4 -g1 -msched-trace-length-limit=5 -Wall -B a -Bb -- -file");
  EXPECT_STREQ(GLOB_as_output_file_name, "-second.s");
  EXPECT_STREQ(GLOB_source_file_name, "-file");
  EXPECT_EQ(compilable_input_count, 1);
  EXPECT_EQ(OPT_VAR_gdwarf, 4);
  EXPECT_STREQ(OPT_VAR_B, "a:b");
  EXPECT_EQ(P3OPT_max_trace_length, 5);
  EXPECT_TRUE(GLOB_emit_dwarf_info && warn_unused_variable);
  EXPECT_EQ(compiler_version_number, 30201);

  // -clear drops what stands before it. Of the two inputs only y.ll is left, the level is the
  // default 2 and not the 0 of -O0, and the unknown -fbad, which would otherwise end the run, does
  // no harm.
  run_with("x.ll -O0 -fbad -clear y.ll");
  EXPECT_STREQ(GLOB_source_file_name, "y.ll");
  EXPECT_EQ(GLOB_opt_level, 2);

  // The kind comes from the last part of the path. In "d.c/m" the dot belongs to the folder, so
  // there is no suffix. In "a.c.C" the last suffix counts, and its capital letter makes it C++
  // instead of C. A version number after .so is passed over.
  EXPECT_EQ(input_kind_of_file("d.c/libm.so.6"), INPUT_OBJECT);
  EXPECT_EQ(input_kind_of_file("d.c/m"), INPUT_UNKNOWN);
  EXPECT_EQ(input_kind_of_file("a.c.C"), INPUT_CXX);
}

// Each option of a group sets its own variable and clears the others'; twin spellings keep one value.
TEST(Options, GroupsKeepOneChoice) {
  // Gives two members of a group where the later must win, as with -mschedule-static before
  // -mschedule-runtime, and single members that must displace a sibling which is on by default.
  // Next to them stand options that collect (-icompiler) and a spelling that stores into its
  // twin's variable.
  run_with("-fnamed-noalias-aggressive -fargument-noalias -fthis-pointer-noalias -mschedule-static -mschedule-runtime "
           "-icompiler a -icompiler b -isystem c -fdiag-inline=2 -fdiag-vector=3 -floop-unroll-completely-nest=5 x.ll");
  // The last condition is the telling one: the presets of the default level 2 turn plain
  // -fnamed-noalias on, so it is false here only because the aggressive form has cleared it.
  EXPECT_TRUE(OPT_VAR_fnamed_noalias_aggressive && !OPT_VAR_fnamed_alias && !OPT_VAR_fnamed_noalias);
  EXPECT_TRUE(OPT_VAR_fargument_noalias && !OPT_VAR_fargument_alias);
  EXPECT_TRUE(OPT_VAR_fthis_pointer_noalias && !OPT_VAR_fthis_pointer_alias);
  EXPECT_TRUE(OPT_VAR_mschedule_runtime && !OPT_VAR_mschedule_dynamic && !OPT_VAR_mschedule_static);
  EXPECT_STREQ(OPT_VAR_icompiler, "a:b");
  EXPECT_STREQ(OPT_VAR_isystem, "c");
  EXPECT_EQ(OPT_VAR_fdiag_inline, 2);
  EXPECT_EQ(OPT_VAR_fdiag_vector, 3);
  EXPECT_EQ(OPT_VAR_floop_unroll_complete_nest, 5);
}

// Tells apart a number option without a value, which counts as 1, and one with an equals sign but
// nothing after it, which leaves the variable at its initial value. Limits differ in the first
// case: without a value they stay at -1, which stands for unset.
TEST(Options, ANumberGivenAloneIsOneAndAnEmptyOneChangesNothing) {
  run_with("-floop-count -floop-unroll-complete -mopt-limit-number-of-calls x.ll");
  EXPECT_EQ(OPT_VAR_floop_count, 1);
  EXPECT_EQ(OPT_VAR_floop_unroll_complete, 1);
  EXPECT_EQ(OPT_VAR_floop_unroll_completely, 1);
  // A limit takes any number, and without one it stays unset.
  EXPECT_EQ(OPT_VAR_mopt_limit_number_of_calls, -1);

  // For -floop-count the initial value is 0, although writing =0 is refused as an invalid
  // argument. For the unroll option it is 4, read through the variable of the other spelling.
  run_with("-floop-count= -floop-unroll-completely= x.ll");
  EXPECT_EQ(OPT_VAR_floop_count, 0);
  EXPECT_EQ(OPT_VAR_floop_unroll_complete, 4);
}

// The presets of -O0 to -O4 as the documentation gives them: 1 sets, 0 clears, - keeps.
TEST(Options, LevelPresetsAreTheDocumentedTable) {
  // Character n of a string is the effect of level n. For example, "0----" for -mvector means that
  // -O0 clears it and -O1 to -O4 leave it alone, and "11000" for -fnamed-alias means set at 0 and
  // 1 and cleared from 2 on.
  const std::pair<bool*, const char*> presets[] = {
      {&OPT_VAR_fassociative_math, "00111"},
      {&OPT_VAR_fcheck_noexcept_violation, "11000"},
      {&OPT_VAR_ffast_math, "01111"},
      {&OPT_VAR_ffolding_self_division, "00111"},
      {&OPT_VAR_fignore_induction_variable_overflow, "00001"},
      {&OPT_VAR_fignore_volatile, "00001"},
      {&OPT_VAR_finline_copy_arguments, "11110"},
      {&OPT_VAR_fipa, "00011"},
      {&OPT_VAR_floop_collapse, "00011"},
      {&OPT_VAR_floop_fusion, "00011"},
      {&OPT_VAR_floop_interchange, "00011"},
      {&OPT_VAR_floop_normalize, "00011"},
      {&OPT_VAR_floop_strip_mine, "00011"},
      {&OPT_VAR_floop_unroll, "00111"},
      {&OPT_VAR_fmatrix_multiply, "00011"},
      {&OPT_VAR_fmove_loop_invariants, "01111"},
      {&OPT_VAR_fmove_loop_invariants_if, "00011"},
      {&OPT_VAR_fmove_loop_invariants_unsafe, "00001"},
      {&OPT_VAR_fmove_nested_loop_invariants_outer, "01111"},
      {&OPT_VAR_fnamed_alias, "11000"},
      {&OPT_VAR_fnamed_noalias, "00111"},
      {&OPT_VAR_fouterloop_unroll, "00011"},
      {&OPT_VAR_freciprocal_math, "00111"},
      {&OPT_VAR_freplace_loop_equation, "00001"},
      {&OPT_VAR_freplace_loop_induction, "00000"},
      {&OPT_VAR_fstrict_aliasing, "00111"},
      {&OPT_VAR_fthis_pointer_alias, "11000"},
      {&OPT_VAR_fthis_pointer_noalias, "00111"},
      {&OPT_VAR_mvector, "0----"},
      {&OPT_VAR_mvector_compress, "00111"},
      {&OPT_VAR_mvector_dependency_test, "00111"},
      {&OPT_VAR_mvector_fma, "00111"},
      {&OPT_VAR_mvector_merge_conditional, "00011"},
      {&OPT_VAR_fargument_alias, "----0"},
      {&OPT_VAR_fargument_noalias, "----1"},
      {&OPT_VAR_floop_last_value, "----1"},
  };
  // The preset file is included with PRESET defined to count its rows, without looking at their
  // contents. A row added there but not to the list above would otherwise go unnoticed, because
  // the loops below visit only the variables listed here.
  size_t rows = 0;
#define PRESET(...) ++rows;
#include "option/level_presets.def"
  EXPECT_EQ(rows, std::size(presets));
  // Runs on to the debug level, which lies above OPT_LEVEL_MAX and must leave every listed
  // variable as it was. Each level runs once from false and once from true: from a single start, a
  // preset that keeps the variable could not be told from one that writes the same value.
  for (int level = 0; level <= OPT_LEVEL_DEBUG; ++level)
    for (bool before : {false, true}) {
      // Puts the variables into the known state before the level is applied. Without this, the
      // result of the previous level would be taken for a kept value.
      for (const auto& preset : presets) *preset.first = before;
      OPT_VAR_O = level;
      apply_level_presets();
      // The presets read the level but must not write it, since later steps derive further
      // settings from the same variable.
      EXPECT_EQ(OPT_VAR_O, level);
      for (const auto& [variable, row] : presets) {
        // The level is tested before the string is indexed, because the strings have characters
        // for 0 to 4 only. For "00111" at level 2 the wanted character is '1', so the variable
        // must be true whatever it was before; with '-' it must equal the value it started from.
        const char wanted = level > OPT_LEVEL_MAX ? '-' : row[level];
        EXPECT_EQ(*variable, wanted == '-' ? before : wanted == '1') << row << " at -O" << level;
      }
    }
}

// Shows that the presets fill in only what no option names. The order on the command line matters
// between options of the same kind but not between an option and the level.
TEST(Options, ExplicitOptionsOverrideTheLevelWhereverTheyStand) {
  // -Zhopt brings the level to 3 despite -O1. That level would unroll loops and assume no aliases
  // among names, yet both explicit options hold, even the one given before the level. The report
  // options do go by order: -report-all turns cg on again after -no-report-cg, and the later
  // -no-report-format takes format out.
  run_with("-fno-loop-unroll -O1 -fnamed-alias -Zhopt -no-report-cg -report-all -no-report-format");
  EXPECT_EQ(GLOB_opt_level, 3);
  EXPECT_TRUE(OPT_VAR_floop_fusion && P2OPT_dis_named_alias && P1OPT_report_cg);
  EXPECT_FALSE(OPT_VAR_floop_unroll || P1OPT_report_format);

  // At -O0 the code keeps its sequence: compaction is on, but instructions stay in order,
  // disambiguation is off and the pre-pass is not called.
  run_with("-O0");
  EXPECT_EQ(P2OPT_opt_level, 0);
  EXPECT_TRUE(P3OPT_compact && P3OPT_constrain_in_sequence && P2OPT_load_constants);
  EXPECT_FALSE(P3OPT_use_location_disambiguation || GLOB_fast_math || P1OPT_invoke_opp);

  // The P2OPT level stops at 3 although the option says 4. A list vector access is a gather or a
  // scatter, so that retain option turns on those two and leaves plain loads out.
  run_with("-O4 -mretain-list-vector");
  EXPECT_EQ(P2OPT_opt_level, 3);
  EXPECT_TRUE(P2OPT_vec_retain_gather && P2OPT_vec_retain_scatter);
  EXPECT_FALSE(P2OPT_vec_retain_load || P2OPT_dis_argument_alias || P1OPT_volatile);

  // With -ZV the other options do not reach the settings: the level stays at its initial 0 despite
  // -O3, and -pthread does not turn the parallel flag on.
  run_with("-ZV -O3 -pthread");
  EXPECT_EQ(GLOB_opt_level, 0);
  EXPECT_FALSE(GLOB_parallel);
}

// -minstruction-scheduling-level, then -mbasic-cg, then -msched, whatever the level and the order they are given in.
TEST(Options, Scheduling) {
  // The columns are the command line and the settings expected from it. The first row shows that
  // -mbasic-cg takes effect after the scheduling level although it is given first: level 3 extends
  // traces, and -mbasic-cg then clears compaction. In the second row -msched-block brings
  // compaction back. A compaction value set by -q holds against -msched-insns. The rows with -O
  // show that an explicit scheduling choice overrides the level: -O2 with scheduling level 0 keeps
  // the sequence as -O0 does, and -O0 with level 1 no longer does.
  const struct {
    const char* options;
    bool compact, extended;
    TS_PICKER picker;
    bool in_sequence, disambiguation;
  } cases[] = {
      {"-mbasic-cg -minstruction-scheduling-level=3", false, true, TS_BASIC_BLOCK, false, true},
      {"-msched-block -mbasic-cg", true, true, TS_BASIC_BLOCK, false, true},
      {"-msched-interblock", true, true, TS_MUTUAL_MOST_LIKELY, false, true},
      {"-msched-interblock -minstruction-scheduling-level", true, false, TS_BASIC_BLOCK, false, true},
      {"-qP3OPT_compact=false -msched-insns", false, false, TS_BASIC_BLOCK, false, true},
      {"-O2 -minstruction-scheduling-level=0", true, false, TS_BASIC_BLOCK, true, false},
      {"-O0 -minstruction-scheduling-level=1", true, false, TS_BASIC_BLOCK, false, true},
      {"-O0 -minstruction-scheduling-level=2", true, false, TS_BASIC_BLOCK, false, true},
      {"-O0 -minstruction-scheduling-level=3", true, true, TS_BASIC_BLOCK, false, true},
      {"-O2 -msched-none", true, false, TS_BASIC_BLOCK, true, false},
      {"-O0 -msched-insns", true, false, TS_BASIC_BLOCK, false, true},
      {"-O0 -msched-block", true, true, TS_BASIC_BLOCK, false, true},
      {"-O0 -msched-interblock", true, true, TS_MUTUAL_MOST_LIKELY, false, true},
  };
  // Both kinds of disambiguation, by location and by resource, are held to the same column, since
  // they are expected to change together.
  for (const auto& c : cases) {
    run_with(c.options);
    EXPECT_EQ(P3OPT_compact, c.compact) << c.options;
    EXPECT_EQ(P3OPT_trace_length_extension, c.extended) << c.options;
    EXPECT_EQ(P3OPT_trace_picker_heuristic, c.picker) << c.options;
    EXPECT_EQ(P3OPT_constrain_in_sequence, c.in_sequence) << c.options;
    EXPECT_EQ(P3OPT_use_location_disambiguation, c.disambiguation) << c.options;
    EXPECT_EQ(P3OPT_use_resource_disambiguation, c.disambiguation) << c.options;
  }
}

// What each optimisation level sets, column by column; -1 marks a setting that the level leaves at its initial value.
TEST(Options, LevelSettingsAreTheDocumentedTable) {
  // A row gives a setting's name, its value at each level and the value it has when a level does
  // not touch it. The marker -1 can be told from a real expectation because the expected values
  // here are 0 or more. For instance, P2OPT_suppress_unreferenced_locals is 0 at -O0 and keeps its
  // initial 1 from -O1 on.
  const struct {
    const char* name;
    int values[5];  // -O0 to -O4
    int initial;
    int actual;
  } rows[] = {
      {"GLOB_opt_level", {0, 1, 2, 3, 4}, 0, 0},
      {"P1OPT_invoke_opp", {0, 0, 1, 1, 1}, 0, 0},
      {"P1OPT_generate_symbol_indirect_level", {0, -1, -1, -1, -1}, 1, 0},
      {"P1OPT_replace_unnamed_objects", {0, -1, -1, -1, -1}, 1, 0},
      {"P2OPT_opt_level", {0, 3, 3, 3, 3}, 0, 0},
      {"P2OPT_combine_64_bit_constants", {1, 0, 0, 0, 0}, 0, 0},
      {"P2OPT_compute_address_taken", {0, 1, 1, 1, 1}, 0, 0},
      {"P2OPT_load_constants", {1, 0, 0, 0, 0}, 0, 0},
      {"P2OPT_suppress_unreferenced_locals", {0, -1, -1, -1, -1}, 1, 0},
      {"P2OPT_use_intermediate_memory_ops", {0, 1, 1, 1, 1}, 0, 0},
      {"P2OPT_unroll_first_amount_ceiling", {1, 1, 8, 8, 8}, 0, 0},
      {"P2OPT_unroll_first_amount_floor", {1, 1, 8, 8, 8}, 0, 0},
      {"P3OPT_compact", {1, 1, 1, 1, 1}, 0, 0},
      {"P3OPT_constrain_in_sequence", {1, 0, 0, 0, 0}, 0, 0},
      {"P3OPT_trace_length_extension", {0, 0, 0, 0, 0}, 0, 0},
      {"P3OPT_trace_picker_heuristic",
       {TS_BASIC_BLOCK, TS_BASIC_BLOCK, TS_BASIC_BLOCK, TS_BASIC_BLOCK, TS_BASIC_BLOCK},
       0,
       0},
      {"P3OPT_use_location_disambiguation", {0, 1, 1, 1, 1}, 0, 0},
      {"P3OPT_use_resource_disambiguation", {0, 1, 1, 1, 1}, 0, 0},
  };
  // Looks a setting up by name at the moment of the call. The rows are built once, before the
  // first run, so a value stored in them then would be out of date after each run_with.
  const auto value_of = [](const std::string& name) {
// Makes the compared text out of the variable's own name, so the two cannot drift apart. The
// conversion to int brings booleans, numbers and the trace picker enumeration to one type that
// fits the table.
#define READ(setting) \
  if (name == #setting) return int(setting);
    // A chain of plain tests, each returning on a match. A name that matches none falls through to
    // the failure at the end, so a new row above also needs a READ here.
    READ(GLOB_opt_level)
        READ(P1OPT_invoke_opp) READ(P1OPT_generate_symbol_indirect_level) READ(P1OPT_replace_unnamed_objects)
            READ(P2OPT_opt_level) READ(P2OPT_combine_64_bit_constants) READ(P2OPT_compute_address_taken)
                READ(P2OPT_load_constants) READ(P2OPT_suppress_unreferenced_locals)
                    READ(P2OPT_use_intermediate_memory_ops) READ(P2OPT_unroll_first_amount_ceiling)
                        READ(P2OPT_unroll_first_amount_floor) READ(P3OPT_compact) READ(P3OPT_constrain_in_sequence)
                            READ(P3OPT_trace_length_extension) READ(P3OPT_trace_picker_heuristic)
                                READ(P3OPT_use_location_disambiguation) READ(P3OPT_use_resource_disambiguation)
#undef READ
                                    ADD_FAILURE()
        << name;
    // Reached only after the failure for an unknown name. The value is neither an expected
    // setting, which is 0 or more, nor the marker -1, so it cannot pass for a match.
    return -2;
  };
  // Works through the table column by column, because one run sets all the settings of a level.
  // The level alone is enough of a command line here, without an input file.
  for (int level = 0; level <= 4; ++level) {
    run_with("-O" + std::to_string(level));
    for (const auto& row : rows) {
      const int expected = row.values[level];
      // A non-negative entry is the value the level must produce, and -1 sends the comparison to
      // the initial value. P2OPT_opt_level at -O1 must be 3, while P1OPT_replace_unnamed_objects
      // at -O1 must still be 1.
      if (expected >= 0)
        EXPECT_EQ(value_of(row.name), expected) << row.name << " at -O" << level;
      else
        EXPECT_EQ(value_of(row.name), row.initial) << row.name << " at -O" << level;
    }
  }
  // Below -O2 the optimisation options of the front end call for the pre-pass; -Og changes none of these settings.
  for (const char* options : {"-O0 -finline-functions", "-O1 -fopenmp", "-O0 -mparallel"}) {
    // The table has 0 for the pre-pass at both of these levels, so a true here comes from the
    // second option on the line.
    run_with(options);
    EXPECT_TRUE(P1OPT_invoke_opp) << options;
  }
  // The opposite case: level 2 would call the pre-pass, and the explicit -Zhigh_opt=0 keeps it
  // off.
  run_with("-O2 -Zhigh_opt=0");
  EXPECT_FALSE(P1OPT_invoke_opp);
}

// The first retain option that is on decides; the order of the options on the command line does not.
TEST(Options, RetainedAccessesAreTheDocumentedTable) {
  // The empty row is the default, where every kind of access is retained. Naming one kind drops
  // the rest, so -mretain-load leaves loads only. In the last row gather is tested before store
  // and decides, although store comes first on the line; in the row before it, -mretain-all
  // outweighs -mretain-none.
  const struct {
    const char* options;
    bool gather, load, scatter, store;
  } cases[] = {
      {"", true, true, true, true},
      {"-mretain-gather", true, false, false, false},
      {"-mretain-list-vector", true, false, true, false},
      {"-mretain-load", false, true, false, false},
      {"-mretain-scatter", false, false, true, false},
      {"-mretain-store", false, false, false, true},
      {"-mretain-none", false, false, false, false},
      {"-mretain-none -mretain-all", true, true, true, true},
      {"-mretain-store -mretain-gather", true, false, false, false},
  };
  for (const auto& c : cases) {
    // The input file keeps the first case from being an empty command line, which ends the run
    // with an error.
    run_with(std::string(c.options) + " x.ll");
    EXPECT_EQ(P2OPT_vec_retain_gather, c.gather) << c.options;
    EXPECT_EQ(P2OPT_vec_retain_load, c.load) << c.options;
    EXPECT_EQ(P2OPT_vec_retain_scatter, c.scatter) << c.options;
    EXPECT_EQ(P2OPT_vec_retain_store, c.store) << c.options;
  }
}

// Up to eight digits repeat in both halves; past eight, the leading ones alone form the upper half.
TEST(Options, StackPatterns) {
  // "0x1234abCD" has eight digits, so both halves are 1234abcd. "0xF" is filled up with zeros to
  // 0000000f in both. "0x000000001" has nine digits: the first alone forms the upper half, 0, and
  // the other eight the lower, 1, so zeros in front change the result. The nan patterns repeat a
  // 32-bit quiet NaN. snan is one 64-bit signalling NaN, while snanf repeats a 32-bit one.
  const std::pair<std::string, uint64_t> cases[] = {
      {"0x", 0},
      {"0x1234abCD", 0x1234abcd1234abcd},
      {"0x000000001", 1},
      {"0x1fffffffe", 0x1fffffffe},
      {"0x123456789abcdef0", 0x123456789abcdef0},
      {"0xF", 0xf0000000f},
      {"zero", 0},
      {"nan", 0x7fffffff7fffffff},
      {"nanf", 0x7fffffff7fffffff},
      {"snan", 0x7ff4000000000000},
      {"snanf", 0x7fa000007fa00000},
  };
  for (const auto& [text, pattern] : cases) {
    // The flag and the pattern are checked separately, because "0x" and "zero" give the pattern 0,
    // which by itself could not be told from no initialisation at all.
    run_with("-minit-stack=" + text);
    EXPECT_TRUE(P2OPT_init_stack) << text;
    EXPECT_EQ(init_stack_pattern, pattern) << text;
  }
  // Without the option the flag is off again, so nothing of the run before is left.
  run_with("x.ll");
  EXPECT_FALSE(P2OPT_init_stack);
}

// The range starts at from and stops before to, so {2, 4} of "xxFe" reads "Fe", and equal bounds
// give 0. A character that is no hex digit counts as 0 but still takes up a place: "1g2" gives
// 0x102. The result has 32 bits, so of nine digits the first is shifted out, leaving 0x23456789
// from "123456789".
TEST(Options, HexDigitsValue) {
  const struct {
    size_t from, to;
    const char* text;
    uint32_t value;
  } cases[] = {
      {0, 0, "ff", 0},       {1, 1, "ff", 0},           {0, 2, "ff", 0xff},         {0, 4, "aBc9", 0xabc9},
      {1, 3, "0x7f", 0x07},  {0, 3, "1g2", 0x102},      {0, 9, "123456789", 0x23456789}, {2, 4, "xxFe", 0xfe},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex_digits_value(c.from, c.to, c.text), c.value) << c.text << " " << c.from << ".." << c.to;
}

// Steps that act only under a condition, or that take a value of their own.
TEST(Options, ConditionalSteps) {
  // Line numbers come with both forms of -traceback, but the additional traceback information only
  // with the verbose one. The second run also shows that the flag does not outlast the first.
  run_with("-traceback=VERBOSE x.ll");
  EXPECT_TRUE(P3OPT_emit_line_numbers && P3OPT_emit_traceback_info);
  run_with("-traceback=brief x.ll");
  EXPECT_TRUE(P3OPT_emit_line_numbers);
  EXPECT_FALSE(P3OPT_emit_traceback_info);

  // The value both becomes a list of two section names in one string, where a single section gives
  // just its own name.
  run_with("-fcfi-sections=both x.ll");
  EXPECT_STREQ(P3OPT_cfi_sections, ".debug_frame, .eh_frame");
  run_with("-fcfi-sections=eh_frame x.ll");
  EXPECT_STREQ(P3OPT_cfi_sections, ".eh_frame");

  // The limit counts only while advancing gathers is on. With the feature turned off, the given 7
  // is ignored and the setting stays at 56.
  run_with("-mvector-advance-gather -mvector-advance-gather-limit=7 x.ll");
  EXPECT_TRUE(P2OPT_vec_advance_vgt && P3OPT_sequence_vgt);
  EXPECT_EQ(P2OPT_vec_advance_vgt_hard_limit, 7);
  run_with("-mno-vector-advance-gather -mvector-advance-gather-limit=7 x.ll");
  EXPECT_FALSE(P2OPT_vec_advance_vgt || P3OPT_sequence_vgt);
  EXPECT_EQ(P2OPT_vec_advance_vgt_hard_limit, 56);

  // -Zverbose alone gives mode 2, and together with -v the mode is 1, so the two do not add up.
  run_with("-Zverbose x.ll");
  EXPECT_EQ(GLOB_verbose_mode, 2);
  run_with("-Zverbose -v x.ll");
  EXPECT_EQ(GLOB_verbose_mode, 1);

  // The no- form must bring both settings to 0, the plain count and the one for nests, although a
  // count of 9 was given before it. The run after it shows that the 9 gets through when nothing
  // cancels it.
  run_with("-floop-unroll-completely=9 -fno-loop-unroll-completely x.ll");
  EXPECT_EQ(P1OPT_unroll_completely, 0);
  EXPECT_EQ(P1OPT_unroll_completely_nest, 0);
  run_with("-floop-unroll-completely=9 x.ll");
  EXPECT_EQ(P1OPT_unroll_completely, 9);

  // Three settings follow this one choice. Assuming no argument aliases allows the first two, and
  // the third, which disables the assumption, must have the opposite value.
  run_with("-fargument-noalias x.ll");
  EXPECT_TRUE(P1OPT_detect_scalar_argument && P2OPT_rvd_use_var_info_base_pointer);
  EXPECT_FALSE(P2OPT_dis_argument_alias);
  run_with("-fargument-alias x.ll");
  EXPECT_FALSE(P1OPT_detect_scalar_argument || P2OPT_rvd_use_var_info_base_pointer);
  EXPECT_TRUE(P2OPT_dis_argument_alias);
}

TEST(Options, ErrorsEndTheRun) {
  // Pairs a command line with a pattern for its stderr. A pattern without anchors may match
  // anywhere, while one between ^ and $ fixes the whole output: "^$" demands silence, and the one
  // for "-quiet -O5 -mxyz" allows a single line, so the warning about -mxyz must have been
  // suppressed. The first line with -fxyz shows that checking goes on after a fatal message, as
  // the warning for -kxyz still follows. -Werror changes only messages for options after it.
  // 2147483648 is one more than a 32-bit int holds, and the -minit-stack value has seventeen
  // digits where sixteen fit.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Internal Error: Compiler was invoked with incorrect options"},
      {"-fxyz -kxyz", "simdgen:   Fatal: unrecognized option '-fxyz'\nsimdgen: Warning: unrecognized option '-kxyz'"},
      {"-Werror -kxyz", "Fatal: unrecognized option '-kxyz'"},
      {"-kxyz -Werror", "Warning: unrecognized option '-kxyz'"},
      {"-quiet -O5 -mxyz", "^[^\n]*'-O5'\n$"},
      {"a.ll -o", "missing argument to '-o'"},
      {"-o o.s a.ll b.ll", "cannot specify '-o' with multiple files \\('a.ll', 'b.ll'\\)"},
      {"-o o.s a.ll b.c", "cannot specify '-o' with multiple files"},
      {"-", "'-E' or '-x' required"},
      {"-MP", "cannot specify '-MP' without '-M'"},
      {"-floop-count=0", "invalid argument to '-floop-count'"},
      {"-floop-count=2147483648", "invalid argument"},
      {"-fouterloop-unroll-max-times=6", "invalid argument"},
      {"-mopt-limit-number-of-calls=x", "invalid argument"},
      {"-Zfoo", "^simdgen:   Fatal: unrecognized option '-Zfoo'\n$"},
      {"-Zdfoo", "^$"},
      {"-Zffoo", "^$"},
      {"-Zhigh_opt=", "^simdgen:   Fatal: unrecognized option '-Zhigh_opt='\n$"},
      {"-fdiag-parallel=3", "invalid argument"},
      {"-minit-stack=0x12345678123456781", "invalid argument"},
      {"-std=c89", "invalid argument to '-std'"},
      {"-x c", "invalid argument to '-x'"},
      {"-qDGOPT_show_graph=yes", "^Expecting boolean: yes\n$"},
      {"-qGLOB_opt_level=3x", "Expecting integer: 3x"},
      {"-qP2OPT_vec_vwork_ratio=0.5x", "Expecting real number: 0.5x"},
      {"-qP3OPT_trace_picker_heuristic=X", "Expected trace picker heuristic: X"},
      {"-qP3OPT_bank_stall_heuristic=X", "^Expected bank stall heuristic: X\n$"},
      {"-qP3OPT_expect_heuristic=X", "^Expected expect heuristic: X\n$"},
      {"-qGLOB_ftn_dummy_arg_restrict=X", "^Unexpected argument restriction: X\n$"},
      {"-qGLOB_round_mode=X", "^Unexpected round mode: X\n$"},
      {"-qGLOB_source_language=X", "^Unexpected source language: X\n$"},
      {"-qGLOB_machine_type=X", "^Unexpected machine type: X\n$"},
      {"-qGLOB_info_output_file=no/such/folder/x", "^Can't open file no/such/folder/x for write\n$"},
  };
  // EXPECT_EXIT runs the command line in a child process, so neither the exit nor the changed
  // settings reach this one. Each pair must end with status 1.
  for (const auto& [options, message] : cases) EXPECT_EXIT(run_with(options), ExitedWithCode(1), message) << options;
}

// Compares the complete stderr text, so an additional or a lost warning fails too. The order is
// not that of the command line: the warning for -dI comes before the one for -std=c99, which was
// given earlier.
TEST(Options, WarningsLetItGoOn) {
  EXPECT_EQ(stderr_of([] { run_with("-fPIE -std=c99 -dI -qNO_SUCH=1 -mopt-limit-number-of-calls=0"); }),
            "simdgen: Warning: '-fPIE' is not supported and ignored\n"
            "simdgen: Warning: cannot specify '-dI' without '-E' and ignored\n"
            "simdgen: Warning: '-std=c99' is valid for C but not for C++\n"
            "simdgen: Warning: Unknown compiler option: -qNO_SUCH=1\n");
  // A standard that does not fit the language is replaced by the default, gnu++14, instead of
  // ending the run, and the -dI that was warned about has no effect. The limit of 0 is accepted
  // without a warning and passed on.
  EXPECT_EQ(OPT_VAR_std, STD_GNUXX14);
  EXPECT_FALSE(P1OPT_output_include_line);
  EXPECT_EQ(P2OPT_limit_num_of_calls, 0);
}

// A limit below 0 is taken and leaves the routine's limit as it was; an empty stream name gives no stream.
TEST(Options, WhatIsTakenButChangesNothing) {
  // No message at all is expected. The option's own variable keeps -5, but the limit that the
  // routine uses stays at 100000, since a negative number is not handed on.
  EXPECT_EQ(stderr_of([] { run_with("-mopt-limit-number-of-blocks=-5 -Zfullmsg -qGLOB_info_output_file= x.ll"); }), "");
  EXPECT_EQ(OPT_VAR_mopt_limit_number_of_blocks, -5);
  EXPECT_EQ(P2OPT_limit_num_of_bblocks, 100000);
  // Stops the test if the pointer is null, because the write below needs a stream. That stream
  // must accept text without showing it, so code that writes information need not ask first
  // whether there is a place for it.
  ASSERT_NE(info_output_file, nullptr);
  EXPECT_NE(info_output_file, stderr);
  EXPECT_GE(fputs("dropped", info_output_file), 0);
  // Zero is where passing on begins: unlike -5, it replaces the limit of 100000.
  run_with("-mopt-limit-number-of-blocks=0 x.ll");
  EXPECT_EQ(P2OPT_limit_num_of_bblocks, 0);
}

// The statuses tell two kinds of failure apart: 1 when no output name is known, and 3 when the
// system refuses to open or write the file.
TEST(Options, OutputFileFailures) {
  // Goes through the normal order: options first, since they give the file name, then open, write
  // and close. It runs only in the child processes of the checks below.
  const auto write_to = [](const std::string& options) {
    run_with(options);
    open_asm_output_file();
    fputs("text", asm_output_file);
    // Pushes the text out before the close, so that on a full device the write fails here, where
    // the result is not looked at. Closing must still report it, which requires that the earlier
    // failure of the stream is not forgotten.
    fflush(asm_output_file);
    close_asm_output_file();
  };
  EXPECT_EXIT(write_to("a.ll"), ExitedWithCode(1),
              "^simdgen: Internal Error: Assembler source file is not specified.\n$");
  EXPECT_EXIT(write_to("-o /no/such/folder"), ExitedWithCode(3), "Could not open file");
  // /dev/full can be opened, but writing to it fails for lack of space, which makes it a test for
  // errors that show up only after a successful open.
  EXPECT_EXIT(write_to("-o /dev/full"), ExitedWithCode(3), "Could not close file");
}

// The assembly's own buffer reaches the file when it is closed, where a failed write is still reported. The file
// takes the place of the old one only then: a process that ends without closing it, as every fatal path does, leaves
// the old file and no temporary beside it.
TEST(Options, BufferedAssemblyReachesTheFileWhenClosed) {
  // A folder of its own lets the test count what is in it, so a stray temporary file shows up.
  const std::string folder = testing::TempDir() + "buffered/";
  const std::string name = folder + "out.s";
  // Writes through asm_write and not fputs, so the text is in the assembly's own buffer when the
  // close begins. With close false, the child ends through exit while the output is still open, as
  // a run that breaks off would.
  const auto write_through_buffer = [](const std::string& options, bool close) {
    run_with(options);
    open_asm_output_file();
    asm_write("\tnop\n");
    if (close) close_asm_output_file();
    exit(0);
  };
  // Reads the file anew on each call and gives an empty string if it cannot be opened, so a
  // vanished file fails the comparison as well. The character is kept as an int because EOF has to
  // differ from every byte value.
  const auto contents = [&] {
    std::string text;
    if (FILE* file = fopen(name.c_str(), "r")) {
      for (int c; (c = fgetc(file)) != EOF;) text += char(c);
      fclose(file);
    }
    return text;
  };
  // Nothing is flushed by hand here, unlike in the test before, so it is the close that first
  // writes the text and has to notice the failure.
  EXPECT_EXIT(write_through_buffer("-o /dev/full", true), ExitedWithCode(3), "Could not close file");
  // Clears away what an aborted earlier run may have left, which would spoil the count of files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  // For both endings the old file is written afresh, so the second pass does not depend on the
  // first. Without a close the file must still read "old", with one it must hold the new text
  // only.
  for (const bool close : {false, true}) {
    FILE* old = fopen(name.c_str(), "w");
    fputs("old\n", old);
    fclose(old);
    // The child does the writing, and its exit is part of the check. The file system is shared, so
    // this process can look at the result afterwards.
    EXPECT_EXIT(write_through_buffer("-o " + name, close), ExitedWithCode(0), "");
    EXPECT_EQ(contents(), close ? "\tnop\n" : "old\n");
    // Counts the entries of the folder, where an empty iterator marks the end. The one entry
    // allowed is out.s itself, so a temporary under another name would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "a temporary is left";
  }
  std::filesystem::remove_all(folder);
}

// The suffix table, in its order: each suffix gives its kind, compared letter case and all.
TEST(Options, SuffixesGiveTheDocumentedKinds) {
  // Besides the listed pairs, this is the set of spellings that are allowed to match: the loop
  // below takes a suffix in other letter case for unknown unless it has a row of its own here.
  const std::pair<const char*, input_kind> suffixes[] = {
      {"c", INPUT_C},
      {"h", INPUT_C_HEADER},
      {"i", INPUT_PREPROCESSED_C},
      {"C", INPUT_CXX},
      {"c++", INPUT_CXX},
      {"C++", INPUT_CXX},
      {"cc", INPUT_CXX},
      {"CC", INPUT_CXX},
      {"cpp", INPUT_CXX},
      {"CPP", INPUT_CXX},
      {"cp", INPUT_CXX},
      {"cxx", INPUT_CXX},
      {"H", INPUT_CXX_HEADER},
      {"hh", INPUT_CXX_HEADER},
      {"hpp", INPUT_CXX_HEADER},
      {"hp", INPUT_CXX_HEADER},
      {"hxx", INPUT_CXX_HEADER},
      {"h++", INPUT_CXX_HEADER},
      {"tcc", INPUT_CXX_HEADER},
      {"ii", INPUT_PREPROCESSED_CXX},
      {"f", INPUT_FIXED_FORTRAN},
      {"for", INPUT_FIXED_FORTRAN},
      {"ftn", INPUT_FIXED_FORTRAN},
      {"f90", INPUT_FREE_FORTRAN},
      {"f95", INPUT_FREE_FORTRAN},
      {"f03", INPUT_FREE_FORTRAN},
      {"f08", INPUT_FREE_FORTRAN},
      {"i90", INPUT_FREE_FORTRAN},
      {"fpp", INPUT_FIXED_FORTRAN_WITH_CPP},
      {"FPP", INPUT_FIXED_FORTRAN_WITH_CPP},
      {"F", INPUT_FIXED_FORTRAN_WITH_CPP},
      {"FOR", INPUT_FIXED_FORTRAN_WITH_CPP},
      {"FTN", INPUT_FIXED_FORTRAN_WITH_CPP},
      {"F90", INPUT_FREE_FORTRAN_WITH_CPP},
      {"F95", INPUT_FREE_FORTRAN_WITH_CPP},
      {"F03", INPUT_FREE_FORTRAN_WITH_CPP},
      {"F08", INPUT_FREE_FORTRAN_WITH_CPP},
      {"bc", INPUT_LLVM_IR},
      {"ll", INPUT_LLVM_IR},
      {"o", INPUT_OBJECT},
      {"a", INPUT_OBJECT},
      {"s", INPUT_ASSEMBLER},
      {"S", INPUT_ASSEMBLER_WITH_CPP},
      {"so", INPUT_OBJECT},
  };
  for (const auto& [suffix, kind] : suffixes) {
    // The folder has a dot as well, so a search for the suffix that started at the first dot would
    // find the wrong one.
    EXPECT_EQ(input_kind_of_file(std::string("dir.x/name.") + suffix), kind) << suffix;
    std::string other_case = suffix;
    // Swaps the case of each letter: "f90" becomes "F90" and "c++" becomes "C++", while digits and
    // plus signs stay.
    for (char& c : other_case) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
    // Skips spellings that have a row of their own, such as "C" made from "c", whose kind is
    // checked there. What remains, such as "Hpp" never arising but "HPP" from "hpp", must be
    // unknown.
    if (other_case != suffix && !std::count_if(std::begin(suffixes), std::end(suffixes),
                                               [&](const auto& row) { return other_case == row.first; }))
      EXPECT_EQ(input_kind_of_file("name." + other_case), INPUT_UNKNOWN) << other_case;
  }
  // These are the edges: an unknown capital spelling, a dot with nothing after it, a library
  // version of several numbers, and a suffix that merely begins with "so".
  EXPECT_EQ(input_kind_of_file("name.LL"), INPUT_UNKNOWN);
  EXPECT_EQ(input_kind_of_file("name."), INPUT_UNKNOWN);
  EXPECT_EQ(input_kind_of_file("lib.so.6.1"), INPUT_OBJECT);
  EXPECT_EQ(input_kind_of_file("lib.sox.6"), INPUT_UNKNOWN);

  // Several kinds share a name, since fixed and free form, with or without preprocessing, are all
  // "fortran". Object files, 0 and a number that belongs to none of the kinds give "none".
  const std::pair<int, const char*> names[] = {{INPUT_ASSEMBLER, "assembler"},
                                               {INPUT_ASSEMBLER_WITH_CPP, "assembler-with-cpp"},
                                               {INPUT_C, "c"},
                                               {INPUT_C_HEADER, "c-header"},
                                               {INPUT_CXX, "c++"},
                                               {INPUT_CXX_HEADER, "c++-header"},
                                               {INPUT_FIXED_FORTRAN, "fortran"},
                                               {INPUT_FIXED_FORTRAN_WITH_CPP, "fortran"},
                                               {INPUT_FREE_FORTRAN, "fortran"},
                                               {INPUT_FREE_FORTRAN_WITH_CPP, "fortran"},
                                               {INPUT_OBJECT, "none"},
                                               {INPUT_PREPROCESSED_C, "c"},
                                               {INPUT_PREPROCESSED_CXX, "c++"},
                                               {INPUT_LLVM_IR, "llvm-ir"},
                                               {0, "none"},
                                               {0x2000, "none"}};
  for (const auto& [kind, name] : names) EXPECT_STREQ(input_kind_name(kind), name) << kind;
}

TEST(Options, StandardCodesAndNames) {
  // Code 0 means that the text is not accepted. "c89", "c++03" and "gnu++03" are refused here
  // although the names below have places for them, which explains why the codes skip 2, 8 and 13.
  // Case matters, and a display name such as "K&R" is not a spelling that an option may use.
  const std::pair<const char*, int> codes[] = {
      {"kr", 1},      {"c99", 3},    {"c11", 4},    {"gnu89", 5},    {"gnu99", 6},    {"gnu11", 7},    {"c++11", 9},
      {"c++14", 10},  {"c++17", 11}, {"c++20", 12}, {"gnu++11", 14}, {"gnu++14", 15}, {"gnu++17", 16}, {"gnu++20", 17},
      {"f95", 18},    {"f2003", 19}, {"f2008", 20}, {"f2015", 21},   {"f2018", 22},   {"c89", 0},      {"c++03", 0},
      {"gnu++03", 0}, {"K&R", 0},    {"C99", 0},    {"", 0}};
  for (const auto& [text, code] : codes) EXPECT_EQ(std_code(text), code) << text;
  // A null text counts as unknown, so a caller need not test for it first.
  EXPECT_EQ(std_code(nullptr), 0);

  // The position in this list is the code. The "unknown" at the end stands for 23, one past the
  // last standard, and so checks the upper bound as the first entry checks code 0. Names for
  // display differ from the option text: "f2003" is shown as "Fortran 2003".
  const char* const names[] = {"unknown",    "K&R",          "c89",          "c99",          "c11",          "gnu89",
                               "gnu99",      "gnu11",        "c++03",        "c++11",        "c++14",        "c++17",
                               "c++20",      "gnu++03",      "gnu++11",      "gnu++14",      "gnu++17",      "gnu++20",
                               "Fortran 95", "Fortran 2003", "Fortran 2008", "Fortran 2015", "Fortran 2018", "unknown"};
  for (int code = 0; code < int(std::size(names)); ++code) EXPECT_STREQ(std_name(code), names[code]) << code;

  // The debug level follows -O4 as number 5 in this list, so its name cannot be made by putting
  // the number after "-O".
  const char* const levels[] = {"-O0", "-O1", "-O2", "-O3", "-O4", "-Og"};
  for (int level = 0; level < int(std::size(levels)); ++level) EXPECT_STREQ(opt_level_name(level), levels[level]);
}

// Every entry of the dump, in its order, with its label padded to 25 columns.
TEST(Options, ValueDumpListsEveryEntryInOrder) {
  // These are the labels as the dump prints them, compared letter for letter, so they need not
  // equal the spelling of the options. Their order counts too, and a new dump entry needs its
  // label at the same place here.
  const std::vector<std::string> labels = {"--sysinclude",
                                           "--syslibrary",
                                           "-B",
                                           "-C",
                                           "-E",
                                           "-H",
                                           "-I-",
                                           "-M",
                                           "-MD",
                                           "-MF",
                                           "-MP",
                                           "-MT",
                                           "-O",
                                           "-P",
                                           "-S",
                                           "-Wdiv-by-zero",
                                           "-Warray-bounds",
                                           "-Wextension",
                                           "-Wenum_compare",
                                           "-Wfloat-conversion",
                                           "-Wimplicit-function-declaration",
                                           "-Wimplicit-int",
                                           "-Wmissing-field-initializers",
                                           "-Wobsolescent",
                                           "-Wuninitialized",
                                           "-Wreturn-type",
                                           "-Wsign-conversion",
                                           "-Wunknown-pragma",
                                           "-Wunreachable-statement",
                                           "-Wunused",
                                           "-Wunused-but-set-parameter",
                                           "-Wunused-but-set-variable",
                                           "-Wunused-parameter",
                                           "-Wunused-value",
                                           "-Wunused-variable",
                                           "-ZV",
                                           "-Zdump_option",
                                           "-Zunknown-option-errors",
                                           "-Zinvoke_with",
                                           "-Zkeep_workfile",
                                           "-Zverbose",
                                           "-c",
                                           "-dD",
                                           "-dI",
                                           "-dM",
                                           "-dN",
                                           "-dependencies-output",
                                           "-faddress-taken-across-func",
                                           "-fallow-keyword-macros",
                                           "-fargument-alias",
                                           "-fargument-noalias",
                                           "-fassociative-math",
                                           "-fcfi-sections",
                                           "-fcheck-noexcept-violation",
                                           "-fcse-after-vectorization",
                                           "-fconst-string-literals",
                                           "-fdefer-inline-template-instantiation",
                                           "-fdiag-inline",
                                           "-fdiag-parallel",
                                           "-fdiag-system-header",
                                           "-fdiag-vector",
                                           "-fdisable-openmp-directive",
                                           "-fexceptions",
                                           "-fext-numeric-literals",
                                           "-ffast-math",
                                           "-ffast-math-ignore-throw",
                                           "-ffor-scope",
                                           "-fgnu89-inline",
                                           "-ffolding-self-division",
                                           "-fignore-induction-variable-overflow",
                                           "-fignore-volatile",
                                           "-fimplicit-include",
                                           "-finline",
                                           "-finline-copy-arguments",
                                           "-finline-functions",
                                           "-finline-max-depth",
                                           "-finline-max-function-size",
                                           "-finline-max-times",
                                           "-finstrument_functions",
                                           "-fintrinsic-modules-path",
                                           "-fipa",
                                           "-fivdep",
                                           "-floop-collapse",
                                           "-floop-count",
                                           "-floop-fusion",
                                           "-floop-interchange",
                                           "-floop-last-value",
                                           "-floop-normalize",
                                           "-floop-sparse",
                                           "-floop-split",
                                           "-floop-strip-mine",
                                           "-floop-unroll",
                                           "-floop-unroll-complete",
                                           "-floop-unroll-completely",
                                           "-fno-loop-unroll-complete",
                                           "-fno-loop-unroll-completely",
                                           "-floop-unroll-complete-nest",
                                           "-floop-unroll-completely-nest",
                                           "-floop-unroll-max-times",
                                           "-fmatrix-multiply",
                                           "-fmove-loop-invariants",
                                           "-fmove-loop-invariants-if",
                                           "-fmove-loop-invariants-unsafe",
                                           "-fmove-nested-loop-invariants-outer",
                                           "-fnaked-ivdep",
                                           "-fnamed-alias",
                                           "-fnamed-noalias",
                                           "-fnamed-noalias-aggressive",
                                           "-fopenmp",
                                           "-fopenmp-ignore-simd",
                                           "-fopenmp-ignore-taskloop",
                                           "-fouterloop-unroll",
                                           "-fouterloop-unroll-max-times",
                                           "-fpic",
                                           "-fprecise-math",
                                           "-freciprocal-math",
                                           "-fremove-unneeded-entities",
                                           "-freplace-loop-equation",
                                           "-frtti",
                                           "-fsigned-char",
                                           "-fstack-check",
                                           "-fstrict-aliasing",
                                           "-fsyntax-only",
                                           "-fthis-pointer-alias",
                                           "-fthis-pointer-noalias",
                                           "-cprobe",
                                           "-g",
                                           "-gdwarf",
                                           "-isysroot",
                                           "-icompiler",
                                           "-isystem",
                                           "-mbasic-cg",
                                           "-mcond-move-if",
                                           "-mformer-stl",
                                           "-mformer-valarray",
                                           "-mgenerate-il-file",
                                           "-mglibc",
                                           "-minit-stack",
                                           "-minline-memcpy-threshold",
                                           "-minstruction-scheduling-level",
                                           "-mlist-vector",
                                           "-mparallel",
                                           "-mparallel-innerloop",
                                           "-mparallel-omp-routine",
                                           "-mparallel-outerloop-strip-mine",
                                           "-mparallel-sections",
                                           "-mparallel-threshold",
                                           "-mno-parallel-threshold",
                                           "-mread-il-file",
                                           "-mretain-all",
                                           "-mretain-gather",
                                           "-mretain-list-vector",
                                           "-mretain-load",
                                           "-mretain-scatter",
                                           "-mretain-store",
                                           "-mreuse-short-lived-regs",
                                           "-msched",
                                           "-msched-trace-lentgh-limit",
                                           "-mschedule-chunk-size",
                                           "-mschedule-dynamic",
                                           "-mschedule-runtime",
                                           "-mschedule-static",
                                           "-msuppress-vector",
                                           "-mvector",
                                           "-mvector-intrinsic-check",
                                           "-mvector-compress",
                                           "-mvector-cse",
                                           "-mvector-dependency-test",
                                           "-mvector-fma",
                                           "-mvector-advance-gather",
                                           "-mvector-advance-gather-limit",
                                           "-mvector-iteration",
                                           "-mvector-iteration-unsafe",
                                           "-mvector-loop-count-test",
                                           "-mvector-merge-conditional",
                                           "-mvector-merge-conditional-block-limit",
                                           "-mvector-packed",
                                           "-mvector-power-to-explog",
                                           "-mvector-power-to-sqrt",
                                           "-mvector-precise-math",
                                           "-mvector-reduction",
                                           "-mvector-shortloop-reduction",
                                           "-mvector-threshold",
                                           "-mwork-vector-kind",
                                           "-nostartfiles",
                                           "-nostdinc",
                                           "-nostdinc++",
                                           "-nostdlib",
                                           "-observe",
                                           "-o",
                                           "-p",
                                           "-pedantic-errors",
                                           "-pg",
                                           "-runstat",
                                           "-pthread",
                                           "-quiet",
                                           "-rdynamic",
                                           "-report-append-mode",
                                           "-report-cg",
                                           "-report-diagnostics",
                                           "-report-format",
                                           "-report-inline",
                                           "-report-transform",
                                           "-report-option",
                                           "-report-vector",
                                           "-shared",
                                           "-static",
                                           "-static-orx",
                                           "-std",
                                           "-traceback",
                                           "-traditional",
                                           "-traditional-cpp",
                                           "-trigraphs",
                                           "-undef",
                                           "-v",
                                           "-w",
                                           "-x"};
  // Takes the whole dump as text, and the loop below recovers the labels from its lines.
  const std::string dump = stderr_of([] { run_with("-Zdump_option x.ll"); });
  std::vector<std::string> shown;
  // Moves from line to line by the position of the line breaks. It needs the dump to end with a
  // break, since the next start is worked out from the break that was found.
  for (size_t line = 0, end; line < dump.size(); line = end + 1) {
    end = dump.find('\n', line);
    const std::string text = dump.substr(line, end - line);
    // Searches from column 25, the padded width, so that a colon inside a short label is not taken
    // for the separator. A label longer than the padding pushes the separator further right and is
    // still found.
    const size_t colon = text.find(": ", 25);
    // Other output on stderr is left out: a line counts as an entry only if it starts with a dash
    // and has the separator.
    if (text[0] != '-' || colon == std::string::npos) continue;
    EXPECT_GE(colon, 25u) << text;
    // Cuts off the padding. For "-O" the last character that is not blank before the colon is at
    // 1, so the label is the first two characters.
    shown.push_back(text.substr(0, text.find_last_not_of(' ', colon - 1) + 1));
  }
  // Comparing the two lists as a whole finds a lost, an additional and a misplaced entry alike.
  EXPECT_EQ(shown, labels);
}

TEST(Options, ValueDump) {
  // Picks entries whose text is not simply the argument: a level is shown by name, -fPIC as 2,
  // "ir" as "llvm-ir", and an option without a value as "not specified". -fipa is TRUE through the
  // preset of -O3.
  const std::string dump = stderr_of([] { run_with("-Zdump_option -O3 -fPIC -cc -x ir -mno-parallel-threshold"); });
  // The line breaks at both ends of each pattern make it match a whole line, so that "-o" is not
  // found inside a longer label and nothing may follow the value.
  for (const char* line : {"\n-O                       : -O3\n", "\n-fpic                    : 2\n",
                           "\n-o                       : not specified\n", "\n-fipa                    : TRUE\n",
                           "\n-std                     : gnu11\n", "\n-mno-parallel-threshold  : 1\n",
                           "\n-x                       : llvm-ir\n"})
    EXPECT_TRUE(contains(dump, line));
}

// The dumps that only a debugger calls.
TEST(Options, DefinitionNodeAndFileDumps) {
  // Fixes the layout in full for one option. The id is taken from the enumeration and not written
  // out, so adding options does not break the expected text.
  EXPECT_EQ(stderr_of([] { dump_option_definition(OPT_ID_o); }),
            "Option definition ====\n  id: " + std::to_string(OPT_ID_o) +
                "\nname: -o\nkind: OPT_OF_COMPILER OPT_OF_ASSEMBLER OPT_OF_LINKER\ntype: SEPARATE_OR_JOIN\n"
                "value_type: string\n======================\n");
  EXPECT_TRUE(contains(stderr_of(dump_option_definitions),
                       "All option definitions\nOption definition ====\n  id: 0\n"
                       "name: unknown\nkind:\ntype: NO_MATCH\nvalue_type: (none)\n"));

  // The defaults come first, then the nodes are parsed, because parsing is what fills the list of
  // files that the last check dumps.
  set_option_defaults();
  FILE_NODE* files = nullptr;
  OPTION_NODE* list = make_option_nodes(words{"-Wl,a,b", "dir/k.ll"});
  stderr_of([&] { parse_option_nodes(list, &files); });
  // The dump writes to both streams: the pieces of a node's value go to stdout and the rest to
  // stderr. Hence two captures, one inside the other. "-Wl,a,b" gives "a b " and the input file,
  // which has no pieces, an empty line.
  testing::internal::CaptureStdout();
  const std::string nodes = stderr_of([&] { dump_option_nodes(list); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a b \n\n");
  EXPECT_TRUE(contains(nodes, "==== OPTION_NODE information ============\nid    : " + std::to_string(OPT_ID_Wl) +
                                  "\noption: -Wl,a,b\n"));
  EXPECT_TRUE(contains(nodes, "next  : 1\nvalue : \n==== OPTION_NODE"));
  // A null node gives a message and no crash, which suits a function called by hand from a
  // debugger.
  EXPECT_EQ(stderr_of([] { dump_option_node(nullptr); }), "option is NULL\n");
  // The base name has lost both folder and suffix. The kind is printed as the number behind the
  // enumerator, 16384 for LLVM IR.
  EXPECT_EQ(stderr_of([&] { dump_file_nodes(files); }),
            "==== FILE_NODE information ============\norig file : dir/k.ll\nwork file : dir/k.ll\nbase name : k\n"
            "kind      : 16384\nnext      : NO\noption    : dir/k.ll\n\n");
}

TEST(Settings, NamesAndValuesMayBeAbbreviated) {
  // "GLOB_opt" is the start of two names, GLOB_opt_func_begin and GLOB_opt_level, and only the
  // first is set, while the level keeps its default 2. "f" is enough for false, and a boolean
  // without a value becomes true. 5000000000 does not fit in 32 bits and must arrive whole. In
  // "P2OPT_vec_debug=a=b" the first equals sign ends the name and the second belongs to the value.
  run_with(
      "-qGLOB_opt=-7 -qDGOPT_show_graph=f -qDGOPT_show_position -qP3OPT_trace_picker_heuristic=TS_SIMPLE_MAX_P "
      "-qP2OPT_vec_loop_count=5000000000 -qP2OPT_vec_vwork_ratio=0.5 -qP2OPT_vec_debug=a=b -qP3OPT_trace_dump=");
  EXPECT_EQ(GLOB_opt_func_begin, -7);
  EXPECT_EQ(GLOB_opt_level, 2);
  EXPECT_FALSE(DGOPT_show_graph);
  EXPECT_TRUE(DGOPT_show_position);
  EXPECT_EQ(P3OPT_trace_picker_heuristic, TS_SIMPLE_MAX_PROB_MAX_EXPECT);
  EXPECT_EQ(P2OPT_vec_loop_count, 5000000000u);
  EXPECT_EQ(P2OPT_vec_vwork_ratio, 0.5);
  EXPECT_STREQ(P2OPT_vec_debug, "a=b");
  EXPECT_TRUE(P3OPT_trace_dump);  // an empty value is a prefix of "true"
}

// The vector's pieces, checking its count in slot 0 and its null slot.
words pieces_of(char** vector) {
  // The size includes slot 0, which holds the count as text, so three pieces give 4 and the pieces
  // stand in slots 1 to 3.
  const int size = argument_vector_size(vector);
  // With pieces present, the slot after the last one must be null. A vector of size 1 has no
  // pieces, and its further slots are not read.
  EXPECT_EQ(size == 1 ? nullptr : vector[size], nullptr);
  // Copies the pieces into strings before the vector is released. The vector is used up by this
  // call, so a caller checks its slots beforehand.
  words pieces = argument_vector_pieces(vector);
  free_argument_vector(vector);
  return pieces;
}

TEST(OptionStrings, QuotesProtectSeparators) {
  // The single quote stands inside double quotes and is an ordinary character there. The quotes
  // stay part of the piece, and runs of blanks give no empty pieces, so the result is three pieces
  // and the count "4".
  std::string text = " a \"b 'c\"  d";
  char** vector = split_option_string(text.data());
  EXPECT_STREQ(vector[0], "4");
  // The splitter marks the ends inside the given text instead of copying it. The text must
  // therefore be writable and has to outlive the vector.
  EXPECT_EQ(vector[1], text.data() + 1);  // the pieces end in the text itself
  EXPECT_EQ(pieces_of(vector), (words{"a", "\"b 'c\"", "d"}));
  // This splitter pays no heed to quotes: the blank inside them separates, giving "'a" and "b'".
  // Two commas in a row give no empty piece.
  EXPECT_EQ(pieces_of(split_at_blanks_and_commas("'a b',,c")), (words{"'a", "b'", "c"}));
  // Here a quote does protect a colon, and one that is not closed reaches to the end of the text,
  // so "'b:c" stays whole and a message reports it. The double colon again gives no empty piece.
  std::string colons = "a::'b:c";
  EXPECT_TRUE(contains(stderr_of([&] { EXPECT_EQ(pieces_of(split_colon_list(colons.data())), (words{"a", "'b:c"})); }),
                       "Unmatch"));
  // A null and an empty text both give a real vector with the count "1", so the caller can read
  // slot 0 and must release it as usual.
  for (char** none : {split_option_string(nullptr), split_at_blanks_and_commas("")}) {
    EXPECT_STREQ(none[0], "1");
    free_argument_vector(none);
  }
}

TEST(Opp, OptionTextAndStep) {
  // The text from the -Wo options is joined by commas and put after the options derived from the
  // settings. The derived part here is that of the default level 2.
  run_with("-Wo,x -Wo,y");
  EXPECT_STREQ(OPT_VAR_Wo,
               "-xoff=giy3b,-xoff=.e,-xoff=.s,-xoff=.3,-xoff=.0,-xoff=.4,-xoff=.s,-xoff=.i,-eauv59,-dchijlprs078,-g7,"
               "-fhixy4,-O2,-Vnoipa,-Vargumentoverlap,-Vnomatmul,-Vnoneighbors,-Vnopointeroverlap,-V5,x,y");

  // Collects the name of each hook as it is called, so that one comparison checks both which steps
  // ran and in what order.
  std::string steps;
  high_level_hooks hooks;
  hooks.recover_directives = [&] { steps += "recover "; };
  hooks.simplify_expressions = [&] { steps += "simplify "; };
  int lowest_shown = 4;
  // Returns the old value while storing the new one, which is what lets the code under test put
  // the severity back afterwards.
  hooks.set_lowest_shown_severity = [&](int severity) { return std::exchange(lowest_shown, severity); };
  hooks.invoke_opp = [&](const char* options) {
    // Records the severity in force during the call. The expected "opp(7)" shows that it had
    // already been raised from 4 when the optimizer ran.
    steps += "opp(" + std::to_string(lowest_shown) + ") ";
    return opp_dummy_invoke(options);
  };
  EXPECT_EQ(stderr_of([&] { run_high_level_optimization(hooks); }), ">>> OPP dummy version invoked.\n");
  // The directives are recovered and the expressions simplified only after the optimizer has
  // returned, and the severity is back at 4 at the end.
  EXPECT_EQ(steps, "opp(7) recover simplify ");
  EXPECT_EQ(lowest_shown, 4);
  // Fails only if opp_level_gate is on at the moment of the call. The fatal exit expected below
  // thus proves two things: that the gate is set around the call, and that a failure ends the run
  // with status 1.
  hooks.invoke_opp = [](const char*) { return opp_level_gate ? OPP_FAILED : OPP_SUCCEEDED; };
  EXPECT_EXIT(run_high_level_optimization(hooks), ExitedWithCode(1), "High-level optimization was failed");

  // Argument overlap is named only when one of its two options is in force.
  run_with("-O2");
  // The two variables are set by hand to reach the state where neither is on, which the options
  // themselves would not leave behind.
  OPT_VAR_fargument_alias = false;
  for (bool noalias : {true, false}) {
    // Clears the text before each build, because the variable holds the user's part before the
    // call and the complete list after it; otherwise the first result would be carried into the
    // second.
    OPT_VAR_fargument_noalias = noalias, OPT_VAR_Wo = nullptr;
    build_opp_options();
    // The neighbours are part of the pattern, so with both options off it proves that nothing
    // stands between -Vnoipa and -Vnomatmul.
    EXPECT_TRUE(contains(OPT_VAR_Wo, noalias ? "-Vnoipa,-Vnoargumentoverlap,-Vnomatmul" : "-Vnoipa,-Vnomatmul"));
  }

  // With the high-level optimizer turned off no list is built, and even the text that the user
  // gave with -Wo is dropped.
  run_with("-Zhigh_opt=0 -Wo,x");
  EXPECT_EQ(OPT_VAR_Wo, nullptr);
}

}  // namespace
