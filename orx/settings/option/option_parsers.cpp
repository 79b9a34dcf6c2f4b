// The parse functions that options.def names: each checks one argument and stores what it says in the option variables.

#include <cstring>
#include <initializer_list>
#include <limits>

#include "option/option_messages.h"
#include "option/option_nodes.h"
#include "option/options.h"
#include "option/settings.h"

namespace {

using std::string_view;

// substr stops at the end of a text shorter than the prefix, which then compares unequal.
bool starts_with(string_view text, string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <typename Int>
bool parse_decimal(const char* text, Int* value) {
  *value = 0;
  // Every failure but an overflow leaves the 0 stored above.
  if (!text) return false;
  const bool negative = *text == '-';
  const string_view digits = text + negative;
  // Refuses an empty text, a lone minus sign, a plus sign, blanks and anything after the digits.
  if (digits.empty() || digits.find_first_not_of("0123456789") != string_view::npos) return false;
  constexpr Int largest = std::numeric_limits<Int>::max();
  for (char c : digits) {
    // Tests before multiplying, as signed overflow is undefined. For a 32-bit int with 214748364
    // so far, the limit for a 7 is (2147483647 - 7) / 10 = 214748364 and the digit fits; for an 8
    // it is 214748363 and the number is too large.
    if (*value > (largest - (c - '0')) / 10) {
      *value = largest;
      return false;
    }
    *value = *value * 10 + (c - '0');
  }
  // The sign comes last, so the magnitude must fit as a positive number. The type's lowest value
  // is therefore refused, and an overflow yields the largest value even after a minus sign.
  if (negative) *value = -*value;
  return true;
}

// Cuts at the first separator: "-Zhigh_opt=3" gives "3". Null when there is no separator or
// nothing behind it.
const char* option_value_after_separator(const char* text) {
  const char* separator = strpbrk(text, "=, ");
  return separator && separator[1] ? separator + 1 : nullptr;
}

// Prints the message but leaves the status alone; the parse loops raise it from the returned
// result.
option_result fail(int message, const char* subject) {
  option_error(message, subject);
  return OPTION_ERROR;
}

option_result unrecognized(const OPTION_NODE* node) { return fail(OPTMSG_UNRECOGNIZED_OPTION, node->option.c_str()); }
// Names the option by its table spelling, where unrecognized quotes the argument as it was typed.
option_result invalid(const OPTION_NODE* node) { return fail(OPTMSG_INVALID_ARGUMENT, node->row().name); }
option_result missing(const OPTION_NODE* node) { return fail(OPTMSG_MISSING_ARGUMENT, node->row().name); }

// An option whose value is optional is ignored without one.
option_result without_value(const OPTION_NODE* node) {
  return node->row().kind & OPT_VALUE_REQUIRED ? missing(node) : OPTION_ACCEPTED;
}

// Converts and assigns without a check, and reports success each time. Callers must have validated
// the value first.
template <typename T, typename Value>
option_result store(T& variable, Value value) {
  variable = value;
  return OPTION_ACCEPTED;
}

// -fno-ivdep, -Wno-all
bool is_negative(const OPTION_NODE* node) { return node->option.size() > 2 && node->option.compare(2, 3, "no-") == 0; }

// The first value is stored as a pointer into its node's text. A later one makes a joined copy
// that is kept until the process ends: "a", then "b" with ':' gives "a:b".
option_result append_value(const OPTION_NODE* node, char separator) {
  const char* value = get_value(node);
  if (!value) return without_value(node);
  // A reference to the row's variable, so that store replaces the pointer itself.
  const char*& list = node->row().variable<const char*>();
  return store(list, list ? keep_option_text(std::string(list) + separator + value) : value);
}

// Of a group of switches that exclude each other, turns on the node's own.
option_result choose_among(const OPTION_NODE* node, std::initializer_list<OPTION_ID> group) {
  for (OPTION_ID id : group) option_tbl[id].variable<bool>() = id == node->id;
  return OPTION_ACCEPTED;
}

struct spelling {
  const char* argument;
  int value;
};

// Compares the whole argument, dash included. One that is not listed is an error and leaves the
// variable unchanged.
option_result choose_spelling(const OPTION_NODE* node, std::initializer_list<spelling> spellings) {
  for (const spelling& known : spellings)
    if (node->option == known.argument) return store(node->row().variable<int>(), known.value);
  return unrecognized(node);
}

// Whether the argument is the row's name alone, "-floop-count" rather than "-floop-count=".
bool spelled_without_value(const OPTION_NODE* node) {
  return !node->value && node->option == node->row().name;
}

// A number that is out of range is stored all the same; the error ends the run. A number option given alone means 1;
// given with an empty value it is left as it was.
option_result parse_int_within(const OPTION_NODE* node, bool (*in_range)(int)) {
  const char* text = get_value(node);
  if (!text && spelled_without_value(node) && !(node->row().kind & OPT_VALUE_REQUIRED))
    return store(node->row().variable<int>(), 1);
  if (!text) return without_value(node);
  int value;
  // A text that is no number, or is too large for an int, is refused before the store, so the
  // variable keeps its value. Only a number that was read but lies outside the range gets stored.
  if (!parse_int_value(text, &value)) return invalid(node);
  node->row().variable<int>() = value;
  return in_range(value) ? OPTION_ACCEPTED : invalid(node);
}

option_result parse_positive_int_value(OPTION_NODE* node) {
  return parse_int_within(node, [](int n) { return n > 0; });
}

// A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, but 12 & 11 is 8. The test
// for n > 0 is needed because 0 would pass the bit test.
option_result parse_power_of_two_value(OPTION_NODE* node) {
  return parse_int_within(node, [](int n) { return n > 0 && (n & (n - 1)) == 0; });
}

// Any number the type holds; a value that is none leaves the variable as it was.
template <typename T>
option_result parse_number(const OPTION_NODE* node, const char* text, T& variable) {
  // Parsed into a local first, because parse_decimal writes 0 or the largest value on failure.
  T value;
  if (!parse_decimal(text, &value)) return invalid(node);
  return store(variable, value);
}

// Switches, texts, and numbers that may take any value of their type.
option_result parse_common(OPTION_NODE* node) {
  const option_row& row = node->row();
  const char* value = get_value(node);
  // Only a FLAG row does its work without a value; for the others, the kind decides whether a
  // missing value is an error.
  if (!value && row.match != FLAG) return without_value(node);
  // The spelling alone decides: "-fno-..." stores false, and the text of a value is not looked at.
  if (row.value_type == VT_BOOL) row.variable<bool>() = !is_negative(node);
  if (row.value_type == VT_STRING) row.variable<const char*>() = value;
  if (row.value_type == VT_INT)
    return value ? parse_number(node, value, row.variable<int>()) : store(row.variable<int>(), 1);
  if (row.value_type == VT_LONG)
    return value ? parse_number(node, value, row.variable<int64_t>()) : store(row.variable<int64_t>(), 1);
  return OPTION_ACCEPTED;
}

option_result parse_nothing(OPTION_NODE*) { return OPTION_ACCEPTED; }

// Settings are assigned after all others have been derived.
option_result parse_q(OPTION_NODE*) { return OPTION_ACCEPTED; }

// Options are parsed from left to right, so a -Werror makes errors only of the unknown arguments
// after it. Those that begin with -f or -m are errors in any case; the rest are warned about and
// switched off.
option_result parse_unknown_option(OPTION_NODE* node) {
  if (OPT_VAR_Zunknown_option_errors || starts_with(node->option, "-f") || starts_with(node->option, "-m"))
    return unrecognized(node);
  option_warning(OPTMSG_UNRECOGNIZED_OPTION, node->option.c_str());
  node->kind = OPT_SWITCHED_OFF;
  return OPTION_WARNING;
}

// Reports the option but returns acceptance, so the message alone does not raise the status.
option_result parse_notsupported(OPTION_NODE* node) {
  option_warning(OPTMSG_NOT_SUPPORTED, node->option.c_str());
  return OPTION_ACCEPTED;
}

// -O alone is -O2.
option_result parse_O(OPTION_NODE* node) {
  constexpr int PLAIN_LEVEL = 2;
  int& level = node->row().variable<int>();
  if (node->option == "-O") return store(level, PLAIN_LEVEL);
  // Matches the full spelling of each level. An unknown one is an error and leaves the level as it
  // was.
  for (int known = 0; known <= OPT_LEVEL_DEBUG; ++known)
    if (node->option == opt_level_name(known)) return store(level, known);
  return unrecognized(node);
}

// Plain -g means the same as -g2.
option_result parse_g(OPTION_NODE* node) {
  return choose_spelling(node, {{"-g", 2}, {"-g0", 0}, {"-g1", 1}, {"-g2", 2}});
}

option_result parse_gdwarf(OPTION_NODE* node) { return choose_spelling(node, {{"-gdwarf", 1}, {"-gdwarf-4", 4}}); }

option_result parse_fpic(OPTION_NODE* node) {
  // The negative form is tested first, since it turns off either size. All spellings write one
  // variable, so the last one counts.
  return store(OPT_VAR_fPIC, is_negative(node) ? PIC_NONE : node->id == OPT_ID_fPIC ? PIC_LARGE : PIC_SMALL);
}

option_result parse_Werror(OPTION_NODE* node) {
  const char* value = get_value(node);
  // Without a value both settings change. With the value unknown-option-errors only the second
  // does, and any other value is accepted without effect.
  if (!value) OPT_VAR_Werror = !is_negative(node);
  if (!value || string_view(value) == "unknown-option-errors") OPT_VAR_Zunknown_option_errors = !is_negative(node);
  return OPTION_ACCEPTED;
}

option_result parse_Wo(OPTION_NODE* node) { return append_value(node, ','); }

// Splits the joined text into nodes of its own and hangs them on this one as its value. They are
// not linked into the main list, so the parse loops never visit them.
option_result parse_Woption(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return missing(node);
  char** pieces = split_at_blanks_and_commas(value);
  OPTION_NODE* nodes = make_option_nodes(argument_vector_pieces(pieces));
  // The nodes hold copies of the pieces, so the vector can go.
  free_argument_vector(pieces);
  return store(node->value, nodes);
}

// Search paths and file lists gather every value that is given, joined by colons.
option_result parse_colon_delimited_list(OPTION_NODE* node) { return append_value(node, ':'); }
option_result parse_B(OPTION_NODE* node) { return append_value(node, ':'); }
option_result parse_icompiler(OPTION_NODE* node) { return append_value(node, ':'); }
option_result parse_isystem(OPTION_NODE* node) { return append_value(node, ':'); }

// String rows gather their values in a list joined by colons, and the others go through the common
// parser. The driver check precedes both, so a refused option stores nothing.
option_result parse_c_only_option(OPTION_NODE* node) {
  if (driver_rejects_c_options()) return unrecognized(node);
  return node->row().value_type == VT_STRING ? parse_colon_delimited_list(node) : parse_common(node);
}

// Where the letter that names a developers' family of -Z arguments stands: "-Z", a letter, then the family's letter.
constexpr size_t DEVELOPER_FAMILY_LETTER = 3;

// Tries the exact switches, then -Zhigh_opt= with a number, then the developers' families. The
// level aliases such as -Zaopt do not get here, because pre_parse_option_value has already turned
// them into -O options.
option_result parse_Z(OPTION_NODE* node) {
  static constexpr struct {
    const char* argument;
    bool* setting;  // null: accepted, without effect
    bool value = true;
  } switches[] = {
      {"-Zdump_fe_option", &P1OPT_show_fe_option},
      {"-Zdump_opp_option", &P1OPT_dump_opp_option},
      {"-Zdump_p3_option", &P3OPT_dump_option},
      {"-Zfullmsg", nullptr},
      {"-Zgenerate_c", &P1OPT_generate_c},
      {"-Zgenerate_fe_c", &P1OPT_generate_fe_c},
      {"-Zgenerate_opt_c", &P1OPT_generate_opt_c},
      {"-Znobare_name", &P1OPT_bare_name, false},
      {"-Zopp", &P1OPT_invoke_opp},
      {"-Zoutput_qxc", nullptr},
      {"-Zshow_disambiguation_result", &P1OPT_show_disambiguation_result},
      {"-Zshow_dwarf_info", &show_dwarf_info},
      {"-Zshow_edg_il_post_fe", &P1OPT_show_edg_il_post_fe},
      {"-Zshow_edg_il_post_opp", &P1OPT_show_edg_il_post_opp},
      {"-Zshow_edg_il_pre_dwarf", &P1OPT_show_edg_il_pre_dwarf},
      {"-Zshow_edg_il_pre_opt", &P1OPT_show_edg_il_pre_opt},
      {"-Zshow_graph_post_il1_generator", &P1OPT_show_graph_post_il1_generator},
      {"-Zshow_stmt_info", &P1OPT_show_stmt_info},
      {"-Zshow_sym_info", &P1OPT_show_sym_info},
      {"-Zshow_temp_info", &P1OPT_show_temp_information},
      {"-Ztrace_temp_info", &P1OPT_trace_temp_information},
  };
  const char* argument = node->option.c_str();
  for (const auto& known : switches)
    if (node->option == known.argument) return known.setting ? store(*known.setting, known.value) : OPTION_ACCEPTED;

  constexpr string_view high_opt = "-Zhigh_opt=";
  // The size test leaves a bare "-Zhigh_opt=" to the unknown options below. A value that is no
  // number is only warned about, and high_opt_level keeps its value.
  if (starts_with(argument, high_opt) && node->option.size() > high_opt.size()) {
    int level;
    if (parse_int_value(option_value_after_separator(argument), &level)) return store(high_opt_level, level);
    option_warning(OPTMSG_INVALID_ARGUMENT, argument);
    return OPTION_ACCEPTED;
  }
  // The developers' own families are known by the third letter of the name (-Zdfoo, -Zffoo): an unknown one ends the
  // run without a word, while -Zfoo is an unknown option like any other.
  node->kind = OPT_SWITCHED_OFF;
  // The length is checked first, as a bare "-Z" or "-Zd" has no character there.
  const char family = node->option.size() > DEVELOPER_FAMILY_LETTER ? node->option[DEVELOPER_FAMILY_LETTER] : '\0';
  if (family == 'd' || family == 'f') return OPTION_ERROR;
  return unrecognized(node);
}

// Each option of these groups sets its own variable and clears those of the others.
option_result argument_alias(const OPTION_NODE* node) {
  return choose_among(node, {OPT_ID_fargument_alias, OPT_ID_fargument_noalias});
}
option_result parse_fargument_alias(OPTION_NODE* node) { return argument_alias(node); }
option_result parse_fargument_noalias(OPTION_NODE* node) { return argument_alias(node); }

option_result named_alias(const OPTION_NODE* node) {
  return choose_among(node, {OPT_ID_fnamed_alias, OPT_ID_fnamed_noalias, OPT_ID_fnamed_noalias_aggressive});
}
option_result parse_fnamed_alias(OPTION_NODE* node) { return named_alias(node); }
option_result parse_fnamed_noalias(OPTION_NODE* node) { return named_alias(node); }
option_result parse_fnamed_noalias_aggressive(OPTION_NODE* node) { return named_alias(node); }

option_result this_pointer_alias(const OPTION_NODE* node) {
  return choose_among(node, {OPT_ID_fthis_pointer_alias, OPT_ID_fthis_pointer_noalias});
}
option_result parse_fthis_pointer_alias(OPTION_NODE* node) { return this_pointer_alias(node); }
option_result parse_fthis_pointer_noalias(OPTION_NODE* node) { return this_pointer_alias(node); }

// After any of these options exactly one of the three schedules is on, whatever came before it.
option_result schedule(const OPTION_NODE* node) {
  return choose_among(node, {OPT_ID_mschedule_dynamic, OPT_ID_mschedule_runtime, OPT_ID_mschedule_static});
}
option_result parse_mschedule_dynamic(OPTION_NODE* node) { return schedule(node); }
option_result parse_mschedule_runtime(OPTION_NODE* node) { return schedule(node); }
option_result parse_mschedule_static(OPTION_NODE* node) { return schedule(node); }

// -mretain-none is not of the group, so it turns all off.
option_result parse_mretain(OPTION_NODE* node) {
  // The options do not add up: after "-mretain-load -mretain-store" only the store switch is on.
  return choose_among(node, {OPT_ID_mretain_all, OPT_ID_mretain_gather, OPT_ID_mretain_list_vector, OPT_ID_mretain_load,
                             OPT_ID_mretain_scatter, OPT_ID_mretain_store});
}

// A diagnostic level: 1 without a value.
option_result diagnostic_level(OPTION_NODE* node, char highest) {
  const char* value = get_value(node);
  if (!value) value = "1";
  // Accepts exactly one digit from 0 to the highest level. "3" is valid for -fdiag-vector but not
  // for the other two, and "10" fails because a second character follows.
  if (value[0] < '0' || value[0] > highest || value[1]) return invalid(node);
  return store(node->row().variable<int>(), value[0] - '0');
}
option_result parse_fdiag_inline(OPTION_NODE* node) { return diagnostic_level(node, '2'); }
option_result parse_fdiag_parallel(OPTION_NODE* node) { return diagnostic_level(node, '2'); }
option_result parse_fdiag_vector(OPTION_NODE* node) { return diagnostic_level(node, '3'); }

option_result parse_fcfi_sections(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return fail(OPTMSG_MISSING_ARGUMENT, node->option.c_str());
  // The stored texts are literals that spell out section names, so they need no copy to outlive
  // the node. The value "both" becomes the two names in one text.
  if (starts_with(value, "debug_frame")) return store(OPT_VAR_fcfi_sections, ".debug_frame");
  if (starts_with(value, "eh_frame")) return store(OPT_VAR_fcfi_sections, ".eh_frame");
  if (starts_with(value, "both")) return store(OPT_VAR_fcfi_sections, ".debug_frame, .eh_frame");
  return fail(OPTMSG_INVALID_ARGUMENT, node->option.c_str());
}

option_result parse_fsigned_char(OPTION_NODE* node) {
  // The positive spelling of one option and the negative one of its opposite both mean signed; any
  // other id that is sent here means unsigned.
  return store(OPT_VAR_fsigned_char, node->id == OPT_ID_fsigned_char || node->id == OPT_ID_fno_unsigned_char);
}

// Only the option's own id turns it on, so its opposite can share the function. parse_runstat
// works the same way.
option_result parse_cprobe(OPTION_NODE* node) { return store(OPT_VAR_cprobe, node->id == OPT_ID_cprobe); }

option_result parse_runstat(OPTION_NODE* node) { return store(OPT_VAR_runstat, node->id == OPT_ID_runstat); }

// The unrolling options have two spellings each, whose variables stay equal.
option_result parse_floop_unroll_complete(OPTION_NODE* node) {
  const option_result result = parse_positive_int_value(node);
  // The row's variable is one of the two, whichever spelling was used. Reading it back after the
  // parse brings the pair together; if the number could not be read, the old value is copied.
  OPT_VAR_floop_unroll_complete = OPT_VAR_floop_unroll_completely = node->row().variable<int>();
  // A count cancels an earlier -fno- form, so the later option wins.
  OPT_VAR_fno_loop_unroll_complete = OPT_VAR_fno_loop_unroll_completely = false;
  return result;
}
option_result parse_floop_unroll_completely(OPTION_NODE* node) { return parse_floop_unroll_complete(node); }

option_result parse_fno_loop_unroll_complete(OPTION_NODE*) {
  // The counts stay as they are; only the two switches record that complete unrolling is off.
  OPT_VAR_fno_loop_unroll_complete = OPT_VAR_fno_loop_unroll_completely = true;
  return OPTION_ACCEPTED;
}

option_result parse_floop_unroll_complete_nest(OPTION_NODE* node) {
  const option_result result = parse_positive_int_value(node);
  OPT_VAR_floop_unroll_complete_nest = OPT_VAR_floop_unroll_completely_nest = node->row().variable<int>();
  return result;
}
option_result parse_floop_unroll_completely_nest(OPTION_NODE* node) { return parse_floop_unroll_complete_nest(node); }

bool is_stack_pattern(string_view text) {
  for (const char* name : {"zero", "nan", "nanf", "snan", "snanf"})
    if (text == name) return true;
  if (!starts_with(text, "0x")) return false;
  const string_view digits = text.substr(2);
  // Allows two digits for each byte of a 64-bit pattern, 16 in all, so a seventeenth is refused.
  // The letters may have either case, but the prefix must be a small "0x".
  return digits.size() <= 2 * sizeof(uint64_t) && digits.find_first_not_of("0123456789abcdefABCDEF") == digits.npos;
}

option_result parse_minit_stack(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return missing(node);
  // Stores the text itself, not a number, and only once its form has been checked.
  return is_stack_pattern(value) ? store(OPT_VAR_minit_stack, value) : invalid(node);
}

// This and -msched say the same thing; the later one counts.
option_result parse_minstruction_scheduling_level(OPTION_NODE* node) {
  const char* text = option_value_after_separator(node->option.c_str());
  int level = 2;
  // The parse runs before the range tests, which read the level it has just written. Without a
  // value the level stays 2; 3 is still accepted and 4 is not.
  if (text && (!parse_int_value(text, &level) || level < 0 || level > 3)) return invalid(node);
  // Reached only with a valid level, so a refused argument does not cancel an earlier -msched.
  OPT_VAR_msched = OPTION_NOT_GIVEN;
  return store(OPT_VAR_minstruction_scheduling_level, level);
}

option_result parse_msched(OPTION_NODE* node) {
  const option_result result = choose_spelling(node, {{"-msched-none", MSCHED_NONE},
                                                      {"-msched-insns", MSCHED_INSNS},
                                                      {"-msched-block", MSCHED_BLOCK},
                                                      {"-msched-interblock", MSCHED_INTERBLOCK}});
  // Clears the other spelling only on success, so a refused -msched leaves an earlier scheduling
  // level in force.
  if (result == OPTION_ACCEPTED) OPT_VAR_minstruction_scheduling_level = OPTION_NOT_GIVEN;
  return result;
}

option_result parse_mparallel_threshold(OPTION_NODE* node) {
  // The variable reads opposite to its name: true once a threshold has been given, false after
  // -mno-parallel-threshold.
  OPT_VAR_mno_parallel_threshold = true;
  return parse_positive_int_value(node);
}
// Its row takes the same effect from parse_common.
[[maybe_unused]] option_result parse_mno_parallel_threshold(OPTION_NODE*) {
  return store(OPT_VAR_mno_parallel_threshold, false);
}

option_result parse_mwork_vector_kind(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return missing(node);
  // The one value that is accepted. Anything else stores WORK_VECTOR_INVALID and is reported as an
  // error.
  if (string_view(value) == "none") return store(OPT_VAR_mwork_vector_kind, WORK_VECTOR_NONE);
  OPT_VAR_mwork_vector_kind = WORK_VECTOR_INVALID;
  return invalid(node);
}

option_result parse_report_all(OPTION_NODE*) {
  // Sets the variables directly, its own among them. The report after preprocessing is not
  // included and keeps its setting.
  OPT_VAR_report_all = OPT_VAR_report_cg = OPT_VAR_report_diagnostics = OPT_VAR_report_format = true;
  OPT_VAR_report_inline = OPT_VAR_report_option = OPT_VAR_report_transform = OPT_VAR_report_vector = true;
  return OPTION_ACCEPTED;
}

option_result parse_report(OPTION_NODE* node) {
  constexpr string_view no = "-no";
  const bool negative = starts_with(node->option, no);
  // Finds the switch behind a negative form by its name: "-no-report-cg" without its first three
  // characters is "-report-cg", whose row holds the variable to clear. Each negative form
  // therefore needs a positive row of the same name.
  const OPTION_ID positive = negative ? lookup_option(node->option.substr(no.size())) : node->id;
  return store(option_tbl[positive].variable<bool>(), !negative);
}

option_result parse_std(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return missing(node);
  // Stored even when the name is unknown. The value is provisional, because
  // filter_language_options settles the standard from the nodes later.
  OPT_VAR_std = std_code(value);
  return OPT_VAR_std == STD_UNKNOWN ? invalid(node) : OPTION_ACCEPTED;
}

option_result parse_traceback(OPTION_NODE* node) {
  const char* value = get_value(node);
  return store(OPT_VAR_traceback, value ? value : "");
}

option_result parse_workdir(OPTION_NODE* node) {
  const char* value = get_value(node);
  if (!value) return missing(node);
  // The pointer leads into the node's text, which lives as long as the process. A lone "-" is
  // refused.
  return string_view(value) == "-" ? invalid(node) : store(OPT_VAR_workdir, value);
}

option_result parse_x(OPTION_NODE* node) {
  if (!get_value(node)) return missing(node);
  // Of the languages that input_kind_of_language can tell apart, only LLVM IR may be set this way;
  // the others count as invalid.
  return input_kind_of_language(node) == INPUT_LLVM_IR ? store(OPT_VAR_x, INPUT_LLVM_IR) : invalid(node);
}

// Indexed by node->id, so the functions must stand in the order of the ids. Each macro keeps just
// the parse argument of its row.
constexpr option_result (*parse_functions[OPTION_COUNT])(OPTION_NODE*) = {
#define OPTION(id, spelling, match, kind, parse, ...) parse,
#define OPTION_SHARING(id, spelling, match, kind, parse, ...) parse,
#define OPTION_BARE(id, spelling, match, kind, parse, ...) parse,
#include "option/options.def"
};

}  // namespace

bool parse_int_value(const char* text, int* value) { return parse_decimal(text, value); }

bool parse_long_value(const char* text, int64_t* value) { return parse_decimal(text, value); }

option_result OPTION_Call_Parse_Function(OPTION_NODE* node) {
  const option_result result = parse_functions[node->id](node);
  // Adds the mark instead of assigning it, so a node that its parse function switched off stays
  // so. Without the mark, post_parse_option_value would parse the level options a second time.
  node->kind |= OPT_PARSED;
  return result;
}

void apply_level_presets() {
  // OFF comes first and is therefore zero, so a preset row that lists fewer columns than there are
  // levels is off at the remaining ones.
  enum state { OFF, ON, KEEP };
  static constexpr struct {
    bool* variable;
    // One column for each level from 0 to OPT_LEVEL_MAX, indexed by OPT_VAR_O.
    state at_level[OPT_LEVEL_MAX + 1];
  } presets[] = {
#define PRESET(id, ...) {&OPT_VAR_##id, {__VA_ARGS__}},
#include "option/level_presets.def"
  };
  // A higher level has no column, and indexing with it would read past the row, so it leaves all
  // the switches as they are.
  if (OPT_VAR_O > OPT_LEVEL_MAX) return;
  for (const auto& preset : presets)
    if (preset.at_level[OPT_VAR_O] != KEEP) *preset.variable = preset.at_level[OPT_VAR_O] == ON;
}
