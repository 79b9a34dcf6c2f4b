// Allocates, copies and frees operation records, and answers what they do to the flow of control.

#include "oper/oper.h"

#include <algorithm>

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "oper/construct.h"
#include "p2mem/levels.h"
#include "source_info/position.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

struct SlotKind {
  const char* name;
  size_t bytes;  // of the slot, or of one element of its array
};

constexpr SlotKind slot_kinds[] = {
#define SLOT(name, Type, word) {#name, sizeof(Type)},
#define ARRAY(name, Element, word, count_word) {#name, sizeof(Element)},
#include "oper/slots.def"
};

size_t record_bytes(operation_word word) { return OPER_property_table[word.group()].size * sizeof(uint64_t); }

}  // namespace

// The slots of an operation as untyped storage.
struct OperStorage {
  static char* word(const OPER* op, slot_id slot) { return &op->word_at<char>(slot_places[slot].word); }
  static int32_t& count(const OPER* op, slot_id array) { return op->word_at<int32_t>(slot_places[array].count_word); }
  static size_t array_bytes(const OPER* op, slot_id array) { return count(op, array) * slot_kinds[array].bytes; }

  static void* elements(const OPER* op, slot_id array) {
    void* elements;
    std::memcpy(&elements, word(op, array), sizeof elements);
    return elements;
  }

  // An array of `count` zero entries of the slot's element, null for none.
  static void* new_array(slot_id array, int count) {
    switch (slot_kinds[array].bytes) {
      case sizeof(uint64_t): return OPER_Alloc_Array8(count);
      case sizeof(uint32_t): return OPER_Alloc_Array4(count);
      default: return zeroed_array(count * slot_kinds[array].bytes);
    }
  }

  static void free_array(slot_id array, void* elements, int count) {
    switch (slot_kinds[array].bytes) {
      case sizeof(uint64_t): return OPER_Free_Array8(elements, count);
      case sizeof(uint32_t): return OPER_Free_Array4(elements, count);
      default: current_stat_pool().free(elements, count * slot_kinds[array].bytes);
    }
  }

  static void* zeroed_array(size_t bytes) {
    return bytes ? std::memset(current_stat_pool().allocate(bytes), 0, bytes) : nullptr;
  }

  // Gives the operation a new array of `count` entries that starts like the one it had, which is not freed.
  static void renew(OPER* op, slot_id array, int count) {
    const size_t bytes = count * slot_kinds[array].bytes;
    void* renewed = new_array(array, count);
    if (size_t kept = std::min(bytes, array_bytes(op, array))) std::memcpy(renewed, elements(op, array), kept);
    std::memcpy(word(op, array), &renewed, sizeof renewed);
  }
};

void OPER::missing_slot(slot_id id) const {
  internal_error(format_text("%s has no operand \"%s\".", group_name(), slot_kinds[id].name).c_str());
}

uint64_t* OPER_Alloc_Array8(int count) {
  return static_cast<uint64_t*>(OperStorage::zeroed_array(count * sizeof(uint64_t)));
}
uint32_t* OPER_Alloc_Array4(int count) {
  return static_cast<uint32_t*>(OperStorage::zeroed_array(count * sizeof(uint32_t)));
}
void OPER_Free_Array8(void* array, int count) {
  if (count > 0) current_stat_pool().free(array, count * sizeof(uint64_t));
}
void OPER_Free_Array4(void* array, int count) {
  if (count > 0) current_stat_pool().free(array, count * sizeof(uint32_t));
}

OPER* OPER_Create(operation_word word) {
  char* record = static_cast<char*>(current_stat_pool().allocate(record_bytes(word)));
  std::memset(record, 0, record_bytes(word));
  return new (record) OPER(word);
}

void OPER_Resize(OPER* op, slot_id array, int count) {
  require(op->has(array) && slot_places[array].is_array() && count >= 0, "Not an array of this operation.");
  if (count == OperStorage::count(op, array)) return;
  for (slot_id parallel : op->properties().arrays) {
    if (slot_places[parallel].count_word != slot_places[array].count_word) continue;
    void* old = OperStorage::elements(op, parallel);
    OperStorage::renew(op, parallel, count);
    if (old) OperStorage::free_array(parallel, old, OperStorage::count(op, parallel));
  }
  OperStorage::count(op, array) = count;
}

static OPER* create_with(operation_word word, slot_id array, int count) {
  OPER* op = OPER_Create(word);
  OPER_Resize(op, array, count);
  return op;
}

OPER* OPER_Create_Subscripted(operation_word word, int subscripts) {
  return create_with(word, SLOT_subscript_indexes, subscripts);
}
OPER* OPER_Create_Nary(operation_word word, int operands) { return create_with(word, SLOT_operands, operands); }
OPER* OPER_Create_Nary_Flagged(operation_word word, int operands) { return create_with(word, SLOT_inverted, operands); }
OPER* OPER_Create_Call(operation_word word, int results, int arguments) {
  OPER* call = create_with(word, SLOT_results, results);
  OPER_Resize(call, SLOT_arguments, arguments);
  return call;
}

