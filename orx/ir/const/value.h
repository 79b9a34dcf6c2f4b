// Operands of IL operations. This header has the common head and the temporaries; constants are in const.h and
// load-time constants in ltconst.h. Operands are compared by address.
#pragma once

#include <cstdint>
#include <vector>

#include "const/dtype.h"
#include "util/list.h"
#include "util/slot_table.h"

struct STAT;
struct TDEF;
struct VTEMP_INFO;
struct cse_name;
struct dag_record;
struct temp_def_ref;

enum VALUE_TYPE : int32_t { VALUE_TEMP, VALUE_CONST, VALUE_LTCONST };

struct VALUE {
  VALUE_TYPE VALUE_type = VALUE_TEMP;
  DTYPE dtype = DTYPE_NONE;
  dag_record* dag = nullptr;  // the trace scheduler's, while it works on a routine
};

// The direct code generator counts the banks from the scalar one, so that its memory, where a spilled value lies, is 3.
enum REG_BANK : int32_t { REG_BANK_NONE, REG_BANK_SCALAR, REG_BANK_VECTOR, REG_BANK_MASK, REG_BANK_MEMORY };

// A pointer that several phases use in turn, each for a record of its own. A phase sets it before it reads it.
class ScratchLink {
 public:
  template <class T>
  T* get() const {
    return static_cast<T*>(target_);
  }
  template <class T>
  void set(T* target) {
    target_ = target;
  }
  void clear() { target_ = nullptr; }

 private:
  void* target_ = nullptr;
};

// A virtual register.
struct TEMP : VALUE {
  // IL-1: the one statement of def_ref's definitions, or null while it has none or several. The passes ask it of nearly
  // every operand, so it sits beside the kind, which is read first, and costs no further wait on memory.
  STAT* il1_single_def = nullptr;
  const char* name = nullptr;
  int32_t number = 0;  // its slot in the routine's temp table; only TEMP_Renumber changes it

  REG_BANK reg_bank = REG_BANK_NONE;  // a register fixed beforehand, if any
  int32_t reg_number = 0;

  bool frame_ptr = false;
  bool stack_ptr = false;
  bool global_frame_ptr = false;  // the frame pointer as it was before the frame was realigned
  bool linkage_reg = false;
  bool parameter_reg = false;
  bool argument_reg = false;
  bool return_reg = false;
  bool vector_reg = false;
  bool mask_reg = false;
  bool func_ptr = false;
  bool real = false;  // a part of a complex temp
  bool imaginary = false;
  bool vreg = false;         // a variable that lives in a vector register
  bool short_lived = false;  // defined and used within one block

  temp_def_ref* def_ref = nullptr;  // IL-1: definitions, references, and the parts of a complex temp
  LIST<TDEF*> defining_tdefs;
  LIST<TDEF*> using_tdefs;           // the definitions of the statements that read it
  cse_name* cse = nullptr;           // common subexpressions
  VTEMP_INFO* vtemp_info = nullptr;  // vectoriser
  bool vec_index = false;            // vectoriser: a loop's index record updates it
  bool fence_mark = false;           // fence insertion: seen defined in the loop in hand
  ScratchLink scratch;               // loop phases
};

inline bool VALUE_Is_Temp(const VALUE* value) { return value && value->VALUE_type == VALUE_TEMP; }
inline bool VALUE_Is_Const(const VALUE* value) { return value && value->VALUE_type == VALUE_CONST; }
inline bool VALUE_Is_Ltconst(const VALUE* value) { return value && value->VALUE_type == VALUE_LTCONST; }

// Null for a value of another kind, and for none.
inline TEMP* VALUE_As_Temp(VALUE* value) { return VALUE_Is_Temp(value) ? static_cast<TEMP*>(value) : nullptr; }
inline const TEMP* VALUE_As_Temp(const VALUE* value) { return VALUE_As_Temp(const_cast<VALUE*>(value)); }

inline bool VALUE_Is_Vector_Temp(const VALUE* value) {
  return VALUE_Is_Temp(value) && VALUE_As_Temp(value)->vector_reg;
}
inline bool VALUE_Is_Mask_Temp(const VALUE* value) { return VALUE_Is_Temp(value) && VALUE_As_Temp(value)->mask_reg; }

// Whether the temp is anything but a plain scalar value: such a temp is neither split nor dropped.
bool TEMP_Has_Flags(const TEMP* temp);

// The temps of the routine by number: `for (TEMP* temp : temp_table)`.
extern slot_table<TEMP> temp_table;

void TEMP_Table_Init(int capacity, int growth_percent);
void TEMP_Table_Reset();

// `name` is kept, not copied.
TEMP* TEMP_Create(DTYPE dtype, const char* name);
void TEMP_Add_Number(TEMP* temp);
void TEMP_Free_Number(TEMP* temp);

// Null for a number that is free or out of range.
TEMP* TEMP_Get(int number);
// The highest number plus one: the size of a temp set.
inline int TEMP_Count() { return temp_table.size(); }
inline int TEMP_Live_Count() { return temp_table.count; }

// Closes the gaps among the numbers. Temp sets made before are void.
void TEMP_Renumber();
// The same, after dropping the temps that no statement mentions.
void TEMP_Remove_Unused();
// The same, for a caller whose own walk over every statement has noted each temp that they mention, with the second:
// a long routine's statements lie farther apart than the caches reach, and one more walk would wait on them again.
void TEMP_Remove_Unmentioned(const std::vector<bool>& mentioned);
void TEMP_Note_Mentioned(std::vector<bool>& mentioned, const TEMP* temp);
