// getopt and getopt_long over argument lists of the program's own, with their permutation and their answers for
// what is wrong, and warn and err, whose messages are caught in a file and shown by an exit handler.
#include <err.h>
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int flag;

static void parse(const char* title, char** arguments, const char* options, const struct option* table) {
  int count = 0;
  while (arguments[count]) count++;
  printf("%s:", title);
  optind = 1;
  int c, index = -1;
  while ((c = table ? getopt_long(count, arguments, options, table, &index) : getopt(count, arguments, options)) != -1) {
    printf(" [%c", c > ' ' && c < 127 ? c : '0');
    if (optarg) printf(" '%s'", optarg);
    if (c == '?' || c == ':') printf(" of %c", optopt > ' ' ? optopt : '0');
    if (index >= 0) printf(" #%d", index);
    printf("]");
    index = -1;
  }
  printf(" flag %d, rest:", flag);
  for (int i = optind; i < count; i++) printf(" %s", arguments[i]);
  printf("\n");
}

static void options(void) {
  static const struct option table[] = {{"verbose", no_argument, NULL, 'v'},
                                        {"output", required_argument, NULL, 'o'},
                                        {"level", optional_argument, NULL, 'l'},
                                        {"flagged", no_argument, &flag, 7},
                                        {"verb", no_argument, NULL, 'w'},
                                        {NULL, 0, NULL, 0}};
  char* grouped[] = {"program", "-ab", "-c", "value", "-cjoined", "file", "-a", "--", "-b", NULL};
  parse("short, permuted", grouped, "abc:", NULL);
  char* wrong[] = {"program", "-x", "-c", NULL};
  parse("unknown and missing", wrong, "abc:", NULL);
  char* quiet[] = {"program", "-c", NULL};
  parse("missing, without a message", quiet, ":c:", NULL);
  char* long_ones[] = {"program", "--verbose", "one",  "--output=out", "--output", "next", "--lev",
                       "--level=3", "--flagged", "-v", "two", NULL};
  parse("long", long_ones, "vo:l::", table);
  char* long_wrong[] = {"program", "--ver", "--nothing", "--verbose=no", "--output", NULL};
  parse("long and wrong", long_wrong, "vo:l::", table);
}

static const char* kMessages = "messages";
static int saved_error_stream;
static const char* name;  // the last part of argv[0], which warn and err begin with

// Gives the error stream back and shows what was written to it, with the program's name, which the host's build
// does not share, in words.
static void show_messages(void) {
  fflush(stderr);
  dup2(saved_error_stream, 2);
  FILE* file = fopen(kMessages, "r");
  for (char line[128]; fgets(line, sizeof line, file);) {
    size_t length = strlen(name);
    int is_named = strncmp(line, name, length) == 0 && line[length] == ':';
    printf("message: %s%s", is_named ? "(its name)" : "", is_named ? line + length : line);
  }
  fclose(file);
  remove(kMessages);
}

int main(int argc, char** argv) {
  (void)argc;
  name = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
  saved_error_stream = dup(2);
  int file = open(kMessages, O_CREAT | O_TRUNC | O_WRONLY, 0644);
  dup2(file, 2);
  close(file);
  atexit(show_messages);
  options();
  errno = EACCES;
  warn("plain %d %s", 42, "words");
  warn(NULL);
  warnx("no error %5.2f", 2.5);
  warnx(NULL);
  errno = ERANGE;
  err(4, "leaving with %s", "status 4");
}
