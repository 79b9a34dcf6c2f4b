// Brings operands into a form that their place in an instruction allows. Whatever has to be loaded for that is loaded
// just before the statement.
#pragma once

#include "il/flow_graph.h"

// Without a destination these load into a new temp before the statement. With one, the statement becomes the last
// operation of the sequence. They give the temp that holds the value.
VALUE* IL3_Load_Integer_Constant(VALUE* dest, VALUE* constant, STAT* stat);
// A F128 is always loaded into a new temp, which is given.
VALUE* IL3_Load_Float_Constant(VALUE* dest, VALUE* constant, STAT* stat);
// The sequences that IL3_Load_Integer_Constant picks from: one operation for a small immediate, LI for a word, and up
// to three for anything else.
VALUE* IL3_Load_Small_Constant(VALUE* dest, VALUE* constant, STAT* stat);
VALUE* IL3_Load_Word_Constant(VALUE* dest, VALUE* constant, STAT* stat);
VALUE* IL3_Load_Long_Constant(VALUE* dest, VALUE* constant, STAT* stat);

// A constant for an offset in the frame or in a template, and a temp for an address. Other values stay as they are.
VALUE* IL3_Resolve_Ltconst(VALUE* value, STAT* stat);

// Each gives a temp, or else a constant that is zero or:
VALUE* IL3_Legalize_Immediate_Operand(VALUE* value, STAT* stat);       // from -64 to 63
VALUE* IL3_Legalize_Mask_Immediate_Operand(VALUE* value, STAT* stat);  // a run of ones at either end of the word
VALUE* IL3_Legalize_Shift_Count(VALUE* value, STAT* stat);             // a positive number of 8 bits
VALUE* IL3_Legalize_Register_Operand(VALUE* value, STAT* stat);        // nothing else
VALUE* IL3_Legalize_Compare_Operand(VALUE* value, STAT* stat);         // the F32 or F64 zero
inline VALUE* IL3_Legalize_Stride_Operand(VALUE* value, STAT* stat) {
  return IL3_Legalize_Immediate_Operand(value, stat);
}

// These order and legalise the sources of the statement's own operation.
void IL3_Legalize_Scalar_Operands(STAT* stat, bool commutative);
void IL3_Legalize_Vector_Operands(STAT* stat, bool commutative);
// From a * b + c to the machine's order: the addend, the factor that may be a scalar, the vector factor.
void IL3_Order_Triadic_Operands(STAT* stat);
void IL3_Order_Branch_Operands(STAT* stat);
