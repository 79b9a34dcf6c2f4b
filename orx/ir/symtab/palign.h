// An alignment with a residue: an address obeys it when address % modulus == residue.
#pragma once

#include <cstdint>

struct PALIGN {
  int32_t modulus = 1;  // a power of two
  int32_t residue = 0;

  constexpr PALIGN() = default;
  constexpr PALIGN(int32_t modulus, int32_t residue = 0) : modulus(modulus), residue(residue) {}

  friend constexpr bool operator==(PALIGN a, PALIGN b) { return a.modulus == b.modulus && a.residue == b.residue; }
  friend constexpr bool operator!=(PALIGN a, PALIGN b) { return !(a == b); }
};

// The smallest value not below `x` that obeys `align`.
constexpr int64_t PALIGN_Align_Up(int64_t x, PALIGN align) {
  return ((x + align.modulus - align.residue - 1) & -int64_t{align.modulus}) + align.residue;
}
