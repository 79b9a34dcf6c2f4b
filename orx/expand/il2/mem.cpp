// The arithmetic made here is still IL-1's, so that the optimiser can work on addresses.

#include "il2/mem.h"

#include <vector>

#include "il1/temps.h"
#include "il2/state.h"
#include "option/settings.h"
#include "rewrite/rewriter.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

Formula sum(DTYPE dtype, VALUE* a, VALUE* b) { return compute(OP_GADD, dtype, a, b); }

VALUE* offset_of(VAR* var) { return LTCONST_Var_Address(DTYPE_SI64, var); }

// The members of a static record share the record's address, which so is loaded once.
memory_address static_address(VAR* var, Rewriter& r) {
  require(var->pack->linfo <= LINFO_INTERN, "Illegal PACK_linfo(VAR_parent_pack(var))");
  // Climbs to the nearest enclosing variable at offset 0, or to the outermost one. A member at
  // offset 24 inside a record at offset 0 gets the record's address as base and 24 as offset.
  VAR* head = var;
  while (head->offset != 0 && head->parent) head = head->parent;
  VALUE* address = LTCONST_Var_Address(DTYPE_P64, head);
  TEMP* base = IL_New_Temp(address->dtype);
  r.emit(OPER_New_Address(OP_LEA, base, memory_address(head, address)));
  return memory_address(var, base, si64(var->offset - head->offset));
}

// The parameter that points to the caller's copy of a record.
VALUE* copy_pointer(const VAR* var, Rewriter& r) {
  // The entry phase must have run: IL2_Reset clears this statement and expand_entry_or_return sets
  // it.
  const OPER* entry = il2_current_entry_stat->oper;
  // A member has no argument position of its own, so the number comes from the outermost variable.
  const int number = VAR_Outermost(var)->argument_number;
  require(number >= 0 && number < entry->arguments().size());
  // The first GLOB_argument_regs arguments are values that the entry defines, so the pointer is at
  // hand. A later one lies in the incoming argument area and is loaded before each access that
  // asks for it.
  if (number < GLOB_argument_regs) return entry->arguments()[number];

  VAR* parameter = entry->argument_vars()[number];
  TEMP* pointer = IL_New_Temp(DTYPE_P64);
  r.emit(OPER_New_Load({OP_LD, TC_P64}, pointer, memory_address(parameter, il2_incoming_base(), offset_of(parameter))));
  return pointer;
}

OPER* access_at(STAT* stat, operation_group group, VALUE* base, VALUE* offset) {
  OPER* access = STAT_Change_Word(stat, stat->oper->with_group(group));
  access->base() = base;
  access->offset() = offset;
  return access;
}

void expand_scalar_access(STAT* stat, operation_group group) {
  // The address must be worked out before the group changes, because a template variable takes its
  // base from the operation, and access_at overwrites that field.
  const memory_address address = IL2_Var_Address_Parts(stat->oper->var(), stat);
  access_at(stat, group, address.base, address.offset);
}

// The intermediate form keeps the subscripts, which disambiguation and the vectoriser read.
void expand_array_access(STAT* stat, operation_group intermediate, operation_group plain) {
  VALUE* element = IL2_Linear_Subscript_Offset(stat);
  const memory_address address = IL2_Var_Address_Parts(stat->oper->var(), stat);
  if (!P2OPT_use_intermediate_memory_ops) {
    // The plain form has room for one offset only, so the element's offset and the variable's are
    // added first.
    access_at(stat, plain, address.base, Rewriter(stat).let(sum(element->dtype, element, address.offset)));
    return;
  }
  // Read while the statement is still the array operation, before access_at changes its group.
  const int scale = stat->oper->scale();
  OPER* access = access_at(stat, intermediate, address.base, element);
  // Here the variable's offset stays apart from the element's: the address is base + offset +
  // displacement, which expand_vector_access adds up for the vector forms.
  access->displacement() = address.offset;
  access->subscript_shift() = scale;
}

// Shifts exist in 32 and 64 bits only, and one to the right needs its operand extended the same way.
DTYPE field_dtype(const VALUE* container, bool is_signed) {
  // An 8-bit or 16-bit container is thus worked on in 32 bits, and a 64-bit one keeps its width.
  return DTYPE_Make(is_signed ? BTYPE_SI : BTYPE_I, std::max(DTYPE_Width(container->dtype), 32));
}

