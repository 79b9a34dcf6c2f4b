// The operation record that every statement holds: an operation word, a source position and the slots of its group.
//
// Slots are reached by name (see slots.def), and asking for one that the group lacks is an internal error:
//
//   if (op->is(OP_ADD) && op->type() == TC_SI64) std::swap(op->src1(), op->src2());
//   for (VALUE*& value : op->uses()) ...
#pragma once

#include <cstring>

#include "oper/properties.h"
#include "util/span.h"

struct POSITION;
struct RDECL;
struct STAT;
struct VALUE;
struct VAR;
struct derivation;
struct loop_directive_set;

// Describes one operand or clobber of an extended asm statement. Start from `{}`.
struct asm_operand_flags {
  enum register_kind : uint64_t { no_register, scalar, vector, mask };

  register_kind kind : 2;
  uint64_t reg : 6;
  uint64_t number : 6;         // the N of "%N" in the template
  uint64_t memory : 1;         // "m": the operand is an address
  uint64_t in_register : 1;    // "r"
  uint64_t immediate : 1;      // "i"
  uint64_t floating : 1;       // "f"
  uint64_t constraint_u : 1;   // "U"
  uint64_t early_clobber : 1;  // "&"
  uint64_t commutative : 1;    // "%"
  uint64_t matching : 5;       // k > 0: shares the place of output k - 1
  uint64_t clobbers_memory : 1;
  uint64_t unused : 37;

  uint64_t bits() const {
    uint64_t word;
    std::memcpy(&word, this, sizeof word);
    return word;
  }
};

// Which elements a vector operation works on.
struct vector_lanes {
  VALUE* mask = nullptr;
  VALUE* length = nullptr;
};

class OperandRange;

struct OPER : operation_word {
  POSITION* position = nullptr;

  explicit OPER(operation_word word) : operation_word(word) {}
  OPER(const OPER&) = delete;
  OPER& operator=(const OPER&) = delete;

  operation_word word() const { return *this; }
  const OPER_properties& properties() const { return OPER_property_table[group()]; }

