// IL-1 from the front end's IL: what the statement, expression, symbol and call generators offer one another.
// Generators append to the current block (lower/il1/emit.h); constructors named IL1_New_* leave the placing to their
// caller.
#pragma once

#include <cstdint>

#include "const/value.h"
#include "kit/il.h"

struct BBLOCK;
struct OPER;
struct PACK;
struct RDECL;
struct STAT;
struct VAR;
struct fe_entity;
struct loop_directive_set;

// The front end's records stand behind the back end's opaque entities.
inline fe_entity* FE_Entity(const void* record) { return static_cast<fe_entity*>(const_cast<void*>(record)); }
inline kit::a_type* FE_Type(fe_entity* entity) { return reinterpret_cast<kit::a_type*>(entity); }
inline kit::a_variable* FE_Variable(fe_entity* entity) { return reinterpret_cast<kit::a_variable*>(entity); }
inline kit::a_field* FE_Field(fe_entity* entity) { return reinterpret_cast<kit::a_field*>(entity); }
inline kit::a_routine* FE_Routine(fe_entity* entity) { return reinterpret_cast<kit::a_routine*>(entity); }

// ---------------------------------------------------------------------------------------------------------------
// Routines and statements (statement.cpp)

void IL1_Gen_Routine();  // the routine whose scope is the front end's current routine scope
VALUE* IL1_Gen_Statement(kit::a_statement* statement);
// An alloca's space lasts until the routine returns: a block of variable-length arrays that has called one keeps the
// stack where it is at its end.
void IL1_Note_Alloca_Call();

// The mask under which vector statements run: the shared unsigned 64-bit zero for none; and the vector length.
VALUE* current_vector_mask();
void set_current_vector_mask(VALUE* mask);
VALUE* current_vector_length();
void set_current_vector_length(VALUE* length);

// The statement being generated; IL-1 takes the positions of its operations from it.
kit::a_statement* IL1_Current_Statement();
kit::a_scope* IL1_Current_Scope();

// ---------------------------------------------------------------------------------------------------------------
// Expressions and memory references (expression.cpp)

VALUE* IL1_Gen_Expression(kit::an_expr_node* expression);
// The address of the object that an array element, field selection or indirection names.
VALUE* IL1_Gen_Place_Address(kit::an_expr_node* expression);
VALUE* IL1_Gen_Var_Load(kit::a_type* type, VALUE* address);
VALUE* IL1_Gen_Template_Load(kit::a_type* type, VAR* type_template, VALUE* address);
OPER* IL1_Gen_Template_Load_Op(kit::a_type* type, VAR* type_template, VALUE* address);
void IL1_Gen_Var_Store(kit::a_type* type, VALUE* address, VALUE* value);
STAT* IL1_Gen_Template_Store(kit::a_type* type, VAR* type_template, VALUE* address, VALUE* value);
VALUE* IL1_Gen_Var_Address(kit::a_variable* variable);
VALUE* IL1_Gen_Symbol_Address(kit::a_type* type, VAR* symbol);  // type may be null
VALUE* IL1_Gen_Array_Template_Address(kit::a_type* element_type, VALUE* base, VALUE* index);
VALUE* IL1_Gen_Field_Address(kit::a_field* field, VALUE* base);
// A bit field is read and written through the word of its member. A field of a packed record can take one byte more
// than its type; its lowest bits then lie in the byte below that word, which is read and written with it.
// The word is of the field's type, unless a packed record of `record_size` bytes is too short for that: then it is the
// widest integer the record holds, of the field's signedness, so that no access reaches past the record.
kit::a_type* IL1_Bit_Field_Word_Type(kit::a_field* field, uint64_t record_size);
struct bit_field_words {
  VALUE* word;
  VALUE* low_byte;  // null unless the field takes that byte
};
bit_field_words IL1_Gen_Bit_Field_Load(kit::a_field* field, VAR* word_template, VALUE* address);
// Returns the store of the word.
STAT* IL1_Gen_Bit_Field_Store(kit::a_field* field, VAR* word_template, VALUE* address, bit_field_words words);
VALUE* IL1_Gen_Field_Extract(kit::a_field* field, bit_field_words words);
bit_field_words IL1_Gen_Field_Merge(kit::a_field* field, bit_field_words words, VALUE* value);
int IL1_Field_Bit_Position(kit::a_field* field);
VALUE* IL1_Gen_Lvalue_Load(kit::an_expr_node* expression, VALUE* address);
void IL1_Gen_Lvalue_Store(kit::an_expr_node* expression, VALUE* address, VALUE* value);
// The size of a type as a signed 64-bit constant: sizeof, pointer steps and pointer differences.
VALUE* SYM_Edg_Stub_811(kit::a_type* type);

