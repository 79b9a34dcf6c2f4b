/* Characters of 16 and 32 bits and multibyte text in the C locale. */
#pragma once

#include <bits/common.h>
#include <wchar.h>

__BEGIN_DECLS

#ifndef __cplusplus
typedef __UINT_LEAST16_TYPE__ char16_t;
typedef __UINT_LEAST32_TYPE__ char32_t;
#endif

size_t mbrtoc16(char16_t*, const char*, size_t, mbstate_t*), c16rtomb(char*, char16_t, mbstate_t*);
size_t mbrtoc32(char32_t*, const char*, size_t, mbstate_t*), c32rtomb(char*, char32_t, mbstate_t*);

__END_DECLS
