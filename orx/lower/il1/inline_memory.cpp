// Short block moves and fills of constant length become loads and stores, the widest first.

#include "const/const.h"
#include "const/value_text.h"
#include "il1/def_ref.h"
#include "il1/inline.h"
#include "il1/mem.h"
#include "il1/rewrite.h"
#include "option/settings.h"
#include "symtab/names.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr uint64_t kLongestInlineFill = 40;
// Multiplying a byte by this repeats it in all eight bytes: 0xab gives 0xabababababababab.
constexpr uint64_t kOneInEachByte = 0x0101010101010101;
// The order matters: expand_block_write takes the types from the front, and the index of a type
// here is also its index in conflict_templates.
constexpr DTYPE piece_types[] = {DTYPE_I64, DTYPE_I32, DTYPE_I16, DTYPE_I8};

// Null until a type is first asked for, then kept until IL1_Forget_Conflict_Templates.
VAR* conflict_templates[std::size(piece_types)];

VAR* new_conflict_template(DTYPE dtype) {
  const int bytes = DTYPE_Bytes(dtype);
  const char* name = SYMTAB_Concat("__conflict.", DTYPE_Text(dtype));
  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("W.", GLOB_routine_name, ".", name), bytes, 0, bytes, 0, dtype);
  var->user_defined_name = name;
  var->definite_conflict = true;
  VAR_Set_Pack(
      PACK_Create(SYMTAB_Concat("T.", GLOB_routine_name, ".", name), bytes, bytes, ALLOC_TEMPLATE, LINFO_INTERN), var);
  SYM_New_Internal_Scalar_Info(SYM_Hook_Entity_For(dtype), var);
  return var;
}

// Reads from `source`, or with none stores the pattern. The call gives its destination, if its result is taken at all.
void expand_block_write(STAT* call, VALUE* source, uint64_t pattern, uint64_t length) {
  const Il1Rewriter r(call);
  VALUE* const start = call->oper->arguments()[0];
  // If the destination's only definition leads to a known variable, that variable is marked as
  // written by a block copy. A length of 0 writes nothing and marks nothing.
  if (const STAT* def = TEMP_Single_Def(start); def && length > 0)
    if (VAR* var = OPER_Get_Memory_Variable(def->oper)) IL1_Mark_Block_Copied(var);

  // Each step makes a new temp and leaves the old one as it was, so `start` still holds the
  // address that the call has to return.
  auto advance = [&](VALUE*& pointer, int bytes) {
    OPER* sum = IL1_New_Gadd(IL1_New_Temp(DTYPE_P64), pointer, CONST_Int(DTYPE_SI64, bytes));
    pointer = IL1_Emit_Before(call, sum)->oper->dest();
  };
  VALUE* destination = start;
  for (DTYPE type : piece_types) {
    // Only the widest type can repeat; after it less than 8 bytes remain. A length of 23 is split
    // into 8, 8, 4, 2 and 1.
    for (const unsigned bytes = DTYPE_Bytes(type); length >= bytes;) {
      VAR* through = IL1_Conflict_Template(type);
      VALUE* piece = source ? r.emit(IL1_New_Stload(IL1_New_Temp(type), source, through)) : CONST_Int(type, pattern);
      r.emit(IL1_New_Ststore(piece, destination, through));
      length -= bytes;
      // Stops before the pointers are advanced past the last piece, where nothing would read them.
      if (length == 0) break;
      if (source) advance(source, bytes);
      advance(destination, bytes);
    }
  }

  if (call->oper->results().empty())
    IL1_Remove_Stat(call);
  else
    r.finish_with(call->oper->results()[0], start);
}

}  // namespace

// One template per type is made on first use and shared by later calls. Only the types in
// piece_types are accepted.
VAR* IL1_Conflict_Template(DTYPE dtype) {
  const DTYPE* type = std::find(std::begin(piece_types), std::end(piece_types), dtype);
  require(type != std::end(piece_types));
  VAR*& known = conflict_templates[type - piece_types];
  return known ? known : known = new_conflict_template(dtype);
}

void IL1_Forget_Conflict_Templates() {
  for (VAR*& known : conflict_templates) known = nullptr;
}

void IL1_Mark_Block_Copied(VAR* var) {
  for (VAR* part : VAR_Tree(var)) part->is_block_copied = true;
}

// A length that is not constant leaves the call alone. The length is read as unsigned, and the
// pattern of 0 passed on is not used, since there is a source.
void IL1_Inline_Memcpy(STAT* call) {
  const Span<VALUE*> arguments = call->oper->arguments();
  if (!CONST_Is_Int(arguments[2])) return;
  const uint64_t length = CONST_Unsigned_Value(arguments[2]);
  if (length <= uint64_t(P1OPT_inline_memcpy_threshold)) expand_block_write(call, arguments[1], 0, length);
}

void IL1_Inline_Memset(STAT* call) {
  const VALUE *fill = call->oper->arguments()[1], *count = call->oper->arguments()[2];
  if (!CONST_Is_Int(fill) || !CONST_Is_Int(count)) return;
  const uint64_t length = CONST_Unsigned_Value(count);
  // A length of 0 needs no stores, so the types do not matter then. The cast keeps the low byte of
  // the fill, as memset does: -1 fills with 0xff. The limit of 40 bytes means at most seven
  // stores, reached at 31 + 8 = 39.
  if (length == 0 || (fill->dtype == DTYPE_SI32 && count->dtype == DTYPE_I64 && length <= kLongestInlineFill))
    expand_block_write(call, nullptr, uint8_t(CONST_Int_Value(fill)) * kOneInEachByte, length);
}
