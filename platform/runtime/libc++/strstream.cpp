// The deprecated streams over character arrays: strstreambuf, whose array is the program's, constant or not, or one
// that grows as it is written and that str() freezes; and the streams over it.

#include <string.h>

#include <algorithm>
#include <climits>
#include <strstream>

namespace std {
// Keeps one character array under the get and put pointers of a streambuf, with the bits of
// __strmode_ telling whose array it is and what may be done with it. A dynamic buffer starts
// without an array: the first character written reaches overflow, which allocates one, and later
// calls move the contents to a larger one. Written characters become readable when underflow or an
// input seek moves the end of the get area. Once frozen, the array neither grows nor is freed
// until freeze(false) is called.
inline namespace __1 {

strstreambuf::strstreambuf(streamsize size)
    : __strmode_(__dynamic), __alsize_(size), __palloc_(nullptr), __pfree_(nullptr) {}

strstreambuf::strstreambuf(void* (*allocate)(size_t), void (*release)(void*))
    : __strmode_(__dynamic), __alsize_(__default_alsize), __palloc_(allocate), __pfree_(release) {}

// A size of 0 means up to the array's null character, and a negative one an array without end.
void strstreambuf::__init(char* next, streamsize size, char* put_begin) {
  if (size == 0)
    size = static_cast<streamsize>(strlen(next));
  else if (size < 0)
    size = INT_MAX;
  // With a put_begin the array is split there: for a size of 10 and put_begin at next + 4, four
  // characters can be read and six written. The two areas touch, so written text continues the
  // input without a gap. Without put_begin there is no put area, and a write ends in overflow,
  // which refuses it.
  if (!put_begin) {
    setg(next, next, next + size);
  } else {
    setg(next, next, put_begin);
    setp(put_begin, next + size);
  }
}

strstreambuf::strstreambuf(char* next, streamsize size, char* put_begin)
    : __strmode_(0), __alsize_(__default_alsize), __palloc_(nullptr), __pfree_(nullptr) {
  __init(next, size, put_begin);
}

strstreambuf::strstreambuf(const char* next, streamsize size)
    : __strmode_(__constant), __alsize_(__default_alsize), __palloc_(nullptr), __pfree_(nullptr) {
  __init(const_cast<char*>(next), size, nullptr);
}

strstreambuf::strstreambuf(signed char* next, streamsize size, signed char* put_begin)
    : strstreambuf(reinterpret_cast<char*>(next), size, reinterpret_cast<char*>(put_begin)) {}
strstreambuf::strstreambuf(const signed char* next, streamsize size)
    : strstreambuf(reinterpret_cast<const char*>(next), size) {}
strstreambuf::strstreambuf(unsigned char* next, streamsize size, unsigned char* put_begin)
    : strstreambuf(reinterpret_cast<char*>(next), size, reinterpret_cast<char*>(put_begin)) {}
strstreambuf::strstreambuf(const unsigned char* next, streamsize size)
    : strstreambuf(reinterpret_cast<const char*>(next), size) {}

strstreambuf::~strstreambuf() {
  // Only an array that overflow allocated is freed, never the program's own. A frozen one is left
  // alone, since the program may still hold the pointer from str().
  if (eback() && (__strmode_ & __allocated) && !(__strmode_ & __frozen)) {
    if (__pfree_)
      __pfree_(eback());
    else
      delete[] eback();
  }
}

void strstreambuf::swap(strstreambuf& other) {
  streambuf::swap(other);
  // The mode and the two functions must travel with the pointers, or the destructor could release
  // an array by the wrong means, or one that is not the buffer's.
  std::swap(__strmode_, other.__strmode_);
  std::swap(__alsize_, other.__alsize_);
  std::swap(__palloc_, other.__palloc_);
  std::swap(__pfree_, other.__pfree_);
}

void strstreambuf::freeze(bool frozen) {
  if (!(__strmode_ & __dynamic)) return;
  if (frozen)
    __strmode_ |= __frozen;
  else
    __strmode_ &= ~__frozen;
}

char* strstreambuf::str() {
  if (__strmode_ & __dynamic) __strmode_ |= __frozen;
  // Null while a dynamic buffer has had nothing written to it. No null character is added; the
  // program writes its own.
  return eback();
}

int strstreambuf::pcount() const { return static_cast<int>(pptr() - pbase()); }

// A dynamic array that is not frozen grows to twice its size, or to the size that it was made for if that is more.
strstreambuf::int_type strstreambuf::overflow(int_type c) {
  if (c == EOF) return 0;
  if (pptr() == epptr()) {
    if (!(__strmode_ & __dynamic) || (__strmode_ & __frozen)) return EOF;
    char* old = eback() ? eback() : pbase();
    streamsize old_size = epptr() - old;
    // The last term makes the array grow even from nothing with a size of 0: 1, 2, 4 and so on. A
    // buffer made for 10 gets 10, then 20, then 40.
    streamsize new_size = max<streamsize>(max<streamsize>(__alsize_, 2 * old_size), old_size + 1);
    char* grown = static_cast<char*>(__palloc_ ? __palloc_(new_size) : new (nothrow) char[new_size]);
    if (!grown) return EOF;
    if (old_size) memcpy(grown, old, old_size);
    // The positions are kept as offsets, taken before the old array is freed. write_at counts from
    // pbase(), because setp puts pptr() back there and pbump then moves it on.
    ptrdiff_t read_at = gptr() - old, read_end = egptr() - old, write_begin = pbase() - old,
              write_at = pptr() - pbase();
    if (old && (__strmode_ & __allocated)) {
      if (__pfree_)
        __pfree_(old);
      else
        delete[] old;
    }
    setg(grown, grown + read_at, grown + read_end);
    setp(grown + write_begin, grown + new_size);
    pbump(static_cast<int>(write_at));
    __strmode_ |= __allocated;
  }
  *pptr() = static_cast<char>(c);
  pbump(1);
  return static_cast<unsigned char>(c);
}

strstreambuf::int_type strstreambuf::pbackfail(int_type c) {
  if (eback() == gptr()) return EOF;
  if (c == EOF) {
    gbump(-1);
    return 0;
  }
  if (gptr()[-1] == static_cast<char>(c)) {
    gbump(-1);
    return c;
  }
  if (__strmode_ & __constant) return EOF;
  gbump(-1);
  *gptr() = static_cast<char>(c);
  return c;
}

// What has been written past the end of the input becomes input.
strstreambuf::int_type strstreambuf::underflow() {
  if (gptr() == egptr()) {
    if (pptr() <= egptr()) return EOF;
    setg(eback(), gptr(), pptr());
  }
  return static_cast<unsigned char>(*gptr());
}

strstreambuf::pos_type strstreambuf::seekoff(off_type offset, ios_base::seekdir way, ios_base::openmode which) {
  bool input = which & ios_base::in, output = which & ios_base::out;
  if ((!input && !output) || (input && output && way == ios_base::cur)) return pos_type(off_type(-1));
  if ((input && !gptr()) || (output && !pptr())) return pos_type(off_type(-1));
  char* low = eback() ? eback() : pbase();
  // The range for seeking ends with the text, not with the array: after 5 characters are written
  // into room for 10, position 5 is allowed and 6 fails.
  char* high = pptr() && pptr() > egptr() ? pptr() : egptr();
  off_type base = 0;
  if (way == ios_base::cur)
    base = input ? gptr() - low : pptr() - low;
  else if (way == ios_base::end)
    base = high - low;
  off_type position = base + offset;
  if (position < 0 || position > high - low) return pos_type(off_type(-1));
  if (input) setg(low, low + position, high);
  if (output) {
    if (low + position < pbase()) return pos_type(off_type(-1));
    char* begin = pbase();
    setp(begin, epptr());
    pbump(static_cast<int>(low + position - begin));
  }
  return pos_type(position);
}

strstreambuf::pos_type strstreambuf::seekpos(pos_type position, ios_base::openmode which) {
  return seekoff(off_type(position), ios_base::beg, which);
}

istrstream::~istrstream() {}
ostrstream::~ostrstream() {}
strstream::~strstream() {}

}  // namespace __1
}  // namespace std
