// The unwinder's interface for exceptions that are not C++ objects. Forced unwinding runs the cleanups of every frame
// and the handlers that catch everything, but no other handler, and ends where the stop routine says so.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unwind.h>

#ifdef __USING_SJLJ_EXCEPTIONS__
#define FORCED_UNWIND _Unwind_SjLj_ForcedUnwind
#define RAISE _Unwind_SjLj_RaiseException
#else
#define FORCED_UNWIND _Unwind_ForcedUnwind
#define RAISE _Unwind_RaiseException
#endif

struct Guard {
  int depth;
  ~Guard() { printf("leave %d\n", depth); }
};

static _Unwind_Exception unwinding, foreign, stopped;
static int parameter = 17;
static bool refuses = true;

static void cleanup(_Unwind_Reason_Code reason, _Unwind_Exception* exception) {
  int which = exception == &unwinding ? 1 : exception == &foreign ? 2 : exception == &stopped ? 3 : 0;
  printf("cleanup %d %d\n", reason, which);
}

static _Unwind_Reason_Code stop(int version, _Unwind_Action actions, _Unwind_Exception_Class exception_class,
                                _Unwind_Exception* exception, struct _Unwind_Context*, void* stop_parameter) {
  if (version != 1 || (exception != &unwinding && exception != &stopped) || exception_class != exception->exception_class ||
      stop_parameter != &parameter || !(actions & _UA_FORCE_UNWIND) || !(actions & _UA_CLEANUP_PHASE))
    abort();
  if (refuses) return _URC_FATAL_PHASE2_ERROR;
  if (actions & _UA_END_OF_STACK) {
    puts("end of the stack");
    fflush(stdout);
    _Unwind_DeleteException(exception);
    exit(0);
  }
  return _URC_NO_REASON;
}

__attribute__((noinline)) static void unwind_from(int depth) {
  Guard guard{depth};
  if (depth > 0) {
    try {
      unwind_from(depth - 1);
    } catch (int) {
      puts("wrong handler");
    }
    return;
  }
  memcpy(&unwinding.exception_class, "TESTC++\0", sizeof unwinding.exception_class);
  unwinding.exception_cleanup = cleanup;
  printf("refused %d\n", FORCED_UNWIND(&unwinding, stop, &parameter));
  refuses = false;
  printf("returned %d\n", FORCED_UNWIND(&unwinding, stop, &parameter));
}

// Only a handler of everything takes a foreign exception; without one the unwinder returns.
__attribute__((noinline)) static void raise_foreign() {
  memcpy(&foreign.exception_class, "TESTFRGN", sizeof foreign.exception_class);
  foreign.exception_cleanup = cleanup;
  printf("unhandled %d\n", RAISE(&foreign));
  try {
    try {
      Guard guard{30};
      RAISE(&foreign);
    } catch (int) {
      puts("wrong handler");
    }
  } catch (...) {
    puts("caught foreign");
  }
}

// A handler of everything that does not rethrow ends the unwinding, and the exception's cleanup runs.
__attribute__((noinline)) static void unwind_to_handler() {
  try {
    Guard guard{40};
    memcpy(&stopped.exception_class, "TESTSTOP", sizeof stopped.exception_class);
    stopped.exception_cleanup = cleanup;
    FORCED_UNWIND(&stopped, stop, &parameter);
  } catch (...) {
    puts("caught and kept");
  }
  puts("went on");
}

__attribute__((noinline)) static void catch_all() {
  try {
    Guard guard{10};
    unwind_from(2);
  } catch (...) {
    puts("caught everything");
    throw;
  }
}

int main() {
  Guard guard{20};
  raise_foreign();
  refuses = false;
  unwind_to_handler();
  refuses = true;
  catch_all();
  puts("wrong: went on");
  return 1;
}
