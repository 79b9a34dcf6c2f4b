// Derives the settings from the option variables, in one fixed order of steps: where two steps reach one setting the
// later wins, whatever the order of their options on the command line; -q comes last of all.

#include <strings.h>

#include <cstdlib>
#include <iterator>

#include "option/option_nodes.h"
#include "option/options.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

// This step runs before the early return in apply_compiler_options, so the file names and the
// message stream are set even when only a version is asked for.
void apply_files() {
  GLOB_cancel_restriction = OPT_VAR_ZZZ;
  GLOB_as_output_file_name = OPT_VAR_o;
  info_output_file = stderr;
  GLOB_listing_file_name = OPT_VAR_listing_file_name;
  GLOB_source_file_name = first_input_file_name;
  fatal_input_name = first_input_file_name;
}

void apply_warnings() {
  // Wall writes into the option variables themselves, so it has to come before the copies below,
  // which then see it through OPT_VAR_Wunused_variable. A warning of this group that was switched
  // off by itself comes back on. The parameter and but-set warnings are not in the group.
  if (OPT_VAR_Wall) {
    OPT_VAR_Warray_bounds = OPT_VAR_Wcomment = OPT_VAR_Wenum_compare = OPT_VAR_Wimplicit_function_declaration = true;
    OPT_VAR_Wimplicit_int = OPT_VAR_Wreturn_type = OPT_VAR_Wuninitialized = OPT_VAR_Wunknown_pragma = true;
    OPT_VAR_Wunused_variable = true;
  }
  warn_unused_but_set_parameter = OPT_VAR_Wunused_but_set_parameter;
  warn_unused_but_set_variable = OPT_VAR_Wunused_but_set_variable;
  warn_unused_parameter = OPT_VAR_Wunused_parameter;
  // Of the four settings here, this is the only one that OPT_VAR_Wunused reaches.
  warn_unused_variable = OPT_VAR_Wunused_variable || OPT_VAR_Wunused;
}

void apply_parallelism() {
  // These three lines only turn settings on; with none of the options the earlier values stay.
  // OPT_VAR_pthread sets GLOB_parallel alone, without OpenMP or automatic parallelisation.
  if (OPT_VAR_fopenmp) GLOB_parallel = P1OPT_openmp = true;
  if (OPT_VAR_mparallel || OPT_VAR_pthread) GLOB_parallel = true;
  if (OPT_VAR_mparallel) P1OPT_automatic_parallelization = true;
}

// Writes all six scheduling settings on each call, so a later call leaves nothing of an earlier
// one. It can run up to three times: from apply_level, then apply_scheduling_level, then
// apply_vectorizer.
void schedule_as(int msched) {
  const bool reorder = msched != MSCHED_NONE;
  P3OPT_compact = true;
  P3OPT_constrain_in_sequence = !reorder;
  P3OPT_use_location_disambiguation = P3OPT_use_resource_disambiguation = reorder;
  // Relies on the numeric order of the MSCHED constants: a new kind at or above MSCHED_BLOCK gets
  // trace extension too.
  P3OPT_trace_length_extension = msched >= MSCHED_BLOCK;
  P3OPT_trace_picker_heuristic = msched == MSCHED_INTERBLOCK ? TS_MUTUAL_MOST_LIKELY : TS_BASIC_BLOCK;
}

void apply_level(int level) {
  // The debug level leaves everything below at its earlier value, GLOB_opt_level and
  // P1OPT_invoke_opp included, even if inlining or OpenMP was asked for.
  if (level == OPT_LEVEL_DEBUG) return;
  const bool optimize = level > 0;
  GLOB_opt_level = level;
  // Inlining, OpenMP and automatic parallelisation need OPP even at levels 0 and 1. apply_reports
  // may still withdraw the request.
  if (level >= 2 || OPT_VAR_finline_functions || OPT_VAR_fopenmp || OPT_VAR_mparallel) P1OPT_invoke_opp = true;
  // Nothing sets these three back to true at higher levels; there they keep the values they had.
  if (!optimize) {
    P1OPT_generate_symbol_indirect_level = 0;
    P1OPT_replace_unnamed_objects = false;
    P2OPT_suppress_unreferenced_locals = false;
  }
  // Any positive level becomes 3 here, while GLOB_opt_level keeps the requested number. Level 1
  // thus gives 3 with an unroll amount of 1, and level 2 gives 3 with an amount of 8.
  P2OPT_opt_level = optimize ? 3 : 0;
  P2OPT_combine_64_bit_constants = P2OPT_load_constants = !optimize;
  P2OPT_compute_address_taken = P2OPT_use_intermediate_memory_ops = optimize;
  P2OPT_unroll_first_amount_ceiling = P2OPT_unroll_first_amount_floor = level >= 2 ? 8 : 1;
  schedule_as(optimize ? MSCHED_INSNS : MSCHED_NONE);
}

