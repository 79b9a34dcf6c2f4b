/* Compresses known data in several ways, expands it again and prints what the compressed bytes look like, so that a
   build of zlib can be compared byte for byte with another. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zlib.h"

/* Builds one fixed block of test data, then sends it through zlib's one-call functions, its
   streaming calls and its gzip file layer. Every path shares three static buffers: the compressed
   bytes go into packed, are expanded into unpacked and compared with data. A check must therefore
   finish before the next compression overwrites packed. Each check prints a size and checksums for
   comparing builds, and main combines the results into the exit code. */
enum { DATA_SIZE = 48 * 1024, SMALL_BUFFER = 97 };

static unsigned char data[DATA_SIZE];
/* Data that does not compress grows a little: fixed codes spend up to 9 bits on a literal byte, an
   eighth more. That gives 49152 + 6144 + 1024 = 56320 bytes. */
static unsigned char packed[DATA_SIZE + DATA_SIZE / 8 + 1024];
static unsigned char unpacked[DATA_SIZE];

/* Words from a small vocabulary with runs, numbers and a stretch of noise: matches near and far, literals and runs. */
static void make_data(void) {
  static const char *const words[] = {"vector", "loop", "register", "schedule", "trace", "mask", "stride",
                                      "gather", "scatter", "reduce", " ", " ", "\n", ", ", "the", "of"};
  /* The seed is constant, so every run produces the same bytes and the printed checksums stay
     comparable. */
  unsigned state = 12345u;
  size_t at = 0;
  while (at < DATA_SIZE) {
    state = state * 1103515245u + 12345u;
    /* Of the 256 values, 0 to 199 add a word, 200 to 219 a run, 220 to 239 a number and the rest
       noise. A pick of 37 takes words[37 & 15], which is "mask". */
    unsigned pick = (state >> 16) & 0xff;
    if (pick < 200) {
      const char *word = words[pick & 15];
      while (*word && at < DATA_SIZE) data[at++] = (unsigned char)*word++;
    } else if (pick < 220) {
      for (unsigned run = (state >> 8) & 63; run-- && at < DATA_SIZE;) data[at++] = 'z';
    } else if (pick < 240) {
      /* snprintf returns the length it wanted, even when it had to cut the number short, so the
         position can pass the end and is pulled back below. */
      at += (size_t)snprintf((char *)data + at, DATA_SIZE - at, "%u", state >> 9);
      if (at > DATA_SIZE) at = DATA_SIZE;
    } else {
      for (unsigned noise = 40; noise-- && at < DATA_SIZE;) {
        state = state * 1103515245u + 12345u;
        data[at++] = (unsigned char)(state >> 23);
      }
    }
  }
}

/* A checksum of our own, so that a fault in zlib's checksums cannot hide a difference in the bytes. */
static unsigned long fnv1a(const unsigned char *bytes, size_t size) {
  /* The mask keeps 32 bits, so the result is the same where unsigned long has 64. */
  unsigned long hash = 2166136261ul;
  for (size_t i = 0; i < size; i++) hash = ((hash ^ bytes[i]) * 16777619ul) & 0xfffffffful;
  return hash;
}

static int check_round_trip(const char *title, size_t packed_size, size_t size) {
  /* Goes in as the room available and comes back as the number of bytes written. */
  uLongf unpacked_size = sizeof unpacked;
  int status = uncompress(unpacked, &unpacked_size, packed, (uLong)packed_size);
  int same = status == Z_OK && unpacked_size == size && memcmp(unpacked, data, size) == 0;
  printf("%s: %lu bytes, fnv %08lx, crc %08lx, adler %08lx, %s\n", title, (unsigned long)packed_size,
         fnv1a(packed, packed_size), crc32(0, packed, (uInt)packed_size), adler32(1, packed, (uInt)packed_size),
         same ? "expands to the data" : "DOES NOT EXPAND TO THE DATA");
  return same;
}

/* Deflates with the given parameters through small buffers on both sides, so that the stream stops and resumes. */
static size_t deflate_in_pieces(int level, int window_bits, int memory_level, int strategy, size_t size) {
  z_stream stream;
  /* Null allocator fields make zlib use its own allocation functions. */
  memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, memory_level, strategy) != Z_OK) return 0;
  size_t given = 0;
  int status = Z_OK;
  stream.next_out = packed;
  while (status != Z_STREAM_END) {
    uInt piece = size - given < SMALL_BUFFER ? (uInt)(size - given) : SMALL_BUFFER;
    stream.next_in = data + given;
    stream.avail_in = piece;
    /* Only the room is renewed; zlib advances next_out itself, so the pieces lie end to end in
       packed. */
    stream.avail_out = SMALL_BUFFER;
    /* Once the last piece is offered, each further call also asks for Z_FINISH, even with no input
       left, until the stream ends. Before that, a sync flush comes when the piece index is 7, 57,
       107 and so on: given = 679 yields 679 / 97 = 7. */
    status = deflate(&stream, given + piece == size ? Z_FINISH : (given / SMALL_BUFFER) % 50 == 7 ? Z_SYNC_FLUSH
                                                                                                   : Z_NO_FLUSH);
    /* Z_BUF_ERROR only means that no progress was possible in this call, so it does not end the
       loop. */
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    /* Input that deflate left unread is offered again: with 20 of 97 bytes left over, given grows
       by 77. */
    given += piece - stream.avail_in;
  }
  size_t packed_size = stream.total_out;
  deflateEnd(&stream);
  /* A finished stream is never empty, so 0 can stand for failure. */
  return status == Z_STREAM_END ? packed_size : 0;
}

