// Declarations of the builtins that code made from the front end's IL may call although the source never declared
// them: absolute values, maxima and minima, memory copies and allocation, and the vector maximum and minimum searches.

#include "cfei/builtin_functions.h"

#include <cstdio>

#include "intrin/intrin.h"
#include "kit/operations.h"

using namespace kit;

namespace {

// The C types of the prototypes. T and I are the element and the index type of a vector search.
enum proto_type : char {
  P_END = 0,
  P_INT = 'i',
  P_UINT = 'u',
  P_LONG = 'l',
  P_ULONG = 'L',
  P_LLONG = 'q',
  P_ULLONG = 'Q',
  P_FLOAT = 'f',
  P_DOUBLE = 'd',
  P_LDOUBLE = 'D',
  P_FCOMPLEX = 'c',
  P_DCOMPLEX = 'z',
  P_LDCOMPLEX = 'Z',
  P_VOID_PTR = 'p',
  P_CONST_VOID_PTR = 'P',
  P_ELEMENT_PTR = 'T',
  P_INDEX_PTR = 'I',
};

// The return type, then the parameters.
struct prototype {
  uint16_t builtin;
  // One code for the result, then one for each parameter in order: "ppPL" of memcpy is a void
  // pointer returned, and a void pointer, a const void pointer and an unsigned long taken.
  const char* types;
};

// Searched from the front by builtin, so the order of rows carries no meaning. A builtin that is
// neither here nor among the vector searches can be used only if the source declares it.
constexpr prototype prototypes[] = {
    {BFK_abs, "ii"},
    {BFK_imaxabs, "ll"},
    {BFK_labs, "ll"},
    {BFK_llabs, "qq"},
    {BFK_alloca, "pL"},
    {BFK_cpow, "zzz"},
    {BFK_cpowf, "ccc"},
    {BFK_cpowl, "ZZZ"},
    {BFK_fabs, "dd"},
    {BFK_fabsf, "ff"},
    {BFK_fabsl, "DD"},
    {BFK_fmax, "ddd"},
    {BFK_fmaxf, "fff"},
    {BFK_fmaxl, "DDD"},
    {BFK_fmin, "ddd"},
    {BFK_fminf, "fff"},
    {BFK_fminl, "DDD"},
    {BFK_malloc, "pL"},
    {BFK_memcpy, "ppPL"},
    {BFK_imax, "iii"},
    {BFK_imin, "iii"},
    {BFK_llmax, "qqq"},
    {BFK_llmin, "qqq"},
    {BFK_lmax, "lll"},
    {BFK_lmin, "lll"},
    {BFK_ullmax, "QQQ"},
    {BFK_ullmin, "QQQ"},
    {BFK_ulmax, "LLL"},
    {BFK_ulmin, "LLL"},
    {BFK_umax, "uuu"},
    {BFK_umin, "uuu"},
    {BFK_maxvl, "i"},
    {BFK_allocate_on_stack, "pL"},
    {BFK_deallocate_on_stack, "pL"},
};

// The vector searches come in families of four runs of seven; the place in a run gives T and I.
constexpr uint16_t first_vector_search = BFK_VAMXV;
constexpr int run_length = 7;
// A family therefore spans 28 consecutive kinds. The offset from first_vector_search, divided by
// 28, selects the family, and its remainder by 7 the place in a run. Offset 30 is family 1,
// "TIITITIII", at place 2: long double elements with int indices.
constexpr int runs_per_family = 4;
constexpr const char* family_parameters[] = {"TITIT", "TIITITIII", "TIITIITIIIII"};
// Read in parallel with run_index: place 1 is double with int, place 4 double with long.
constexpr proto_type run_element[run_length] = {P_FLOAT, P_DOUBLE, P_LDOUBLE, P_INT, P_DOUBLE, P_LDOUBLE, P_LONG};
constexpr proto_type run_index[run_length] = {P_INT, P_INT, P_INT, P_INT, P_LONG, P_LONG, P_LONG};
// One past the last search: 3 families of 28 kinds make 84. The arithmetic relies on these kinds
// being numbered without a gap.
constexpr uint16_t vector_search_end =
    first_vector_search + std::size(family_parameters) * runs_per_family * run_length;

// The OpenMP run-time builtins, from __builtin_omp_get_num_teams to __builtin_omp_target_disassociate_ptr.
constexpr uint16_t omp_runtime_ranges[][2] = {{BFK_omp_get_num_teams, BFK_omp_get_thread_num},
                                              {BFK_omp_set_num_threads, BFK_omp_target_disassociate_ptr}};

// Does not return, which is why type_of can end in its default case without a value.
[[noreturn]] void unavailable(uint16_t builtin) {
  fprintf(stderr, "Unavailable builtin function : %s\n", INTRIN_Name_Of_Row(builtin_kind(builtin)));
  kit_assertion_failed(__FILE__, __LINE__, "CFEI_Gen_Routine_Builtin_Function");
}

// Makes a new node on each call, so the result and the two parameters of cpow get three separate
// types. The layout is two parts side by side: a part of size 8 and alignment 8 gives size 16 and
// alignment 8.
a_type* complex_type(int float_kind) {
  const a_type* part = float_type_of_kind(float_kind);
  a_type* type = il_new<a_type>();
  type->kind = tk_complex;
  type->float_kind = uint8_t(float_kind);
  type->size = 2 * part->size;
  type->alignment = part->alignment;
  return type;
}

// The qualifier sits on a typeref around void, so the node that void_type() returns is left
// unchanged.
a_type* pointer_to_const_void() {
  a_type* const_void = il_new<a_type>();
  const_void->kind = tk_typeref;
  const_void->qualifiers = tq_const;
  const_void->type = void_type();
  return make_pointer_type(const_void);
}

// The builtin matters only to T and I, whose meaning depends on its place in a run; those two
// codes are valid only for a vector search. The code 'v' is not known here, so build handles it
// first.
a_type* type_of(char code, uint16_t builtin) {
  switch (code) {
    case P_INT: return integer_type_of_kind(ik_int);
    case P_UINT: return integer_type_of_kind(ik_unsigned_int);
    case P_LONG: return integer_type_of_kind(ik_long);
    case P_ULONG: return integer_type_of_kind(ik_unsigned_long);
    case P_LLONG: return integer_type_of_kind(ik_long_long);
    case P_ULLONG: return integer_type_of_kind(ik_unsigned_long_long);
    case P_FLOAT: return float_type_of_kind(fk_float);
    case P_DOUBLE: return float_type_of_kind(fk_double);
    case P_LDOUBLE: return float_type_of_kind(fk_long_double);
    case P_FCOMPLEX: return complex_type(fk_float);
    case P_DCOMPLEX: return complex_type(fk_double);
    case P_LDCOMPLEX: return complex_type(fk_long_double);
    case P_VOID_PTR: return make_pointer_type(void_type());
    case P_CONST_VOID_PTR: return pointer_to_const_void();
    case P_ELEMENT_PTR:
    case P_INDEX_PTR: {
      // Recurses once at most, because the run tables hold only arithmetic codes.
      const int place = (builtin - first_vector_search) % run_length;
      return make_pointer_type(type_of(code == P_ELEMENT_PTR ? run_element[place] : run_index[place], builtin));
    }
    default: unavailable(builtin);
  }
}

// "v" and the family's parameters for a vector search; null for a builtin without a prototype.
const char* parameters_of(uint16_t builtin, char* return_type) {
  if (builtin >= first_vector_search && builtin < vector_search_end) {
    *return_type = 'v';
    return family_parameters[(builtin - first_vector_search) / (runs_per_family * run_length)];
  }
  for (const prototype& row : prototypes)
    if (row.builtin == builtin) {
      *return_type = row.types[0];
      // For maxvl, "i", this is an empty string rather than null: a known prototype without
      // parameters.
      return row.types + 1;
    }
  return nullptr;
}

// Walks the file scope's whole chain, which is affordable because the caller remembers the result
// for each builtin.
a_routine* declared_by_source(uint16_t builtin) {
  for (a_routine* routine = il_header().primary_scope->routines; routine; routine = routine->next)
    if (routine->special_kind == sfk_none && routine->builtin_function_kind == builtin) return routine;
  return nullptr;
}

a_routine* build(uint16_t builtin) {
  char return_code = 0;
  const char* parameters = parameters_of(builtin, &return_code);
  if (!parameters) unavailable(builtin);
  a_type* return_type = return_code == 'v' ? void_type() : type_of(return_code, builtin);
  a_routine* routine = CFEI_New_Builtin_Routine(return_type, builtin);
  // Points at the link to fill next, so that parameters are appended in order and the first needs
  // no special case.
  a_param_type** link = &routine->type->routine->param_type_list;
  for (int position = 1; parameters[position - 1]; ++position) {
    *link = CFEI_New_Builtin_Param(type_of(parameters[position - 1], builtin), position);
    link = &(*link)->next;
  }
  return routine;
}

}  // namespace

