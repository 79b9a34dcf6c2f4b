/* The OpenMP run-time library routines, their types and the API version. */
#ifndef _OMP_H
#define _OMP_H

#define _OPENMP 201811

#ifdef __cplusplus
extern "C" {
#endif

/* The four kinds are plain numbers, while omp_sched_monotonic is a separate bit that can be ORed
   onto one of them, so code that tells the kinds apart has to mask it off first, as
   resolve_schedule does. The values must match ApiSchedule and kApiMonotonic in runtime.h. */
typedef enum omp_sched_t {
  omp_sched_static = 1,
  omp_sched_dynamic = 2,
  omp_sched_guided = 3,
  omp_sched_auto = 4,
  /* The constant is unsigned where int has 32 bits; the cast turns it into the negative int with
     only the top bit set. */
  omp_sched_monotonic = (int)0x80000000
} omp_sched_t;

typedef enum omp_proc_bind_t {
  omp_proc_bind_false = 0,
  omp_proc_bind_true = 1,
  omp_proc_bind_master = 2,
  omp_proc_bind_close = 3,
  omp_proc_bind_spread = 4
} omp_proc_bind_t;

/* Each hint except none is a bit of its own, so hints can be combined: contended with speculative
   is 2 | 8 = 10. */
typedef enum omp_sync_hint_t {
  omp_sync_hint_none = 0,
  omp_sync_hint_uncontended = 1,
  omp_sync_hint_contended = 2,
  omp_sync_hint_nonspeculative = 4,
  omp_sync_hint_speculative = 8
} omp_sync_hint_t;
/* A second name for the same type, so a value declared under either name fits both init routines
   that take a hint. */
typedef omp_sync_hint_t omp_lock_hint_t;

/* A lock holds the address of its run-time state, made by its init routine. */
typedef struct omp_lock_t { void *_state; } omp_lock_t;
/* A type of its own although its layout equals omp_lock_t, so the compiler objects when a nestable
   lock is handed to the simple lock routines. */
typedef struct omp_nest_lock_t { void *_state; } omp_nest_lock_t;

extern void omp_set_num_threads(int);
extern int omp_get_num_threads(void);
extern int omp_get_max_threads(void);
extern int omp_get_thread_num(void);
extern int omp_get_num_procs(void);
extern int omp_in_parallel(void);
extern void omp_set_dynamic(int);
extern int omp_get_dynamic(void);
extern int omp_get_cancellation(void);
extern void omp_set_nested(int);
extern int omp_get_nested(void);
extern void omp_set_schedule(omp_sched_t, int);
extern void omp_get_schedule(omp_sched_t *, int *);
extern int omp_get_thread_limit(void);
extern int omp_get_supported_active_levels(void);
extern void omp_set_max_active_levels(int);
extern int omp_get_max_active_levels(void);
extern int omp_get_level(void);
extern int omp_get_ancestor_thread_num(int);
extern int omp_get_team_size(int);
extern int omp_get_active_level(void);
extern int omp_in_final(void);
extern omp_proc_bind_t omp_get_proc_bind(void);
extern int omp_get_max_task_priority(void);
extern int omp_get_num_devices(void);
extern int omp_get_default_device(void);
extern int omp_is_initial_device(void);
extern int omp_get_initial_device(void);

extern void omp_init_lock(omp_lock_t *);
extern void omp_init_lock_with_hint(omp_lock_t *, omp_sync_hint_t);
extern void omp_destroy_lock(omp_lock_t *);
extern void omp_set_lock(omp_lock_t *);
extern void omp_unset_lock(omp_lock_t *);
extern int omp_test_lock(omp_lock_t *);
extern void omp_init_nest_lock(omp_nest_lock_t *);
extern void omp_init_nest_lock_with_hint(omp_nest_lock_t *, omp_sync_hint_t);
extern void omp_destroy_nest_lock(omp_nest_lock_t *);
extern void omp_set_nest_lock(omp_nest_lock_t *);
extern void omp_unset_nest_lock(omp_nest_lock_t *);
extern int omp_test_nest_lock(omp_nest_lock_t *);

extern double omp_get_wtime(void);
extern double omp_get_wtick(void);

#ifdef __cplusplus
}
#endif

#endif
