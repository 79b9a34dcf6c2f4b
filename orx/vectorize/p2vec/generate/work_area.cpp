// Gives the work vectors of a divided loop their memory: on the stack for the duration of the loop, or in a static
// packet that the routines of the module share, or whichever of the two the loop's length calls for.
#include "p2vec/generate/work_area.h"

#include <algorithm>
#include <string_view>

#include "const/ltconst.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2vec/generate/scalar_code.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"

namespace {

constexpr const char* STATIC_PACK_NAME = "_PVWORK_STATIC";
// The element size of the narrow work vectors; the others hold 8 bytes.
constexpr int WORD_SIZE = 4;
constexpr PALIGN WORK_AREA_ALIGN{8};
// The most stack that a loop's dynamic area takes: the vectors hold every iteration, so a longer loop runs as written.
constexpr int64_t MAX_DYNAMIC_AREA_BYTES = int64_t(1) << 30;

int work_variable_count;

VAR* new_work_variable(PACK* pack, const WORK_VECTOR* work_vector, uint64_t bytes, int64_t offset) {
  const DTYPE dtype = DTYPE_Make(DTYPE_Btype(work_vector->dtype()), work_vector->size * 8);
  const char* name = SYMTAB_Make_Unique_Name("vwork", ++work_variable_count);
  VAR* var = VAR_Create_Scalar(name, bytes, offset, work_vector->size, /*dinfo_count=*/1, dtype);
  const int64_t last = bytes == SIZE_UNKNOWN ? -1 : bytes / work_vector->size - 1;
  var->dinfo[0] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, last)};
  VAR_Set_Pack(pack, var);
  return var;
}

TEMP* address_temp(WORK_VECTOR* work_vector) {
  if (!work_vector->addr) work_vector->addr = ILG_New_Vector_Temp(DTYPE_P64);
  return work_vector->addr;
}

// ---- The static area

PACK* static_pack() {
  for (PACK* pack : symbol_levels[MODULE_LEVEL].packs)
    if (std::string_view(pack->name) == STATIC_PACK_NAME) return pack;
  PACK* pack = PACK_Create(STATIC_PACK_NAME, WORK_AREA_ALIGN, 0, ALLOC_STATIC, LINFO_INTERN);
  pack->grows = true;
  PACK_Delay(pack);
  return pack;
}

// Returns the offset behind the vector.
int64_t VWORK_Static_Slot(const ScalarCode& code, WORK_VECTOR* work_vector, int64_t offset, int64_t count) {
  const int64_t bytes = work_vector->size * count;
  VAR* var;
  {
    module_level_scope module_level;
    PACK* pack = static_pack();
    PACK_Set_Size(pack, std::max<uint64_t>(pack->size, offset + bytes));
    var = new_work_variable(pack, work_vector, bytes, offset);
    var->address_taken = pack->address_taken = true;
  }
  // With a dynamic area as well, the variable of that one stands for either.
  if (!work_vector->var) work_vector->var = var;
  code.assign(address_temp(work_vector), LTCONST_Var_Address(DTYPE_P64, var));
  return offset + bytes;
}

// A loop inside one with a static area puts its own work vectors behind that area. One that has no area of its
// own passes the offset on to the loops in it.
void VWORK_Set_Offsets(const QLOOP* loop, int64_t offset) {
  offset = PALIGN_Align_Up(offset, WORK_AREA_ALIGN);
  QLOOP_INFO* info = loop->info;
  if (info->unvectorizable || (info->vwork_size <= 0 && !info->vwork_dynamic)) {
    for (QLOOP* inner : loop->children()) VWORK_Set_Offsets(inner, offset);
    return;
  }
  info->vwork_offset = offset;
}

void place_statically(const ScalarCode& code, const QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  info->need_assumed_len_msg |= !VALUE_Is_Const(info->loop_length);
  int64_t offset = info->vwork_offset;
  for (WORK_VECTOR* work_vector : info->work_vectors)
    if (work_vector->used) offset = VWORK_Static_Slot(code, work_vector, offset, info->estimated_count);
  for (QLOOP* inner : loop->children()) VWORK_Set_Offsets(inner, offset);
}

// ---- The dynamic area

// Negative bytes give an area back. Moves on to a new block, as the call may end its own.
TEMP* VWORK_Alloca(ScalarCode& code, VALUE* bytes) {
  TEMP* base = ILG_New_Vector_Temp(DTYPE_P64);
  code.call(INTRIN_Routine(BFK_alloca), {base}, bytes);
  code = code.successor();
  return base;
}

// The bytes that the vectors of one element size take each: the same product serves all of them.
struct DynamicLength {
  VALUE* length;
  VALUE* bytes_of_size[2] = {};

  VALUE* bytes(const ScalarCode& code, int size) {
    VALUE*& bytes = bytes_of_size[size > WORD_SIZE];
    if (!bytes) bytes = code.multiply(length, size);
    return bytes;
  }
};

// Returns the address behind the vector.
VALUE* VWORK_Dynamic_Slot(const ScalarCode& code, WORK_VECTOR* work_vector, VALUE* base, DynamicLength& length) {
  const char* name = SYMTAB_Make_Unique_Name("VWORK_PACK", work_variable_count + 1);
  PACK* pack = PACK_Create(name, PALIGN(work_vector->size), SIZE_UNKNOWN, ALLOC_TEMPLATE, LINFO_INTERN);
  work_vector->var = new_work_variable(pack, work_vector, SIZE_UNKNOWN, 0);
  code.assign(address_temp(work_vector), base);
  return code.add(base, length.bytes(code, work_vector->size));
}