static OPER* placed(OPER* op, const OPER* model) {
  op->position = model ? model->position : UNKNOWN_POSITION;
  return op;
}
static OPER* placed(OPER* op, const STAT* model) { return placed(op, model ? model->oper : nullptr); }

OPER* OPER_Create_At_Oper(operation_word word, const OPER* model) { return placed(OPER_Create(word), model); }
OPER* OPER_Create_At_Stat(operation_word word, const STAT* model) { return placed(OPER_Create(word), model); }
OPER* OPER_Create_Subscripted_At_Oper(operation_word word, int subscripts, const OPER* model) {
  return placed(OPER_Create_Subscripted(word, subscripts), model);
}
OPER* OPER_Create_Subscripted_At_Stat(operation_word word, int subscripts, const STAT* model) {
  return placed(OPER_Create_Subscripted(word, subscripts), model);
}
OPER* OPER_Create_Nary_At_Oper(operation_word word, int operands, const OPER* model) {
  return placed(OPER_Create_Nary(word, operands), model);
}
OPER* OPER_Create_Nary_At_Stat(operation_word word, int operands, const STAT* model) {
  return placed(OPER_Create_Nary(word, operands), model);
}
OPER* OPER_Create_Nary_Flagged_At_Oper(operation_word word, int operands, const OPER* model) {
  return placed(OPER_Create_Nary_Flagged(word, operands), model);
}
OPER* OPER_Create_Nary_Flagged_At_Stat(operation_word word, int operands, const STAT* model) {
  return placed(OPER_Create_Nary_Flagged(word, operands), model);
}
OPER* OPER_Create_Call_At_Oper(operation_word word, int results, int arguments, const OPER* model) {
  return placed(OPER_Create_Call(word, results, arguments), model);
}
OPER* OPER_Create_Call_At_Stat(operation_word word, int results, int arguments, const STAT* model) {
  return placed(OPER_Create_Call(word, results, arguments), model);
}

OPER* OPER_Copy(const OPER* op) {
  require(op->is_known_group(), "OPER_Copy error.");
  OPER* copy = OPER_Create(op->word());
  std::memcpy(static_cast<void*>(copy), op, record_bytes(op->word()));
  for (slot_id array : op->properties().arrays) OperStorage::renew(copy, array, OperStorage::count(op, array));
  return copy;
}

OPER* OPER_Copy_As(const OPER* op, operation_word word) {
  OPER* copy = OPER_Create_At_Oper(word, op);
  for (uint64_t shared = op->properties().slot_set & copy->properties().slot_set; shared; shared &= shared - 1) {
    const auto slot = slot_id(__builtin_ctzll(shared));
    if (!slot_places[slot].is_array()) {
      std::memcpy(OperStorage::word(copy, slot), OperStorage::word(op, slot), slot_kinds[slot].bytes);
    } else if (size_t bytes = OperStorage::array_bytes(op, slot)) {
      OPER_Resize(copy, slot, OperStorage::count(op, slot));
      std::memcpy(OperStorage::elements(copy, slot), OperStorage::elements(op, slot), bytes);
    }
  }
  OPER_Set_Lanes(copy, op->lanes());
  return copy;
}

void OPER_Free_Record(OPER* op) { current_stat_pool().free(op, record_bytes(op->word())); }

void OPER_Delete(OPER* op) {
  require(op->is_known_group(), "OPER_Delete error.");
  for (slot_id array : op->properties().arrays) OPER_Resize(op, array, 0);
  OPER_Free_Record(op);
}

bool OPER_Is_Masked(const OPER* op) {
  const VALUE* mask = op->value_in(SLOT_mask);
  return mask && !CONST_Is_Int(mask, 0);
}

RDECL* OPER_Get_Callee(const OPER* op) {
  if (op->has(OPER_PROP_DIRECT)) return op->routine();
  const LTCONST* address = VALUE_As_Ltconst(op->value_in(SLOT_callee));
  return address && address->lttype == LTCONST_RDECL ? address->rdecl : nullptr;
}

bool OPER_Get_Callee(const OPER* op, RDECL** callee) {
  *callee = OPER_Get_Callee(op);
  return *callee != nullptr;
}

bool OPER_Never_Returns(const OPER* op) {
  const RDECL* callee = OPER_Get_Callee(op);
  return OPER_Is_Return(op) || (callee && callee->nr);
}

bool OPER_Falls_Through(const OPER* op) {
  if (!OPER_Is_Call(op)) return !OPER_Is_Return(op);
  const RDECL* callee = OPER_Get_Callee(op);
  return callee && callee->ar;
}

bool OPER_Ends_Block(const OPER* op) {
  return !OPER_Falls_Through(op) || OPER_Is_Branch(op) || op->is(OP_QLOOP_BACK_EDGE);
}