Formula shifted(shift_kind kind, DTYPE dtype, VALUE* value, int count) {
  return compute(operation_word(OP_SHIFT).with_shift(kind), dtype, value, si32(count));
}

Formula bitwise(logic_kind logic, VALUE* a, VALUE* b) {
  return compute(operation_word(OP_GBANDOR).with_logic(logic), a->dtype, a, b);
}

void become_converted(Rewriter& r, const Formula& formula) {
  // The work type can differ from the result's, for instance a 32-bit field read into a 64-bit
  // temp. The value then goes through a temp and the statement becomes the conversion.
  r.become(formula.dtype == r.dest->dtype ? formula : convert(r.dest->dtype, r.let(formula)));
}

void expand_vector_access(STAT* stat, operation_group group) {
  const OPER* op = stat->oper;
  TEMP* address = IL_New_Temp(DTYPE_P64);
  // The three parts become one sum of three operands, which the arithmetic phase later splits into
  // sums of two. They are read before the group changes.
  Rewriter(stat).emit(OPER_New_Nary({OP_GADD, TC_P64}, address, {op->base(), op->displacement(), op->offset()}));
  STAT_Change_Word(stat, op->with_group(group))->base() = address;
}

}  // namespace

memory_address IL2_Var_Address_Parts(VAR* var, STAT* stat) {
  Rewriter r(stat);
  const PACK* pack = var->pack;
  // For automatic variables the order of the tests matters: an argument in the caller's area is
  // reached from the incoming base, a record passed by pointer through that pointer, and what
  // remains from the frame pointer.
  switch (pack->alloc) {
    case ALLOC_STATIC:
    case ALLOC_ESTATIC: return static_address(var, r);
    case ALLOC_AUTO:
      if (pack->parg_block) return memory_address(var, il2_incoming_base(), offset_of(var));
      if (pack->local_parg_copy) return memory_address(var, copy_pointer(var, r), offset_of(var));
      return memory_address(var, il2_frame_pointer_temp, offset_of(var));
    case ALLOC_TEMPLATE: return memory_address(var, stat->oper->base(), offset_of(var));
    default: internal_error("Illegal PACK_alloc(VAR_parent_pack(var))");
  }
}

VALUE* IL2_Linear_Subscript_Offset(STAT* stat) {
  const Span<VALUE*> indexes = stat->oper->subscript_indexes(), strides = stat->oper->subscript_strides();
  // The sum is signed unless some index is unsigned 64-bit; then all indexes and strides are
  // brought to that type.
  DTYPE dtype = DTYPE_SI64;
  for (const VALUE* index : indexes)
    if (index->dtype == DTYPE_I64) dtype = DTYPE_I64;

  // Every product comes before the first sum, so that the sums stand together for the optimiser to regroup.
  Rewriter r(stat);
  std::vector<VALUE*> products;
  for (int i = 0; i < indexes.size(); ++i) {
    // The converted values are also stored back into the operation, so the subscripts that the
    // intermediate form keeps agree in type with the offset.
    indexes[i] = r.converted(dtype, indexes[i]);
    strides[i] = r.converted(dtype, strides[i]);
    products.push_back(r.let(compute(OP_GIMUL, dtype, indexes[i], strides[i])));
  }
  // At least one subscript is required. Indexes 2 and 3 with strides 40 and 4 give products 80 and
  // 12, and a total of 92.
  VALUE* total = products[0];
  for (size_t i = 1; i < products.size(); ++i) total = r.let(sum(dtype, total, products[i]));
  return total;
}

VALUE* IL2_Convert_Before(DTYPE dtype, VALUE* value, STAT* stat) { return Rewriter(stat).converted(dtype, value); }

VALUE* IL2_Convert_At_End(DTYPE dtype, VALUE* value, STAT* stat, BBLOCK* block) {
  return Rewriter(stat).at_end_of(block).converted(dtype, value);
}