  using operation_word::has;
  bool has(slot_id slot) const { return properties().has(slot); }
  bool has(OPER_property property) const { return properties().flags & property; }

#define SLOT(name, Type, word)                     \
  Type& name() { return slot<Type>(SLOT_##name); } \
  Type const& name() const { return slot<Type>(SLOT_##name); }
#define ARRAY(name, Element, word, count_word) \
  Span<Element> name() const { return array<Element>(SLOT_##name); }
#include "oper/slots.def"

  // Two slots whose place depends on the group.
  VALUE*& displacement() const {
    return slot<VALUE*>(has(SLOT_index) ? SLOT_machine_displacement : SLOT_array_displacement);
  }
  VALUE*& frame_pointer() const {
    return slot<VALUE*>(is(OP_LRET_AU) ? SLOT_ret_frame_pointer : SLOT_entry_frame_pointer);
  }

  // For code that looks at operations of any group: null where the group has no such slot.
  VALUE* value_in(slot_id id) const { return has(id) ? slot<VALUE*>(id) : nullptr; }
  vector_lanes lanes() const { return {value_in(SLOT_mask), value_in(SLOT_vector_length)}; }

  // The value operands, as `VALUE*&`, in the order of the group's layout. Empty slots are passed over.
  OperandRange values() const;
  OperandRange uses() const;
  OperandRange defs() const;

  // For code that chooses the slot at run time.
  template <class T>
  T& slot(slot_id id) const {
    if (!has(id)) missing_slot(id);
    return word_at<T>(slot_places[id].word);
  }
  template <class Element>
  Span<Element> array(slot_id id) const {
    return {slot<Element*>(id), size_t(word_at<int32_t>(slot_places[id].count_word))};
  }

 private:
  friend struct OperStorage;
  friend class OperandRange;

  // The slots follow the record in the same allocation.
  template <class T>
  T& word_at(int word) const {
    return *reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + word * sizeof(uint64_t));
  }
  [[noreturn]] void missing_slot(slot_id id) const;
};

class OperandRange {
 public:
  struct Sentinel {};

  OperandRange(const OPER* op, const operand_slot_list& list) : op_(op), slot_(list.begin()), last_slot_(list.end()) {
    settle();
  }

  OperandRange begin() const { return *this; }
  Sentinel end() const { return {}; }
  bool empty() const { return at_ == run_end_; }
  bool contains(const VALUE* value) const {
    for (VALUE* operand : *this)
      if (operand == value) return true;
    return false;
  }

  VALUE*& operator*() const { return *at_; }
  bool operator!=(Sentinel) const { return !empty(); }
  void operator++() {
    ++at_;
    settle();
  }

 private:
  // Moves on to the next operand that is present, or to the end.
  void settle() {
    for (;;) {
      while (at_ != run_end_ && !*at_) ++at_;
      if (at_ != run_end_ || slot_ == last_slot_) return;
      const slot_place place = slot_places[*slot_++];
      at_ = place.is_array() ? op_->word_at<VALUE**>(place.word) : &op_->word_at<VALUE*>(place.word);
      run_end_ = at_ + (place.is_array() ? op_->word_at<int32_t>(place.count_word) : 1);
    }
  }

  const OPER* op_;
  const slot_id* slot_;
  const slot_id* last_slot_;
  VALUE** at_ = nullptr;
  VALUE** run_end_ = nullptr;
};

inline OperandRange OPER::values() const { return {this, properties().values}; }
inline OperandRange OPER::uses() const { return {this, properties().used}; }
inline OperandRange OPER::defs() const { return {this, properties().defined}; }

// Blank records, from the pool of the current level; construct.h fills them in one step. OPER_Create leaves the
// position null. The At forms take that of their model, and the unknown position without one.
OPER* OPER_Create(operation_word word);
OPER* OPER_Create_Subscripted(operation_word word, int subscripts);
OPER* OPER_Create_Nary(operation_word word, int operands);
OPER* OPER_Create_Nary_Flagged(operation_word word, int operands);
OPER* OPER_Create_Call(operation_word word, int results, int arguments);

OPER* OPER_Create_At_Oper(operation_word word, const OPER* model);
OPER* OPER_Create_Subscripted_At_Oper(operation_word word, int subscripts, const OPER* model);
OPER* OPER_Create_Nary_At_Oper(operation_word word, int operands, const OPER* model);
OPER* OPER_Create_Nary_Flagged_At_Oper(operation_word word, int operands, const OPER* model);
OPER* OPER_Create_Call_At_Oper(operation_word word, int results, int arguments, const OPER* model);

OPER* OPER_Create_At_Stat(operation_word word, const STAT* model);
OPER* OPER_Create_Subscripted_At_Stat(operation_word word, int subscripts, const STAT* model);
OPER* OPER_Create_Nary_At_Stat(operation_word word, int operands, const STAT* model);
OPER* OPER_Create_Nary_Flagged_At_Stat(operation_word word, int operands, const STAT* model);
OPER* OPER_Create_Call_At_Stat(operation_word word, int results, int arguments, const STAT* model);

// The arrays that operations own: n zero entries of 8 or of 4 bytes from the pool of the current level, null for none.
uint64_t* OPER_Alloc_Array8(int count);
uint32_t* OPER_Alloc_Array4(int count);
void OPER_Free_Array8(void* array, int count);
void OPER_Free_Array4(void* array, int count);

// Gives an owned array, and those parallel to it, a new length. Old entries stay and new ones are zero.
void OPER_Resize(OPER* op, slot_id array, int count);

// A copy has arrays of its own, and shares the values, the symbols and the position.
OPER* OPER_Copy(const OPER* op);
// A copy under another word, of any group. It has the position, and every slot that both groups have.
OPER* OPER_Copy_As(const OPER* op, operation_word word);
void OPER_Delete(OPER* op);
// Frees the record but not its arrays.
void OPER_Free_Record(OPER* op);

inline bool OPER_Is_Memref(const OPER* op) { return op->has(OPER_PROP_MEMREF); }
inline bool OPER_Is_Load(const OPER* op) { return op->has(OPER_PROP_LOAD); }
inline bool OPER_Is_Store(const OPER* op) { return op->has(OPER_PROP_STORE); }
inline bool OPER_Is_Entry(const OPER* op) { return op->has(OPER_PROP_ENTRY); }
inline bool OPER_Is_Call(const OPER* op) { return op->has(OPER_PROP_CALL); }
inline bool OPER_Is_Return(const OPER* op) { return op->has(OPER_PROP_RETURN); }
inline bool OPER_Is_Branch(const OPER* op) { return op->has(OPER_PROP_CBRANCH); }
inline bool OPER_Is_Pseudo(const OPER* op) { return op->has(OPER_PROP_PSEUDO); }
inline bool OPER_Is_Vector(const OPER* op) { return op->has(OPER_PROP_VECTOR); }
inline bool OPER_Is_Volatile(const OPER* op) { return op->volatility() != NV; }
inline bool OPER_Is_Gather_Or_Scatter(const OPER* op) { return op->has(MOD_no_reorder); }

// Whether a mask may leave elements out: the operation has one, and it is not the constant zero.
bool OPER_Is_Masked(const OPER* op);

// The variable that the operation accesses or takes the address of; null for other operations.
inline VAR* OPER_Get_Memory_Variable(const OPER* op) { return op->has(SLOT_var) ? op->var() : nullptr; }
// The routine that a call calls; null when it is not known, and for other operations.
RDECL* OPER_Get_Callee(const OPER* op);
// The same, stored in `callee`; whether it is known.
bool OPER_Get_Callee(const OPER* op, RDECL** callee);

// A call falls through only if its callee is known always to return, so most calls end their block.
bool OPER_Never_Returns(const OPER* op);
bool OPER_Falls_Through(const OPER* op);
bool OPER_Ends_Block(const OPER* op);

// These append to a text.
void OPER_Format(std::string& text, const OPER* op);
void OPER_Append_Bool(std::string& text, bool flag);
// The same into a bounded buffer (text.h).
char* OPER_Format(char* end, char* limit, const OPER* op);
char* OPER_Append_Bool(char* end, char* limit, bool flag);
std::string OPER_Text(const OPER* op);
