/* The byte order, and conversions between it and either fixed order, for code that reads and writes binary data. */
#pragma once

#include <stdint.h>

#define __LITTLE_ENDIAN __ORDER_LITTLE_ENDIAN__
#define __BIG_ENDIAN __ORDER_BIG_ENDIAN__
#define __PDP_ENDIAN __ORDER_PDP_ENDIAN__
#define __BYTE_ORDER __BYTE_ORDER__
#define __FLOAT_WORD_ORDER __FLOAT_WORD_ORDER__

#define LITTLE_ENDIAN __LITTLE_ENDIAN
#define BIG_ENDIAN __BIG_ENDIAN
#define PDP_ENDIAN __PDP_ENDIAN
#define BYTE_ORDER __BYTE_ORDER

/* The results have the unsigned type of their width, whatever the argument's type, as the C library's do. */
#if __BYTE_ORDER == __LITTLE_ENDIAN
#define htobe16(x) __builtin_bswap16(x)
#define htole16(x) ((uint16_t)(x))
#define be16toh(x) __builtin_bswap16(x)
#define le16toh(x) ((uint16_t)(x))
#define htobe32(x) __builtin_bswap32(x)
#define htole32(x) ((uint32_t)(x))
#define be32toh(x) __builtin_bswap32(x)
#define le32toh(x) ((uint32_t)(x))
#define htobe64(x) __builtin_bswap64(x)
#define htole64(x) ((uint64_t)(x))
#define be64toh(x) __builtin_bswap64(x)
#define le64toh(x) ((uint64_t)(x))
#else
#define htobe16(x) ((uint16_t)(x))
#define htole16(x) __builtin_bswap16(x)
#define be16toh(x) ((uint16_t)(x))
#define le16toh(x) __builtin_bswap16(x)
#define htobe32(x) ((uint32_t)(x))
#define htole32(x) __builtin_bswap32(x)
#define be32toh(x) ((uint32_t)(x))
#define le32toh(x) __builtin_bswap32(x)
#define htobe64(x) ((uint64_t)(x))
#define htole64(x) __builtin_bswap64(x)
#define be64toh(x) ((uint64_t)(x))
#define le64toh(x) __builtin_bswap64(x)
#endif
