// How the address of a memory statement moves from one iteration to the next, and the vector accesses that follow it.
#pragma once

#include "p2vec/generate/ilg_piece.h"
#include "util/scoped_value.h"

// ---- Addresses (ilg_address.cpp)

// The use's value as a linear form over the loop's unconditional indexes and what it does not change; or null. Under a
// mask the first iteration may be one that does not count, so nothing that could wrap there is looked through.
SUM* DERIV_Compute_Arith(const TUSE* use, QLOOP* loop);
// The same for a value that a statement reads, which may be no temp.
SUM* ILG_Arith_Of(QLOOP* loop, const STAT* reader, VALUE* value);
// The use's value as seen from outside the loop: the definitions in the loop that it comes from are computed again at
// the end of `block`, from the scalars that the indexes have.
VALUE* DERIV_Lookup_Reaching_Value(BBLOCK* block, const TUSE* use, QLOOP* loop);
VALUE* DERIV_Rematerialize_Def(BBLOCK* block, const TDEF* def, QLOOP* loop);
// While set, the definitions computed again so far, which later ones reuse: a caller sets it around the accesses
// whose addresses it computes in one block.
inline start_values* ILG_known_starts = nullptr;
bool ILG_Sum_Varies(QLOOP* loop, const SUM* sum);

enum access_kind {
  ACCESS_FIXED,
  ACCESS_STRIDED,
  ACCESS_COUNTED,  // strided over the elements of the mask alone, by a conditional index
  ACCESS_SCATTERED,
};

struct access_pattern {
  access_kind kind;
  const SUM* sum = nullptr;       // strided: the parts of the address that are not held in scalars anyway
  INDEX_INFO* counter = nullptr;  // counted
  int count = 0;                  // of the sum's terms
};

access_pattern ILG_Classify_Access(const vector_piece& piece, const VSTAT* vstat);
// The whole address; null unless it is linear.
SUM* ILG_Address_Sum(QLOOP* loop, const STAT* stat);
// The address in the first iteration that the body's cursor works on, computed at `at`.
memory_address ILG_Start_Address(vector_piece& piece, ILG_cursor& at, const VSTAT* vstat);
// The same for one of its parts.
VALUE* ILG_Start_Part(vector_piece& piece, ILG_cursor& at, const VSTAT* vstat, VALUE* part);
// Whether that needs nothing from the body but scalars.
bool ILG_Has_Scalar_Address(const vector_piece& piece, const VSTAT* vstat);
// The value of a linear form at the end of `block`, in `temp`'s type (a pointer's as SI64): a loaded value is taken
// from a copy made just after its definition. `temp` itself when it is not a temp; null when the form holds a product
// or a quantity that has no value of its own there.
VALUE* ILG_Sum_Value(BBLOCK* block, const SUM* sum, VALUE* temp);
// The stride of a linear address in bytes, as SI64: the sum over its terms that hold an index of the coefficient times
// the factors, each index counting as its increment.
VALUE* ILG_Stride_Of_Sum(ILG_cursor& at, QLOOP* loop, const SUM* sum, start_values& known);
// For the body of a strided access whose address parts sum to `sum`, of `count` terms: that stride, and the base and
// offset as the strip's first iteration has them, computed at `position`. Returns the offset.
VALUE* ILG_Address_From_Sum(vector_piece& piece, const SUM* sum, POSITION* position, const VSTAT* vstat,
                            VALUE** out_stride, VALUE** out_base, int count);
// Whether each part of the address is fixed or an index of the loop, and exactly one is an index.
bool ILG_Steps_By_One_Index(const VSTAT* vstat);
// For such an address, in the body at `position`: each part becomes its value in the strip's first iteration, at least
// 64 bits wide, and `out_stride` the index's increment as SI64.
void ILG_Prepare_Address_Operands(const ILG_cursor& body, const VSTAT* vstat, VALUE** displacement, VALUE** offset,
                                  VALUE** base, VALUE** out_stride, POSITION* position);
// Whether the statement sees the index after its update; marks which of its values the index must keep.
bool ILG_Induction_Needs_Copy(const VSTAT* reader, INDEX_INFO* index);
// The value of the index in the first iteration of an access that the outer loop's memory motion moved, at `at`.
VALUE* ILG_Moved_Index_Start(const ILG_cursor& at, const VSTAT* vstat, INDEX_INFO* index, VALUE* part);
// The vector of the addresses of an access whose parts are given, in the body's `block` under `mask` for `vl` elements,
// at `position`. A sum of two vectors gives its addends back too. A vector that is a multiple of a power of two is
// shifted and added to the rest unless `no_vsfa`.
TEMP* ILG_Gather_Addresses(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* displacement, VALUE* offset,
                           VALUE* base, VALUE* vl, TEMP* mask, VAR* memref, PLOOP* ploop, POSITION* position,
                           VALUE** out_addend1, VALUE** out_addend2, bool no_vsfa);
// The same for the statement's own address at the body's cursor.
TEMP* ILG_Gather_Statement_Addresses(vector_piece& piece, const VSTAT* vstat, bool no_vsfa);
// The sum of the constants in a value, as far as its definitions show them.
int64_t ILG_Constant_Offset(const STAT* reader, const VALUE* value);

// ---- Accesses (ilg_access.cpp)

struct vector_access {
  operand_type_code type;
  memory_address address;
  bool retained = false;
  bool may_be_overtaken = false;
  bool may_be_reordered = false;
  bool odd_start = false;  // in a stencil: it starts in the middle of a pair
};

// Reads the elements outside the mask too, unless `exact`.
void ILG_Emit_Vload(const ILG_cursor& at, TEMP* dest, const vector_access& access, bool exact = false);
void ILG_Emit_Vstore(const ILG_cursor& at, VALUE* value, const vector_access& access);
// The vector that already holds the pairs of a packed load of both halves, with a stride of one pair, from the
// access's address into a temp like `dest`; null when an earlier statement of the strip does not hold them or may
// have changed them since.
TEMP* ILG_Reuse_Packed_Load(const ILG_cursor& at, TEMP* dest, const vector_access& access);
// These two take only the variable from the access's address.
void ILG_Emit_Vgt(const ILG_cursor& at, TEMP* dest, TEMP* addresses, const vector_access& access);
void ILG_Emit_Vsc(const ILG_cursor& at, VALUE* value, TEMP* addresses, const vector_access& access);
// Whether the loop's directives let the statement's accesses be overtaken: vovertake is in force and the statement
// carries no recurrence between iterations (ilg_memory.cpp).
bool ILG_Vovertake_Off(const QLOOP* loop, const VSTAT* vstat);
// What the loop's directives say about a statement's access (ilg_memory.cpp).
vector_access ILG_Directed_Access(const vector_piece& piece, const VSTAT* vstat);
// The scalar operation at another address.
OPER* ILG_Copy_Access(const STAT* stat, const memory_address& address);
