#include "intrin/intrin.h"

#include "const/ltconst.h"
#include "il1/symbol.h"
#include "intrin/register_usage.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"

namespace {

// What a builtin's routine is called, where "x" is the builtin's name without "__builtin_".
enum class Family : uint8_t {
  ORDINARY,      // x; nothing is known of it
  RENAMED,       // as exceptions.def says
  FAST_MATH,     // __fast_x, a pure function, under fast math; else x
  RANDOM,        // likewise, but it has state
  ATOMIC,        // x
  RUNTIME,       // __x
  LIBRARY,       // x
  FAST_LIBRARY,  // __fast_x, always
  VECTOR,        // __x, like the rest
  VECTOR_VM,     // takes a mask
  PACKED,
  PACKED_VM,
};

struct family_member {
  builtin_kind builtin;
  Family family;
};

constexpr family_member family_members[] = {
#define BUILTIN(id, number, name, family) {id, Family::family},
#define BUILTIN_AND_CHECKED(id, number, name, family) {id, Family::family}, {id##_chk, Family::family},
#include "intrin/builtins.def"
};

struct variants {
  builtin_kind vector = bfk_none;
  builtin_kind packed = bfk_none;
};

// The flags that a builtin's routine takes from its row, beside al, in and ex, which every one has.
struct routine_flags {
  bool in = false;
  bool va = false;
  bool nma = false;
  bool dr = false;
  bool nse = false;
  bool ar = false;
  bool vm = false;
  bool vector_family = false;
  bool packed_family = false;
};

struct intrinsic_row {
  Family family = Family::ORDINARY;
  routine_flags flags;
  variants alternatives;
  std::string name;
  bool leaves_plain_name = false;  // C leaves the name without "__builtin_" to the program
  RDECL* routine = nullptr;
  fe_entity* front_end_routine = nullptr;
};

std::vector<intrinsic_row> intrinsic_info;

intrinsic_row& row_of(builtin_kind builtin) {
  require(builtin < intrinsic_info.size(), "Unknown intrinsic function.");
  return intrinsic_info[builtin];
}

bool is_vector(Family family) { return family >= Family::VECTOR; }
bool is_scalar_library(Family family) { return family > Family::RENAMED && !is_vector(family); }
bool is_sincos(builtin_kind builtin) { return builtin >= BFK_sincos && builtin <= BFK_sincosl; }

constexpr std::string_view kFastPrefix = "__fast_";

std::string regular_name(builtin_kind builtin, Family family) {
  const std::string key(builtin_without_prefix(builtin_name(builtin)));
  if (family == Family::FAST_MATH || family == Family::RANDOM || family == Family::FAST_LIBRARY)
    return std::string(kFastPrefix) + key;
  return family == Family::RUNTIME || is_vector(family) ? "__" + key : builtin_name(builtin);
}

bool calls_exact_form(builtin_kind builtin, Family family) {
  // Our calls of sincos take two results in registers, which the C routine of that name does not give.
  return !GLOB_fast_math && (family == Family::FAST_MATH || family == Family::RANDOM) && !is_sincos(builtin);
}

variants regular_variants(builtin_kind builtin) {
  const std::string key(builtin_without_prefix(builtin_name(builtin)));
  return {builtin_lookup("__builtin_vec_" + key), builtin_lookup("__builtin_packed_vec_" + key)};
}

void copy_flags(RDECL* routine, const routine_flags& flags) {
  routine->al = routine->in = routine->ex = true;
  routine->va = flags.va;
  routine->nma = flags.nma;
  routine->dr = flags.dr;
  routine->nse = flags.nse;
  routine->ar = flags.ar;
  routine->vm = flags.vm;
  routine->vector_family = flags.vector_family;
  routine->packed_family = flags.packed_family;
}

std::string without_fast_prefix(std::string name) {
  if (name.rfind(kFastPrefix, 0) == 0) name.erase(0, kFastPrefix.size());
  return name;
}

// Fast math lets a scalar library routine be taken for one that touches nothing but its result.
void set_library_row(builtin_kind builtin, std::string name, variants alternatives, bool pure) {
  intrinsic_row& row = row_of(builtin);
  row.name = std::move(name);
  row.alternatives = alternatives;
  row.flags.in = true;
  if (!GLOB_fast_math) return;
  row.flags.nma = row.flags.ar = true;
  row.flags.dr = row.flags.nse = pure;
}

void set_vector_row(builtin_kind builtin, const char* name, bool masked, bool packed) {
  intrinsic_row& row = row_of(builtin);
  row.name = name;
  row.alternatives = {};
  row.flags = {};
  row.flags.in = row.flags.va = row.flags.nma = row.flags.dr = row.flags.ar = row.flags.vector_family = true;
  row.flags.vm = masked;
  row.flags.packed_family = packed;
}

void apply_exceptions() {
#define ROUTINE_NAME(builtin, text) row_of(builtin).name = text;
#define VARIANTS(builtin, vector, packed) row_of(builtin).alternatives = {vector, packed};
#define POWER_VARIANTS(builtin, vector, packed, precise_vector, precise_packed) \
  row_of(builtin).alternatives =                                                \
      P2OPT_vec_precise_math ? variants{precise_vector, precise_packed} : variants{vector, packed};
#include "intrin/exceptions.def"
}

// Gives each member its family's setter, with the name and the vector forms that the family's rule and the
// exceptions give it.
void apply_family_settings() {
  for (const auto [builtin, family] : family_members) {
    const intrinsic_row& row = row_of(builtin);
    const std::string copy = row.name;  // the setter replaces the row's own
    const char* name = copy.c_str();
    const builtin_kind vector = row.alternatives.vector, packed = row.alternatives.packed;
    switch (family) {
      case Family::ORDINARY: break;
      case Family::RENAMED: INTRIN_Set_Name_Only(builtin, name); break;
      case Family::FAST_MATH:
        // Our calls of sincos take two results in registers, which the C routine of that name does not give.
        if (is_sincos(builtin)) {
          set_library_row(builtin, name, {vector, packed}, /*pure=*/true);
          break;
        }
        INTRIN_Set_Fast_Name(builtin, name, vector, packed);
        break;
      case Family::RANDOM:
      case Family::RUNTIME: INTRIN_Set_Runtime_Name(builtin, name, vector, packed); break;
      case Family::ATOMIC:
        INTRIN_Set_Runtime_Name(builtin, name, vector, packed);
        // An atomic operation writes through its pointer argument, whatever fast math allows.
        row_of(builtin).flags.nma = false;
        break;
      case Family::LIBRARY:
      case Family::FAST_LIBRARY: INTRIN_Set_Library_Name(builtin, name, vector, packed); break;
      case Family::VECTOR: INTRIN_Set_Vector(builtin, name); break;
      case Family::VECTOR_VM: INTRIN_Set_Vector_Vm(builtin, name); break;
      case Family::PACKED: INTRIN_Set_Packed(builtin, name); break;
      case Family::PACKED_VM: INTRIN_Set_Packed_Vm(builtin, name); break;
    }
  }
}

void INTRIN_Init_Table() {
  for (const auto [builtin, family] : family_members) {
    intrinsic_row& row = row_of(builtin);
    row.family = family;
    row.name = regular_name(builtin, family);
    if (is_scalar_library(family)) row.alternatives = regular_variants(builtin);
  }
  apply_exceptions();
  apply_family_settings();
#define EXACT_NAME(builtin, text)           \
  row_of(builtin).leaves_plain_name = true; \
  if (calls_exact_form(builtin, row_of(builtin).family)) row_of(builtin).name = text;
#include "intrin/exceptions.def"
  if (P2OPT_intrin_show_destroyed_register) INTRIN_Dump_Register_Usage();
}

RDECL* variant_routine(builtin_kind variant) {
  if (variant == bfk_none) return nullptr;
  return P2OPT_vec_intrin_with_check ? INTRIN_Checked_Routine(variant) : INTRIN_Routine(variant);
}

}  // namespace

