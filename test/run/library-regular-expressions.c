// regcomp, regexec, regerror and regfree: basic and extended syntax with each flag, the matches of the parts, the
// errors and their texts, REG_STARTEND over a text that holds a zero, and patterns freed and compiled again.
#include <regex.h>
#include <stdio.h>
#include <string.h>

// Fixed tables of patterns go through regcomp, regexec and regerror, and the results are printed
// as text. Match offsets travel from regexec through an array of regmatch_t to show_match, which
// cuts the matched pieces out of the same text. The tables in matches and errors have cases that
// may not compile, and there a regex_t reaches regfree only after a status of 0. The last group
// limits the search to spans of one text, then holds several compiled patterns at once.
enum { kParts = 4 };

static void show_match(const char* text, int status, const regmatch_t* parts, size_t count) {
  printf(" -> %d", status);
  for (size_t i = 0; status == 0 && i < count; i++) {
    // A group that took no part in the match has offsets of -1 and no text to cut out: "(a)|(b)"
    // over "b" shows the whole match, then [-], then 'b'.
    if (parts[i].rm_so < 0)
      printf(" [-]");
    else
      printf(" [%d,%d '%.*s']", parts[i].rm_so, parts[i].rm_eo, parts[i].rm_eo - parts[i].rm_so, text + parts[i].rm_so);
  }
  printf("\n");
}

static void matches(void) {
  const struct {
    const char* pattern;
    int compile;
    const char* text;
    int execute;
  } cases[] = {
      {"a\\(b*\\)c", 0, "xxabbbc", 0},
      {"\\(a*\\)b\\1", 0, "aabaa", 0},
      {"a(b*)c", 0, "a(bb)c", 0},
      {"a(b*)c|d+", REG_EXTENDED, "xxdddd", 0},
      {"(a|b){2,3}", REG_EXTENDED, "cabab", 0},
      {"[[:digit:]]+\\.[0-9]*", REG_EXTENDED, "pi is 3.14159", 0},
      {"[^a-c]+", REG_EXTENDED, "abcdefabc", 0},
      {"HELLO", REG_ICASE, "say hello", 0},
      {"^b", 0, "a\nb", 0},
      {"^b", REG_NEWLINE, "a\nb", 0},
      {"a.b", REG_NEWLINE | REG_EXTENDED, "a\nb", 0},
      {"a$", REG_NEWLINE, "a\nb", 0},
      {"^a", 0, "abc", REG_NOTBOL},
      {"c$", 0, "abc", REG_NOTEOL},
      {"b+", REG_EXTENDED | REG_NOSUB, "abbb", 0},
      {"", 0, "abc", 0},
      {"x*", REG_EXTENDED, "abc", 0},
      {"(a)|(b)", REG_EXTENDED, "b", 0},
      {"a{,2}", REG_EXTENDED, "aaa", 0},
      {"a\\{2\\}", 0, "aaa", 0},
      {"nothing", 0, "something else", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
    regex_t pattern;
    int status = regcomp(&pattern, cases[i].pattern, cases[i].compile);
    printf("'%s' %d: compiled %d, parts %zu", cases[i].pattern, cases[i].compile, status, pattern.re_nsub);
    if (status != 0) {
      printf("\n");
      continue;
    }
    regmatch_t parts[kParts];
    // Filled with 0x7f, each int offset reads 0x7f7f7f7f, which no match in these short texts can
    // give. Under REG_NOSUB it shows below whether regexec left the array alone.
    memset(parts, 0x7f, sizeof parts);
    status = regexec(&pattern, cases[i].text, kParts, parts, cases[i].execute);
    // Entry 0 is the whole match, so there is one entry more than groups. "(a)|(b)" has two groups
    // and shows three; a pattern with more than three would read past kParts.
    show_match(cases[i].text, status, parts, cases[i].compile & REG_NOSUB ? 0 : pattern.re_nsub + 1);
    if (cases[i].compile & REG_NOSUB) printf("  untouched %d\n", parts[0].rm_so == 0x7f7f7f7f);
    regfree(&pattern);
  }
}

static void errors(void) {
  const struct {
    const char* pattern;
    int compile;
  } cases[] = {{"a\\(b", 0},          {"a(b", REG_EXTENDED},
               {"a)b", REG_EXTENDED}, {"[abc", 0},
               {"a\\{1", 0},          {"a{2,1}", REG_EXTENDED},
               {"*a", REG_EXTENDED},  {"a**", 0},
               {"[[:nope:]]", 0},     {"\\", 0},
               {"a\\2", 0},           {"[z-a]", 0},
               {"(", REG_EXTENDED},   {"a|*b", REG_EXTENDED}};
  for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
    regex_t pattern;
    const int status = regcomp(&pattern, cases[i].pattern, cases[i].compile);
    char text[128];
    // The length counts the terminating zero, so it is one more than the characters printed when
    // the message fits.
    const size_t length = regerror(status, &pattern, text, sizeof text);
    printf("error '%s' %d: %d, %zu '%s'\n", cases[i].pattern, cases[i].compile, status, length, text);
    if (status == 0) regfree(&pattern);
  }
  // Five bytes hold four characters of the message and the zero, while the length returned is
  // still that of the full message. With a size of 0 nothing is written, so the second line shows
  // the first one's shortened text again.
  char small[5] = "xxxx";
  printf("short: %zu '%s'\n", regerror(REG_EBRACK, NULL, small, sizeof small), small);
  printf("none: %zu '%s'\n", regerror(REG_NOMATCH, NULL, small, 0), small);
  for (int code = 0; code <= REG_ERPAREN; code++) {
    char text[128];
    regerror(code, NULL, text, sizeof text);
    printf("code %d: %s\n", code, text);
  }
}

static void ranges(void) {
  static const char text[] = "ab\0abcab";
  regex_t pattern;
  regcomp(&pattern, "a(b)c?", REG_EXTENDED);
  const int spans[][2] = {{0, 8}, {3, 8}, {1, 8}, {6, 8}, {6, 7}};
  for (int i = 0; i < 5; i++) {
    // Under REG_STARTEND parts[0] is input before it is output: it brings the span and leaves with
    // the match, so it is set anew for each span. Span 1-8 passes the zero at 2 and finds "abc" at
    // 3, while 6-7 holds only an "a" and fails.
    regmatch_t parts[2] = {{spans[i][0], spans[i][1]}, {-5, -5}};
    const int status = regexec(&pattern, text, 2, parts, REG_STARTEND);
    printf("range %d-%d", spans[i][0], spans[i][1]);
    show_match(text, status, parts, 2);
  }
  // Even with no parts asked for, the span is read through the pointer.
  regmatch_t whole = {3, 8};
  printf("range without parts: %d\n", regexec(&pattern, text, 0, &whole, REG_STARTEND));
  regfree(&pattern);

  // Patterns compiled after others were freed, and several at once.
  regex_t first, second, third;
  regcomp(&first, "o+", REG_EXTENDED);
  // Three groups and the whole match fill kParts exactly; over "wxyq" the optional z stays unset.
  regcomp(&second, "(x)(y)(z)?", REG_EXTENDED);
  regfree(&first);
  regcomp(&third, "[[:upper:]]", 0);
  regmatch_t parts[kParts];
  printf("second %zu", second.re_nsub);
  show_match("wxyq", regexec(&second, "wxyq", kParts, parts, 0), parts, 4);
  printf("third %zu", third.re_nsub);
  show_match("abCd", regexec(&third, "abCd", 1, parts, 0), parts, 1);
  regfree(&second);
  regfree(&third);
}

int main(void) {
  matches();
  errors();
  ranges();
  return 0;
}
