// OPP, the optional high-level optimiser that works on the front end's IL. This program carries only a dummy in its
// place, but prepares its options and its turn as for the real one.

#pragma once

#include <cstdio>
#include <functional>

// Leaves the comma-separated options in OPT_VAR_Wo, or null when OPP is not to run.
void build_opp_options();

enum opp_result { OPP_SUCCEEDED = 0, OPP_FAILED = 2 };

int opp_dummy_invoke(const char* options);
void opp_dummy_c_banner(FILE* c_output);

// The front end calls these for each dynamic initialisation and destructor that it lowers.
template <typename Context, typename Entry>
void opp_dummy_lower_dynamic_init(Context, Entry) {}
template <typename Context, typename Entry>
void opp_dummy_destructor_dynamic_init(Context, Entry) {}

// Set while OPP runs: up to -O1 it is then not told of most directives.
extern bool opp_level_gate;

// What the step between the front end and IL-1 generation needs from the front end.
struct high_level_hooks {
  std::function<int(const char* options)> invoke_opp = opp_dummy_invoke;
  std::function<void()> exit_with_errors;    // does not return
  std::function<void()> recover_directives;  // restores the loops' directives and the statements' parents
  std::function<void()> simplify_expressions;
  std::function<void(const char* suffix)> write_c;
  std::function<int()> display_il;
  // Sets the lowest severity of the front end's messages that are shown, and returns the one it replaces.
  std::function<int(int severity)> set_lowest_shown_severity = [](int) { return 0; };
};

// While OPP runs, the front end shows only its errors.
constexpr int OPP_LOWEST_SHOWN_SEVERITY = 7;

// Returns the result of the IL display, or 0 without one.
int run_high_level_optimization(const high_level_hooks& front_end);
