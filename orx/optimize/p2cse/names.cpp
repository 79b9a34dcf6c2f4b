// Maps temps and constants to the nodes of their values. Between blocks the map says what each temp really holds.

#include <tuple>

#include "const/const.h"
#include "const/ltconst.h"
#include "il1/temps.h"
#include "optimize_phases.h"
#include "p2cse/graph.h"
#include "symtab/names.h"
#include "util/hash_table.h"

namespace {

constexpr int word_bits = 64;

// Equal for constants of the same type and bits, so that 0.0 is not -0.0, and for the same offset from an address.
struct constant_key {
  DTYPE dtype;
  const void* target;  // null for a number
  uint64_t low;
  uint64_t high;

  static int hash(const constant_key& key) {
    const uint64_t mixed = (key.low ^ key.high ^ key.dtype ^ uintptr_t(key.target)) * 0x9e3779b97f4a7c15;
    return mixed >> 33;
  }
  static bool equal(const constant_key& a, const constant_key& b) {
    return std::tie(a.dtype, a.target, a.low, a.high) == std::tie(b.dtype, b.target, b.low, b.high);
  }
};

hash_table<constant_key, CSE_NODE*, constant_key> constant_leaves;
std::vector<TEMP*> mapped_temps;
int name_counter = 0;

constexpr int max_constant_bits = 128;

// Complex and imaginary constants are keyed by their record: they are rare, and one that is not found again costs
// only a missed match.
constant_key key_of(const VALUE* value) {
  if (CONST_Is_Int(value) || CONST_Is_Float(value)) {
    const int width = DTYPE_Width(value->dtype);
    require(width <= word_bits || width == max_constant_bits, "Illegal constant size.");
    return {value->dtype, nullptr, VALUE_As_Const(value)->bits.low, VALUE_As_Const(value)->bits.high};
  }
  if (VALUE_Is_Const(value)) {
    require(DTYPE_Btype(value->dtype) <= BTYPE_J, "Bad btype for constant.");
    return {value->dtype, value, 0, 0};
  }

  const LTCONST* address = VALUE_As_Ltconst(value);
  require(address, "Illegal VALUE_type(x).");
  uint64_t offset = 0;
  for (; address->left && CONST_Is_Int(address->right); address = address->left)
    offset +=
        address->lttype == LTCONST_plus ? CONST_Unsigned_Value(address->right) : -CONST_Unsigned_Value(address->right);
  switch (address->lttype) {
    case LTCONST_RDECL: return {value->dtype, address->rdecl, offset, 0};
    case LTCONST_var: return {value->dtype, address->var, offset, 0};
    case LTCONST_auto_size: return {value->dtype, &constant_leaves, offset, 0};
    default:
      require(address->lttype <= LTCONST_times, "Illegal LTCONST_lttype(x).");
      return {value->dtype, address, offset, 0};
  }
}

CSE_NODE* leaf_of_constant(VALUE* constant) {
  const constant_key key = key_of(constant);
  if (CSE_NODE** leaf = HASH_Lookup(constant_leaves, key)) return *leaf;
  CSE_NODE* leaf = CSE_New_Leaf(constant);
  HASH_Insert(constant_leaves, key, leaf);
  return leaf;
}

// The old value is gone once the definition has run.
void follow_old_value(CSE_NODE* writer, CSE_NODE* old_value) {
  CSE_Node_Add_Dependence(writer, CSE_Node_Writer(old_value));
  for (CSE_NODE* reader : old_value->successors) CSE_Node_Add_Dependence(writer, reader);
}

TEMP* new_temp_like(const VALUE* model, const char* name, DTYPE dtype) {
  if (VALUE_Is_Vector_Temp(model)) return IL_New_Vector_Temp(dtype);
  return TEMP_Create(dtype, name);
}
TEMP* new_temp_like(const VALUE* model, const char* name) { return new_temp_like(model, name, model->dtype); }

// The type that an n-ary operation computes in.
DTYPE reassociated_dtype(operation_word word) {
  const bool is_sum = word.is(OP_GADD, OP_VGADD, OP_PVGADD);
  const bool is_integer_product = word.is(OP_GIMUL, OP_VGIMUL, OP_PVGIMUL);
  const bool is_float_product = word.is(OP_GFMUL, OP_VGFMUL, OP_PVGFMUL);
  require(is_sum || is_integer_product || is_float_product, "Invalid GROUP op field");
  const operand_type_code type = word.type();
  const bool integer = TC_Is_Word_Integer(type), floating = type == TC_F32 || type == TC_F64 || type == TC_F128;
  require(is_sum ? integer || floating : is_integer_product ? integer : floating, "Illegal ARITH op field");
  return TC_Dtype(type);
}

}  // namespace

