// Under -funsigned-char the debug information describes plain char as unsigned, as the code treats it; signed char
// stays signed.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -g -funsigned-char %s -o unsigned.s && qx-clang -fsimdgen unsigned.s -o unsigned
// RUN: llvm-dwarfdump --debug-info unsigned 2>/dev/null | FileCheck --check-prefix=UNSIGNED %s
// RUN: qxc -g %s -o signed.s && qx-clang -fsimdgen signed.s -o signed
// RUN: llvm-dwarfdump --debug-info signed 2>/dev/null | FileCheck --check-prefix=SIGNED %s

// UNSIGNED:      DW_AT_encoding (DW_ATE_unsigned_char)
// UNSIGNED-NEXT: DW_AT_name ("char")
// UNSIGNED:      DW_AT_encoding (DW_ATE_signed_char)
// UNSIGNED-NEXT: DW_AT_name ("signed char")
// SIGNED:        DW_AT_encoding (DW_ATE_signed_char)
// SIGNED-NEXT:   DW_AT_name ("char")

char plain = 'a';
signed char small = -1;

int main(void) { return plain + small - 'a' + 1; }
