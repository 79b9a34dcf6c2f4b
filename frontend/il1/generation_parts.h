// What the statement, expression and asm generators share among themselves and offer no other generator.
#pragma once

#include "const/value.h"
#include "kit/il.h"
#include "oper/oper.h"

// Variable-length arrays: the run-time bound of a level, set where its declaration stands; a type's size as a signed
// 64-bit value, computed at run time when it has such a level; and the base of a variable's storage.
VALUE* IL1_VLA_Bound(const kit::a_type* array_type);
VALUE* IL1_Type_Size_Value(kit::a_type* type);
void IL1_Set_VLA_Base(kit::a_variable* variable, VALUE* base);
VALUE* IL1_VLA_Base(const kit::a_variable* variable);

// The template through which an lvalue's object is read and written as `type`: the type's own, or for a member of an
// object that may alias anything one that may alias anything too. Without an lvalue (a member that an initialiser
// writes), the type's own.
VAR* IL1_Access_Template(const kit::an_expr_node* lvalue, kit::a_type* type);
kit::a_type* IL1_Lvalue_Type(const kit::an_expr_node* lvalue);  // its original lvalue type, or else its type
// The template through which the word of a bit field lvalue is read and written.
VAR* IL1_Bit_Field_Template(const kit::an_expr_node* lvalue, kit::a_field* field);

// The predicate of a comparison node by its operator: ==, !=, >, <, >=, <=.
comparison_code IL1_Compare_Predicate(kit::an_expr_operator_kind op);

// Accesses through the address of a variable that serves for nothing else name the variable; at the end of a routine.
void IL1_Name_Variable_Accesses();
// Accesses through a restrict pointer parameter whose value goes nowhere else name its pointee; after the above.
void IL1_Name_Restricted_Accesses();

// An asm statement: ASM for the basic form, EASM for the extended one.
void IL1_Gen_Asm(kit::a_statement* statement);
void IL1_Gen_Asm_Statement(kit::an_asm_entry* entry);
void IL1_Gen_Extended_Asm(kit::an_asm_entry* entry);
// The flag word of an operand from its constraint; a named operand's "[name]" in the template becomes its number.
asm_operand_flags IL1_Asm_Operand_Flags(kit::an_asm_operand* operand, char* text, int number);
void IL1_Asm_Replace_Name(char* text, const char* name, int number);
// The matching operand's number + 1, after one more digit of it.
int IL1_Asm_Matching_Digit(int previous, int digit);
asm_operand_flags IL1_Asm_Clobber_Flags(int number, kit::an_asm_clobber* clobber);
