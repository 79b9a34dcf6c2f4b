// The names of the values of OpenMP clauses, taken from their tables.

#include "cfei/omp_value_names.h"

#include <iterator>

namespace {

// The array is taken by reference so that its length is deduced from the table itself; a row added
// to the .def file moves the bound with it, and a bare pointer would not compile here.
template <size_t count>
const char* name_in(const char* const (&names)[count], unsigned value) {
  // With three names, values 0 to 2 give their own name and 3 or more gives "last". A negative
  // number converted to unsigned becomes very large and ends there too.
  return value < count ? names[value] : "last";
}

// A name's place in the table is its value, so the order of the rows in the .def file matters: a
// row put in the middle shifts the value of each later one. The id is dropped here. The .def file
// is read again for each table, so it cannot have an include guard.
const char* const default_kind_names[] = {
#define OMP_DEFAULT_KIND(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const defaultmap_behavior_names[] = {
#define OMP_DEFAULTMAP_BEHAVIOR(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const defaultmap_category_names[] = {
#define OMP_DEFAULTMAP_CATEGORY(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const depend_type_names[] = {
#define OMP_DEPEND_TYPE(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const device_type_names[] = {
#define OMP_DEVICE_TYPE(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const device_modifier_names[] = {
#define OMP_DEVICE_MODIFIER(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const if_modifier_names[] = {
#define OMP_IF_MODIFIER(id, name) name,
#include "cfei/pragma_omp_values.def"
};

// An OpenMP reduction identifier may be an operator such as +, which cannot be part of a C++ name,
// so the text has to come from the name column and not from the id.
const char* const reduction_identifier_names[] = {
#define OMP_REDUCTION_IDENTIFIER(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const reduction_modifier_names[] = {
#define OMP_REDUCTION_MODIFIER(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const proc_bind_names[] = {
#define OMP_PROC_BIND(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const schedule_kind_names[] = {
#define OMP_SCHEDULE_KIND(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const allocator_names[] = {
#define OMP_ALLOCATOR(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const bind_names[] = {
#define OMP_BIND(id, name) name,
#include "cfei/pragma_omp_values.def"
};

const char* const map_type_names[] = {
#define OMP_MAP_TYPE(id, name) name,
#include "cfei/pragma_omp_values.def"
};

}  // namespace

// These lookups take a plain unsigned, so the compiler does not notice a value of one clause
// passed to the lookup of another; if it is in range, the result is a wrong name and not "last".
// The text belongs to the program, and callers must not free it.
const char* omp_default_kind_name(unsigned value) { return name_in(default_kind_names, value); }
const char* omp_defaultmap_behavior_name(unsigned value) { return name_in(defaultmap_behavior_names, value); }
const char* omp_defaultmap_category_name(unsigned value) { return name_in(defaultmap_category_names, value); }
const char* omp_depend_type_name(unsigned value) { return name_in(depend_type_names, value); }
const char* omp_device_type_name(unsigned value) { return name_in(device_type_names, value); }
const char* omp_device_modifier_name(unsigned value) { return name_in(device_modifier_names, value); }
const char* omp_if_modifier_name(unsigned value) { return name_in(if_modifier_names, value); }
const char* omp_reduction_identifier_name(unsigned value) { return name_in(reduction_identifier_names, value); }
const char* omp_reduction_modifier_name(unsigned value) { return name_in(reduction_modifier_names, value); }
const char* omp_proc_bind_name(unsigned value) { return name_in(proc_bind_names, value); }
const char* omp_schedule_kind_name(unsigned value) { return name_in(schedule_kind_names, value); }
const char* omp_allocator_name(unsigned value) { return name_in(allocator_names, value); }
const char* omp_bind_name(unsigned value) { return name_in(bind_names, value); }
const char* omp_map_type_name(unsigned value) { return name_in(map_type_names, value); }
