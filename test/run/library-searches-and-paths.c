// The string, path and pattern routines that programs from elsewhere call beyond C's: strsep, memmem, strcasestr,
// strchrnul, asprintf and dprintf, the memory streams, the two basenames and dirname, and fnmatch with each of its
// flags, at their edges.
#define _GNU_SOURCE
// First, so that it declares the GNU basename, which <libgen.h> then hides.
#include <string.h>

#include <fcntl.h>
#include <fnmatch.h>
#include <libgen.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Each group of calls gives one family of routines ordinary and borderline arguments and prints
// what comes back. Pointers into a searched text are shown as offsets from its start, with -1 for
// a null one. Routines that may write into their argument work on local arrays refilled for each
// example, and strings that a routine allocates are freed here once printed. The groups share no
// variables, but the name basename means one function in paths and another in plain_names, so
// those two must keep their places around the #undef.
static void fields(void) {
  const char* lines[] = {"a,b,,c", ",lead", "trail,", "", "none", ",;,"};
  for (int i = 0; i < 6; i++) {
    char text[16], *rest = text;
    strcpy(text, lines[i]);
    printf("strsep '%s':", lines[i]);
    // strsep puts a zero over the delimiter it finds and moves rest behind it; at the last field
    // it sets rest to null, and the next call then ends the loop. "a,b,,c" gives four fields, the
    // third empty, and "" gives a single empty one.
    for (char* field; (field = strsep(&rest, ",;")) != NULL;) printf(" [%s]", field);
    printf(" rest null %d\n", rest == NULL);
  }
  char* none = NULL;
  printf("strsep of null: %d\n", strsep(&none, ",") == NULL);
}

static void searches(void) {
  // The size of 11 takes in both written zeros but not the one the compiler adds. "abd" starts at
  // 7 and ends at 9, so it is found within 11 bytes but not within 9.
  static const char block[] = "abc\0abcabd\0";
  const struct {
    const char* part;
    size_t part_size, size;
  } blocks[] = {{"abd", 3, 11}, {"c\0a", 3, 11}, {"", 0, 11},       {"", 0, 0},
                {"a", 1, 0},    {"abd", 3, 9},   {"abcabd!", 7, 11}};
  for (int i = 0; i < 7; i++) {
    const char* found = memmem(block, blocks[i].size, blocks[i].part, blocks[i].part_size);
    printf("memmem %d: %td\n", i, found ? found - block : -1);
  }
  const char* text = "Hello, World of worlds";
  // The last part is the whole text in lower case and one character more, so it can't fit;
  // "WORLDS" passes over the "World" at 7 and is found at 16.
  const char* parts[] = {"world", "WORLDS", "", "o, w", "xyz", "hello, world of worlds!"};
  for (int i = 0; i < 6; i++) {
    const char* found = strcasestr(text, parts[i]);
    printf("strcasestr '%s': %td\n", parts[i], found ? found - text : -1);
  }
  const int characters[] = {'o', 'W', 'z', 0, 's'};
  // A character that is missing gives the terminator instead of null, so the subtraction needs no
  // check: 'z' and 0 both give 22, the length of the text.
  for (int i = 0; i < 5; i++) printf("strchrnul %d: %td\n", characters[i], strchrnul(text, characters[i]) - text);
}

// Passes its own variable arguments on to vasprintf. The caller owns the string left in *result
// and frees it.
static int print_new(char** result, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = vasprintf(result, format, arguments);
  va_end(arguments);
  return length;
}

