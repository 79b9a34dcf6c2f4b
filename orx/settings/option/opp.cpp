/*
 * Builds the comma-separated option text for OPP, the high-level optimiser, and runs OPP through
 * the front end's hooks. build_opp_options reads both option variables and derived settings, so it
 * needs apply_compiler_options to have run. It leaves the text in OPT_VAR_Wo, where
 * run_high_level_optimization picks it up for the optimiser and then does the expression clean-up
 * and the dumps. Since the earlier content of OPT_VAR_Wo is appended to the new text, building
 * twice would repeat the options.
 */
#include "option/opp.h"

#include <initializer_list>
#include <string>

#include "option/option_nodes.h"
#include "option/options.h"
#include "option/settings.h"
#include "util/fatal.h"

// True only while run_opp is inside the optimiser call.
bool opp_level_gate;

namespace {

struct letter_flag {
  char letter;
  bool on;
};

struct option_text {
  std::string text;

  void add(const std::string& item) { text += (text.empty() ? "" : ",") + item; }
  void add(const char* prefix, int64_t number) { add(prefix + std::to_string(number)); }

  // Two items: the letters that are on, and those that are off.
  void add_letters(std::string on, std::string off, std::initializer_list<letter_flag> flags) {
    // Each letter lands in exactly one of the two items, which already hold their prefixes; an
    // item that gets no letter is still added as the bare prefix.
    for (const letter_flag& flag : flags) (flag.on ? on : off) += flag.letter;
    add(on);
    add(off);
  }
};

// The upper bound keeps out any level value above OPT_LEVEL_MAX.
bool transforms_loops() { return OPT_VAR_O >= 2 && OPT_VAR_O <= OPT_LEVEL_MAX; }

void add_disabled_transformations(option_text& options) {
  if (!transforms_loops()) {
    // Here the individual loop options are not consulted at all.
    options.add("-xoff=giy38b,-xoff=.e,-xoff=.0,-xoff=.3,-xoff=.4,-xoff=.s,-xoff=.i");
    return;
  }
  options.add(OPT_VAR_O == 2 ? "-xoff=giy3b" : "-xoff=8");
  if (!OPT_VAR_floop_fusion) options.add("-xoff=.e");
  if (!OPT_VAR_floop_strip_mine) options.add("-xoff=.s");
  if (!OPT_VAR_fmove_loop_invariants_if) options.add("-xoff=.3");
  if (OPT_VAR_O == 2) options.add("-xoff=.0,-xoff=.4,-xoff=.s,-xoff=.i");
}

void add_letter_flags(option_text& options) {
  const bool loops = transforms_loops();
  const bool automatic = OPT_VAR_mparallel;
  // Inverted for two letters below: '5' in the first group and '7' in the second are on only when
  // nothing is parallel.
  const bool parallel = automatic || OPT_VAR_fopenmp;
  options.add_letters("-e", "-d",
                      {{'a', loops && OPT_VAR_fassociative_math},
                       {'c', automatic},
                       {'h', automatic && OPT_VAR_mparallel_sections},
                       {'i', automatic && OPT_VAR_mparallel_innerloop},
                       {'j', loops && OPT_VAR_fmatrix_multiply},
                       {'l', loops && OPT_VAR_O >= 3},
                       {'p', loops && OPT_VAR_floop_collapse},
                       {'r', loops && OPT_VAR_floop_split},
                       {'s', loops && OPT_VAR_floop_strip_mine},
                       {'u', loops && OPT_VAR_floop_last_value},
                       {'v', loops},
                       {'0', automatic && OPT_VAR_mno_parallel_threshold},
                       {'5', !parallel},
                       {'7', OPT_VAR_finline_functions},
                       {'8', OPT_VAR_finline_functions},
                       {'9', OPT_VAR_finline_copy_arguments}});
  // With neither parallelism nor outer-loop unrolling this adds "-g7,-fhixy4".
  options.add_letters("-g", "-f",
                      {{'h', parallel},
                       {'i', false},
                       {'x', loops && OPT_VAR_fouterloop_unroll},
                       {'y', automatic && OPT_VAR_mparallel_outerloop_strip_mine},
                       {'4', OPT_VAR_fopenmp},
                       {'7', !parallel}});
}

void add_loop_options(option_text& options) {
  options.add(OPT_VAR_fipa ? "-Vipa" : "-Vnoipa");
  if (OPT_VAR_fargument_alias)
    options.add("-Vargumentoverlap");
  else if (OPT_VAR_fargument_noalias)
    options.add("-Vnoargumentoverlap");
  options.add(OPT_VAR_fmatrix_multiply ? "-Vmatmul" : "-Vnomatmul");
  options.add("-Vnoneighbors");
  options.add(OPT_VAR_fnamed_alias ? "-Vpointeroverlap" : "-Vnopointeroverlap");
  if (OPT_VAR_fouterloop_unroll) {
    // Passes one more than the option says, so 4 becomes 5. Widening first keeps the addition from
    // overflowing an int.
    options.add("-Vmax_stmts_out_unroll", int64_t{OPT_VAR_fouterloop_unroll_max_size} + 1);
    options.add("-Vmax_times_out_unroll", OPT_VAR_fouterloop_unroll_max_times);
  }
  if (OPT_VAR_mvector_merge_conditional) {
    options.add("-Vcnd_vload_opt");
    options.add("-Vcnd_block_level", OPT_VAR_mvector_merge_conditional_block_limit);
  }
  if (OPT_VAR_mvector_shortloop_reduction) options.add("-Vshortreduction");
  // The number follows the bare prefix directly: a threshold of 5 gives "-V5".
  options.add("-V", OPT_VAR_mvector_threshold);
}

void add_routine_options(option_text& options) {
  if (OPT_VAR_finline_attribute) {
    options.add("-Vinline_attribute");
    options.add("-Vattribute_inline_max", OPT_VAR_finline_attribute_limit);
    options.add("-Vattribute_inline_multfactor", OPT_VAR_finline_attribute_max_times);
  }
  // This test and the two below read derived settings, so changes made through -q count here too.
  if (P1OPT_openmp) {
    options.add("-Vtasks");
    if (OPT_VAR_fopenmp_ignore_taskloop) options.add("-Vnotaskloop");
  }
  if (P1OPT_automatic_parallelization) {
    // The multiplication is done in 64 bits, as the product of the two may not fit an int.
    options.add("-T", int64_t{OPT_VAR_mparallel_threshold} * P1OPT_parallel_threshold_multiplier);
    options.add("-Vparallel");
  }
  if (P1OPT_automatic_inlining) {
    options.add("-M", OPT_VAR_finline_max_function_size);
    options.add("-J", OPT_VAR_finline_max_depth);
    options.add("-R", OPT_VAR_finline_max_times);
    options.add("-S", OPT_VAR_finline_max_function_size);
    if (OPT_VAR_report_inline) options.add("-Vinlining_call_tree");
  }
}

int run_opp(const high_level_hooks& front_end) {
  // The text may be null when OPP was requested but no options were built.
  const char* options = OPT_VAR_Wo ? OPT_VAR_Wo : "";
  if (P1OPT_dump_opp_option) fprintf(stderr, "%s\n", options);
  opp_level_gate = true;
  // The severity is changed only for the optimiser call; the hook returns the former value, which
  // is put back right after it.
  const int shown = front_end.set_lowest_shown_severity(OPP_LOWEST_SHOWN_SEVERITY);
  const int result = front_end.invoke_opp(options);
  front_end.set_lowest_shown_severity(shown);
  opp_level_gate = false;
  // Tested only once the severity and the gate are restored, so that the exit hook runs with the
  // normal state.
  if (P1OPT_openmp_fatal_detected) front_end.exit_with_errors();
  front_end.recover_directives();
  return result;
}

}  // namespace

