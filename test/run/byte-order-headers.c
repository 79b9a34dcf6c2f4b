// Code that reads and writes binary data through <endian.h>, <byteswap.h> and <sys/param.h>, as the host's
// C library gives them: fixed-order conversions of every width, in loops and of constants, and the old limit and
// bit macros.
#include <byteswap.h>
#include <endian.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/param.h>

// Fixed bytes are copied into integers and converted both ways, so the big-endian reads come out
// alike on any host while the little-endian ones show the same bytes reversed. Loops then convert
// whole arrays and fold the results into checksums. The last part works the bit, rounding and
// limit macros on small numbers.
static const unsigned char record[] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                                       0x01, 0x80, 0xff, 0x7f, 0x00, 0x10, 0x20, 0x30};

static uint32_t read_be32(const unsigned char* p) {
  uint32_t v;
  // Copying the bytes allows `p` to have any alignment; the first four bytes give 0x12345678
  // whatever the host's order.
  memcpy(&v, p, sizeof v);
  return be32toh(v);
}

int main(void) {
#if BYTE_ORDER == LITTLE_ENDIAN && __BYTE_ORDER == __LITTLE_ENDIAN
  puts("little-endian");
#elif BYTE_ORDER == BIG_ENDIAN
  puts("big-endian");
#endif
  uint16_t v16;
  uint32_t v32;
  uint64_t v64;
  memcpy(&v16, record, 2);
  memcpy(&v32, record, 4);
  memcpy(&v64, record, 8);
  printf("16: %04x %04x %04x %04x\n", be16toh(v16), le16toh(v16), htobe16(v16), htole16(v16));
  printf("32: %08x %08x %08x %08x\n", be32toh(v32), le32toh(v32), htobe32(v32), htole32(v32));
  printf("64: %016llx %016llx\n", (unsigned long long)be64toh(v64), (unsigned long long)le64toh(v64));
  printf("swapped: %04x %08x %016llx\n", bswap_16(0xabcd), bswap_32(0x01020304u),
         (unsigned long long)bswap_64(0x0102030405060708ull));
  printf("widths: %zu %zu %zu\n", sizeof htobe16(1), sizeof htobe32(1), sizeof htobe64(1));

  uint32_t words[4], sum = 0;
  for (int i = 0; i < 4; i++) words[i] = read_be32(record + 4 * i);
  for (int i = 0; i < 4; i++) sum += words[i] ^ htobe32(words[i]);
  printf("words: %08x %08x %08x %08x, mixed %08x\n", words[0], words[1], words[2], words[3], sum);

  uint32_t out[64];
  for (int i = 0; i < 64; i++) out[i] = htobe32((uint32_t)i * 0x01010101u + 0x00ff00ffu);
  uint32_t check = 0;
  // Each conversion is undone before it is folded in, so the checksum does not depend on the host.
  for (int i = 0; i < 64; i++) check = check * 31 + be32toh(out[i]);
  printf("round trip: %08x\n", check);

  // 100 bits round up to 13 bytes.
  unsigned char bits[howmany(100, NBBY)] = {0};
  for (int i = 0; i < 100; i += 7) setbit(bits, i);
  // Multiples of 7 below 100 set 15 bits, and clearing this one leaves 14.
  clrbit(bits, 14);
  int set = 0;
  // `isset` gives the masked bit, such as 32 for bit 21, so it is compared with 0 before it is
  // counted.
  for (int i = 0; i < 100; i++) set += isset(bits, i) != 0;
  printf("bits: %zu bytes, %d set, 14 %s, 21 %s\n", sizeof bits, set, isclr(bits, 14) ? "clear" : "set",
         isset(bits, 21) ? "set" : "clear");
  printf("rounding: %d %d %d %d, %d %d\n", howmany(17, 8), roundup(17, 8), powerof2(64), powerof2(96), MIN(-3, 2),
         MAX(-3, 2));
  printf("limits: %d %d %d %d %d %d %d\n", MAXPATHLEN, MAXHOSTNAMELEN, NGROUPS, MAXSYMLINKS, NOFILE, NBBY, DEV_BSIZE);
  return 0;
}
