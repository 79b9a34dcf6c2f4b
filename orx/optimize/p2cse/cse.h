// What the phase sequence tells common-subexpression elimination before each run.
#pragma once

struct cse_parameters {
  bool memory_disambiguation = false;  // the memory operations carry derivations
  bool dag_substitution = false;       // a power of a power becomes one power
  bool intrinsic_merging = false;      // a sine and a cosine become one call
  bool increment_protection = false;   // each induction variable keeps an increment of its own
  bool constant_folding = true;
  int chain_limit = 250;  // of blocks that inherit their predecessor's values; negative for none
};

inline cse_parameters CSE_run;
