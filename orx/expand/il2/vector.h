// The expanders of generalised vector, packed and packed-mask arithmetic.
#pragma once

struct STAT;

#define POLYNOMIAL(group, name) void name(STAT* stat);
#define EXPANDED(group, name) void name(STAT* stat);
#include "il2/vector_groups.def"
