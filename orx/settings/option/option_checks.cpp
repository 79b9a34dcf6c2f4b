// Checks the parsed options against each other and against the source language.

#include <string>

#include "option/option_messages.h"
#include "option/option_nodes.h"
#include "option/options.h"

namespace {

const char* name_of(OPTION_ID id) { return option_tbl[id].name; }

// Treats a string option as given once its variable is non-null and reads any other row as a bool,
// so an id passed here must belong to a string or bool row.
bool is_set(OPTION_ID id) {
  const option_row& row = option_tbl[id];
  return row.value_type == VT_STRING ? row.variable<const char*>() != nullptr : row.variable<bool>();
}

void warn(int message, const char* first, const char* second = "") {
  option_warning(message, first, second);
  raise_option_status(OPTION_WARNING);
}

// Does not stop the checks, so one run can report several conflicts.
void reject(int message, const char* first = "", const char* second = "") {
  option_error(message, first, second);
  raise_option_status(OPTION_ERROR);
}

// Clears the variable for later readers and marks the nodes as done, but leaves option_given as it
// was. The row must hold a bool.
void withdraw(OPTION_NODE* list, OPTION_ID id) {
  option_tbl[id].variable<bool>() = false;
  switch_off_option_nodes(list, id);
}

void ignore(OPTION_NODE* list, OPTION_ID id, int message, OPTION_ID because_of) {
  if (!is_set(id)) return;
  warn(message, name_of(id), name_of(because_of));
  withdraw(list, id);
}

void allow_only_with(OPTION_ID id, OPTION_ID needed) {
  if (is_set(id) && !is_set(needed)) reject(OPTMSG_NOT_WITHOUT, name_of(id), name_of(needed));
}

// The order counts, because each step sees the switches as the earlier ones left them. With -H, -M
// and -MF, -H withdraws -M first, and -MF is then refused for want of -M.
void check_preprocessor_options(OPTION_NODE* list) {
  allow_only_with(OPT_ID_traditional, OPT_ID_E);
  if (!OPT_VAR_E)
    for (OPTION_ID id : {OPT_ID_dD, OPT_ID_dI, OPT_ID_dM, OPT_ID_dN})
      ignore(list, id, OPTMSG_IGNORED_WITHOUT, OPT_ID_E);
  if (OPT_VAR_M) ignore(list, OPT_ID_E, OPTMSG_IGNORED_WITH, OPT_ID_M);
  if (OPT_VAR_dM) ignore(list, OPT_ID_dI, OPTMSG_IGNORED_WITHOUT, OPT_ID_dM);
  if (OPT_VAR_H) ignore(list, OPT_ID_M, OPTMSG_IGNORED_WITH, OPT_ID_H);
  for (OPTION_ID id : {OPT_ID_MF, OPT_ID_MP, OPT_ID_MT}) allow_only_with(id, OPT_ID_M);
}

// The last -std that is of this language counts.
language_standard chosen_standard(const OPTION_NODE* list, bool is_c) {
  language_standard chosen = is_c ? STD_GNU11 : STD_GNUXX14;
  for (const OPTION_NODE* node = list; node; node = node->next) {
    if (node->id != OPT_ID_std) continue;
    const language_standard code = std_code(get_value(node));
    // An unknown name was already reported by parse_std, so it is passed over here without a
    // second message.
    if (code == STD_UNKNOWN || code >= STD_F95) continue;
    // Relies on the order of the codes: those of C lie below STD_CXX03, those of C++ from there up
    // to STD_F95. For C, a code of STD_CXX03 or more makes the two sides differ and draws the
    // warning.
    if ((code < STD_CXX03) == is_c)
      chosen = code;
    else
      warn(is_c ? OPTMSG_ONLY_FOR_CXX : OPTMSG_ONLY_FOR_C, node->option.c_str());
  }
  return chosen;
}

}  // namespace

void check_option_combinations(OPTION_NODE* list, const FILE_NODE* files) {
  // Only the first file is compiled, whatever its kind, so any other would be lost.
  if (files && files->next && OPT_VAR_o) {
    std::string names;
    for (const FILE_NODE* file = files; file; file = file->next)
      names += std::string(names.empty() ? "'" : ", '") + file->orig_file + "'";
    option_error(OPTMSG_OUTPUT_WITH_MULTIPLE_FILES, "", "", names.c_str());
    raise_option_status(OPTION_ERROR);
  }
  if (OPT_VAR_S && OPT_VAR_c) warn(OPTMSG_IGNORED_WITH, "-c", "-S");
  check_preprocessor_options(list);

  // Read after the preprocessor checks, so an -M that -H has withdrawn no longer counts. The
  // reports go without a message.
  if (OPT_VAR_E || OPT_VAR_M || OPT_VAR_mgenerate_il_file)
    for (OPTION_ID id :
         {OPT_ID_report_cg, OPT_ID_report_diagnostics, OPT_ID_report_format, OPT_ID_report_inline, OPT_ID_report_option,
          OPT_ID_report_after_preprocess, OPT_ID_report_transform, OPT_ID_report_vector})
      if (is_set(id)) withdraw(list, id);
  // Done after the presets and all options, so neither can turn the dependent switch back on.
  if (!OPT_VAR_fassociative_math) OPT_VAR_fmatrix_multiply = false;
  if (!OPT_VAR_fmove_loop_invariants) OPT_VAR_fmove_loop_invariants_unsafe = false;
}

// Replaces what parse_std stored, since the last -std on the line may be one of the other
// language.
void filter_language_options(const OPTION_NODE* list) {
  const bool is_c = option_given[OPT_ID_cc];
  if (is_c && OPT_VAR_traditional) {
    OPT_VAR_std = STD_KR;
    OPT_VAR_frestrict = OPT_VAR_trigraphs = false;
  } else {
    OPT_VAR_std = chosen_standard(list, is_c);
  }

  // Must follow the choice of the standard, from which the default is derived when neither
  // spelling was given.
  if (!option_given[OPT_ID_fext_numeric_literals] && !option_given[OPT_ID_fno_ext_numeric_literals])
    OPT_VAR_fext_numeric_literals = OPT_VAR_std == STD_CXX03 || OPT_VAR_std >= STD_GNUXX03;
  else if (is_c)
    warn(OPTMSG_ONLY_FOR_CXX, OPT_VAR_fext_numeric_literals ? "-fext-numeric-literals" : "-fno-ext-numeric-literals");
}
