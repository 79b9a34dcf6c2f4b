"""Shows that each option changes the code (or the diagnostics) of a set of kernels exactly as the settings it stands
for do: the run with the option must differ from the run without it and equal the run with the settings assigned
through -q instead.

usage: option_effects.py KERNELS.ll"""
import subprocess
import sys

kernels = sys.argv[1]

# A row: the level (and any other option the case needs, joined by a comma), the option, the settings it stands for.
CASES = """
-O2     -fno-strict-aliasing                   P2OPT_dis_strict_aliasing=false
-O2     -freplace-loop-equation                P2OPT_ivr_replace_loop_equation=true
-O2     -minline-memcpy-threshold=1            P1OPT_inline_memcpy_threshold=1
-O2     -mopt-limit-number-of-blocks=3         P2OPT_limit_num_of_bblocks=3
-O2     -mopt-limit-number-of-insns=10         P2OPT_limit_num_of_stats=10
-O2     -mopt-limit-number-of-calls=0          P2OPT_limit_num_of_calls=0
-O2     -mopt-limit-number-of-if-branches=0    P2OPT_limit_num_of_if_branches=0
-O2     -mno-reuse-short-lived-regs            P2OPT_reuse_short_lived_temps=false
-O2     -msuppress-vector                      P2OPT_suppress_vector=true
-O2     -mvector-intrinsic-check               P2OPT_vec_intrin_with_check=true
-O2     -mno-vector-advance-gather             P2OPT_vec_advance_vgt=false P3OPT_sequence_vgt=false
-O2     -mno-vector-iteration                  P2OPT_vec_iteration=false
-O2     -mvector-low-precise-divide-function   P2OPT_use_low_precise_divide_function=true
-O2     -mno-vector-power-to-sqrt              P2OPT_vec_chg_power_to_sqrt=false
-O2     -mvector-power-to-explog               P2OPT_vec_chg_power_to_explog=true
-O2     -mno-vector-precise-math               P2OPT_vec_precise_math=false
-O2     -mno-vector-reduction                  P2OPT_vec_reduction=false
-O2     -mretain-none                          P2OPT_vec_retain_gather=false P2OPT_vec_retain_load=false P2OPT_vec_retain_scatter=false P2OPT_vec_retain_store=false
-O2     -mretain-gather                        P2OPT_vec_retain_load=false P2OPT_vec_retain_scatter=false P2OPT_vec_retain_store=false
-O2     -mcond-move-if                         P2OPT_sel_cost_ceiling=40
-O2     -mvector-threshold=2000                P2OPT_vec_threshold=2000
-O2     -mwork-vector-kind=none                P2OPT_vec_vwork_none=true
-O2     -fno-move-loop-invariants              P2OPT_lim_move_loop_invariants=false
-O2     -mno-vector-fma                        P2OPT_generate_compound_operation=false
-O2     -mvector-sqrt-instruction              P2OPT_use_vfsqrt_instruction=true
-O2     -mvector-floating-divide-instruction   P2OPT_use_vfdiv_instruction=true
-O2     -fno-reciprocal-math                   P2OPT_reciprocal_math=false P2OPT_divide_to_multiply=false
-O2     -fargument-noalias                     P1OPT_detect_scalar_argument=true P2OPT_dis_argument_alias=false P2OPT_rvd_use_var_info_base_pointer=true
-O1     -fassociative-math                     P2OPT_associative_transformation=true
-O0     -ffast-math                            GLOB_fast_math=true
-O2     -mbasic-cg                             P3OPT_compact=false
-O2     -msched-none                           P3OPT_constrain_in_sequence=true P3OPT_use_location_disambiguation=false P3OPT_use_resource_disambiguation=false
-O2     -msched-interblock                     P3OPT_trace_length_extension=true P3OPT_trace_picker_heuristic=TS_MUTUAL_MOST_LIKELY
-O2     -msched-trace-length-limit=2           P3OPT_max_trace_length=2
-O2     -finstrument-functions                 P2OPT_profile_instrument_functions=true
-O2     -cprobe                                P2OPT_profile_instrument_cprobe_functions=true GLOB_emit_func_name_in_text=true
-O2     -p                                     GLOB_generate_prof_interface=true
-O2     -traceback                             P3OPT_emit_line_numbers=true
-O2     -traceback=verbose                     P3OPT_emit_line_numbers=true P3OPT_emit_traceback_info=true
-O2     -fpic                                  P3OPT_generate_pic_object=true
-O2,-g  -fcfi-sections=eh_frame                P3OPT_cfi_sections=.eh_frame
-O2     -fcse-after-vectorization              P2OPT_suppress_cse_post_vector=false
-O2     -fignore-induction-variable-overflow   P2OPT_ignore_integer_overflow=true P2OPT_ivs_scan_i32=true
-O2     -fdiag-vector=2                        P1OPT_report_diag_vector=2
"""


def compile_with(arguments):
    run = subprocess.run(["simdgen"] + arguments + [kernels, "-o", "-"], capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


failures = 0
for row in CASES.strip().splitlines():
    level, option, *settings = row.split()
    base = compile_with(level.split(","))
    by_option = compile_with(level.split(",") + [option])
    by_settings = compile_with(level.split(",") + ["-q" + setting for setting in settings])
    if by_option == base:
        failures += 1
        print(f"{option}: changes nothing")
    elif by_option != by_settings:
        failures += 1
        print(f"{option}: differs from {' '.join(settings)}")
print(f"{len(CASES.strip().splitlines())} options, {failures} without their effect")