void apply_argument_aliasing() {
  // If both options are on, aliasing wins; if neither is, all three settings keep their values.
  // The first and third settings always move opposite to the second.
  if (OPT_VAR_fargument_alias) {
    P1OPT_detect_scalar_argument = false;
    P2OPT_dis_argument_alias = true;
    P2OPT_rvd_use_var_info_base_pointer = false;
  } else if (OPT_VAR_fargument_noalias) {
    P1OPT_detect_scalar_argument = true;
    P2OPT_dis_argument_alias = false;
    P2OPT_rvd_use_var_info_base_pointer = true;
  }
}

void apply_associativity() {
  P2OPT_aggressive_associative_transformation = OPT_VAR_faggressive_associative_math;
  P2OPT_associative_transformation = OPT_VAR_fassociative_math;
  // Unlike the two copies above, this only turns the settings on.
  if (OPT_VAR_fignore_induction_variable_overflow) P2OPT_ignore_integer_overflow = P2OPT_ivs_scan_i32 = true;
}

void apply_front_end_switches() {
  // The setting suppresses what the option asks for, hence the negation; the same holds for the
  // next line.
  P1OPT_supress_recording_noexcept_handler = !OPT_VAR_fcheck_noexcept_violation;
  P2OPT_suppress_cse_post_vector = !OPT_VAR_fcse_after_vectorization;
  P1OPT_defer_inline_template_instantiation = OPT_VAR_fdefer_inline_template_instantiation;
  P1OPT_openmp_directive = !OPT_VAR_fdisable_openmp_directive;
  P1OPT_ext_numeric_literals = OPT_VAR_fext_numeric_literals;
}

void apply_fast_math() {
  GLOB_fast_math = OPT_VAR_ffast_math;
  // The ignore-throw option has no effect by itself: fast math or OPT_VAR_mvector must be on as
  // well.
  P1OPT_ignore_throw_fast_math = OPT_VAR_ffast_math_ignore_throw && (OPT_VAR_ffast_math || OPT_VAR_mvector);
}

void apply_inlining_and_loops() {
  P1OPT_automatic_inlining = OPT_VAR_finline_functions;
  P1OPT_folding_self_division = OPT_VAR_ffolding_self_division;
  P1OPT_volatile = !OPT_VAR_fignore_volatile;
  P1OPT_crossfile_inlining_max_depth = OPT_VAR_finline_max_depth;
  P2OPT_profile_instrument_functions = OPT_VAR_finstrument_functions;
  P1OPT_loop_normalize = OPT_VAR_floop_normalize;
  // The "no" option beats any count given, for single loops here and for nests on the next line,
  // by forcing 0.
  P1OPT_unroll_completely = OPT_VAR_fno_loop_unroll_completely ? 0 : OPT_VAR_floop_unroll_completely;
  P1OPT_unroll_completely_nest = OPT_VAR_fno_loop_unroll_completely ? 0 : OPT_VAR_floop_unroll_completely_nest;
  P2OPT_lim_move_loop_invariants = OPT_VAR_fmove_loop_invariants;
  P2OPT_lim_move_loop_invariants_unsafe = OPT_VAR_fmove_loop_invariants_unsafe;
  P2OPT_lim_move_load_in_outer_loop = OPT_VAR_fmove_nested_loop_invariants_outer;
  P1OPT_naked_ivdep = OPT_VAR_fnaked_ivdep;
}

void apply_named_aliasing() {
  // The first option that is on decides, so plain noalias hides the aggressive form when both are
  // given. With none of them the settings stay as they were.
  if (OPT_VAR_fnamed_alias) {
    P2OPT_dis_named_alias = true;
    P2OPT_dis_named_noalias_aggressive = false;
  } else if (OPT_VAR_fnamed_noalias) {
    P2OPT_dis_named_alias = P2OPT_dis_named_noalias_aggressive = false;
  } else if (OPT_VAR_fnamed_noalias_aggressive) {
    P2OPT_dis_named_alias = false;
    P2OPT_dis_named_noalias_aggressive = true;
  }
}

