/* Assertions. Each inclusion looks at NDEBUG anew. */
#include <bits/common.h>

__BEGIN_DECLS
__NORETURN void __assert_fail(const char*, const char*, unsigned, const char*);
__END_DECLS

#undef assert
#ifdef NDEBUG
#define assert(x) ((void)0)
#else
/* The routine as the host's library names it: with its type, and a C++ one with its class. */
#define assert(x) ((x) ? (void)0 : __assert_fail(#x, __FILE__, __LINE__, __extension__ __PRETTY_FUNCTION__))
#endif

#if !defined __cplusplus && __STDC_VERSION__ >= 201112L
#define static_assert _Static_assert
#endif
