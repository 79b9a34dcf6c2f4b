// Variables: scalars, arrays and records at offsets inside a packet. Those of one packet form a tree.
#pragma once

#include <cstdint>
#include <string>

#include "const/value.h"
#include "symtab/pack.h"
#include "symtab/var_name.h"
#include "util/chain.h"

struct sym_info;

enum VAR_TYPE : uint32_t { VAR_SCALAR, VAR_RECORD };

struct dimension {
  VALUE* lbound = nullptr;
  VALUE* ubound = nullptr;
};

constexpr int32_t VAR_NO_ARGUMENT = -1;

struct VAR {
  VAR_TYPE VAR_type = VAR_SCALAR;
  VarName name;
  VarName user_defined_name;
  PACK* pack = nullptr;
  VAR* parent = nullptr;  // the enclosing record
  VAR* next = nullptr;    // the next sibling

  uint64_t size = 0;
  int64_t offset = 0;  // from the start of the packet, not of the parent
  uint64_t esize = 0;  // of one element
  int32_t argument_number = VAR_NO_ARGUMENT;
  int32_t dinfo_count = 0;  // above 0 for an array
  dimension* dinfo = nullptr;

  DTYPE dtype = DTYPE_NONE;  // VAR_SCALAR
  VAR* members = nullptr;    // VAR_RECORD
  PALIGN palign;             // VAR_RECORD

  REG_BANK reg_bank = REG_BANK_NONE;  // the register that the variable is bound to, if any
  int32_t reg_number = 0;
  TEMP* reg_temp = nullptr;  // if `reg_temp_is_valid`

  sym_info* info = nullptr;  // what the IL producer knows of it
  VALUE* desc_addr = nullptr;
  VALUE* desc_typed_addr = nullptr;

#define VAR_FLAG(flag) bool flag = false;
#include "symtab/var_flags.def"

  bool address_directly_taken = false;
  bool address_taken = false;
  bool frame_offset_used = false;  // its address has become an offset in the frame
};

// The names are kept, not copied.
VAR* VAR_Create_Scalar(const char* name, uint64_t size, int64_t offset, uint64_t esize, int dinfo_count, DTYPE dtype);
VAR* VAR_Create_Record(const char* name, uint64_t size, int64_t offset, uint64_t esize, int dinfo_count, PALIGN palign);
dimension* VAR_Alloc_Dinfo(int count);
// Names a member after its record: the record's name followed by `suffix`, and its user-defined name followed by
// `user_suffix`. A record without a user-defined name gives its member none.
void VAR_Name_After_Record(VAR* member, const VAR* record, std::string_view suffix, std::string_view user_suffix);
inline void VAR_Name_After_Record(VAR* member, const VAR* record, std::string_view suffix) {
  VAR_Name_After_Record(member, record, suffix, suffix);
}

// From now on the variable lives in the temp, and its loads and stores become copies.
void VAR_Keep_In_Temp(VAR* var, TEMP* temp);
// Whether some variable lives in a temp. None ever leaves its temp, so while none does, no access to a variable need
// be looked at for one: most programs have no such variable, and a long routine's accesses lie far apart.
bool VAR_Some_Kept_In_Temp();

// Both put the variable at the front of its new siblings. `pack` may be null.
void VAR_Set_Pack(PACK* pack, VAR* var);
void VAR_Add_Member(VAR* record, VAR* var);

// The same for a whole tree, which moves by `delta` bytes.
void VAR_Attach_Tree_To_Pack(PACK* pack, VAR* var, int64_t delta);
void VAR_Attach_Tree_To_Record(VAR* record, VAR* var, int64_t delta);

// Copies the shape of a variable: no flags, links or members.
VAR* VAR_Clone(const VAR* var, const char* name, int64_t offset);
// Copies the shape of a tree to `offset`. Each name is qualified by `suffix` and `n`, and in the routine form also by
// the routine's number.
VAR* VAR_Clone_Tree_Into_Pack(PACK* pack, const VAR* var, int64_t offset, const char* suffix, int n, bool routine_form);
VAR* VAR_Clone_Tree_Into_Record(VAR* record, const VAR* var, int64_t offset, const char* suffix, int n,
                                bool routine_form);

inline bool VAR_Is_Scalar(const VAR* var) { return var->VAR_type == VAR_SCALAR; }
inline bool VAR_Is_Record(const VAR* var) { return var->VAR_type == VAR_RECORD; }
inline bool VAR_Is_Array(const VAR* var) { return var->dinfo_count > 0; }
// Whether the variable or a record around it is an array.
bool VAR_Is_In_Array(const VAR* var);

VAR* VAR_Outermost(VAR* var);
inline const VAR* VAR_Outermost(const VAR* var) { return VAR_Outermost(const_cast<VAR*>(var)); }

int32_t VAR_Pref_Align(const VAR* var);
// Whether every place that an access to `b` may touch lines up with an element of `a`.
bool VAR_Covers(const VAR* a, const VAR* b);

void VAR_Append_Name(std::string& text, const VAR* var);
// The address of a static variable, as the assembler takes it.
void VAR_Append_Address(std::string& text, const VAR* var, bool with_offset);
// The same into a bounded buffer (text.h), returning the new end.
char* VAR_Append_Name(char* buffer, char* end, const VAR* var);
char* VAR_Append_Address(char* buffer, char* end, const VAR* var, bool with_offset);

inline Chain<VAR> VAR_Members(const VAR* record) { return {record->members}; }
inline Chain<VAR> PACK_Top_Vars(const PACK* pack) { return {pack->vars}; }

// Variables in pre-order: a record, its members, then its next sibling.
class VarTree {
 public:
  class iterator {
   public:
    iterator(VAR* var, const VAR* root) : var_(var), root_(root) {}
    VAR* operator*() const { return var_; }
    bool operator!=(const iterator& other) const { return var_ != other.var_; }
    iterator& operator++() {
      if (var_->members) {
        var_ = var_->members;
        return *this;
      }
      while (var_ != root_ && !var_->next && var_->parent) var_ = var_->parent;
      var_ = var_ == root_ ? nullptr : var_->next;
      return *this;
    }

   private:
    VAR* var_;
    const VAR* root_;
  };

  VarTree(VAR* first, const VAR* root) : first_(first), root_(root) {}
  iterator begin() const { return {first_, root_}; }
  iterator end() const { return {nullptr, root_}; }

 private:
  VAR* first_;
  const VAR* root_;
};

// Every variable of a packet, at any depth.
inline VarTree PACK_All_Vars(const PACK* pack) { return {pack->vars, nullptr}; }
// A variable and all that lie below it.
inline VarTree VAR_Tree(VAR* var) { return {var, var}; }