static void printing(void) {
  char* text = NULL;
  int length = asprintf(&text, "%d-%s-%.3f|%5c|%lld", 42, "forty-two", 2.5, 'x', -(1LL << 40));
  printf("asprintf %d '%s'\n", length, text);
  free(text);
  // An empty result is still an allocated string, holding just its zero, and has to be freed too.
  length = asprintf(&text, "%s", "");
  printf("asprintf of nothing %d '%s'\n", length, text);
  free(text);
  length = print_new(&text, "%08x %-6s|", 0xbeef, "ab");
  printf("vasprintf %d '%s'\n", length, text);
  free(text);

  fflush(stdout);
  int file = open("searches-printed", O_RDWR | O_CREAT | O_TRUNC, 0600);
  int first = dprintf(file, "%s=%d;", "one", 1);
  int second = dprintf(file, "%s", "");
  int third = dprintf(file, "%5.1f\n", 3.25);
  char back[64] = "";
  // pread starts at offset 0 whatever the descriptor's position, which the writes have moved to
  // the end. One byte of the zeroed array is held back as the terminator. The three calls write 6,
  // 0 and 6 bytes, so 12 come back.
  ssize_t size = pread(file, back, sizeof back - 1, 0);
  printf("dprintf %d %d %d, read back %zd: %s", first, second, third, size, back);
  printf("dprintf to a closed descriptor: %d\n", dprintf(-1, "x"));
  close(file);
  unlink("searches-printed");
}

// The unsigned difference wraps to a huge number when part lies below text, so one comparison
// checks both ends. The 16 is the size of the arrays in paths and has to change with them.
static int is_inside(const char* part, const char* text) { return (uintptr_t)part - (uintptr_t)text < 16; }

// fmemopen on a buffer of the program's, which it reads as the stream is written, and on none; open_memstream, whose
// pointer and size follow each flush and the close.
static void memory_streams(void) {
  char buffer[32];
  memset(buffer, '#', sizeof buffer);
  FILE* stream = fmemopen(buffer, sizeof buffer, "w+");
  fprintf(stream, "%d %s", 12345, "abc");
  // The flush moves the text from the stream into buffer with a zero behind it; without that zero,
  // '%s' would run on into the '#' bytes.
  fflush(stream);
  printf("fmemopen wrote '%s', at %ld\n", buffer, ftell(stream));
  rewind(stream);
  int number = 0;
  char word[8] = "";
  int fields = fscanf(stream, "%d %7s", &number, word);
  printf("read back %d: %d '%s'\n", fields, number, word);
  fseek(stream, 0, SEEK_END);
  long end = ftell(stream);
  // Forty bytes can't fit into 32, wherever the write starts. The close below flushes what is
  // still held, so buffer is looked at only after it, and '%.31s' keeps printf inside the array
  // even without a zero.
  size_t written = fwrite("0123456789012345678901234567890123456789", 1, 40, stream);
  printf("ends at %ld; a write past the end: %zu\n", end, written);
  fclose(stream);
  printf("kept within the buffer: '%.31s', last byte %d\n", buffer, buffer[31]);
  char text[] = "line one\nline two\n";
  // strlen leaves the terminator out, so the stream ends after the last newline.
  stream = fmemopen(text, strlen(text), "r");
  char line[16];
  while (fgets(line, sizeof line, stream)) printf("fmemopen line: %s", line);
  printf("then at the end %d\n", feof(stream) != 0);
  fclose(stream);
  // The stream owns this buffer and fclose frees it, so its contents are reached only through the
  // stream.
  stream = fmemopen(NULL, 8, "w+");
  fputs("own", stream);
  rewind(stream);
  printf("fmemopen of its own buffer reads '%s'\n", fgets(line, sizeof line, stream));
  fclose(stream);

  char* grown = NULL;
  size_t size = 99;
  stream = open_memstream(&grown, &size);
  printf("open_memstream leaves them until a flush: %d %zu\n", grown == NULL, size);
  fflush(stream);
  printf("open_memstream at first: '%s' %zu\n", grown, size);
  for (int i = 0; i < 200; i++) fprintf(stream, "%d,", i);
  fflush(stream);
  // Ten numbers of one digit, ninety of two and a hundred of three, each with a comma, make 20 +
  // 270 + 400 = 690 bytes; the last eight are "198,199,".
  printf("after a flush: %zu bytes, ends '%s'\n", size, grown + size - 8);
  // The write replaces the "2," at offsets 4 and 5.
  fseek(stream, 4, SEEK_SET);
  fputs("XY", stream);
  fclose(stream);
  printf("after a seek and the close: %zu bytes, starts '%.10s', terminated %d\n", size, grown, grown[size] == 0);
  free(grown);
}

