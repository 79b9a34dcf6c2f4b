// The C library's header as it is: libc++'s would refuse it, being configured without wide characters and locales.
#include_next <locale.h>
