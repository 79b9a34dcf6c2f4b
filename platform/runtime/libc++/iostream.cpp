// The standard streams cin, cout, cerr and clog over the C library's stdin, stdout and stderr, through which each
// character goes at once, so that they and stdio keep one order.
//
// The streams are made by ios_base::Init before any object of the program (the start-up object below has the
// earliest priority that a library may use) and are never destroyed, so that the program's constructors and
// destructors may use them. Each is raw storage under its standard name, which an alias gives it.

#include <__std_stream>
#include <istream>
#include <ostream>
#include <new>

namespace {

template <class T>
struct alignas(T) Storage {
  char bytes[sizeof(T)];
  T& object() { return *reinterpret_cast<T*>(bytes); }
};

using InputBuffer = std::__stdinbuf<char>;
using OutputBuffer = std::__stdoutbuf<char>;

Storage<InputBuffer> cin_buffer;
Storage<OutputBuffer> cout_buffer, cerr_buffer;
mbstate_t cin_state, cout_state, cerr_state;

}  // namespace

extern "C" {
Storage<std::istream> __qx_cin;
Storage<std::ostream> __qx_cout, __qx_cerr, __qx_clog;
}

namespace std {
inline namespace __1 {

extern istream cin __attribute__((alias("__qx_cin")));
extern ostream cout __attribute__((alias("__qx_cout")));
extern ostream cerr __attribute__((alias("__qx_cerr")));
extern ostream clog __attribute__((alias("__qx_clog")));

ios_base::Init::Init() {
  static bool made = false;
  if (made) return;
  made = true;
  istream* in = ::new (&cin) istream(::new (&cin_buffer) InputBuffer(stdin, &cin_state));
  ostream* out = ::new (&cout) ostream(::new (&cout_buffer) OutputBuffer(stdout, &cout_state));
  ostream* error = ::new (&cerr) ostream(::new (&cerr_buffer) OutputBuffer(stderr, &cerr_state));
  ::new (&clog) ostream(error->rdbuf());
  in->tie(out);
  error->tie(out);
  error->setf(ios_base::unitbuf);
}

ios_base::Init::~Init() {
  cout.flush();
  clog.flush();
}

}  // namespace __1
}  // namespace std

namespace {
__attribute__((init_priority(101))) std::ios_base::Init start_streams;
}