// basename comes from <libgen.h> here, so it is the POSIX one, which may write into its argument.
static void paths(void) {
  const char* examples[] = {"/usr/lib", "/usr/", "usr", "/", "//", "", ".", "..", "a//b//", "///x///", "/a/b/c/"};
  for (int i = 0; i < 11; i++) {
    // Each routine gets a copy of its own, since a cut made by one would change what the other
    // sees. The results may point into these copies or at a constant such as ".", which is_inside
    // tells apart.
    char for_base[16], for_dir[16];
    strcpy(for_base, examples[i]);
    strcpy(for_dir, examples[i]);
    char* base = basename(for_base);
    char* dir = dirname(for_dir);
    printf("'%s': basename '%s' (inside %d, left '%s'), dirname '%s' (inside %d, left '%s')\n", examples[i], base,
           is_inside(base, for_base), for_base, dir, is_inside(dir, for_dir), for_dir);
  }
  printf("of null: '%s' '%s'\n", basename(NULL), dirname(NULL));
  char constant_safe[] = "name";
  printf("a plain name stays: '%s' '%s'\n", basename(constant_safe), constant_safe);
}

// A result of 0 is a match. Without FNM_PATHNAME a '*' also crosses slashes, so "*.c" takes
// "src/main.c"; with it the same pair fails. FNM_PERIOD alone guards just a period at the start of
// the name, and together with FNM_PATHNAME also one after a slash, as in "a/.hidden".
static void patterns(void) {
  const struct {
    const char *pattern, *name;
    int flags;
  } cases[] = {
      {"*.c", "main.c", 0},
      {"*.c", "src/main.c", 0},
      {"*.c", "src/main.c", FNM_PATHNAME},
      {"src/*", "src/a/b", FNM_PATHNAME},
      {"src/*", "src/a/b", FNM_PATHNAME | FNM_LEADING_DIR},
      {"src", "src/a/b", FNM_LEADING_DIR},
      {"*", ".hidden", 0},
      {"*", ".hidden", FNM_PERIOD},
      {"a/*", "a/.hidden", FNM_PERIOD | FNM_PATHNAME},
      {"a*", "a/.hidden", FNM_PERIOD},
      {"?", "/", FNM_PATHNAME},
      {"[a-c]x", "bx", 0},
      {"[!a-c]x", "bx", 0},
      {"[^a-c]x", "dx", 0},
      {"[]]", "]", 0},
      {"[[:digit:]]*", "7up", 0},
      {"[[:alpha:]]", "7", 0},
      {"\\*", "*", 0},
      {"\\*", "\\*", FNM_NOESCAPE},
      {"\\*", "x", 0},
      {"MAKE*", "Makefile", 0},
      {"MAKE*", "Makefile", FNM_CASEFOLD},
      {"+(ab|cd)e", "abcde", FNM_EXTMATCH},
      {"!(*.o)", "x.c", FNM_EXTMATCH},
      {"[", "[", 0},
      {"", "", 0},
      {"*", "", 0},
      {"a[", "a[", 0},
  };
  for (unsigned i = 0; i < sizeof cases / sizeof *cases; i++)
    printf("fnmatch('%s', '%s', %d) = %d\n", cases[i].pattern, cases[i].name, cases[i].flags,
           fnmatch(cases[i].pattern, cases[i].name, cases[i].flags));
}

// Without <libgen.h>'s name it is the GNU basename of <string.h>, which writes nothing and ends at a trailing slash.
#undef basename
static void plain_names(void) {
  const char* examples[] = {"/usr/lib", "/usr/", "usr", "/", ""};
  // The result is what follows the last slash, so "/usr/" and "/" give an empty text, where the
  // other basename gives "usr" and "/".
  for (int i = 0; i < 5; i++) printf("GNU basename '%s': '%s'\n", examples[i], basename(examples[i]));
}

int main(void) {
  fields();
  searches();
  printing();
  memory_streams();
  paths();
  patterns();
  plain_names();
  return 0;
}