void IL2_Expand_Sload(STAT* stat) { expand_scalar_access(stat, OP_LD); }
void IL2_Expand_Sstore(STAT* stat) { expand_scalar_access(stat, OP_ST); }
void IL2_Expand_Aload(STAT* stat) { expand_array_access(stat, OP_ALD, OP_LD); }
void IL2_Expand_Astore(STAT* stat) { expand_array_access(stat, OP_AST, OP_ST); }

void IL2_Expand_Saddr(STAT* stat) {
  const memory_address address = IL2_Var_Address_Parts(stat->oper->var(), stat);
  Rewriter r(stat);
  r.become(sum(r.dest->dtype, address.base, address.offset));
}

void IL2_Expand_Aaddr(STAT* stat) {
  VALUE* element = IL2_Linear_Subscript_Offset(stat);
  const memory_address address = IL2_Var_Address_Parts(stat->oper->var(), stat);
  Rewriter r(stat);
  // The first sum holds no subscript, so it is the same for every element of the array.
  VALUE* array = r.let(sum(r.dest->dtype, address.base, address.offset));
  r.become(sum(r.dest->dtype, array, element));
}

void IL2_Expand_Field_Ext(STAT* stat) {
  const OPER* op = stat->oper;
  const DTYPE dtype = field_dtype(op->src1(), !op->is_unsigned());
  // For a field of width 5 at offset 3 in 32 bits, spare is 27. The left shift by 24 turns 0xA8
  // into 0xA8000000, and the right shift by 27 gives 21 if unsigned, or -11 if signed. The field
  // must fit in the container, or the left count would be negative.
  const int spare = DTYPE_Width(dtype) - op->field_width();

  Rewriter r(stat);
  VALUE* at_top = r.let(shifted(SHIFT_LSL, dtype, op->src1(), spare - op->field_offset()));
  become_converted(r, shifted(op->is_unsigned() ? SHIFT_LSR : SHIFT_ASHR, dtype, at_top, spare));
}

void IL2_Expand_Field_Mrg(STAT* stat) {
  const OPER* op = stat->oper;
  // Unsigned whatever the field's own type, so that the right shift below fills with zeros.
  const DTYPE dtype = field_dtype(op->src1(), /*is_signed=*/false);
  const int spare = DTYPE_Width(dtype) - op->field_width();

  Rewriter r(stat);
  VALUE* hole = CONST_Bit_Mask(dtype, op->field_offset(), op->field_width());
  VALUE* kept = r.let(bitwise(LOGIC_AND, op->src1(), hole).giving(dtype));
  // Going to the top and back drops the bits of the new value that exceed the field. With width 5
  // and offset 3, 0xFF is shifted left by 27 to 0xF8000000, then right by 24 to 0xF8.
  VALUE* at_top = r.let(shifted(SHIFT_LSL, dtype, op->src2(), spare));
  VALUE* field = r.let(shifted(SHIFT_LSR, dtype, at_top, spare - op->field_offset()));
  become_converted(r, bitwise(LOGIC_OR, kept, field));
}

void IL2_Expand_Intermediate_Access(STAT* stat) {
  const OPER* op = stat->oper;
  require(op->is(OP_ALD, OP_AST), "Illegal GROUP op part field");
  // Only the group changes here; the address parts were already set by expand_array_access.
  STAT_Change_Word(stat, op->with_group(op->is(OP_ALD) ? OP_ALD2 : OP_AST2));
}

void IL2_Expand_Vload(STAT* stat) { expand_vector_access(stat, OP_VLD); }
void IL2_Expand_Vstore(STAT* stat) { expand_vector_access(stat, OP_VST); }
void IL2_Expand_Pvload(STAT* stat) { expand_vector_access(stat, OP_PVLD); }

// A store of one half takes one mask of the pair.
void IL2_Expand_Pvstore(STAT* stat) {
  OPER* op = stat->oper;
  // A constant mask, or a store that is not limited to the lower or upper half, keeps its mask as
  // it is. The extraction must come before the access is rewritten, so that the new operation
  // carries the single mask.
  if (!VALUE_Is_Const(op->mask()) && (op->half() == HALF_LO || op->half() == HALF_UP))
    op->mask() = Rewriter(stat).let(compute(op->half() == HALF_LO ? OP_MGETLO : OP_MGETHI, DTYPE_I64, op->mask()));
  expand_vector_access(stat, OP_PVST);
}
