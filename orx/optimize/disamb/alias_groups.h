// Alias groups made afresh for the open routine, on the definitions and uses that reach each other.
#pragma once

// Forgets every symbol's group, empties the store and computes the definition and use analyses anew; every analysis is
// invalid afterwards.
void ALIAS_Compute_Groups();
