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
// A constant of this width fills both halves of its bits, so it is compared and hashed over low
// and high together.
constexpr int max_constant_bits = 128;
constexpr int byte_bits = 8;

// The byte of a floating constant's pattern that holds its sign.
unsigned sign_byte(const const_value* constant) {
  // The width must not exceed 64, since the pattern is read from the low half; equal_numbers
  // handles 128 bits before it gets here. For a 64-bit -0.0 the shift is 56 and the result 0x80,
  // while 0.0 gives 0.
  const int width = DTYPE_Width(constant->dtype);
  return unsigned(constant->bits.low >> (width - byte_bits)) & 0xff;
}

// Constants are equal by value, so that two records of one number share a leaf; a floating one also by its sign,
// as 0.0 and -0.0 are not one value. A load-time constant is equal by its shape: an offset written as one sum is not
// the same key as the same offset written as two.
struct constant_key {
  const VALUE* value;

  // Both constants have the same dtype, as equal_values has checked. At 128 bits the whole
  // patterns are compared, which covers the sign; narrower floating constants need the extra look
  // at the sign byte.
  static bool equal_numbers(const const_value* a, const const_value* b) {
    const int width = DTYPE_Width(a->dtype);
    if (width == max_constant_bits) return a->bits.low == b->bits.low && a->bits.high == b->bits.high;
    require(width <= word_bits, "Illegal constant size.");
    if (CONST_Compare(a, b) != 0) return false;
    return !DTYPE_Is_Float(a->dtype) || sign_byte(a) == sign_byte(b);
  }

  static bool equal_values(const VALUE* a, const VALUE* b) {
    if (a == b) return true;
    if (a->VALUE_type != b->VALUE_type || a->dtype != b->dtype) return false;
    if (CONST_Is_Int(a) || CONST_Is_Float(a)) return equal_numbers(VALUE_As_Const(a), VALUE_As_Const(b));
    if (VALUE_Is_Const(a)) return false;  // complex and imaginary constants only by their record
    const LTCONST* x = VALUE_As_Ltconst(a);
    const LTCONST* y = VALUE_As_Ltconst(b);
    require(x && y, "Illegal VALUE_type(x).");
    if (x->lttype != y->lttype) return false;
    switch (x->lttype) {
      case LTCONST_RDECL: return x->rdecl == y->rdecl;
      case LTCONST_var: return x->var == y->var;
      case LTCONST_auto_size: return true;
      // Two distinct negation records do not match, and the identity test at the top has already
      // accepted a record compared with itself. The hash uses the record's address to agree with
      // this.
      case LTCONST_neg: return false;
      case LTCONST_plus:
      case LTCONST_minus:
      // Operands are compared in their written order, so x + y and y + x are different keys. The
      // factor 31 on the left operand makes the hash depend on that order too.
      case LTCONST_times: return equal_values(x->left, y->left) && equal_values(x->right, y->right);
      default: internal_error("Illegal LTCONST_lttype(x).");
    }
  }

  static uint64_t hash_value(const VALUE* value) {
    const uint64_t type = uint64_t(value->dtype) << 3 | uint64_t(value->VALUE_type);
    if (CONST_Is_Int(value) || CONST_Is_Float(value)) {
      const int width = DTYPE_Width(value->dtype);
      require(width <= word_bits || width == max_constant_bits, "Illegal constant size.");
      return type ^ VALUE_As_Const(value)->bits.low ^ VALUE_As_Const(value)->bits.high;
    }
    if (VALUE_Is_Const(value)) {
      require(DTYPE_Btype(value->dtype) <= BTYPE_J, "Bad btype for constant.");
      return type ^ uintptr_t(value);
    }
    const LTCONST* address = VALUE_As_Ltconst(value);
    require(address, "Illegal VALUE_type(x).");
    const uint64_t shape = type ^ uint64_t(address->lttype) << 40;
    switch (address->lttype) {
      case LTCONST_RDECL: return shape ^ uintptr_t(address->rdecl);
      case LTCONST_var: return shape ^ uintptr_t(address->var);
      case LTCONST_auto_size: return shape;
      case LTCONST_neg: return shape ^ uintptr_t(address);
      case LTCONST_plus:
      case LTCONST_minus:
      case LTCONST_times: return shape ^ hash_value(address->left) * 31 ^ hash_value(address->right);
      default: internal_error("Illegal LTCONST_lttype(x).");
    }
  }