void INTRIN_Set_Fast_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed) {
  const bool vector_routine = builtin >= BFK_vec_acos && builtin <= BFK_qx_mask_store;
  std::string stored = !GLOB_fast_math && !vector_routine ? without_fast_prefix(name) : name;
  set_library_row(builtin, std::move(stored), {vector, packed}, /*pure=*/true);
}

void INTRIN_Set_Runtime_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed) {
  set_library_row(builtin, GLOB_fast_math ? name : without_fast_prefix(name), {vector, packed}, /*pure=*/false);
}

void INTRIN_Set_Library_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed) {
  set_library_row(builtin, name, {vector, packed}, /*pure=*/false);
}

void INTRIN_Set_Vector_Base(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, false, false); }
void INTRIN_Set_Vector(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, false, false); }
void INTRIN_Set_Vector_Vm(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, true, false); }
void INTRIN_Set_Packed_Base(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, false, true); }
void INTRIN_Set_Packed(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, false, true); }
void INTRIN_Set_Packed_Vm(builtin_kind builtin, const char* name) { set_vector_row(builtin, name, true, true); }

void INTRIN_Set_Name_Only(builtin_kind builtin, const char* name) {
  intrinsic_row& row = row_of(builtin);
  row.name = name;
  row.flags.in = true;
}