// Looks in the builtin table first, then among the source's declarations, and builds a routine
// only as a last resort. The result is entered in the table, so later requests get the same
// routine.
a_routine* CFEI_Gen_Routine_Builtin_Function(uint16_t builtin) {
  if (builtin == bfk_none || builtin >= bfk_count)
    kit_assertion_failed(__FILE__, __LINE__, "CFEI_Gen_Routine_Builtin_Function");
  const builtin_kind kind = builtin_kind(builtin);
  if (fe_entity* known = builtin_table_get_routine(kind)) return reinterpret_cast<a_routine*>(known);
  const int region = current_il_region();
  // The routine joins the file scope and is handed out again later, so its nodes must not be made
  // in whichever region happens to be current. The caller's region is restored below.
  switch_il_region(file_scope_region);
  a_routine* routine = declared_by_source(builtin);
  if (!routine) routine = build(builtin);
  switch_il_region(region);
  builtin_table_set_routine(kind, reinterpret_cast<fe_entity*>(routine));
  // Matters for a routine that the source declared; one that was just built has the flag already.
  routine->definition_needed = true;
  return routine;
}

// Links the routine into the file scope at once, still without parameters, which the caller
// appends. It allocates in the current region, so the caller must have chosen that beforehand.
a_routine* CFEI_New_Builtin_Routine(a_type* return_type, uint16_t builtin) {
  a_type* type = alloc_type(tk_routine);
  type->routine->return_type = return_type;
  type->routine->prototyped = true;

  a_scope* file_scope = il_header().primary_scope;
  a_routine* routine = alloc_routine();
  routine->name = il_string(INTRIN_Name_Of_Row(builtin_kind(builtin)));
  routine->type = type;
  routine->storage_class = sc_extern;
  routine->special_kind = sfk_none;
  routine->builtin_function_kind = builtin;
  routine->compiler_generated = true;
  routine->called = true;
  routine->definition_needed = true;
  routine->referenced = true;
  routine->needed = true;
  routine->name_linkage = nlk_external;
  routine->parent_scope = file_scope;
  // The unit's list of routines and the file scope's are one chain; its front moves for both.
  an_il_header& header = il_header();
  // Must come before the scope's front changes, or the comparison would fail and the header would
  // miss the new routine.
  if (header.routines == file_scope->routines) header.routines = routine;
  routine->next = file_scope->routines;
  file_scope->routines = routine;
  return routine;
}

