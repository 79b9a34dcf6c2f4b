// What is particular to QX in its ELF64 little-endian objects and executables. Everything else is plain <elf.h>.
#pragma once

#include <cstdint>

namespace qx {

// e_machine: the letters "QX".
constexpr uint16_t kElfMachine = 0x5851;

// Types of the Elf64_Rela entries. S is the symbol's address, A the addend and P the address of the relocated place;
// GOT is the address of the global offset table and G(x) that of the table's entry for x.
enum Relocation : uint32_t {
  R_QX_NONE = 0,

  // Data of 8, 4, 2 or 1 bytes, at any alignment. The value must fit, as a signed or as an unsigned number.
  R_QX_DATA64 = 0x40,  // S + A
  R_QX_DATA32,
  R_QX_DATA16,
  R_QX_DATA8,
  R_QX_DATA64_PC,  // S + A - P
  R_QX_DATA32_PC,
  R_QX_DTPOFF64,  // the offset of S + A in the thread-local block: x@dtpoff, for debugging information

  // The rest fill the displacement of the instruction at P, which is its low four bytes.
  R_QX_DISP32 = 0x50,  // S + A, which must fit as a signed number
  R_QX_BRANCH32,       // S + A - P, in bytes, likewise

  // x@LO takes bits 0-31 of the value and x@HI bits 32-63. No carry passes between them.
  R_QX_LO = 0x60,  // S + A
  R_QX_HI,
  R_QX_CALL_LO,  // S + A
  R_QX_CALL_HI,
  R_QX_PC_LO,  // S + A - P
  R_QX_PC_HI,
  R_QX_PLT_LO,  // S + A - P: every link is static, so a routine is its own linkage entry
  R_QX_PLT_HI,
  R_QX_GOT_LO,  // G(S + A) - GOT
  R_QX_GOT_HI,
  R_QX_GOTOFF_LO,  // S + A - GOT
  R_QX_GOTOFF_HI,
  R_QX_TLS_GD_LO,  // G(module 1, offset of S + A in the thread-local block) - P
  R_QX_TLS_GD_HI,
};

// The `@NAME_LO` and `@NAME_HI` suffixes of the assembly language. The HI type of a pair is its LO type plus one.
struct RelocationPair {
  const char* prefix;  // between "@" and "LO" or "HI"
  Relocation low;
};
constexpr RelocationPair kRelocationPairs[] = {
    {"", R_QX_LO},         {"CALL_", R_QX_CALL_LO},     {"PC_", R_QX_PC_LO},         {"PLT_", R_QX_PLT_LO},
    {"GOT_", R_QX_GOT_LO}, {"GOTOFF_", R_QX_GOTOFF_LO}, {"TLS_GD_", R_QX_TLS_GD_LO},
};

// Where the linker puts the first segment. An address cut to 32 bits, or whose low half is sign-extended, faults.
constexpr uint64_t kImageBase = 0x180000000;
constexpr uint64_t kPageSize = 0x1000;

}  // namespace qx
