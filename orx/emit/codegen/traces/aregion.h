// The order in which the scheduled code is written. An Aregion is a run of compact mis that fall into one another.
#pragma once

#include <string>

#include "codegen/traces/mi.h"

// The first mi of each, in the order of the text.
mi_list& AREGION_Heads();

void AREGION_Build_All();
mi_list AREGION_Mis(mi* head);
// The head of the one that follows that of the mi; or null.
mi* AREGION_Next(const mi* m);

// For a debugger.
std::string AREGION_Format(int number);
std::string AREGION_Format_All();
void AREGION_Dump_All();