// Positions count from 1. The caller links the parameter into its list.
a_param_type* CFEI_New_Builtin_Param(a_type* type, int position) {
  a_param_type* parameter = alloc_param_type();
  parameter->declared_type = type;
  parameter->param_num = position;
  return parameter;
}

// Both ends of a range are included. A static function does not count, whatever its builtin kind.
bool CFEI_Is_OpenMP_Runtime_Builtin(const a_routine* routine) {
  if (routine->storage_class != sc_extern) return false;
  for (const auto& range : omp_runtime_ranges)
    if (routine->builtin_function_kind >= range[0] && routine->builtin_function_kind <= range[1]) return true;
  return false;
}

int opp_is_library_routine(const kit::a_routine* routine) {
  const kit::a_source_file* file = kit::source_file_for_seq(routine->decl_position.seq);
  // The lookup may give no file; the builtin kind then decides alone.
  if (file && file->from_system_include_dir) return 1;
  return routine->special_kind == kit::sfk_none && routine->builtin_function_kind != 0;
}

// The catalogue's first alternative of an intrinsic is its vector form, the one that a loop may call instead.
int opp_intrinsic_has_fast_variant(const kit::a_routine* routine) {
  // Kind 0 marks a routine that is no builtin, and is tested first so that it is not looked up in
  // the catalogue.
  return routine->builtin_function_kind != 0 && INTRIN_Has_Vector_Variant(builtin_kind(routine->builtin_function_kind));
}

int opp_intrinsic_is_allocator(const kit::a_routine* routine) {
  return routine->builtin_function_kind != 0 && INTRIN_Is_Allocator(builtin_kind(routine->builtin_function_kind));
}

kit::a_routine* opp_gen_builtin_routine(uint16_t builtin) { return CFEI_Gen_Routine_Builtin_Function(builtin); }
