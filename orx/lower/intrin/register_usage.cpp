/*
 * Builds one table of register masks, a row per builtin, from a macro list on first use, and
 * answers lookups by scanning it. Rows are added only during that construction, so a pointer
 * returned by a lookup stays valid and sees the registers that are reserved later. The dumps print
 * the rows as they stand at that moment.
 */
#include "intrin/register_usage.h"

#include <cstdio>

#include "intrin/intrin.h"
#include "util/streams.h"

namespace {

constexpr uint64_t reg(int number) { return uint64_t{1} << number; }
// Both ends are included. regs(2, 3) is (8 - 4) | 8 = 12, bits 2 and 3; adding the last bit
// separately avoids a shift by 64 when `last` is 63.
constexpr uint64_t regs(int first, int last) { return (reg(last) - reg(first)) | reg(last); }

constexpr uint64_t kAtomicScalars = regs(0, 2) | reg(7);
constexpr uint64_t kCallScalars = regs(0, 7) | reg(10) | reg(12);  // the arguments, the link and the callee's address
constexpr uint64_t kReservedScalars = regs(62, 63);

struct usage_table {
  std::vector<intrinsic_registers> rows;

  usage_table() {
#define ROUTINE(builtin, scalar, vector, mask) rows.push_back({builtin, scalar, vector, mask});
#define SIZED(builtin, scalar) \
  for (builtin_kind sized : {builtin##_1, builtin##_2, builtin##_4, builtin##_8}) ROUTINE(sized, scalar, 0, 0)
// The range runs over enumeration values, so a builtin inserted between `first` and `last` gets a
// row too.
#define VECTOR_MATH(first, last) \
  for (int n = first; n <= last; ++n) add_vector_math(builtin_kind(n));
#define DIVISION(first, last, vector, mask) \
  for (int n = first; n <= last; ++n) ROUTINE(builtin_kind(n), reg(0), vector, mask)
#include "intrin/register_usage.def"
  }

  void add_vector_math(builtin_kind builtin) {
    const std::string_view name = builtin_name(builtin);
    const bool power = name.find("pow") != name.npos;
    const bool packed = name.find("packed") != name.npos;
    // The power test comes first: a packed power routine gets masks 2 to 7, not just 2 and 3.
    const uint64_t masks = power ? regs(2, 7) : packed ? regs(2, 3) : 0;
    for (builtin_kind form : {builtin, builtin_checked_form(builtin)})
      rows.push_back({form, kCallScalars | reg(61), regs(0, power ? 8 : 7), masks});
  }
};

usage_table& intrinsic_register_usage() {
  static usage_table table;
  return table;
}

// An empty bank prints no line; bits 0, 1, 2 and 7 of bank "s" print as "%s0 %s1 %s2 %s7".
void dump_registers(uint64_t registers, const char* bank) {
  if (!registers) return;
  std::fputs("    :", info_output_file);
  for (int number = 0; number < 64; ++number)
    if (registers & reg(number)) std::fprintf(info_output_file, " %%%s%d", bank, number);
  std::fputc('\n', info_output_file);
}

}  // namespace

// The numbers are unique, so the first row with the number is its only one.
const intrinsic_registers* INTRIN_Register_Usage(const RDECL* routine) {
  const builtin_kind number = INTRIN_Kind(routine);
  // Ordinary routines leave here, before the table is built or scanned.
  if (number == bfk_none) return nullptr;
  for (const intrinsic_registers& row : intrinsic_register_usage().rows)
    if (row.builtin == number) return &row;
  return nullptr;
}

void INTRIN_Reserve_Scalar_Regs() {
  // Only sets bits, so a repeated call changes nothing.
  for (intrinsic_registers& row : intrinsic_register_usage().rows) row.scalar |= kReservedScalars;
}

void INTRIN_Dump_Register_Usage() {
  for (const intrinsic_registers& row : intrinsic_register_usage().rows) {
    std::fprintf(info_output_file, "%s\n", INTRIN_Name(row.builtin));
    INTRIN_Dump_Register_Row(row);
  }
}

void INTRIN_Dump_Register_Row(const intrinsic_registers& row) {
  dump_registers(row.scalar, "s");
  dump_registers(row.vector, "v");
  dump_registers(row.mask, "vm");
}
