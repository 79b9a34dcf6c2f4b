// The clock of the file system as libc++ has it, but counting its nanoseconds in a long long: QX's calls take no
// 128-bit integers as arguments or results, which libc++ would count them in. That reaches from 1678 to 2262.
#ifndef _QX_CHRONO_FILE_CLOCK_H
#define _QX_CHRONO_FILE_CLOCK_H

#include <__availability>
#include <__chrono/duration.h>
#include <__chrono/system_clock.h>
#include <__chrono/time_point.h>
#include <__config>
#include <ratio>
#include <type_traits>

#pragma push_macro("_LIBCPP_HAS_NO_INT128")
#undef _LIBCPP_HAS_NO_INT128
#define _LIBCPP_HAS_NO_INT128
#include <__libcxx/__chrono/file_clock.h>
#pragma pop_macro("_LIBCPP_HAS_NO_INT128")

#endif
