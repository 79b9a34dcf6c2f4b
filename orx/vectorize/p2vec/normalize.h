// Gives loops back the form that they have in source code, which is the form that the vectoriser knows.
//
// A producer that works in static single assignment leaves a copy wherever two values meet, and a small diamond of
// copies for each select. No index and no reduction is then a temp that is updated in place.
#pragma once

void VEC_Normalize_Loops();

// Joins the two temps of each copy in a loop that never hold different values at once, and drops the copy.
void VEC_Coalesce_Loop_Copies();
