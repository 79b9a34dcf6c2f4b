// The GNU error reports with their count and error_one_per_line, the widths of wide characters, the "C" locale's
// texts of nl_langinfo, and the states of random that initstate and setstate switch between, at their edges. The
// reports go to a file, which is shown with argv[0] in place of the program's name; the last one ends the program.
#define _GNU_SOURCE
#include <errno.h>
#include <error.h>
#include <fcntl.h>
#include <langinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

static void show_reports(FILE* file, const char* program) {
  fflush(stderr);
  rewind(file);
  char line[256];
  while (fgets(line, sizeof line, file)) {
    const char* name = strstr(line, program);
    if (name)
      printf("%.*sPROGRAM%s", (int)(name - line), line, name + strlen(program));
    else
      printf("%s", line);
  }
}

static void reports(const char* program) {
  FILE* file = tmpfile();
  int saved = dup(2);
  dup2(fileno(file), 2);

  error(0, 0, "plain %d", 1);
  error(0, ENOENT, "with %s", "an error");
  error(0, EINVAL, "%s", "");
  const struct {
    const char* file;
    unsigned line;
    int one_per_line;
  } places[] = {{"a.c", 3, 0}, {"a.c", 3, 0}, {"a.c", 3, 1}, {"a.c", 3, 1}, {"b.c", 3, 1},
                {"b.c", 4, 1}, {NULL, 4, 1},  {NULL, 4, 1},  {NULL, 0, 0},  {"b.c", 4, 1}};
  for (int i = 0; i < 10; i++) {
    error_one_per_line = places[i].one_per_line;
    error_at_line(0, i % 2 ? ERANGE : 0, places[i].file, places[i].line, "place %d", i);
  }
  // A status that is not 0 does not end the program when the line is not repeated.
  error_at_line(5, 0, "b.c", 4, "repeated");
  error_one_per_line = 0;
  printf("count %u\n", error_message_count);

  dup2(saved, 2);
  show_reports(file, program);
  fclose(file);
}

static void widths(void) {
  const wchar_t characters[] = {L'a', 0, L'\n', 0x7f, L' ', 0xe9, 0x4e00, 0x301, 0x200b, 0xffff, 0x1f600, 0x110000};
  for (size_t i = 0; i < sizeof characters / sizeof *characters; i++)
    printf("wcwidth %#x: %d\n", (unsigned)characters[i], wcwidth(characters[i]));
  const struct {
    const wchar_t* text;
    size_t limit;
  } texts[] = {{L"abc", 10}, {L"abc", 2}, {L"abc", 0}, {L"a\nb", 10}, {L"a\nb", 1}, {L"", 5}, {L"\x4e00\x4e01", 9}};
  for (size_t i = 0; i < sizeof texts / sizeof *texts; i++)
    printf("wcswidth %zu: %d\n", i, wcswidth(texts[i].text, texts[i].limit));
}

static void locale_texts(void) {
  const nl_item items[] = {CODESET,  D_T_FMT, D_FMT,     T_FMT,      T_FMT_AMPM,  AM_STR,    PM_STR,
                           DAY_1,    DAY_7,   ABDAY_1,   ABDAY_7,    MON_1,       MON_12,    ABMON_1,
                           ABMON_12, ERA,     ERA_D_FMT, ALT_DIGITS, ERA_D_T_FMT, ERA_T_FMT, RADIXCHAR,
                           THOUSEP,  YESEXPR, NOEXPR,    CRNCYSTR,   0x7fff};
  for (size_t i = 0; i < sizeof items / sizeof *items; i++)
    printf("nl_langinfo %#x: '%s'\n", items[i], nl_langinfo(items[i]));
}

static const char* state_name(const char* state, const char* first, const char* small, const char* large) {
  return !state ? "null" : state == first ? "first" : state == small ? "small" : state == large ? "large" : "other";
}

static void draws(const char* label) {
  printf("%s:", label);
  for (int i = 0; i < 3; i++) printf(" %ld", random());
  printf("\n");
}

static void states(void) {
  static char small[8], large[256], tiny[7];
  srandom(5);
  draws("first");
  char* first = initstate(7, small, sizeof small);
  draws("small");
  printf("initstate large gives %s\n", state_name(initstate(9, large, sizeof large), first, small, large));
  draws("large");
  printf("setstate small gives %s\n", state_name(setstate(small), first, small, large));
  draws("small again");
  printf("setstate first gives %s\n", state_name(setstate(first), first, small, large));
  draws("first again");
  errno = 0;
  printf("initstate tiny gives %s, errno %d\n", state_name(initstate(3, tiny, sizeof tiny), first, small, large),
         errno);
  draws("still first");
  srandom(11);
  draws("reseeded");
}

int main(int argc, char** argv) {
  (void)argc;
  reports(argv[0]);
  widths();
  locale_texts();
  states();
  // What the standard output holds comes before the report, which then ends the program with its status. The report
  // itself names the program, which is another on the host.
  printf("last");
  dup2(open("/dev/null", O_WRONLY), 2);
  error_at_line(4, ENOSPC, "end.c", 1, "last report");
  printf("not reached\n");
  return 0;
}
