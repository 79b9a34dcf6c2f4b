// std::filesystem::path as libc++ has it. Without locales a path is made of char strings alone: one made of other
// characters says so, rather than fail inside the library.
#ifndef _QX_FILESYSTEM_PATH_H
#define _QX_FILESYSTEM_PATH_H

#include <__libcxx/__filesystem/path.h>

#if defined(_LIBCPP_HAS_NO_LOCALIZATION) && !defined(_LIBCPP_CXX03_LANG)
_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM
template <class _ECharT>
struct _PathCVT {
  static_assert(sizeof(_ECharT) == 0,
                "QX's C++ library has no locales: a path is made of char strings only, not of wide, char8_t, char16_t "
                "or char32_t ones");
};
_LIBCPP_END_NAMESPACE_FILESYSTEM
#endif

#endif