void build_opp_options() {
  if (!P1OPT_invoke_opp) {
    // Clearing the text matters: run_high_level_optimization also starts OPP for a non-null
    // OPT_VAR_Wo, so the user's own text would otherwise be enough to run it.
    OPT_VAR_Wo = nullptr;
    return;
  }
  option_text options;
  add_disabled_transformations(options);
  add_letter_flags(options);
  if (OPT_VAR_O != OPT_LEVEL_DEBUG) options.add(opt_level_name(OPT_VAR_O));
  add_loop_options(options);
  add_routine_options(options);
  if (OPT_VAR_ZV) options.add("-v");
  // The user's own text goes last, after everything derived here.
  if (OPT_VAR_Wo) options.add(OPT_VAR_Wo);
  OPT_VAR_Wo = keep_option_text(options.text);
}

// Has the form of the invoke_opp hook, but ignores the options and changes nothing.
int opp_dummy_invoke(const char*) {
  fputs(">>> OPP dummy version invoked.\n", stderr);
  return OPP_SUCCEEDED;
}

void opp_dummy_c_banner(FILE* c_output) { fputs("/* Translated by OPP dummy version. */\n", c_output); }

// Returns what the IL display gave, or 0 without a display, and not the result of OPP; a failed
// optimisation ends in the internal error instead.
int run_high_level_optimization(const high_level_hooks& front_end) {
  // When OPP is not run, that counts as success.
  const int result = P1OPT_invoke_opp || OPT_VAR_Wo ? run_opp(front_end) : OPP_SUCCEEDED;
  // Independent of OPP: it needs only a positive optimisation level and its own setting.
  if (GLOB_opt_level > 0 && P1OPT_simplify_expression) front_end.simplify_expressions();
  if (P1OPT_generate_opt_c) front_end.write_c(".opt.c");
  const int displayed = P1OPT_show_edg_il_post_opp ? front_end.display_il() : 0;
  // Only now, so that the dumps show what OPP left behind.
  if (result == OPP_FAILED) internal_error_exit("High-level optimization was failed");
  return displayed;
}
