// std::regex in each grammar: matching, searching, replacing and iterating, case-blind matching, character classes
// and collating names in brackets, back references, the errors of malformed expressions, and std::wregex.
// FLAGS: -std=c++17 -stdlib=libc++
#include <iostream>
#include <regex>
#include <string>

// A group that took no part prints as a dash, which keeps it apart from one that matched an empty
// string. The match holds iterators into the searched string, so that string must still be alive
// and unchanged here.
void show_match(const char* label, const std::smatch& match) {
  std::cout << label << ':';
  for (const auto& part : match) std::cout << " [" << (part.matched ? part.str() : "-") << ']';
  std::cout << " at " << match.position(0) << '\n';
}

void matching_and_searching() {
  std::string text = "key=value; other = 42; empty=";
  // The value is \w*, not \w+, so the last key, with nothing after its equals sign, still matches
  // and gives an empty second group.
  std::regex pair(R"((\w+)\s*=\s*(\w*))");
  std::smatch match;
  if (std::regex_search(text, match, pair)) show_match("first", match);
  // A default-constructed iterator marks the end. Each step searches on from the previous match,
  // giving key|value, other|42 and empty|.
  for (std::sregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it)
    std::cout << '<' << (*it)[1] << '|' << (*it)[2] << "> ";
  std::cout << '\n';
  std::string date = "2024-02-29";
  // regex_match must cover the whole string while regex_search accepts a part, so the year-month
  // pattern fails on the full date but 02 is found. The dot does not match a newline, so x.y fails
  // too; the row reads 1011011111.
  std::cout << std::regex_match(date, std::regex(R"(\d{4}-\d{2}-\d{2})"))
            << std::regex_match(date, std::regex(R"(\d{4}-\d{2})")) << std::regex_search(date, std::regex("02"))
            << std::regex_match("ABC", std::regex("abc", std::regex::icase))
            << std::regex_match("x\ny", std::regex("x.y")) << std::regex_match("aaa", std::regex("a{2,3}"))
            << std::regex_match("abab", std::regex(R"((ab)\1)")) << std::regex_match("ab_9", std::regex(R"(\w+)"))
            << std::regex_match("a b", std::regex(R"(a\sb)")) << std::regex_match("a-b", std::regex(R"(a\Wb)")) << '\n';
  std::smatch lazy;
  std::string tags = "<b>bold</b><i>it</i>";
  // The lazy form stops at the first closing bracket and captures b; the greedy one below runs to
  // the last bracket and takes the whole string.
  std::regex_search(tags, lazy, std::regex("<(.+?)>"));
  show_match("lazy", lazy);
  std::regex_search(tags, lazy, std::regex("<(.+)>"));
  show_match("greedy", lazy);
  // The lookahead checks for the closing tag without consuming it, so the whole match is <b>bold,
  // and the non-capturing prefix leaves bold as group 1.
  std::regex_search(tags, lazy, std::regex("(?:<b>)(\\w+)(?=</b>)"));
  show_match("groups", lazy);
}

void replacing() {
  std::string text = "one 1, two 22, three 333";
  // In the replacement text $1 and $2 are groups and $& is the whole match, so the second line
  // starts 1=one. With format_no_copy the unmatched text is dropped, and only the two zeros from
  // one and two remain.
  std::cout << std::regex_replace(text, std::regex(R"(\d+)"), "#") << '\n'
            << std::regex_replace(text, std::regex(R"((\w+) (\d+))"), "$2=$1") << '\n'
            << std::regex_replace(text, std::regex(R"(\d)"), "<$&>", std::regex_constants::format_first_only) << '\n'
            << std::regex_replace(text, std::regex("o"), "0", std::regex_constants::format_no_copy) << '\n';
  std::regex comma(R"(,\s*)");
  // Submatch -1 selects the text between the matches, which splits the string at the commas: one
  // 1, two 22, three 333.
  for (std::sregex_token_iterator it(text.begin(), text.end(), comma, -1), end; it != end; ++it)
    std::cout << '[' << *it << ']';
  std::cout << '\n';
}

void grammars() {
  using std::regex;
  struct Case {
    const char* pattern;
    regex::flag_type grammar;
    const char* text;
  };
  // Each pattern is written for its own grammar: basic needs backslashes before braces and groups,
  // and in grep a newline separates alternatives, so cd matches on the second line of its pattern.
  const Case cases[] = {
      {"a\\{2\\}b", regex::basic, "aab"},
      {"\\(ab\\)*c\\1", regex::basic, "ababcab"},
      {"(ab|cd)+e", regex::extended, "abcde"},
      {"[[:digit:]]+[[:alpha:]]", regex::extended, "123x"},
      {"[[:upper:][:space:]]+", regex::extended, "A B C"},
      {"[[.hyphen.][.space.]]+", regex::extended, "- -"},
      {"[[=a=]]b", regex::extended, "ab"},
      {"a\\tb", regex::awk, "a\tb"},
      {"ab\ncd", regex::grep, "cd"},
      {"x+|y+", regex::egrep, "yyy"},
      {"[a-c]+", regex::ECMAScript, "abcabc"},
      {"[^a-c]+", regex::ECMAScript, "xyz"},
      {"\\bword\\b", regex::ECMAScript, "word"},
      {"[[:lower:]]+", regex::ECMAScript | regex::icase, "MiXeD"},
  };
  for (const Case& each : cases) std::cout << std::regex_search(each.text, regex(each.pattern, each.grammar));
  std::cout << '\n';
  std::regex words("(\\w+) (\\w+)");
  // With nosubs groups are not counted; the first expression reports its two.
  std::cout << words.mark_count() << ' ' << std::regex("a", regex::nosubs).mark_count() << '\n';
}

void errors() {
  const char* broken[] = {"(abc", "[abc", "a{2,1}", "*a", "a\\", "[[:nope:]]", "[[.nope.]]", "x{1", "[b-a]", "(?<x)", ")", "a)b"};
  for (const char* pattern : broken) {
    // The expression is parsed in the constructor, so that is where a malformed one throws.
    // Catching inside the loop lets the remaining patterns run.
    try {
      std::regex made(pattern);
      std::cout << pattern << ": no error\n";
    } catch (const std::regex_error& error) {
      std::cout << pattern << ": " << error.code() << ' ' << error.what() << '\n';
    }
  }
}

void wide() {
  std::wstring text = L"alpha=1 beta=22";
  std::wregex pair(L"(\\w+)=(\\d+)");
  std::wsmatch match;
  int count = 0;
  // Each search restarts where the last match ended. The pattern needs at least three characters,
  // so the iterator always advances; the digit groups add 1 + 2 = 3.
  for (auto it = text.cbegin(); std::regex_search(it, text.cend(), match, pair); it = match.suffix().first)
    count += static_cast<int>(match[2].length());
  // One # stands in for each digit, so the length stays 15.
  std::wstring replaced = std::regex_replace(text, std::wregex(L"\\d"), L"#");
  std::cout << count << ' ' << replaced.size() << ' ' << (replaced == L"alpha=# beta=##") << ' '
            << std::regex_match(std::wstring(1, wchar_t(0x2028)), std::wregex(L".")) << '\n';
}

int main() {
  matching_and_searching();
  replacing();
  grammars();
  errors();
  wide();
}
