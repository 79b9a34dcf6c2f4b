// Text processing: a tokeniser for a small expression language, CRC-32 by table and by bits, and base64 both ways.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Splits sample programs into tokens, computes checksums two ways and passes bytes through base64
// and back, printing whether the results agree. The tokeniser keeps its place in a cursor owned by
// the caller and hands out pointers into the source text instead of copies. The checksum table has
// to be filled before the table version is used.
enum token_kind { TOK_NUMBER, TOK_NAME, TOK_OPERATOR, TOK_STRING, TOK_END, TOK_ERROR };
// Entries follow the order of token_kind, which main uses as an index here and in counts.
static const char* const kind_names[] = {"number", "name", "operator", "string", "end", "error"};

struct token {
  enum token_kind kind;
  const char* start;
  int length;
  long value;
};

// At the end of the text the cursor stays on the terminator, so further calls give TOK_END again.
// The unsigned char casts are needed because the ctype functions do not accept negative char
// values.
static struct token next_token(const char** cursor) {
  const char* p = *cursor;
  while (isspace((unsigned char)*p)) p++;
  struct token t = {TOK_END, p, 0, 0};
  if (*p == 0) return *cursor = p, t;
  if (isdigit((unsigned char)*p)) {
    t.kind = TOK_NUMBER;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, p += 2;
    // Hex letters count only after 0x: 0x1F gives 1 * 16 + 15 = 31, while 12ab would give the
    // number 12 and then the name ab.
    while (isxdigit((unsigned char)*p) && (base == 16 || isdigit((unsigned char)*p)))
      t.value = t.value * base + (isdigit((unsigned char)*p) ? *p - '0' : tolower((unsigned char)*p) - 'a' + 10), p++;
  } else if (isalpha((unsigned char)*p) || *p == '_') {
    t.kind = TOK_NAME;
    while (isalnum((unsigned char)*p) || *p == '_') p++;
  } else if (*p == '"') {
    t.kind = TOK_STRING;
    for (p++; *p && *p != '"'; p++)
      if (*p == '\\' && p[1]) p++;
    if (*p != '"')
      t.kind = TOK_ERROR;
    else
      p++;
  } else if (strchr("+-*/%()=<>!&|^~,;", *p)) {
    t.kind = TOK_OPERATOR;
    // At most two characters are joined, so <<= comes out as << followed by =.
    if ((p[1] == '=' && strchr("=<>!", *p)) || (p[0] == p[1] && strchr("&|<>", *p))) p++;
    p++;
  } else {
    t.kind = TOK_ERROR;
    p++;
  }
  t.length = (int)(p - t.start);
  *cursor = p;
  return t;
}

static uint32_t crc_table[256];

// Each entry is the effect of eight single-bit steps on one byte value, which lets crc32_table
// replace those steps with one lookup.
static void make_crc_table(void) {
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    crc_table[n] = c;
  }
}

static uint32_t crc32_table(const unsigned char* s, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; i++) c = crc_table[(c ^ s[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

static uint32_t crc32_bits(const unsigned char* s, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; i++) {
    c ^= s[i];
    // -(c & 1) is either zero or all ones, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & -(c & 1));
  }
  return ~c;
}

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// out needs four characters for each started group of three bytes plus the terminator. One byte f
// gives indices 25 and 32 and then padding: Zg==.
static size_t base64_encode(const unsigned char* in, size_t n, char* out) {
  size_t k = 0;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = (uint32_t)in[i] << 16 | (i + 1 < n ? in[i + 1] << 8 : 0) | (i + 2 < n ? in[i + 2] : 0);
    out[k++] = alphabet[v >> 18];
    out[k++] = alphabet[v >> 12 & 63];
    out[k++] = i + 1 < n ? alphabet[v >> 6 & 63] : '=';
    out[k++] = i + 2 < n ? alphabet[v & 63] : '=';
  }
  out[k] = 0;
  return k;
}

static int base64_decode(const char* in, unsigned char* out) {
  // The type is explicitly signed because plain char may be unsigned, and -1 would then read as
  // 255.
  signed char value[256];
  memset(value, -1, sizeof value);
  for (int i = 0; i < 64; i++) value[(unsigned char)alphabet[i]] = (signed char)i;
  int k = 0, bits = 0;
  uint32_t acc = 0;
  // Decoding stops at the first =, and leftover bits are dropped: Zg carries 12 bits, of which 8
  // become a byte. On a bad character, bytes already written stay in out.
  for (; *in && *in != '='; in++) {
    int v = value[(unsigned char)*in];
    if (v < 0) return -1;
    acc = acc << 6 | (uint32_t)v;
    bits += 6;
    if (bits >= 8) bits -= 8, out[k++] = (unsigned char)(acc >> bits);
  }
  return k;
}

int main(void) {
  const char* programs[] = {"x1 = 0x1F + 42*(y_2 - 7); if (a >= b && c != d) z <<= 3;",
                            "print \"a \\\"quoted\\\" text\" , 0xdeadBEEF >> 2", "bad $ char # and \"unterminated"};
  for (int p = 0; p < 3; p++) {
    const char* cursor = programs[p];
    int counts[6] = {0};
    long sum = 0;
    for (;;) {
      struct token t = next_token(&cursor);
      counts[t.kind]++;
      if (t.kind == TOK_NUMBER) sum += t.value;
      if (t.kind == TOK_END) break;
      // Tokens are not terminated in the source text, so the length limits what is printed.
      if (t.kind != TOK_NAME) printf("%s:%.*s ", kind_names[t.kind], t.length, t.start);
    }
    printf("\n  numbers %d names %d operators %d strings %d errors %d sum %ld\n", counts[0], counts[1], counts[2],
           counts[3], counts[5], sum);
  }
  make_crc_table();
  unsigned char buffer[300];
  for (int i = 0; i < 300; i++) buffer[i] = (unsigned char)(i * 37 + (i >> 3));
  const char* words[] = {"", "a", "123456789", "The quick brown fox jumps over the lazy dog"};
  for (int w = 0; w < 4; w++)
    printf("crc \"%s\" %08x %08x\n", words[w], (unsigned)crc32_table((const unsigned char*)words[w], strlen(words[w])),
           (unsigned)crc32_bits((const unsigned char*)words[w], strlen(words[w])));
  // Lengths are 0, 61, 122, 183 and 244.
  for (size_t n = 0; n <= 300; n += 61)
    printf("crc buffer %zu %08x same %d\n", n, (unsigned)crc32_table(buffer, n),
           crc32_table(buffer, n) == crc32_bits(buffer, n));
  char encoded[500];
  unsigned char decoded[400];
  for (size_t n = 0; n <= 7; n++) {
    base64_encode((const unsigned char*)"foobar!", n, encoded);
    int k = base64_decode(encoded, decoded);
    printf("base64 %zu '%s' back %d %d\n", n, encoded, k, k == (int)n && memcmp(decoded, "foobar!", n) == 0);
  }
  size_t len = base64_encode(buffer, 300, encoded);
  int k = base64_decode(encoded, decoded);
  // This must be settled before the printf, because decoding ab*d writes one byte into decoded
  // before it fails.
  int same = memcmp(decoded, buffer, 300) == 0;
  printf("buffer %zu chars crc %08x decoded %d same %d bad %d\n", len,
         (unsigned)crc32_table((unsigned char*)encoded, len), k, same, base64_decode("ab*d", decoded));
  return 0;
}
