// The simulator's services that the threads of the C library are built on.
#pragma once

#include <time.h>

extern "C" {

// Starts a thread at `entry`, which never returns, with `argument`; gives its number, or 0 with errno set. `record`,
// of malloc, is freed with the thread's stack.
unsigned __qx_thread_create(void (*entry)(void*), void* argument, unsigned long stack_size, void* record);
// Ends the running thread, or gives 1 if it is the last, whose end is the program's. A detached thread's memory goes.
int __qx_thread_exit(void);
// Waits until the thread has ended: 0, or ESRCH or EDEADLK.
int __qx_thread_join(unsigned number);
// Frees the stack, thread-local data and record of a thread that has ended and been joined.
void __qx_thread_release(unsigned number);
// Nothing will join the thread: its memory goes when it ends, or at once if it has.
void __qx_thread_detach(unsigned number);
// Whether a record is one of a thread that is gone: 0 if not, 1 if it was joined, 2 if it was detached and ended.
int __qx_thread_record(const void* record);
unsigned __qx_thread_number(void);
// How many of the program's threads have not ended.
unsigned __qx_live_threads(void);
// Ends the program with the message under --strict; returns otherwise.
void __qx_thread_misuse(const char* message);
// Waits while *word == expected, until a wake of the word or the absolute deadline of the clock (none if null).
// Gives 0 when woken, 1 at the deadline, 2 if the word did not hold `expected`, 3 after a signal's handler ran. `what`
// names the wait in a report, with the thread whose number is at `holder`, for a lock; null for any other wait.
unsigned long __qx_futex_wait(int* word, int expected, int clock, const struct timespec* deadline, const char* what,
                              const int* holder);
unsigned __qx_futex_wake(int* word, unsigned count);
// The running thread's next thread_local destructor, last registered first, and its argument; null when none is left.
typedef void (*__qx_destructor)(void*);
__qx_destructor __qx_next_thread_destructor(void** argument);
// pthread_kill of another thread than the running one: 0, or ESRCH or EINVAL. Its handler returns to `resume`.
int __qx_signal_thread(unsigned number, int signal, void (*resume)(void));
// Where the handler of a signal that interrupted a thread returns, to give the thread back its run.
void __qx_interrupt_return(void);
}

enum { kFutexWoken = 0, kFutexTimedOut = 1, kFutexValueChanged = 2, kFutexInterrupted = 3 };
enum { kRecordLive = 0, kRecordJoined = 1, kRecordDetached = 2 };
