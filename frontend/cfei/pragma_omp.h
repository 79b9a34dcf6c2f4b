// OpenMP pragmas in the front end's IL: the directive and clause records that the pragma parsers leave behind an
// OpenMP pragma entry, and the entries through which the front end's pragma machinery hands such pragmas over.
// OpenMP is parsed, checked and recorded here; nothing lowers it, and the program runs serially.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "kit/pragmas.h"

enum omp_directive_kind : int32_t {
#define OMP_DIRECTIVE(id, name, form, version) ompd_##id,
#include "cfei/pragma_omp_directives.def"
};

enum omp_clause_kind : int32_t {
#define OMP_CLAUSE(id, name, syntax) ompc_##id,
#include "cfei/pragma_omp_clauses.def"
};

// The enumerations that clauses record; each ends with its terminator.
enum omp_default_kind : uint8_t {
#define OMP_DEFAULT_KIND(id, name) omp_default_##id,
#include "cfei/pragma_omp_values.def"
  omp_default_last
};
enum omp_defaultmap_behavior : uint8_t {
#define OMP_DEFAULTMAP_BEHAVIOR(id, name) omp_behavior_##id,
#include "cfei/pragma_omp_values.def"
  omp_behavior_last
};
enum omp_defaultmap_category : uint8_t {
#define OMP_DEFAULTMAP_CATEGORY(id, name) omp_category_##id,
#include "cfei/pragma_omp_values.def"
  omp_category_last
};
enum omp_depend_type : uint8_t {
#define OMP_DEPEND_TYPE(id, name) omp_depend_##id,
#include "cfei/pragma_omp_values.def"
  omp_depend_last
};
enum omp_device_type : uint8_t {
#define OMP_DEVICE_TYPE(id, name) omp_device_type_##id,
#include "cfei/pragma_omp_values.def"
  omp_device_type_last
};
enum omp_device_modifier : uint8_t {
#define OMP_DEVICE_MODIFIER(id, name) omp_device_##id,
#include "cfei/pragma_omp_values.def"
  omp_device_last
};
enum omp_if_modifier : int32_t {
#define OMP_IF_MODIFIER(id, name) omp_if_##id,
#include "cfei/pragma_omp_values.def"
  omp_if_last
};
enum omp_reduction_identifier : uint8_t {
#define OMP_REDUCTION_IDENTIFIER(id, name) omp_reduction_##id,
#include "cfei/pragma_omp_values.def"
  omp_reduction_last
};
enum omp_reduction_modifier : uint8_t {
#define OMP_REDUCTION_MODIFIER(id, name) omp_reduction_modifier_##id,
#include "cfei/pragma_omp_values.def"
  omp_reduction_modifier_last
};
enum omp_proc_bind_kind : uint8_t {
#define OMP_PROC_BIND(id, name) omp_proc_bind_##id,
#include "cfei/pragma_omp_values.def"
  omp_proc_bind_last
};
enum omp_schedule_kind : uint8_t {
#define OMP_SCHEDULE_KIND(id, name) omp_schedule_##id,
#include "cfei/pragma_omp_values.def"
  omp_schedule_last
};
enum omp_allocator : uint8_t {
#define OMP_ALLOCATOR(id, name) omp_allocator_##id,
#include "cfei/pragma_omp_values.def"
  omp_allocator_last
};
enum omp_bind_kind : uint8_t {
#define OMP_BIND(id, name) omp_bind_##id,
#include "cfei/pragma_omp_values.def"
  omp_bind_last
};
enum omp_map_type : uint8_t {
#define OMP_MAP_TYPE(id, name) omp_map_##id,
#include "cfei/pragma_omp_values.def"
  omp_map_last
};

// The modifier bits of a `schedule` clause.
enum omp_schedule_modifier : uint32_t {
  omp_schedule_monotonic = 0x1,
  omp_schedule_nonmonotonic = 0x2,
  omp_schedule_simd = 0x4,
};

constexpr uint8_t omp_map_always = 0x1;  // of map.flags