  // The shift by 33 leaves 31 of the 64 bits, so the result fits an int and is not negative.
  static int hash(const constant_key& key) { return (hash_value(key.value) * 0x9e3779b97f4a7c15) >> 33; }
  static bool equal(const constant_key& a, const constant_key& b) { return equal_values(a.value, b.value); }
};

hash_table<constant_key, CSE_NODE*, constant_key> constant_leaves;
// Lists each temp whose cse field is set, so that a new level can find and detach them all.
std::vector<TEMP*> mapped_temps;
int name_counter = 0;

// The key points at the first record seen with this value rather than copying it, so that record
// must last as long as the table.
CSE_NODE* leaf_of_constant(VALUE* constant) {
  const constant_key key{constant};
  if (CSE_NODE** leaf = HASH_Lookup(constant_leaves, key)) return *leaf;
  CSE_NODE* leaf = CSE_New_Leaf(constant);
  HASH_Insert(constant_leaves, key, leaf);
  return leaf;
}

// The old value is gone once the definition has run.
void follow_old_value(CSE_NODE* writer, CSE_NODE* old_value) {
  // The writer of the new value waits for the old value's writer and for whatever follows the old
  // value. Without these edges a reader could be placed after the overwrite and see the new value.
  CSE_Node_Add_Dependence(writer, CSE_Node_Writer(old_value));
  for (CSE_NODE* reader : old_value->successors) CSE_Node_Add_Dependence(writer, reader);
}

// An operation that updates the name's value in place and reads the end of the chain of such updates on the block's
// entry value becomes that chain's new end.
void note_read_write(CSE_NODE* node, const cse_name& name) {
  // For an entry value e, an update u1 that reads e becomes last_read_wr, and an update u2 that
  // reads u1 then replaces it. An update whose first operand is neither e nor the present end
  // leaves the chain alone.
  CSE_NODE* entry = name.initial;
  if (!entry || node->kind != CSE_INTERIOR || node->oper->is(OP_CMOV) || !node->oper->has(OPER_PROP_UPDATES_DEST))
    return;
  const CSE_NODE* first = node->operands.empty() ? nullptr : node->operands[0];
  if (first && (first == entry || first == entry->last_read_wr)) entry->last_read_wr = node;
}

TEMP* new_temp_like(const VALUE* model, const char* name, DTYPE dtype) {
  // A vector temp is made from its type alone, so the name is dropped here.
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
  // A sum takes integer or floating words, but a product must match its operation: OP_GFMUL on
  // TC_F64 passes, OP_GIMUL on TC_F64 stops here.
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
  // Temps outlive a level but their map records belong to it, so the pointers are cleared before
  // the list that finds them is emptied.
  for (TEMP* temp : mapped_temps) temp->cse = nullptr;
  mapped_temps.clear();
  HASH_Create(constant_leaves, 0, CSE_hash_table_pool_1, CSE_entry_pool);
}

// Asking creates the record. Code that must not add a temp to the map tests temp->cse itself, as
// CSE_Interior_Node does.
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

  // This is a reference into the temp's record, so a leaf made here is stored and the next read of
  // the temp finds it.
  CSE_NODE*& node = CSE_Name(temp).interior;
  if (!node) node = CSE_New_Leaf(temp);
  // A value of an earlier block whose name has been overwritten lives on in this copy.
  if (!CSE_Is_Available(node)) node->name = temp;
  // With the name set back to this temp, whose record points at the node, CSE_Holder succeeds and
  // CSE_Use accepts the node unless it is dead.
  return CSE_Use(node);
}

// A constant holds its value for good, but a temp does so only while the map still leads from it
// to this node. After t = a + b and then t = c, the sum named t has no holder.
VALUE* CSE_Holder(const CSE_NODE* node) {
  VALUE* name = node->name ? node->name : node->orig_name;
  return !VALUE_Is_Temp(name) || CSE_Interior_Node(name) == node ? name : nullptr;
}

