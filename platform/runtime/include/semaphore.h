/* Counting semaphores between the threads of a program. A named semaphore cannot be opened: sem_open fails with
   ENOSYS. */
#pragma once

#include <bits/common.h>
#include <bits/timespec.h>

__BEGIN_DECLS

typedef struct {
  int __value;
} sem_t;

#define SEM_FAILED ((sem_t*)0)

int sem_init(sem_t*, int, unsigned), sem_destroy(sem_t*);
int sem_wait(sem_t*), sem_trywait(sem_t*), sem_timedwait(sem_t*, const struct timespec*);
int sem_clockwait(sem_t*, int, const struct timespec*);
int sem_post(sem_t*), sem_getvalue(sem_t*, int*);
sem_t* sem_open(const char*, int, ...);
int sem_close(sem_t*), sem_unlink(const char*);

__END_DECLS