// One clause of an OpenMP directive, chained in source order. The payload is three words; which members hold depends
// on the clause kind, and members that share a word share its start. Lists and expressions are the front end's
// expressions, a list chained through the items' `next`.
struct omp_clause {
  omp_clause* next;
  omp_clause_kind clause;
  kit::a_source_position position;  // of the clause keyword
  union {
    struct {
      kit::an_expr_node* list;       // copyin, copyprivate, firstprivate, private, shared, uniform, nontemporal,
                                     // inclusive, exclusive, from, to, link, is_device_ptr, use_device_ptr,
                                     // use_device_addr, uses_allocators, in_reduction, task_reduction
      uint8_t reduction_identifier;  // in_reduction, task_reduction
    } variables;
    kit::an_expr_node* expr;  // collapse, final, grainsize, hint, num_tasks, num_teams, num_threads, ordered,
                              // priority, safelen, simdlen, thread_limit
    struct {
      kit::an_expr_node* list;
      kit::an_expr_node* alignment;
    } aligned;
    struct {
      uint8_t kind;  // omp_default_kind
    } default_shared;
    struct {
      uint8_t behavior;  // omp_defaultmap_behavior
      uint8_t category;  // omp_defaultmap_category
    } defaultmap;
    struct {
      uint8_t type;  // omp_depend_type
      kit::an_expr_node* list;
      kit::an_expr_node* iterator;
    } depend;
    struct {
      uint8_t modifier;  // omp_device_modifier
      kit::an_expr_node* number;
    } device;
    struct {
      int32_t kind;  // omp_if_modifier
      kit::an_expr_node* expr;
    } if_;
    struct {
      kit::an_expr_node* variables;
      int32_t conditional;
    } lastprivate;
    struct {
      kit::an_expr_node* list;
      kit::an_expr_node* step_expr;
    } linear;
    struct {
      uint8_t flags;  // omp_map_always
      uint8_t type;   // omp_map_type
      kit::an_expr_node* list;
    } map;
    struct {
      kit::an_expr_node* variables;
      uint8_t identifier;  // omp_reduction_identifier
      uint8_t modifier;    // omp_reduction_modifier
    } reduction;
    struct {
      uint32_t modifiers;  // omp_schedule_modifier bits
      uint8_t kind;        // omp_schedule_kind
      kit::an_expr_node* chunk_size;
    } schedule;
    struct {
      uint8_t allocator;  // omp_allocator; omp_allocator_last when none is named
      kit::an_expr_node* list;
    } allocate;
    uint8_t proc_bind;        // omp_proc_bind_kind
    uint8_t allocator;        // omp_allocator
    uint8_t device_type;      // omp_device_type
    uint8_t bind;             // omp_bind_kind
    uint8_t dependence_type;  // omp_depend_type of an `update` clause
    uint8_t value;            // of a clause that names one value of a table: any of the five above, or a schedule kind
    uint64_t words[3];
  };
};
static_assert(sizeof(omp_clause) == 48, "a clause is a link, a kind, a position and three payload words");

// One variable of a threadprivate directive.
struct omp_entity_list {
  omp_entity_list* next;
  kit::an_il_entry_kind entity_kind;  // iek_variable
  kit::a_variable* variable;
};

// The OpenMP part of a pragma entry: its clauses and, for a few directives, one further operand. The directive kind is
// the entry's `directive_kind` (omp_directive_kind).
struct omp_pragma_data {
  omp_clause* clauses;
  union {
    omp_entity_list* threadprivate;  // threadprivate: its variables, newest first
    kit::an_expr_node* variables;    // allocate, depobj, flush: the list in parentheses after the name
  } variant;
};

// The OpenMP part of a pragma entry, made on first use.
omp_pragma_data* omp_data(kit::a_pragma* pragma);
inline omp_directive_kind omp_kind(const kit::a_pragma* pragma) { return omp_directive_kind(pragma->directive_kind); }
// The clauses of an OpenMP entry; null when it has none.
omp_clause* omp_clauses(const kit::a_pragma* pragma);

const char* omp_directive_name(omp_directive_kind kind);
const char* omp_clause_name(omp_clause_kind kind);

// Entries for the pragma machinery: a bound OpenMP pragma, and one processed where it stands among the pragmas
// pending at the current token (threadprivate).
void process_omp_pragma(kit::a_pragma* pragma);
void process_omp_pragma_next_token(kit::a_pending_pragma* pending);

// Recognises the directive of the pragma whose tokens are being replayed, runs its parser and consumes the line.
void rescan_of_omp_pragma(kit::a_pragma* pragma);
// Reads the directive name from the current token on: a directive kind, or ompd_last for none. `position` receives
// the position of its first word.
omp_directive_kind scan_omp_directive_name(kit::a_source_position* position);

// A new clause record, all zero.
omp_clause* alloc_omp_clause();

// Whether a directive of the kind opens a parallel region.
bool opens_parallel_region(omp_directive_kind kind);
// Answers whether a directive that opens a parallel region was met since the last call, and clears it.
bool take_omp_parallel_region();
// To be called by the parser of compound statements at each opening brace, before anything of the block is read: the
// block that follows a directive that opens a parallel region gets one unnamed `int` local of `scope`, declared
// first.
void declare_omp_parallel_region_local(kit::a_statement* block, kit::a_scope* scope);