void apply_arithmetic_and_analyses() {
  P2OPT_reciprocal_math = P2OPT_divide_to_multiply = OPT_VAR_freciprocal_math;
  P2OPT_ivr_replace_loop_equation = OPT_VAR_freplace_loop_equation;
  P1OPT_ignore_indunction_variable_overflow = OPT_VAR_freplace_loop_induction;
  P2OPT_dis_strict_aliasing = OPT_VAR_fstrict_aliasing;
  GLOB_syntax_only = OPT_VAR_fsyntax_only;
  // Without either option the setting keeps its earlier value.
  if (OPT_VAR_fthis_pointer_alias)
    P2OPT_dis_this_pointer_alias = true;
  else if (OPT_VAR_fthis_pointer_noalias)
    P2OPT_dis_this_pointer_alias = false;
}

void apply_debugging() {
  if (OPT_VAR_cprobe) P2OPT_profile_instrument_cprobe_functions = GLOB_emit_func_name_in_text = true;
  // Only turns things on. Line numbers may also be requested later by the traceback option in
  // apply_reports, so their absence here is not final.
  if (OPT_VAR_g != 0) {
    GLOB_emit_debug_info = GLOB_emit_dwarf_info = true;
    P3OPT_emit_line_numbers = P3OPT_emit_cfi_directive = true;
  }
  P1OPT_output_il_file = OPT_VAR_mgenerate_il_file;
}

// A pattern of up to eight digits fills both halves of the word.
uint64_t stack_pattern(std::string_view text) {
  // The names must be tested before the digits, because the code below drops the first two
  // characters without looking at them.
  if (text == "zero") return 0;
  // Each 32-bit half is a NaN as a float, and the whole word is a NaN as a double.
  if (text == "nan" || text == "nanf") return 0x7fffffff7fffffff;
  // All exponent bits are set, and the fraction is non-zero with its top bit clear, which makes a
  // signalling NaN as a double. The next line has the same form as a float, once in each half.
  if (text == "snan") return 0x7ff4000000000000;
  if (text == "snanf") return 0x7fa000007fa00000;
  constexpr size_t HALF_DIGITS = 8;
  // The text must have at least two characters here, since substr throws out_of_range for a start
  // beyond the end.
  const std::string_view digits = text.substr(2);
  const size_t count = digits.size();
  // The last eight digits form the lower half and those before them the upper. For 0x123456789
  // there are nine digits, so the upper half is 1 and the lower 0x23456789. Past sixteen digits
  // the leading ones are lost.
  if (count > HALF_DIGITS)
    return uint64_t(hex_digits_value(0, count - HALF_DIGITS, digits)) << 32 |
           hex_digits_value(count - HALF_DIGITS, count, digits);
  // Multiplying by 2^32 + 1 copies the value into both halves: 0xff becomes 0x000000ff000000ff.
  return hex_digits_value(0, count, digits) * 0x100000001ull;
}

void apply_scheduling_level() {
  // Indexed by the level: 1 and 2 mean the same, and interblock scheduling has no level of its
  // own, so it needs OPT_VAR_msched.
  static constexpr int scheduling_levels[] = {MSCHED_NONE, MSCHED_INSNS, MSCHED_INSNS, MSCHED_BLOCK};
  const int level = OPT_VAR_minstruction_scheduling_level;
  // A level outside 0 to 3 leaves the choice of apply_level in force.
  if (level >= 0 && level < int(std::size(scheduling_levels))) schedule_as(scheduling_levels[level]);
  // Has to follow schedule_as, which sets P3OPT_compact to true. An explicit OPT_VAR_msched,
  // handled later in apply_vectorizer, turns it on again.
  if (OPT_VAR_mbasic_cg) P3OPT_compact = false;
  if (OPT_VAR_mcond_move_if) P2OPT_sel_cost_ceiling = 40;
}

// A negative option leaves the setting alone; 0 counts as a real limit.
void override_limit(int& setting, int option) {
  if (option >= 0) setting = option;
}