bool CSE_Is_Available(const CSE_NODE* node) {
  if (node->dead) return false;
  // A value of the current block stays usable after its name is overwritten, because naming can
  // still give it another temp. A pinned name rules that out, so then a holder is required, as it
  // is for values of earlier blocks.
  return (node->block == CSE_block.block && !CSE_Is_Pinned(node->name)) || CSE_Holder(node);
}

CSE_NODE* CSE_Use(CSE_NODE* node) {
  if (!CSE_Is_Available(node)) return nullptr;
  // The mark keeps the node available for the rest of the block, and it tells old_value_of in
  // naming that this block uses the entry value.
  node->block = CSE_block.block;
  return node;
}

void CSE_Pin(TEMP* temp) {
  if (CSE_Is_Pinned(temp)) return;
  cse_name& name = CSE_Name(temp);
  // The pin names its block, so it lapses in the next one without being cleared. Dropping the
  // interior node makes a later read start from a new leaf.
  name.pinned_in = CSE_block.block;
  name.interior = nullptr;
}

bool CSE_Is_Pinned(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp) return false;
  const bool is_number = DTYPE_Is_Integer_Or_Pointer(temp->dtype) || DTYPE_Is_Float(temp->dtype);
  // Temps of other types and temps with flags are pinned in every block; the rest only where
  // CSE_Pin marked them.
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
  // Only the block's first write saves the entry value: after x = 1 and x = 2, initial is still
  // what x held before both. This must run before interior is replaced below.
  if (std::exchange(name.written_in, CSE_block.block) != CSE_block.block) name.initial = name.interior;
  if (CSE_Is_Pinned(temp)) {
    // A pinned temp keeps its name and naming passes it by, so the order against the old value's
    // readers has to be fixed now.
    if (name.interior) follow_old_value(CSE_Node_Writer(node), name.interior);
    note_read_write(node, name);
    node->name = temp;
  }
  if (!node->orig_name)
    CSE_Node_Set_Orig_Name(node, temp);
  else if (node->kind == CSE_INTERIOR && node->required_dtype != temp->dtype)
    node->required_dtype = DTYPE_Common(node->required_dtype, temp->dtype);
  // A leaf has no operation to take a position from, so a copy made of it later uses this one.
  if (node->kind == CSE_LEAF) node->copy_position = position;

  // A label keeps its place among the node's labels until it leaves the node.
  if (name.interior != node) name.joined = CSE_block.assigned.size();
  name.interior = node;
  name.assignment = CSE_block.assigned.size();
  name.order = CSE_block.order;
  CSE_block.assigned.push_back(temp);
}

void CSE_Node_Set_Orig_Name(CSE_NODE* node, VALUE* value) {
  node->orig_name = value;
  // This starts the type that later labels may widen through DTYPE_Common.
  if (node->kind == CSE_INTERIOR) node->required_dtype = value->dtype;
}

TEMP* CSE_New_Temp(const VALUE* model, DTYPE dtype) {
  const TEMP* temp = VALUE_As_Temp(model);
  return new_temp_like(model, SYMTAB_Make_Qualified_Name(temp && temp->name ? temp->name : "", "cse", ++name_counter),
                       dtype);
}
TEMP* CSE_New_Temp(const VALUE* model) { return CSE_New_Temp(model, model->dtype); }

// The model gives the type and the vector kind; its own name is not used, unlike in CSE_New_Temp.
TEMP* CSE_New_Unique_Temp(const char* stem, const VALUE* model) {
  return new_temp_like(model, SYMTAB_Make_Unique_Name(stem, ++name_counter));
}

// Bitwise groups take the model's type, while sums and products take the type their operation word
// computes in, which may differ from the model's.
TEMP* CSE_New_Reassoc_Temp(operation_word word, const VALUE* model) {
  const char* name = SYMTAB_Make_Unique_Name("cse_rl", ++name_counter);
  if (word.is(OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_VGANDOR, OP_VGBANDOR, OP_VGBXOROP, OP_PVGANDOR, OP_PVGBANDOR,
              OP_PVGBXOROP))
    return new_temp_like(model, name);
  return new_temp_like(model, name, reassociated_dtype(word));
}