void builtin_table_init() {
  intrinsic_info.assign(bfk_count, {});
  INTRIN_Reserve_Scalar_Regs();
  INTRIN_Init_Table();
}

fe_entity* builtin_table_get_routine(builtin_kind builtin) { return row_of(builtin).front_end_routine; }
void builtin_table_set_routine(builtin_kind builtin, fe_entity* entry) { row_of(builtin).front_end_routine = entry; }

const char* INTRIN_Name(builtin_kind builtin) { return row_of(builtin).name.c_str(); }
const char* INTRIN_Name_Of_Row(builtin_kind builtin) { return builtin_name(builtin); }

RDECL* INTRIN_Routine(builtin_kind builtin) {
  intrinsic_row& row = row_of(builtin);
  if (row.routine) return row.routine;
  require(!row.name.empty(), "Unknown intrinsic function.");
  const module_level_scope at_module_level;
  row.routine = RDECL_Create(SYMTAB_Concat(builtin_without_prefix(row.name)));
  row.routine->intrinsic = builtin;
  copy_flags(row.routine, row.flags);
  return row.routine;
}

RDECL* INTRIN_Cached_Routine(builtin_kind builtin) { return row_of(builtin).routine; }
RDECL* INTRIN_Checked_Routine(builtin_kind builtin) { return INTRIN_Routine(builtin_checked_form(builtin)); }
RDECL* INTRIN_Checked_Routine2(builtin_kind builtin) { return INTRIN_Checked_Routine(builtin); }

builtin_kind INTRIN_Kind(const RDECL* routine) { return routine ? builtin_kind(routine->intrinsic) : bfk_none; }

RDECL* INTRIN_Vector_Variant(builtin_kind builtin) { return variant_routine(row_of(builtin).alternatives.vector); }
RDECL* INTRIN_Packed_Variant(builtin_kind builtin) { return variant_routine(row_of(builtin).alternatives.packed); }
bool INTRIN_Has_Vector_Variant(builtin_kind builtin) { return row_of(builtin).alternatives.vector != bfk_none; }
bool INTRIN_Has_Packed_Variant(builtin_kind builtin) { return row_of(builtin).alternatives.packed != bfk_none; }

bool INTRIN_Leaves_Plain_Name(builtin_kind builtin) { return row_of(builtin).leaves_plain_name; }

bool INTRIN_Is_Allocator(builtin_kind builtin) {
  return builtin == BFK_alloca || builtin == BFK_alloca_with_align || builtin == BFK_malloc || builtin == BFK_realloc ||
         builtin == BFK_strdup || builtin == BFK_strndup;
}

bool INTRIN_Is_Float_Class_Test(builtin_kind builtin) {
  return builtin == BFK_isfinite || builtin == BFK_isinf || builtin == BFK_isnan || builtin == BFK_target_isinf_sign;
}

OPER* INTRIN_Gen_Sincos_Call(builtin_kind builtin, const OPER* model) {
  require(is_sincos(builtin), "Unexpected builtin function kind.");
  require(model->is(OP_CALL, OP_TCALL, OP_LCALL_XA, OP_LCALL_AU), "Unexpected CALL kind.");
  const DTYPE type = builtin == BFK_sincos ? DTYPE_F64 : builtin == BFK_sincosf ? DTYPE_F32 : DTYPE_F128;

  OPER* call = OPER_Create_Call_At_Oper(model->word(), 2, 1, model);
  call->result_types()[0] = call->result_types()[1] = call->argument_types()[0] = dtype_value_kind(type);
  call->argument_vars()[0] = Internal_Variable_Template(type);
  if (model->is(OP_CALL)) {
    call->routine() = INTRIN_Routine(builtin);
  } else {
    call->callee() = LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(builtin));
    call->stack_pointer() = model->stack_pointer();
  }
  return call;
}