// ---------------------------------------------------------------------------------------------------------------
// Types and constants (types.cpp)

int IL1_Integer_Type_Kind(kit::a_type* type);
DTYPE IL1_Type_Dtype(kit::a_type* type);
int IL1_Type_Operand_Code(kit::a_type* type);
int IL1_Type_Promoted_Operand_Code(kit::a_type* type);
bool IL1_Is_Vector_Mask_Type(kit::a_type* type);
VALUE* IL1_Constant_Value(kit::a_constant* constant);
VALUE* IL1_Type_Size_Constant(DTYPE dtype, kit::a_type* type);
VALUE* IL1_Size_Constant(DTYPE dtype, kit::a_type* type);  // null for a variable-length type
bool IL1_Is_Volatile_Access(kit::a_type* type);
VALUE* IL1_New_Temp_For_Type(kit::a_type* type);
VALUE* IL1_Convert_To_Type(kit::a_type* type, VALUE* value);

// ---------------------------------------------------------------------------------------------------------------
// Symbols (pack.cpp, pack_shapes.cpp, rdecl.cpp)

VAR* IL1_Pack_Type(kit::a_type* type);
// The variable or template of an array type at `offset`, shaped by its innermost element with a dimension a level;
// null when a level has a variable length.
VAR* IL1_Pack_Array_Var(kit::a_type* array, const char* name, int64_t offset);
// A template of the type through which what is reached may be of any type: for the members of a record that may alias
// anything, which are accessed as their own types.
VAR* IL1_Pack_May_Alias_Type(kit::a_type* type);
VAR* IL1_Pack_Var_Type(kit::a_variable* variable);
// The register that a scalar register variable names with `asm`, of no bank for any other variable.
struct IL1_named_register {
  REG_BANK bank = REG_BANK_NONE;
  int number = 0;
};
IL1_named_register IL1_Named_Register(const kit::a_variable* variable);
VAR* IL1_Pack_Variable(kit::a_constant* string_constant);
VAR* IL1_Pack_Parameter_Variable(kit::a_variable* parameter);  // null: the return value
VAR* IL1_Pack_Parameter_Name(DTYPE dtype);
VAR* IL1_Pack_Initializer_Symbol(kit::a_variable* variable);
void IL1_Pack_Reset(int scope);  // 0 at module begin, 1 at routine begin

RDECL* IL1_Routine_Symbol(kit::a_routine* routine);
RDECL* IL1_Create_Routine_Symbol(kit::a_routine* routine);
RDECL* IL1_Rdecl_Symbol(kit::a_routine* routine);
// The catalogue's routine for a front-end routine that is a builtin; null for an ordinary routine.
RDECL* INTRIN_Routine_Of(const kit::a_routine* routine);
void IL1_Rdecl_Set_Attributes(kit::a_routine* routine, RDECL* rdecl);
bool IL1_Routine_Needs_Symbol(kit::a_routine* routine);
void IL1_Pack_Routine_Entry(void* entry, kit::an_il_entry_kind kind);
void IL1_Pack_Routine_Entry_Plain(void* entry, kit::an_il_entry_kind kind);

// The back end's questions about types and variables go to the front end's IL from now on.
void IL1_Install_Front_End_Hooks();

// The symbol tables: of the module before its routines, of a routine before its IL-1 is generated.
void SYM_Begin_Module();
void SYM_Begin_Routine(kit::a_routine* routine);
void SYM_End_Routine();

// The back end's record of a label, on the label's back-end word: the blocks that branch to it before it is placed,
// its block once it is, and its number when its address is taken (from 1 in each routine, 0 otherwise).
struct sym_label_pending {
  BBLOCK* block;
  sym_label_pending* next;
};
struct sym_label_record {
  sym_label_pending* pending;
  BBLOCK* block;
  int64_t number;
};
sym_label_record* SYM_New_Label_Record();
sym_label_record* SYM_Label_Record(kit::a_label* label);