void place_dynamically(ScalarCode& code, QLOOP_INFO* info) {
  DynamicLength length{code.converted(DTYPE_SI64, info->loop_length)};
  // In whole units of the stack's alignment, so that giving the area back undoes exactly what taking it did.
  VALUE* padded = code.add(code.multiply(length.length, VWORK_Bytes_Per_Iteration(info)), DEFAULT_STACK_ALIGN - 1);
  info->vwork_bytes =
      code.let(DTYPE_SI64, OPER_New_Nary(OP_GBANDOR, nullptr, {padded, CONST_Int(DTYPE_SI64, -DEFAULT_STACK_ALIGN)}));

  VALUE* base = VWORK_Alloca(code, info->vwork_bytes);
  for (WORK_VECTOR* work_vector : info->work_vectors)
    if (work_vector->used) base = VWORK_Dynamic_Slot(code, work_vector, base, length);
}

// The pieces copy the loop's blocks and leave them as they were, so that they can still run it, unless they are
// themselves the copies that a piece of an outer loop makes. A loop that leaves early, is packed, has inner loops or
// has accesses moved out of it has more to link than its header and latch.
bool can_run_as_written(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  return info->generated_in_place && !info->packed && !info->packed_stencil && !info->loop_exit &&
         !info->vmem_moved_out && !loop->first_child;
}

// Returns the code for a loop whose area fits; the other kind goes to the loop as written.
ScalarCode run_as_written_if_too_long(const ScalarCode& code, QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  const int64_t most = MAX_DYNAMIC_AREA_BYTES / VWORK_Bytes_Per_Iteration(info);
  VALUE* length = code.converted(DTYPE_SI64, info->loop_length);
  code.test_unlikely(length, CMP_GT, CONST_Int(DTYPE_SI64, most));
  const ScalarCode fits = code.successor();
  add_flow_edge(code.successor().block, loop->header);
  info->keeps_scalar_loop = true;
  return fits;
}

// A routine that the loop calls might use the static area itself.
bool may_be_static(const QLOOP_INFO* info) {
  if (GLOB_parallel || (P2OPT_vec_vwork_stack && !P2OPT_vec_vwork_static)) return false;
  for (VSTAT* vstat : info->vstats())
    if (vstat->oper()->is(OP_TCALL)) return false;
  return true;
}

}  // namespace

int VWORK_Bytes_Per_Iteration(const QLOOP_INFO* info) {
  int bytes = 0;
  for (const WORK_VECTOR* work_vector : info->work_vectors)
    if (work_vector->used) bytes += work_vector->size;
  return bytes;
}

bool VWORK_Is_Static_Only(const QLOOP_INFO* info) {
  return info->vwork_size > 0 && !info->vwork_dynamic && may_be_static(info);
}

BBLOCK* VWORK_Setup(BBLOCK* block, QLOOP* loop, POSITION* position, BBLOCK* outer_pre_header) {
  QLOOP_INFO* info = loop->info;
  ScalarCode code{block, position};
  if (info->vwork_size <= 0 && !info->vwork_dynamic) return block;
  if (VWORK_Bytes_Per_Iteration(info) == 0) {
    info->vwork_dynamic = false;
    return block;
  }
  if (!may_be_static(info)) {
    if (!GLOB_parallel && (P2OPT_vec_vwork_static || !P2OPT_vec_vwork_stack)) info->vwork_dynamic = true;
    if (can_run_as_written(loop)) code = run_as_written_if_too_long(code, loop);
    place_dynamically(code, info);
    return code.block;
  }
  if (!info->vwork_dynamic) {
    place_statically(ScalarCode{outer_pre_header, position}, loop);
    return block;
  }

  // Where the area may also be taken at run time, each run of the loop sets the addresses afresh: set once outside
  // an enclosing loop, they would keep an area from an earlier run that has been given back.
  code.test_unlikely(info->loop_length, CMP_GT, CONST_Int(info->length_dtype, info->estimated_count));
  ScalarCode fits = code.successor(), too_long = code.successor();
  info->vwork_alloc_flag = ILG_New_Vector_Temp(DTYPE_SI64);
  too_long.assign(info->vwork_alloc_flag, CONST_Int(DTYPE_SI64, 1));
  place_dynamically(too_long, info);
  fits.assign(info->vwork_alloc_flag, CONST_Int(DTYPE_SI64, 0));
  place_statically(fits, loop);
  BBLOCK* join = fits.successor().block;
  add_flow_edge(too_long.block, join);
  return join;
}

BBLOCK* VWORK_Release(BBLOCK* block, QLOOP* loop, POSITION* position) {
  const QLOOP_INFO* info = loop->info;
  if (!info->vwork_bytes) return block;
  ScalarCode code{block, position};
  BBLOCK* join = nullptr;
  if (info->vwork_alloc_flag) {
    code.test_unlikely(info->vwork_alloc_flag, CMP_GT, CONST_Int(DTYPE_SI64, 0));
    join = code.successor().block;
    code = code.successor();
  }
  VWORK_Alloca(code, code.let(DTYPE_SI64, OPER_New_Unary({OP_NEG, TC_SI64}, nullptr, info->vwork_bytes)));
  add_flow_edge(code.block, join);
  return join ? join : code.block;
}
