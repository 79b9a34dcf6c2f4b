// What the programs of GCC's library tests take from their own testsuite_hooks.h, which is written for the library
// that they test: VERIFY, which reports the condition that fails and ends the program as abort does.
#ifndef QX_TESTSUITE_HOOKS_H
#define QX_TESTSUITE_HOOKS_H

#include <cstdio>
#include <cstdlib>

#define VERIFY(condition)                                                                        \
  do {                                                                                           \
    if (!(condition)) {                                                                          \
      std::fprintf(stderr, "%s:%d: %s: Assertion '%s' failed.\n", __FILE__, __LINE__, __func__, \
                   #condition);                                                                  \
      std::abort();                                                                              \
    }                                                                                            \
  } while (false)

#endif
