// The command line of the back end: its entry point and the variables that hold what each option said. Phases read the
// settings derived from them (option/settings.h), not these.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads the command line and derives the settings. Option errors leave through the recovery point.
void process_compiler_options(int argc, const char* const* argv);

// asm_output_file, under the name given with -o. Both stop the compilation when they fail; closing also fails when
// an earlier write did. The file takes the place of an old one of its name only when it closes: until then it is
// written under a temporary name, which a run that ends otherwise removes. The output may not be the input.
void open_asm_output_file();
void close_asm_output_file();
void discard_asm_output_file();
// An option error when `output` is the input file, under any of its names.
void refuse_input_as_output(const char* output);
// Null while the output is written in place.
const char* asm_output_temporary_name();

// The hexadecimal digits text[from] to text[to - 1] as a 32-bit number; another character counts as 0, and an empty
// range gives 0. A longer run keeps its last eight digits.
uint32_t hex_digits_value(size_t from, size_t to, std::string_view text);

// The value of an integer option that has no default.
constexpr int OPTION_NOT_GIVEN = -1;

// OPT_VAR_O: -O0 to -O4 are their own numbers.
constexpr int OPT_LEVEL_MAX = 4;
constexpr int OPT_LEVEL_DEBUG = 5;

// OPT_VAR_fPIC.
enum { PIC_NONE, PIC_SMALL, PIC_LARGE };

// OPT_VAR_msched.
enum { MSCHED_NONE, MSCHED_INSNS, MSCHED_BLOCK, MSCHED_INTERBLOCK };

// OPT_VAR_mwork_vector_kind.
enum { WORK_VECTOR_INVALID, WORK_VECTOR_NONE, WORK_VECTOR_DEFAULT };

// OPT_VAR_std.
enum language_standard : int {
  STD_UNKNOWN,
  STD_KR,
  STD_C89,
  STD_C99,
  STD_C11,
  STD_GNU89,
  STD_GNU99,
  STD_GNU11,
  STD_CXX03,
  STD_CXX11,
  STD_CXX14,
  STD_CXX17,
  STD_CXX20,
  STD_GNUXX03,
  STD_GNUXX11,
  STD_GNUXX14,
  STD_GNUXX17,
  STD_GNUXX20,
  STD_F95,
  STD_F2003,
  STD_F2008,
  STD_F2015,
  STD_F2018,
};

// OPT_VAR_mno_parallel_threshold is true while the threshold is in force.
#define OPTION(id, spelling, match, kind, parse, type, initial) extern type OPT_VAR_##id;
#include "option/options.def"

extern int high_opt_level;                 // -Zhigh_opt=
extern const char* first_input_file_name;  // null without an input file

void set_option_defaults();

const char* opt_level_name(int level);
language_standard std_code(const char* text);
const char* std_name(int code);

// Which program this is, by GLOB_drv_name.
bool program_is_c_compiler();
bool program_is_cxx_compiler();

#define COMPILER_VERSION "3.2.1"
#define COMPILER_BUILD_STAMP "11:42:03 Jun 14 2021"

// Both on standard error.
void write_build_stamp();
void write_product_banner();
