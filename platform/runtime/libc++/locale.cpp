// std::locale: a shared table of facets indexed by their ids, the classic "C" locale that holds one of each standard
// facet, and the global locale that a default-constructed locale copies.
//
// The named locales are "C" (also "POSIX"), whose facets are the classic ones, "C.UTF-8", and "", which the environment
// makes one of them. A locale made by combining others has no name, which the standard writes "*".

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <locale>
#include <stdexcept>
#include <vector>

namespace std {
inline namespace __1 {

// The facets of a locale, each held once. The table is itself counted as a facet is, so that copies of a locale share
// it; the classic table is made once and never freed, so that the standard streams can use it during the program's
// static destruction.
class locale::__imp : public locale::facet {
 public:
  explicit __imp(const string& name, size_t refs = 0) : facet(refs), name_(name) {}
  __imp(const __imp& other, const string& name) : facet(0), facets_(other.facets_), name_(name) {
    for (facet* each : facets_)
      if (each) each->__add_shared();
  }
  __imp(const __imp&) = delete;
  ~__imp() override {
    for (facet* each : facets_)
      if (each) each->__release_shared();
  }

  void install(facet* added, long index) {
    added->__add_shared();
    if (static_cast<size_t>(index) >= facets_.size()) facets_.resize(index + 1);
    if (facets_[index]) facets_[index]->__release_shared();
    facets_[index] = added;
  }
  // Takes the facets of `other` that belong to the categories.
  void install_categories(const __imp& other, locale::category categories);

  bool has(long index) const { return static_cast<size_t>(index) < facets_.size() && facets_[index]; }
  facet* get(long index) const {
    if (!has(index)) __throw_bad_cast();
    return facets_[index];
  }
  const string& name() const { return name_; }

  static __imp& classic();
  static bool knows(const char* name, locale::category wanted);
  static __imp* named(const char* name);

 private:
  std::vector<facet*> facets_;
  string name_;
};

namespace {

const char kNoName[] = "*";

template <class T>
struct Tag {
  using type = T;
};

// Calls visit(Tag<F>(), category) for each standard facet F of one character type, with the category that it belongs
// to; those of char include the conversions to UTF-16 and UTF-32.
template <class Char, class Visit>
void for_each_facet_of(Visit& visit) {
  visit(Tag<collate<Char>>(), locale::collate);
  visit(Tag<ctype<Char>>(), locale::ctype);
  visit(Tag<codecvt<Char, char, mbstate_t>>(), locale::ctype);
  if constexpr (is_same<Char, char>::value) {
    visit(Tag<codecvt<char16_t, char, mbstate_t>>(), locale::ctype);
    visit(Tag<codecvt<char32_t, char, mbstate_t>>(), locale::ctype);
  }
  visit(Tag<moneypunct<Char, false>>(), locale::monetary);
  visit(Tag<moneypunct<Char, true>>(), locale::monetary);
  visit(Tag<money_get<Char>>(), locale::monetary);
  visit(Tag<money_put<Char>>(), locale::monetary);
  visit(Tag<numpunct<Char>>(), locale::numeric);
  visit(Tag<num_get<Char>>(), locale::numeric);
  visit(Tag<num_put<Char>>(), locale::numeric);
  visit(Tag<time_get<Char>>(), locale::time);
  visit(Tag<time_put<Char>>(), locale::time);
  visit(Tag<messages<Char>>(), locale::messages);
}

// Calls visit(Tag<F>(), category) for each standard facet F, those of char first.
template <class Visit>
void for_each_standard_facet(Visit visit) {
  for_each_facet_of<char>(visit);
  for_each_facet_of<wchar_t>(visit);
}

// A classic facet is never freed: its count starts at one.
template <class Facet>
Facet* make_classic() {
  return new Facet(1);
}
template <>
ctype<char>* make_classic() {
  return new ctype<char>(nullptr, false, 1);
}

// The first facet that a locale made by name makes of each category, in the order in which they are made: what a
// name that no locale has is reported as.
constexpr std::pair<locale::category, const char*> kFacetsMadeByName[] = {
    {locale::collate, "collate_byname<char>::collate_byname"},
    {locale::ctype, "ctype_byname<char>::ctype_byname"},
    {locale::monetary, "moneypunct_byname"},
    {locale::numeric, "numpunct_byname<char>::numpunct_byname"},
    {locale::time, "time_get_byname"},
};

// The names of the "C" locale, and of "C.UTF-8", which differs from it only in its wide characters: their multibyte
// text and their classes and cases beyond ASCII. Every locale of QX's library is one of them or made of their facets.
bool names_classic(const char* name) { return !strcmp(name, "C") || !strcmp(name, "") || !strcmp(name, "POSIX"); }
bool names_utf8(const char* name) {
  size_t codeset = strcspn(name, "@");
  for (const char* spelling : {"C.UTF-8", "C.UTF8", "C.utf8", "C.utf-8"})
    if (strlen(spelling) == codeset && !strncmp(name, spelling, codeset)) return true;
  return false;
}

// The name that the environment gives a category of "", as setlocale reads it: LC_ALL, then the category's own
// variable, then LANG, the first that is set and not empty; "C" if none is.
const char* environment_name(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

// QX's locales differ only in LC_CTYPE's part, the multibyte text of wide characters, so "" is "C" or, where the
// environment's LC_CTYPE is "C.UTF-8", the classic facets with its. A category that names a locale that QX lacks makes
// "" fail, as on the host.
const char* environment_locale() {
  for (const char* category : {"LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"}) {
    const char* name = environment_name(category);
    if (!names_classic(name) && !names_utf8(name))
      __throw_runtime_error("collate_byname<char>::collate_byname failed to construct for ");
  }
  return names_utf8(environment_name("LC_CTYPE")) ? "C.UTF-8" : "C";
}

}  // namespace

locale::__imp& locale::__imp::classic() {
  static locale::__imp* const table = [] {
    auto* made = new __imp("C", 1);
    for_each_standard_facet([made](auto tag, locale::category) {
      using Facet = typename decltype(tag)::type;
      made->install(make_classic<Facet>(), Facet::id.__get());
    });
    return made;
  }();
  return *table;
}

// Whether a locale has the name. A name that no locale has is an error for the first of the wanted categories whose
// facets would be made by name, reported as the host's library reports that facet's failure; the facets of messages
// are made of any name.
bool locale::__imp::knows(const char* name, locale::category wanted) {
  if (!name) __throw_runtime_error("locale constructed with null");
  if (names_classic(name) || names_utf8(name)) return true;
  for (const auto& [category, facet] : kFacetsMadeByName)
    if (wanted & category) __throw_runtime_error((string(facet) + " failed to construct for " + name).c_str());
  return false;
}

// A named locale: "C" itself, or the classic facets under another of its names.
locale::__imp* locale::__imp::named(const char* name) {
  knows(name, locale::all);
  if (!strcmp(name, "C")) return &classic();
  const char* text = *name ? name : environment_locale();
  auto* made = new __imp(classic(), name);
  if (names_utf8(text)) {
    using WideText = codecvt<wchar_t, char, mbstate_t>;
    made->install(new codecvt_byname<wchar_t, char, mbstate_t>(text), WideText::id.__get());
    made->install(new ctype_byname<wchar_t>(text), std::ctype<wchar_t>::id.__get());
  }
  return made;
}

void locale::__imp::install_categories(const __imp& other, locale::category categories) {
  for_each_standard_facet([&](auto tag, locale::category category) {
    long index = decltype(tag)::type::id.__get();
    if (categories & category && other.has(index)) install(other.get(index), index);
  });
}

int32_t locale::id::__next_id = 0;

void locale::id::__init() { __id_ = ++__next_id; }

long locale::id::__get() {
  if (__id_ == 0) __init();
  return __id_ - 1;
}

locale::facet::~facet() {}

void locale::facet::__on_zero_shared() noexcept { delete this; }

const locale& locale::classic() {
  static locale* const classic = new locale("C");
  return *classic;
}

locale& locale::__global() {
  static locale* const global = new locale(classic());
  return *global;
}

locale::locale() noexcept : __locale_(__global().__locale_) { __locale_->__add_shared(); }

locale::locale(const locale& other) noexcept : __locale_(other.__locale_) { __locale_->__add_shared(); }

locale::locale(const char* name) : __locale_(__imp::named(name)) { __locale_->__add_shared(); }

locale::locale(const string& name) : locale(name.c_str()) {}

locale::locale(const locale& other, const char* name, category categories)
    : locale(other, __imp::knows(name, categories) ? locale(name) : classic(), categories) {}

locale::locale(const locale& other, const string& name, category categories)
    : locale(other, name.c_str(), categories) {}

// A locale combined of two has no name, whatever the two are called, as with the host's library.
locale::locale(const locale& other, const locale& taken, category categories) : __locale_(nullptr) {
  auto* made = new __imp(*other.__locale_, kNoName);
  made->install_categories(*taken.__locale_, categories);
  __locale_ = made;
  __locale_->__add_shared();
}

void locale::__install_ctor(const locale& other, facet* added, long index) {
  if (!added) {
    __locale_ = other.__locale_;
  } else {
    auto* made = new __imp(*other.__locale_, kNoName);
    made->install(added, index);
    __locale_ = made;
  }
  __locale_->__add_shared();
}

locale::~locale() { __locale_->__release_shared(); }

const locale& locale::operator=(const locale& other) noexcept {
  other.__locale_->__add_shared();
  __locale_->__release_shared();
  __locale_ = other.__locale_;
  return *this;
}

string locale::name() const { return __locale_->name(); }

bool locale::operator==(const locale& other) const {
  return __locale_ == other.__locale_ || (name() != kNoName && name() == other.name());
}

locale locale::global(const locale& replacement) {
  locale& global = __global();
  locale previous = global;
  global = replacement;
  if (replacement.name() != kNoName) setlocale(LC_ALL, replacement.name().c_str());
  return previous;
}

bool locale::has_facet(id& which) const { return __locale_->has(which.__get()); }

const locale::facet* locale::use_facet(id& which) const { return __locale_->get(which.__get()); }

// The C library's locale object for "C", which the headers' formatting and parsing name.
locale_t __cloc() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
  return classic;
}

void __do_nothing(void*) {}

}  // namespace __1
}  // namespace std