void apply_limits_and_files() {
  override_limit(P2OPT_limit_num_of_bblocks, OPT_VAR_mopt_limit_number_of_blocks);
  override_limit(P2OPT_limit_num_of_calls, OPT_VAR_mopt_limit_number_of_calls);
  override_limit(P2OPT_limit_num_of_if_branches, OPT_VAR_mopt_limit_number_of_if_branches);
  override_limit(P2OPT_limit_num_of_stats, OPT_VAR_mopt_limit_number_of_insns);
  P2OPT_vec_list_vector = OPT_VAR_mlist_vector;
  P1OPT_parallel_omp_routine = OPT_VAR_mparallel_omp_routine;
  // A non-null list of IL files also puts the front end in cross-file inlining mode.
  if (OPT_VAR_mread_il_file) {
    P1OPT_input_il_file = P1OPT_in_crossfile_inlining = true;
    P1OPT_il_file_list = OPT_VAR_mread_il_file;
  }
}

// The first retain option that is on decides which vector accesses stay in registers.
void apply_retained_accesses() {
  static const struct {
    // A reference, so that the static table, built once, still reads the option's current value on
    // each call.
    const bool& option;
    bool gather, load, scatter, store;
  } retained[] = {
      {OPT_VAR_mretain_all, true, true, true, true},           {OPT_VAR_mretain_gather, true, false, false, false},
      {OPT_VAR_mretain_list_vector, true, false, true, false}, {OPT_VAR_mretain_load, false, true, false, false},
      {OPT_VAR_mretain_scatter, false, false, true, false},    {OPT_VAR_mretain_store, false, false, false, true}};
  // Cleared first, so that with no retain option on nothing is retained.
  P2OPT_vec_retain_gather = P2OPT_vec_retain_load = P2OPT_vec_retain_scatter = P2OPT_vec_retain_store = false;
  // Row order is the priority: with both the gather and the store option on, only gathers are
  // retained, and the first row beats all others.
  for (const auto& choice : retained) {
    if (!choice.option) continue;
    P2OPT_vec_retain_gather = choice.gather;
    P2OPT_vec_retain_load = choice.load;
    P2OPT_vec_retain_scatter = choice.scatter;
    P2OPT_vec_retain_store = choice.store;
    break;
  }
  P2OPT_reuse_short_lived_temps = OPT_VAR_mreuse_short_lived_regs;
}

void apply_vectorizer() {
  // The last call of schedule_as, so an explicit kind overrides both the optimisation level and
  // the scheduling level.
  if (OPT_VAR_msched != OPTION_NOT_GIVEN) schedule_as(OPT_VAR_msched);
  P3OPT_max_trace_length = OPT_VAR_msched_trace_length_limit;
  P2OPT_cse_vector = OPT_VAR_mvector_cse;
  P2OPT_use_vfdiv_instruction = OPT_VAR_mvector_floating_divide_instruction;
  P2OPT_generate_compound_operation = OPT_VAR_mvector_fma;
  P2OPT_vec_advance_vgt = P3OPT_sequence_vgt = OPT_VAR_mvector_advance_gather;
  // The limit is copied only when advancing is on; otherwise its earlier value stays.
  if (OPT_VAR_mvector_advance_gather) P2OPT_vec_advance_vgt_hard_limit = OPT_VAR_mvector_advance_gather_limit;
  P2OPT_vec_intrin_with_check = OPT_VAR_mvector_intrinsic_check;
  P2OPT_vec_iteration = OPT_VAR_mvector_iteration;
  P2OPT_vec_iteration_unsafe = OPT_VAR_mvector_iteration_unsafe;
  P2OPT_use_low_precise_divide_function = OPT_VAR_mvector_low_precise_divide_function;
  P2OPT_vec_chg_power_to_explog = OPT_VAR_mvector_power_to_explog;
  P2OPT_vec_chg_power_to_sqrt = OPT_VAR_mvector_power_to_sqrt;
  P2OPT_vec_precise_math = OPT_VAR_mvector_precise_math;
  P2OPT_vec_reduction = OPT_VAR_mvector_reduction;
  P2OPT_use_vfsqrt_instruction = OPT_VAR_mvector_sqrt_instruction;
  P2OPT_vec_threshold = OPT_VAR_mvector_threshold;
  if (OPT_VAR_mwork_vector_kind == WORK_VECTOR_NONE) P2OPT_vec_vwork_none = true;
}

