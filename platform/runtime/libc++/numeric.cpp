// The numeric and collating facets of the "C" locale for char, and the pieces of num_get and num_put that are not
// templates: the conversion specifications that the standard's stage 1 derives from the stream's flags, the pad
// point of the fill, and the check of digit groups.

#include <locale>

#include "byname.h"

namespace std {
inline namespace __1 {

// numpunct<char>: the "C" locale's '.', ',' and no grouping.

locale::id numpunct<char>::id;

numpunct<char>::numpunct(size_t refs) : locale::facet(refs), __decimal_point_('.'), __thousands_sep_(',') {}
numpunct<char>::~numpunct() {}
char numpunct<char>::do_decimal_point() const { return __decimal_point_; }
char numpunct<char>::do_thousands_sep() const { return __thousands_sep_; }
string numpunct<char>::do_grouping() const { return __grouping_; }
string numpunct<char>::do_truename() const { return "true"; }
string numpunct<char>::do_falsename() const { return "false"; }

numpunct_byname<char>::numpunct_byname(const char* name, size_t refs) : numpunct<char>(refs) { __init(name); }
numpunct_byname<char>::numpunct_byname(const string& name, size_t refs) : numpunct<char>(refs) { __init(name.c_str()); }
numpunct_byname<char>::~numpunct_byname() {}

// Every locale that opens is "C", whose punctuation is numpunct<char>'s already.
void numpunct_byname<char>::__init(const char* name) {
  freelocale(qx_byname::open(name, "numpunct_byname<char>::numpunct_byname"));
}

// collate_byname<char>: "C" compares bytes.

collate_byname<char>::collate_byname(const char* name, size_t refs)
    : collate<char>(refs), __l(qx_byname::open(name, "collate_byname<char>::collate_byname")) {}
collate_byname<char>::collate_byname(const string& name, size_t refs) : collate_byname(name.c_str(), refs) {}
collate_byname<char>::~collate_byname() { freelocale(__l); }

int collate_byname<char>::do_compare(const char_type* low1, const char_type* high1, const char_type* low2,
                                     const char_type* high2) const {
  return collate<char>::do_compare(low1, high1, low2, high2);
}

collate_byname<char>::string_type collate_byname<char>::do_transform(const char_type* low,
                                                                     const char_type* high) const {
  return string_type(low, high);
}

// The atoms of stage 2, in the order that num_get's header code indexes them: the digits of every base, the x of a
// hexadecimal prefix, the signs, the p of a hexadecimal exponent, then the letters of inf and nan.
const char __num_get_base::__src[33] = "0123456789abcdefABCDEFxX+-pPiInN";

int __num_get_base::__get_base(ios_base& stream) {
  switch (stream.flags() & ios_base::basefield) {
    case ios_base::oct: return 8;
    case ios_base::hex: return 16;
    case 0: return 0;  // as %i: the prefix decides
    default: return 10;
  }
}

// The groups are counted from the left, and each holds the digits before a separator, the last those after the last
// one. From the right, each group but the leftmost has the size that grouping gives it; the leftmost may be shorter.
void __check_grouping(const string& grouping, unsigned* groups, unsigned* groups_end, ios_base::iostate& error) {
  if (grouping.empty() || groups_end - groups < 2) return;
  auto limit = [](char size) { return size > 0 && size != CHAR_MAX ? static_cast<unsigned>(size) : 0u; };
  size_t rule = 0;
  for (unsigned* group = groups_end - 1; group > groups; --group) {
    unsigned wanted = limit(grouping[rule]);
    if (wanted && *group != wanted) {
      error = ios_base::failbit;
      return;
    }
    if (rule + 1 < grouping.size()) ++rule;
  }
  unsigned wanted = limit(grouping[rule]);
  if (wanted && *groups > wanted) error = ios_base::failbit;
}

// Writes the flags, the length modifier and the conversion of an integer's printf specification after its '%'.
void __num_put_base::__format_int(char* format, const char* length, bool is_signed, ios_base::fmtflags flags) {
  if (flags & ios_base::showpos && is_signed) *format++ = '+';
  if (flags & ios_base::showbase) *format++ = '#';
  while (*length) *format++ = *length++;
  switch (flags & ios_base::basefield) {
    case ios_base::oct: *format++ = 'o'; break;
    case ios_base::hex: *format++ = flags & ios_base::uppercase ? 'X' : 'x'; break;
    default: *format++ = is_signed ? 'd' : 'u'; break;
  }
  *format = '\0';
}

// The same for a floating value; the result says whether the format takes the precision as an argument, which
// it does but for hexfloat.
bool __num_put_base::__format_float(char* format, const char* length, ios_base::fmtflags flags) {
  if (flags & ios_base::showpos) *format++ = '+';
  if (flags & ios_base::showpoint) *format++ = '#';
  ios_base::fmtflags field = flags & ios_base::floatfield;
  bool upper = flags & ios_base::uppercase;
  bool takes_precision = field != (ios_base::fixed | ios_base::scientific);
  if (takes_precision) {
    *format++ = '.';
    *format++ = '*';
  }
  while (*length) *format++ = *length++;
  if (field == ios_base::fixed)
    *format++ = upper ? 'F' : 'f';
  else if (field == ios_base::scientific)
    *format++ = upper ? 'E' : 'e';
  else if (!takes_precision)
    *format++ = upper ? 'A' : 'a';
  else
    *format++ = upper ? 'G' : 'g';
  *format = '\0';
  return takes_precision;
}

// Where the fill goes in the text of a number: after it when it is adjusted left, after its sign or else its base
// prefix when internal, and before it otherwise.
char* __num_put_base::__identify_padding(char* begin, char* end, const ios_base& stream) {
  switch (stream.flags() & ios_base::adjustfield) {
    case ios_base::left: return end;
    case ios_base::internal:
      if (begin != end && (*begin == '-' || *begin == '+')) return begin + 1;
      if (end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) return begin + 2;
      return begin;
    default: return begin;
  }
}

}  // namespace __1
}  // namespace std