// The first chain of a routine has level 1.
int CSE_guard_level = 0;

void CSE_Reset() {
  name_counter = 0;
  CSE_guard_level = 0;
}

void CSE_Names_New_Level() {
  ++CSE_guard_level;
  for (TEMP* temp : mapped_temps) temp->cse = nullptr;
  mapped_temps.clear();
  HASH_Create(constant_leaves, 0, CSE_hash_table_pool_1, CSE_entry_pool);
}

cse_name& CSE_Name(TEMP* temp) {
  if (!temp->cse) {
    temp->cse = pool_new<cse_name>(CSE_hash_table_pool_2);
    mapped_temps.push_back(temp);
  }
  return *temp->cse;
}

CSE_NODE* CSE_Interior_Node(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  return temp && temp->cse ? temp->cse->interior : nullptr;
}

CSE_NODE* CSE_Node_Of_Value(VALUE* value) {
  TEMP* temp = VALUE_As_Temp(value);
  if (!temp) return CSE_Use(leaf_of_constant(value));

  CSE_NODE*& node = CSE_Name(temp).interior;
  if (!node) node = CSE_New_Leaf(temp);
  // A value of an earlier block whose name has been overwritten lives on in this copy.
  if (!CSE_Is_Available(node)) node->name = temp;
  return CSE_Use(node);
}

VALUE* CSE_Holder(const CSE_NODE* node) {
  VALUE* name = node->name ? node->name : node->orig_name;
  return !VALUE_Is_Temp(name) || CSE_Interior_Node(name) == node ? name : nullptr;
}

bool CSE_Is_Available(const CSE_NODE* node) {
  if (node->dead) return false;
  return (node->block == CSE_block.block && !CSE_Is_Pinned(node->name)) || CSE_Holder(node);
}

CSE_NODE* CSE_Use(CSE_NODE* node) {
  if (!CSE_Is_Available(node)) return nullptr;
  node->block = CSE_block.block;
  return node;
}

void CSE_Pin(TEMP* temp) {
  if (CSE_Is_Pinned(temp)) return;
  cse_name& name = CSE_Name(temp);
  name.pinned_in = CSE_block.block;
  name.interior = nullptr;
}

bool CSE_Is_Pinned(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp) return false;
  const bool is_number = DTYPE_Is_Integer_Or_Pointer(temp->dtype) || DTYPE_Is_Float(temp->dtype);
  return !is_number || TEMP_Has_Flags(temp) || (temp->cse && temp->cse->pinned_in == CSE_block.block);
}

bool CSE_Same_Kind(const VALUE* a, const VALUE* b) {
  return a->dtype == b->dtype && VALUE_Is_Vector_Temp(a) == VALUE_Is_Vector_Temp(b) &&
         VALUE_Is_Mask_Temp(a) == VALUE_Is_Mask_Temp(b);
}

void CSE_Node_Add_Label(CSE_NODE* node, VALUE* value, POSITION* position) {
  TEMP* temp = VALUE_As_Temp(value);
  require(temp, "Illegal VALUE_type(x).");
  cse_name& name = CSE_Name(temp);
  if (std::exchange(name.written_in, CSE_block.block) != CSE_block.block) name.initial = name.interior;
  if (CSE_Is_Pinned(temp)) {
    if (name.interior) follow_old_value(CSE_Node_Writer(node), name.interior);
    node->name = temp;
  }
  if (!node->orig_name) node->orig_name = temp;
  if (node->kind == CSE_LEAF) node->copy_position = position;

  name.interior = node;
  name.assignment = CSE_block.assigned.size();
  name.order = CSE_block.order;
  CSE_block.assigned.push_back(temp);
}

TEMP* CSE_New_Temp(const VALUE* model) {
  const TEMP* temp = VALUE_As_Temp(model);
  return new_temp_like(model, SYMTAB_Make_Qualified_Name(temp && temp->name ? temp->name : "", "cse", ++name_counter));
}

TEMP* CSE_New_Unique_Temp(const char* stem, const VALUE* model) {
  return new_temp_like(model, SYMTAB_Make_Unique_Name(stem, ++name_counter));
}

TEMP* CSE_New_Reassoc_Temp(operation_word word, const VALUE* model) {
  const char* name = SYMTAB_Make_Unique_Name("cse_rl", ++name_counter);
  if (word.is(OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_VGANDOR, OP_VGBANDOR, OP_VGBXOROP, OP_PVGANDOR, OP_PVGBANDOR,
              OP_PVGBXOROP))
    return new_temp_like(model, name);
  return new_temp_like(model, name, reassociated_dtype(word));
}