void apply_reports() {
  P1OPT_report_cg = OPT_VAR_report_cg;
  P1OPT_report_diagnostics = OPT_VAR_report_diagnostics;
  P1OPT_report_format = OPT_VAR_report_format;
  P1OPT_report_inline = OPT_VAR_report_inline;
  P1OPT_report_option = OPT_VAR_report_option;
  P1OPT_report_vector = OPT_VAR_report_vector;
  P1OPT_report_diag_vector = OPT_VAR_fdiag_vector;
  P1OPT_report_diag_parallel = OPT_VAR_fdiag_parallel;
  P1OPT_report_diag_inline = OPT_VAR_fdiag_inline;
  P2OPT_suppress_vector = OPT_VAR_msuppress_vector;
  GLOB_generate_prof_interface = OPT_VAR_p || OPT_VAR_pg;
  // Any value turns on line numbers, even without debug information; only "verbose", in either
  // case, adds the traceback information.
  if (OPT_VAR_traceback) {
    P3OPT_emit_line_numbers = true;
    if (strcasecmp(OPT_VAR_traceback, "verbose") == 0) P3OPT_emit_traceback_info = true;
  }
  // Mode 1 wins when both options are on.
  if (OPT_VAR_v || OPT_VAR_Zverbose) GLOB_verbose_mode = OPT_VAR_v ? 1 : 2;
  // Must come after apply_level, whose request for OPP it withdraws, even one made for OpenMP or
  // inlining.
  if (high_opt_level == 0) P1OPT_invoke_opp = false;
}

bool apply_setting_option(const OPTION_NODE* node) {
  // An option without a value is handed on as an empty string instead of null.
  const char* assignment = get_value(node);
  return assign_setting(assignment ? assignment : "");
}

}  // namespace

// Shifts in four bits per digit, so "1F" gives 1, then 1 * 16 + 15 = 31. A character that is not a
// hexadecimal digit counts as 0, and only the last eight digits fit the result. The caller must
// keep the end of the range within the text.
uint32_t hex_digits_value(size_t from, size_t to, std::string_view text) {
  uint32_t value = 0;
  for (size_t at = from; at < to; at++) {
    const char c = text[at];
    const uint32_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    value = value << 4 | digit;
  }
  return value;
}

// Nearly everything is read from the option variables, which must be filled in beforehand; the
// list itself serves only the settings given with -q.
void apply_compiler_options(const OPTION_NODE* list) {
  apply_files();
  // For a version request all later settings keep their defaults, and -q is not applied either.
  if (OPT_VAR_version || OPT_VAR_ZV) return;

  apply_warnings();
  P1OPT_report_system_header = OPT_VAR_fdiag_system_header;
  apply_parallelism();
  apply_level(OPT_VAR_O);
  P1OPT_output_include_line = OPT_VAR_dI;
  P2OPT_rvd_address_taken_across_func = OPT_VAR_faddress_taken_across_func;
  apply_argument_aliasing();
  apply_associativity();
  if (OPT_VAR_fcfi_sections) P3OPT_cfi_sections = OPT_VAR_fcfi_sections;
  apply_front_end_switches();
  apply_fast_math();
  apply_inlining_and_loops();
  apply_named_aliasing();
  P1OPT_openmp_ignore_simd = OPT_VAR_fopenmp_ignore_simd;
  if (OPT_VAR_fPIC != PIC_NONE) P3OPT_generate_pic_object = true;
  apply_arithmetic_and_analyses();
  apply_debugging();
  if (OPT_VAR_minit_stack) {
    P2OPT_init_stack = true;
    init_stack_pattern = stack_pattern(OPT_VAR_minit_stack);
  }
  P1OPT_inline_memcpy_threshold = OPT_VAR_minline_memcpy_threshold;
  // Follows apply_level so that an explicit scheduling level replaces the one derived from -O.
  apply_scheduling_level();
  apply_limits_and_files();
  apply_retained_accesses();
  apply_vectorizer();
  apply_reports();

  // Goes through the list in order, so of two -q assignments to one setting the later wins. One
  // that fails only brings a warning, and the rest are still applied.
  for (const OPTION_NODE* node = list; node; node = node->next)
    if (node->id == OPT_ID_q && !apply_setting_option(node))
      print_message_args2("Warning:", "Unknown compiler option:", node->option.c_str());
}
