// The names of the values that OpenMP clauses record, as their tables give them; the table's terminator "last" for
// a value past its end.
#pragma once

#include <cstdint>

const char* omp_default_kind_name(unsigned value);
const char* omp_defaultmap_behavior_name(unsigned value);
const char* omp_defaultmap_category_name(unsigned value);
const char* omp_depend_type_name(unsigned value);
const char* omp_device_type_name(unsigned value);
const char* omp_device_modifier_name(unsigned value);
const char* omp_if_modifier_name(unsigned value);
const char* omp_reduction_identifier_name(unsigned value);
const char* omp_reduction_modifier_name(unsigned value);
const char* omp_proc_bind_name(unsigned value);
const char* omp_schedule_kind_name(unsigned value);
const char* omp_allocator_name(unsigned value);
const char* omp_bind_name(unsigned value);
const char* omp_map_type_name(unsigned value);
