// ios_base: the formatting state, the locale, the stream state and its exceptions, the callbacks and the extensible
// arrays of every stream; ios_base::failure and the error category of the streams.

#include <stdlib.h>
#include <string.h>

#include <ios>
#include <new>

namespace std {
inline namespace __1 {

namespace {

class IostreamCategory : public error_category {
 public:
  const char* name() const noexcept override { return "iostream"; }
  string message(int) const override { return "unspecified iostream_category error"; }
};

// Makes room for `index` in a growing array of zeros; false if there is no memory for it.
template <class T>
bool make_room(T*& array, size_t& size, size_t& capacity, size_t index) {
  if (index < size) return true;
  if (index >= capacity) {
    size_t grown = max(2 * capacity, index + 1);
    T* moved = static_cast<T*>(realloc(array, grown * sizeof(T)));
    if (!moved) return false;
    array = moved;
    capacity = grown;
  }
  memset(static_cast<void*>(array + size), 0, (index + 1 - size) * sizeof(T));
  size = index + 1;
  return true;
}

// A copy of an array that another stream owns.
template <class T>
T* copy_of(const T* array, size_t size) {
  if (!size) return nullptr;
  T* copied = static_cast<T*>(malloc(size * sizeof(T)));
  if (!copied) __throw_bad_alloc();
  memcpy(static_cast<void*>(copied), array, size * sizeof(T));
  return copied;
}

}  // namespace

const error_category& iostream_category() noexcept {
  static const IostreamCategory category;
  return category;
}

ios_base::failure::failure(const string& message, const error_code& code) : system_error(code, message) {}
ios_base::failure::failure(const char* message, const error_code& code) : system_error(code, message) {}
ios_base::failure::~failure() noexcept {}

const ios_base::fmtflags ios_base::boolalpha, ios_base::dec, ios_base::fixed, ios_base::hex, ios_base::internal,
    ios_base::left, ios_base::oct, ios_base::right, ios_base::scientific, ios_base::showbase, ios_base::showpoint,
    ios_base::showpos, ios_base::skipws, ios_base::unitbuf, ios_base::uppercase, ios_base::adjustfield,
    ios_base::basefield, ios_base::floatfield;
const ios_base::iostate ios_base::badbit, ios_base::eofbit, ios_base::failbit, ios_base::goodbit;
const ios_base::openmode ios_base::app, ios_base::ate, ios_base::binary, ios_base::in, ios_base::out, ios_base::trunc;

decltype(ios_base::__xindex_) ios_base::__xindex_{0};

// The locale lives in __loc_, which has a locale's size.
static_assert(sizeof(locale) == sizeof(void*), "a stream's locale fits in its word");
static locale& locale_in(void*& word) { return *reinterpret_cast<locale*>(&word); }
static const locale& locale_in(void* const& word) { return *reinterpret_cast<const locale*>(&word); }

void ios_base::init(void* buffer) {
  __rdbuf_ = buffer;
  __rdstate_ = buffer ? goodbit : badbit;
  __exceptions_ = goodbit;
  __fmtflags_ = skipws | dec;
  __width_ = 0;
  __precision_ = 6;
  __fn_ = nullptr;
  __index_ = nullptr;
  __event_size_ = __event_cap_ = 0;
  __iarray_ = nullptr;
  __iarray_size_ = __iarray_cap_ = 0;
  __parray_ = nullptr;
  __parray_size_ = __parray_cap_ = 0;
  ::new (&__loc_) locale;
}

ios_base::~ios_base() {
  __call_callbacks(erase_event);
  locale_in(__loc_).~locale();
  free(__fn_);
  free(__index_);
  free(__iarray_);
  free(__parray_);
}

locale ios_base::imbue(const locale& replacement) {
  locale previous = getloc();
  locale_in(__loc_) = replacement;
  __call_callbacks(imbue_event);
  return previous;
}

locale ios_base::getloc() const { return locale_in(__loc_); }

int ios_base::xalloc() { return __xindex_++; }

// An index that there is no memory for sets badbit and gives a word of its own, as the standard says.
long& ios_base::iword(int index) {
  if (index >= 0 && make_room(__iarray_, __iarray_size_, __iarray_cap_, index)) return __iarray_[index];
  setstate(badbit);
  static long spare;
  spare = 0;
  return spare;
}

void*& ios_base::pword(int index) {
  if (index >= 0 && make_room(__parray_, __parray_size_, __parray_cap_, index)) return __parray_[index];
  setstate(badbit);
  static void* spare;
  spare = nullptr;
  return spare;
}

void ios_base::register_callback(event_callback callback, int index) {
  size_t at = __event_size_;
  size_t size = at, capacity = __event_cap_;
  if (!make_room(__fn_, size, capacity, at) || !make_room(__index_, __event_size_, __event_cap_, at))
    __throw_bad_alloc();
  __fn_[at] = callback;
  __index_[at] = index;
}

// The callbacks run in the reverse order of their registration.
void ios_base::__call_callbacks(event happened) {
  for (size_t i = __event_size_; i-- > 0;) __fn_[i](happened, *this, __index_[i]);
}

void ios_base::clear(iostate state) {
  __rdstate_ = __rdbuf_ ? state : state | badbit;
  if (__rdstate_ & __exceptions_) __throw_failure("ios_base::clear");
}

void ios_base::__set_badbit_and_consider_rethrow() {
  __rdstate_ |= badbit;
  if (__exceptions_ & badbit) throw;
}

void ios_base::__set_failbit_and_consider_rethrow() {
  __rdstate_ |= failbit;
  if (__exceptions_ & failbit) throw;
}

// Everything but the stream state, its exceptions and its buffer; basic_ios runs the callbacks around it.
void ios_base::copyfmt(const ios_base& other) {
  event_callback* callbacks = copy_of(other.__fn_, other.__event_size_);
  int* indexes = copy_of(other.__index_, other.__event_size_);
  long* words = copy_of(other.__iarray_, other.__iarray_size_);
  void** pointers = copy_of(other.__parray_, other.__parray_size_);
  free(__fn_);
  free(__index_);
  free(__iarray_);
  free(__parray_);
  __fn_ = callbacks;
  __index_ = indexes;
  __event_size_ = __event_cap_ = other.__event_size_;
  __iarray_ = words;
  __iarray_size_ = __iarray_cap_ = other.__iarray_size_;
  __parray_ = pointers;
  __parray_size_ = __parray_cap_ = other.__parray_size_;
  __fmtflags_ = other.__fmtflags_;
  __precision_ = other.__precision_;
  __width_ = other.__width_;
  locale_in(__loc_) = locale_in(other.__loc_);
}

// This stream takes over everything of `other` but its buffer; `other` keeps its locale and nothing else.
void ios_base::move(ios_base& other) {
  __fmtflags_ = other.__fmtflags_;
  __precision_ = other.__precision_;
  __width_ = other.__width_;
  __rdstate_ = other.__rdstate_;
  __exceptions_ = other.__exceptions_;
  __rdbuf_ = nullptr;
  ::new (&__loc_) locale(locale_in(other.__loc_));
  __fn_ = other.__fn_;
  __index_ = other.__index_;
  __event_size_ = other.__event_size_;
  __event_cap_ = other.__event_cap_;
  __iarray_ = other.__iarray_;
  __iarray_size_ = other.__iarray_size_;
  __iarray_cap_ = other.__iarray_cap_;
  __parray_ = other.__parray_;
  __parray_size_ = other.__parray_size_;
  __parray_cap_ = other.__parray_cap_;
  other.__fn_ = nullptr;
  other.__index_ = nullptr;
  other.__event_size_ = other.__event_cap_ = 0;
  other.__iarray_ = nullptr;
  other.__iarray_size_ = other.__iarray_cap_ = 0;
  other.__parray_ = nullptr;
  other.__parray_size_ = other.__parray_cap_ = 0;
}

void ios_base::swap(ios_base& other) noexcept {
  using std::swap;
  swap(__fmtflags_, other.__fmtflags_);
  swap(__precision_, other.__precision_);
  swap(__width_, other.__width_);
  swap(__rdstate_, other.__rdstate_);
  swap(__exceptions_, other.__exceptions_);
  swap(locale_in(__loc_), locale_in(other.__loc_));
  swap(__fn_, other.__fn_);
  swap(__index_, other.__index_);
  swap(__event_size_, other.__event_size_);
  swap(__event_cap_, other.__event_cap_);
  swap(__iarray_, other.__iarray_);
  swap(__iarray_size_, other.__iarray_size_);
  swap(__iarray_cap_, other.__iarray_cap_);
  swap(__parray_, other.__parray_);
  swap(__parray_size_, other.__parray_size_);
  swap(__parray_cap_, other.__parray_cap_);
}

// The standard streams are synchronised with the C library's whatever the program asks: each character goes through
// it at once. The answer is what the program asked for last.
bool ios_base::sync_with_stdio(bool wanted) {
  static bool synchronised = true;
  bool previous = synchronised;
  synchronised = wanted;
  return previous;
}

}  // namespace __1
}  // namespace std
