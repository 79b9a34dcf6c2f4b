// What the loop driver asks of the generator of vector IL.
#pragma once

#include <utility>

#include "p2vec/records/qloop_info.h"
#include "util/span.h"

// The loop being generated. VEC_Generate_Loop makes one for each loop, an inner loop of a scalar piece too, and the
// cursors of the loop's code refer to it.
struct generation_context {
  QLOOP* loop = nullptr;
  PLOOP* ploop = nullptr;  // the piece in hand
  bool packed = false;
  bool packed_stencil = false;
  bool packed_double_load_store = false;
  bool nofma = false;
  POSITION* position = nullptr;  // of the loop
  // The piece's places in the work vectors of 4-byte and of 8-byte elements, as ILG_Enter_Ploop found them.
  TEMP* offset_temp_4 = nullptr;
  TEMP* offset_temp_8 = nullptr;
  TEMP* max_length = nullptr;    // holds MVL; null in a loop of constant length that fits one strip
};

struct ILG_cursor;  // ilg_emit.h

// ---- Temps and blocks

void ILG_Reset_Temp_Counters();
TEMP* ILG_New_Vector_Temp(DTYPE dtype);  // a scalar one, for use in vector code
BBLOCK* ILG_New_Block();
// The last block reached from `block` by first successors.
BBLOCK* ILG_Chain_End(BBLOCK* block);

// Whether the value is an integer constant equal to `n`; callers ask for 0 and 1.
bool ILG_Is_Small_Constant(const VALUE* value, int64_t n);
// The source line of the operation; 0 where it is not known.
int ILG_Stat_Line(const OPER* op);
// Whether the integer constant is `n`: by its 32-bit value word, or as a 64-bit one compared in its own type.
bool ILG_Is_Int_Constant(const VALUE* constant, int64_t n);
// `value` in the loop's length type: itself, or a conv_temp converted into just before `stat`.
VALUE* ILG_Convert_To_Length_Type(STAT* stat, VALUE* value, DTYPE length_dtype, POSITION* position);

// ---- Statements, appended to `block`

// These fold constants and may return an operand. With a null `dest` they make a temp if they need one.
VALUE* ILG_Add(BBLOCK* block, operand_type_code type, VALUE* dest, VALUE* x, VALUE* y, bool subtract,
               POSITION* position);
VALUE* ILG_Multiply(BBLOCK* block, operand_type_code type, VALUE* dest, VALUE* x, VALUE* y, POSITION* position);

// An operation of the given word with a destination and one source, nothing more.
STAT* ILG_Emit_Three_Field_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* source, POSITION* position);
// The same with two sources.
STAT* ILG_Emit_Four_Field_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, POSITION* position);
STAT* ILG_Emit_Branch(BBLOCK* block, operation_word word, VALUE* x, VALUE* y, POSITION* position);
// Operations of the given word over all elements up to `length`, taken as they are: neither mask nor packed form is
// chosen for them. The list form takes an n-ary group's operands.
STAT* ILG_Emit_Three_Source_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* length,
                               POSITION* position);
STAT* ILG_Emit_Op_With_List(BBLOCK* block, operation_word word, VALUE* dest, Span<VALUE* const> operands, VALUE* length,
                            POSITION* position);
STAT* ILG_Emit_Vector_Unary(BBLOCK* block, operation_word word, VALUE* dest, VALUE* source, VALUE* length,
                            POSITION* position);
STAT* ILG_Emit_Vector_Binary_Block(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* length,
                                   POSITION* position);
STAT* ILG_Emit_Max_Length(BBLOCK* block, TEMP* dest, POSITION* position);
STAT* ILG_Emit_Svob(BBLOCK* block, bool first_in_block, POSITION* position);
// The element of a work vector in memory that lies at the current piece's offset temp, or at `offset` bytes.
TEMP* ILG_Load_Work_Element(const ILG_cursor& at, WORK_VECTOR* work_vector, VALUE* offset = nullptr);

// ---- Pieces. Each is generated from `start` on, and returns the block where the next one starts.

void ILG_Set_Current_Ploop(generation_context& context, PLOOP* ploop);
// Makes the piece current and takes its offset temps into the context.
void ILG_Enter_Ploop(generation_context& context, PLOOP* ploop);
// The piece's offset temps for elements of 4 and of 8 bytes; either may be null.
std::pair<TEMP*, TEMP*> ILG_Ploop_Offset_Temps(const PLOOP* ploop);
// After the piece, `*length` holds the length of the last strip; in a search loop, one less.
BBLOCK* ILG_Generate_Vector_Ploop(generation_context& context, BBLOCK* start, PLOOP* ploop, VALUE** length);
// Whether the loop is a search whose strips read ahead of its exit, and so end where a page does.
bool ILG_Search_Reads_Ahead(const QLOOP* loop);
BBLOCK* ILG_Generate_Scalar_Ploop(generation_context& context, BBLOCK* start, PLOOP* ploop);

// Whether a memory statement of the loop in hand moves by the same number of bytes in each iteration. Out: the
// linear form of its whole address, in the caller's scratch sums, and the number of its terms, each of which is
// flagged for whether it holds an index of the loop.
bool ILG_Address_Is_Linear(QLOOP* loop, STAT* stat, SUM** out_sum, int* out_count);
// Forgets those flags, whose memory each run of the vectoriser releases.
void ILG_Forget_Index_Terms();
// Whether the user vouches for loads of elements that the scalar loop would not read.
bool ILG_Loads_May_Run_Early(const QLOOP* loop);

// ---- Bookkeeping. Those that take `first` treat it, the siblings that follow it, and the loops in them.

void ILG_Build_List_Tree(QLOOP* first);
void ILG_Prepare_Loop_Vstats(QLOOP* loop);
void ILG_Analyse_Inner_Loops(QLOOP* first);
void ILG_Decide_Loop(QLOOP* loop);
void ILG_Mark_Inner_Vstats(QLOOP* first, const QLOOP_INFO* outer, bool inside_vector_loop);
// These two tell whether the loop was vectorised whole.
bool ILG_Report_Loop_Result(QLOOP* loop);
bool ILG_Record_List_Result(QLOOP* loop);

// ---- For the loop driver

// Replaces the outermost attempted loops of the nest.
void VEC_Generate_Nest(QLOOP* loop);
bool VEC_Has_Vob_Directive(const QLOOP* loop);
void VEC_Insert_Vobs(QLOOP* loop);

// ---- For the generator of a scalar piece that holds a vectorised loop

// Generates the loop between two new blocks, which nothing enters or leaves yet. It leaves the loop's own temp records
// attached.
bool VEC_Generate_Loop(QLOOP* loop, BBLOCK** first, BBLOCK** last);
// Ends `block` with a branch to `odd` when the packed loop has left an iteration over, else to `even`.
void VEC_Parity_Test(QLOOP* loop, BBLOCK* block, BBLOCK* odd, BBLOCK* even);