/* Inflates what deflate_in_pieces made, a few bytes at a time. */
static int inflate_in_pieces(const char *title, size_t packed_size, int window_bits, size_t size) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, window_bits) != Z_OK) return 0;
  int status = Z_OK;
  stream.next_out = unpacked;
  /* Input that runs out early cannot loop forever: inflate then makes no progress and returns
     Z_BUF_ERROR. */
  while (status == Z_OK) {
    /* Both positions come from the stream's own totals, so unread input is offered again and
       output stays within unpacked. */
    size_t taken = stream.total_in, room = sizeof unpacked - stream.total_out;
    stream.next_in = packed + taken;
    stream.avail_in = packed_size - taken < 13 ? (uInt)(packed_size - taken) : 13;
    stream.avail_out = room < SMALL_BUFFER ? (uInt)room : SMALL_BUFFER;
    status = inflate(&stream, Z_NO_FLUSH);
  }
  int same = status == Z_STREAM_END && stream.total_out == size && memcmp(unpacked, data, size) == 0;
  printf("%s: %lu bytes, fnv %08lx, crc %08lx, %s\n", title, (unsigned long)packed_size, fnv1a(packed, packed_size),
         crc32(0, packed, (uInt)packed_size), same ? "inflates to the data" : "DOES NOT INFLATE TO THE DATA");
  inflateEnd(&stream);
  return same;
}

/* Writes the data as a gzip file, in pieces, and reads it back, so that zlib's file layer runs too. */
static int gzip_file(void) {
  static const char name[] = "round-trip.gz";
  gzFile out = gzopen(name, "wb9");
  if (!out) return 0;
  /* The last of the ten writes is shorter: 49152 - 45000 = 4152 bytes. */
  for (size_t at = 0; at < DATA_SIZE; at += 5000) gzwrite(out, data + at, at + 5000 > DATA_SIZE ? DATA_SIZE - at : 5000);
  gzprintf(out, "%s %d\n", "end", 42);
  /* Closing writes out what zlib still buffers, so it must come before the file is read. */
  if (gzclose(out) != Z_OK) return 0;
  FILE *file = fopen(name, "rb");
  if (!file) return 0;
  /* Plain stdio reads the compressed bytes as they are on disk, for the size and checksum printed
     below. */
  size_t packed_size = fread(packed, 1, sizeof packed, file);
  fclose(file);
  gzFile in = gzopen(name, "rb");
  if (!in) return 0;
  /* Asks for exactly the size of data, which leaves the formatted line for gzgets. */
  int size = gzread(in, unpacked, sizeof unpacked);
  char tail[16] = {0};
  /* The order matters, since each call reads on from the last: the line first, then the end of the
     file. */
  int same = size == DATA_SIZE && memcmp(unpacked, data, DATA_SIZE) == 0 && gzgets(in, tail, sizeof tail) &&
             strcmp(tail, "end 42\n") == 0 && gzgetc(in) == -1;
  gzclose(in);
  remove(name);
  printf("gzip file: %lu bytes, fnv %08lx, %s\n", (unsigned long)packed_size, fnv1a(packed, packed_size),
         same ? "reads back as written" : "DOES NOT READ BACK AS WRITTEN");
  return same;
}

int main(void) {
  make_data();
  printf("data: %d bytes, crc %08lx, adler %08lx\n", DATA_SIZE, crc32(0, data, DATA_SIZE), adler32(1, data, DATA_SIZE));
  int well = 1;
  static const int levels[] = {0, 1, 3, 6, 9};
  for (size_t i = 0; i < sizeof levels / sizeof levels[0]; i++) {
    char title[32];
    /* Reset for each level, because compress2 replaces the capacity with the compressed size. */
    uLongf packed_size = sizeof packed;
    snprintf(title, sizeof title, "compress2 level %d", levels[i]);
    /* The &= lets later cases run after a failure, while && skips the expansion when compression
       itself failed. */
    well &= compress2(packed, &packed_size, data, DATA_SIZE, levels[i]) == Z_OK &&
            check_round_trip(title, packed_size, DATA_SIZE);
  }
  /* The sign and size of window_bits choose the wrapper: 31 is 16 + 15, a gzip wrapper with a 32
     KB window, and -12 a raw stream with a 4 KB window. Inflating needs the same value. */
  static const struct {
    const char *title;
    int level, window_bits, memory_level, strategy;
    size_t size;
  } streams[] = {
      {"filtered, small window", 6, 9, 2, Z_FILTERED, DATA_SIZE},
      {"huffman only, gzip", 6, 31, 8, Z_HUFFMAN_ONLY, DATA_SIZE},
      {"runs, raw", 4, -12, 5, Z_RLE, DATA_SIZE},
      {"fixed codes", 2, 15, 9, Z_FIXED, DATA_SIZE},
      {"level 9, odd size", 9, 15, 8, Z_DEFAULT_STRATEGY, DATA_SIZE - 4321},
  };
  for (size_t i = 0; i < sizeof streams / sizeof streams[0]; i++) {
    size_t packed_size = deflate_in_pieces(streams[i].level, streams[i].window_bits, streams[i].memory_level,
                                           streams[i].strategy, streams[i].size);
    well &= packed_size != 0 && inflate_in_pieces(streams[i].title, packed_size, streams[i].window_bits,
                                                  streams[i].size);
  }
  well &= gzip_file();
  printf("%s\n", well ? "all expand to the data" : "SOME DO NOT EXPAND TO THE DATA");
  return well ? 0 : 1;
}
