// The basic memory operations of IL-1. A constructor leaves the placing to its caller; the operation is as volatile as
// the model statement's.
#pragma once

#include "const/value.h"

struct OPER;
struct STAT;
struct VAR;

OPER* IL1_New_Sload(VALUE* result, VAR* var, const STAT* model = nullptr);
OPER* IL1_New_Stload(VALUE* result, VALUE* address, VAR* type_template, const STAT* model = nullptr);
OPER* IL1_New_Sstore(VALUE* value, VAR* var, const STAT* model = nullptr);
OPER* IL1_New_Ststore(VALUE* value, VALUE* address, VAR* type_template, const STAT* model = nullptr);
OPER* IL1_New_Saddr(VALUE* result, VAR* var, const STAT* model = nullptr);
OPER* IL1_New_Dot_Field(VALUE* result, VALUE* base, VAR* field, const STAT* model = nullptr);

// The narrowest type that holds every offset in the outermost record around the template.
DTYPE IL1_Offset_Dtype(const VAR* type_template);