// ---------------------------------------------------------------------------------------------------------------
// Calls, entries and returns (calls.cpp)

void IL1_Gen_Entry(kit::a_routine* routine);
void IL1_Gen_Return(kit::an_expr_node* expression);  // null: no value
STAT* IL1_Gen_Call(kit::an_expr_node* call);
STAT* IL1_Gen_Va_Arg_Pack(kit::an_expr_node* call);
OPER* IL1_New_Forwarding_Call(kit::an_expr_node* call);
void IL1_Gen_Va_Start(kit::an_expr_node* node);
VALUE* IL1_Gen_Va_Arg(kit::an_expr_node* node);
void IL1_Gen_Va_Copy(kit::an_expr_node* node);

// ---------------------------------------------------------------------------------------------------------------
// Initialisers (initializers.cpp)

VALUE* IL1_Const_Of_Initializer(kit::a_constant* constant);
VALUE* IL1_Gen_Routine_Address(kit::a_routine* routine);
void IL1_Gen_Initializer(kit::a_variable* variable, kit::a_constant* initializer);
void IL1_Gen_Init_Store(kit::a_type* type, VALUE* destination, VALUE* source);
void IL1_Gen_Var_String_Init(kit::a_variable* variable, kit::a_constant* string_constant);
void IL1_Gen_Var_Static_Init(kit::a_variable* variable, kit::a_constant* initializer);
void IL1_Gen_Static_Init(PACK* packet, kit::a_type* type, kit::a_constant* initializer);

// ---------------------------------------------------------------------------------------------------------------
// Loops and pragmas (loop_pragmas.cpp)

loop_directive_set* IL1_New_Loop_Begin(kit::a_statement* loop, int flag);
int IL1_Find_Loop_Induction(kit::a_statement* for_statement, kit::an_expr_node** variable, kit::an_expr_node** update,
                            kit::an_expr_node** bound);
void IL1_Apply_Region_Pragmas(kit::a_statement* block);
void IL1_Restore_Region_Pragmas(kit::a_statement* block);
// OpenMP constructs: whether the statement carries one, and the statement generated by `gen` with the data-sharing
// of its constructs (omp_data_sharing.cpp).
bool IL1_Has_Omp_Construct(kit::a_statement* statement);
VALUE* IL1_Gen_Omp_Construct(kit::a_statement* statement, VALUE* (*gen)(kit::a_statement*));
void IL1_Convert_Directive_Lists(kit::a_statement* loop);

// ---------------------------------------------------------------------------------------------------------------
// Vector expressions (vector.cpp; the operations themselves are in vector.h)

// An expression of a vector or mask type, or an operation on such operands: its value, or its address when it is
// marked as a place. Null for null.
VALUE* IL1_Vector_Value_Of(kit::an_expr_node* expression);
VALUE* IL1_Vector_Expr_Value(kit::an_expr_node* expression);
VALUE* IL1_Vector_Operation_Value(kit::an_expr_node* expression);
VALUE* IL1_Vector_Variable_Value(kit::an_expr_node* expression);
VALUE* IL1_Vector_Place_Value(kit::an_expr_node* expression);
// Stores a value into the vector or mask object of the type at the address, and returns what was stored: a mask
// stored into a vector becomes 1 and 0 elements, a vector stored into a mask the mask of its non-zero lanes. For the
// initialisation of a vector variable from an expression.
VALUE* IL1_Gen_Vector_Store(kit::a_type* type, VALUE* address, VALUE* value);
// Assignments whose target is one element v[i] (an eok_vector_subscript node marked as a place): `expression` is the
// assignment or its target, and the value, already generated, is returned.
VALUE* IL1_Vector_Element_Assign(kit::an_expr_node* expression, VALUE* value);
// The compound assignment node (+= ... ^=) whose first operand is such an element; the new value is returned.
VALUE* IL1_Vector_Element_Op_Assign(kit::an_expr_node* expression);
// The same for <<= and >>=.
VALUE* IL1_Vector_Element_Shift_Assign(kit::an_expr_node* expression);
// The increment or decrement node whose operand is such an element: the new value of a prefix form, else the old.
VALUE* IL1_Vector_Element_Increment(kit::an_expr_node* expression);
