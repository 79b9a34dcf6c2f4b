// The parts of <regex> that are not templates: regex_error with its texts, and the names of collating elements and
// of character classes that a bracket expression may use.

#include <regex>

namespace std {
// Turns an error code into the text of a regex_error, looks up names for bracket expressions in
// two constant tables, and gives the node for ECMAScript's '.' its step in the matcher. The
// lookups scan their table from the top and return the first exact match; an unknown name gives an
// empty string or an empty mask. The matching step works only through the __state passed in: it
// looks at one character and leaves in the state what is to happen next. The tables never change,
// so no call here depends on an earlier one.
inline namespace __1 {

namespace {

// Each branch returns a string literal, so the pointer stays valid for the whole program and
// nobody frees it. A code with no case of its own gets its text from default, so the result is
// never null, which the constructor of runtime_error needs.
const char* message_of(regex_constants::error_type code) {
  switch (code) {
    case regex_constants::error_collate: return "The expression contained an invalid collating element name.";
    case regex_constants::error_ctype: return "The expression contained an invalid character class name.";
    case regex_constants::error_escape:
      return "The expression contained an invalid escaped character, or a trailing escape.";
    case regex_constants::error_backref: return "The expression contained an invalid back reference.";
    case regex_constants::error_brack: return "The expression contained mismatched [ and ].";
    case regex_constants::error_paren: return "The expression contained mismatched ( and ).";
    case regex_constants::error_brace: return "The expression contained mismatched { and }.";
    case regex_constants::error_badbrace: return "The expression contained an invalid range in a {} expression.";
    case regex_constants::error_range:
      return "The expression contained an invalid character range, such as [b-a] in most encodings.";
    case regex_constants::error_space:
      return "There was insufficient memory to convert the expression into a finite state machine.";
    case regex_constants::error_badrepeat: return "One of *?+{ was not preceded by a valid regular expression.";
    case regex_constants::error_complexity:
      return "The complexity of an attempted match against a regular expression exceeded a pre-set level.";
    case regex_constants::error_stack:
      return "There was insufficient memory to determine whether the regular expression could match the specified "
             "character sequence.";
    case regex_constants::__re_err_grammar: return "An invalid regex grammar has been requested.";
    case regex_constants::__re_err_empty: return "An empty regex is not allowed in the POSIX grammar.";
    case regex_constants::__re_err_parse: return "The parser did not consume the entire regular expression.";
    default: return "Unknown error type";
  }
}

// Several names may give the same character, as hyphen and hyphen-minus both give '-', but a name
// should stand in the table once, since the lookup stops at the first match.
struct Named {
  const char* name;
  char character;
};

// The names of POSIX's portable character set that [[.name.]] takes, besides a character itself.
constexpr Named kCollatingNames[] = {
    {"NUL", '\0'},
    {"alert", '\a'},
    {"backspace", '\b'},
    {"tab", '\t'},
    {"newline", '\n'},
    {"vertical-tab", '\v'},
    {"form-feed", '\f'},
    {"carriage-return", '\r'},
    {"space", ' '},
    {"exclamation-mark", '!'},
    {"quotation-mark", '"'},
    {"number-sign", '#'},
    {"dollar-sign", '$'},
    {"percent-sign", '%'},
    {"ampersand", '&'},
    {"apostrophe", '\''},
    {"left-parenthesis", '('},
    {"right-parenthesis", ')'},
    {"asterisk", '*'},
    {"plus-sign", '+'},
    {"comma", ','},
    {"hyphen", '-'},
    {"hyphen-minus", '-'},
    {"period", '.'},
    {"full-stop", '.'},
    {"slash", '/'},
    {"solidus", '/'},
    {"zero", '0'},
    {"one", '1'},
    {"two", '2'},
    {"three", '3'},
    {"four", '4'},
    {"five", '5'},
    {"six", '6'},
    {"seven", '7'},
    {"eight", '8'},
    {"nine", '9'},
    {"colon", ':'},
    {"semicolon", ';'},
    {"less-than-sign", '<'},
    {"equals-sign", '='},
    {"greater-than-sign", '>'},
    {"question-mark", '?'},
    {"commercial-at", '@'},
    {"left-square-bracket", '['},
    {"backslash", '\\'},
    {"reverse-solidus", '\\'},
    {"right-square-bracket", ']'},
    {"circumflex", '^'},
    {"circumflex-accent", '^'},
    {"underscore", '_'},
    {"low-line", '_'},
    {"grave-accent", '`'},
    {"left-brace", '{'},
    {"left-curly-bracket", '{'},
    {"vertical-line", '|'},
    {"right-brace", '}'},
    {"right-curly-bracket", '}'},
    {"tilde", '~'},
};

// A class is a set of bits, so one entry can join several with |, as w does.
struct NamedClass {
  const char* name;
  regex_traits<char>::char_class_type mask;
};

// The classes of [[:name:]], whose name the caller has made lower case; \w's class takes the underscore too.
constexpr NamedClass kClasses[] = {
    {"alnum", ctype_base::alnum},   {"alpha", ctype_base::alpha},
    {"blank", ctype_base::blank},   {"cntrl", ctype_base::cntrl},
    {"d", ctype_base::digit},       {"digit", ctype_base::digit},
    {"graph", ctype_base::graph},   {"lower", ctype_base::lower},
    {"print", ctype_base::print},   {"punct", ctype_base::punct},
    {"s", ctype_base::space},       {"space", ctype_base::space},
    {"upper", ctype_base::upper},   {"w", ctype_base::alnum | regex_traits<char>::__regex_word},
    {"xdigit", ctype_base::xdigit},
};

// ECMAScript's '.', which matches any character but those that end a line.
template <class Char>
bool ends_line(Char c) {
  // The sizeof test leaves out the last two values for char, which cannot hold them; a wchar_t of
  // 0x2028 ends a line just as '\n' does.
  return c == '\n' || c == '\r' || (sizeof(Char) > 1 && (c == 0x2028 || c == 0x2029));
}

template <class Char>
void match_any_but_newline(__state<Char>& state, __node<Char>* next) {
  // The end is tested first, since __last_ points past the input and must not be read. On "a\n"
  // the step takes 'a' and goes on to next; at '\n', or at the end of the input, it rejects and
  // the position stays where it is.
  if (state.__current_ != state.__last_ && !ends_line(*state.__current_)) {
    state.__do_ = __state<Char>::__accept_and_consume;
    ++state.__current_;
    state.__node_ = next;
  } else {
    state.__do_ = __state<Char>::__reject;
    state.__node_ = nullptr;
  }
}

}  // namespace

// Both specialisations share the template above; first() gives the node to go on with once the
// character is taken.
template <>
void __match_any_but_newline<char>::__exec(__state& state) const {
  match_any_but_newline(state, this->first());
}

template <>
void __match_any_but_newline<wchar_t>::__exec(__state& state) const {
  match_any_but_newline(state, this->first());
}

regex_error::regex_error(regex_constants::error_type code) : runtime_error(message_of(code)), __code_(code) {}

regex_error::~regex_error() noexcept {}

string __get_collation_name(const char* name) {
  for (const Named& each : kCollatingNames)
    if (!strcmp(each.name, name)) return string(1, each.character);
  // An empty string means an unknown name. NUL gives a string of length one that holds '\0', so a
  // caller must test the length and not the first character. Case counts: tab is found, Tab is
  // not.
  return string();
}

// Without regard to case, lower and upper letters are the letters.
regex_traits<char>::char_class_type __get_classname(const char* name, bool ignoring_case) {
  for (const NamedClass& each : kClasses) {
    if (strcmp(each.name, name)) continue;
    // Equality, and not a test for shared bits, keeps the other classes whole: when case is
    // ignored, upper becomes alpha, while alnum and xdigit stay as they are.
    if (ignoring_case && (each.mask == ctype_base::lower || each.mask == ctype_base::upper)) return ctype_base::alpha;
    return each.mask;
  }
  // A mask without bits marks an unknown name.
  return 0;
}

}  // namespace __1
}  // namespace std
