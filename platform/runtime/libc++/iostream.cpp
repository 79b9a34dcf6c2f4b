// The standard streams cin, cout, cerr and clog and their wide forms over the C library's stdin, stdout and stderr,
// through which each character goes at once, so that they and stdio keep one order.
//
// The streams are made by ios_base::Init before any object of the program (the start-up object below has the
// earliest priority that a library may use) and are never destroyed, so that the program's constructors and
// destructors may use them. Each is raw storage under its standard name, which an alias gives it.

#include <__std_stream>
#include <istream>
#include <new>
#include <ostream>

namespace {

template <class T>
struct alignas(T) Storage {
  char bytes[sizeof(T)];
  T& object() { return *reinterpret_cast<T*>(bytes); }
};

template <class Char>
struct Buffers {
  Storage<std::__stdinbuf<Char>> in;
  Storage<std::__stdoutbuf<Char>> out, error;
  mbstate_t in_state, out_state, error_state;
};
Buffers<char> narrow;
Buffers<wchar_t> wide;

}  // namespace

extern "C" {
Storage<std::istream> __qx_cin;
Storage<std::ostream> __qx_cout, __qx_cerr, __qx_clog;
Storage<std::wistream> __qx_wcin;
Storage<std::wostream> __qx_wcout, __qx_wcerr, __qx_wclog;
}

namespace std {
inline namespace __1 {

extern istream cin __attribute__((alias("__qx_cin")));
extern ostream cout __attribute__((alias("__qx_cout")));
extern ostream cerr __attribute__((alias("__qx_cerr")));
extern ostream clog __attribute__((alias("__qx_clog")));
extern wistream wcin __attribute__((alias("__qx_wcin")));
extern wostream wcout __attribute__((alias("__qx_wcout")));
extern wostream wcerr __attribute__((alias("__qx_wcerr")));
extern wostream wclog __attribute__((alias("__qx_wclog")));

namespace {

// cin is tied to cout, and cerr too, which writes each item at once; clog shares cerr's buffer.
template <class Char>
void make_streams(basic_istream<Char>& in, basic_ostream<Char>& out, basic_ostream<Char>& error,
                  basic_ostream<Char>& log, Buffers<Char>& buffers) {
  ::new (&in) basic_istream<Char>(::new (&buffers.in) __stdinbuf<Char>(stdin, &buffers.in_state));
  ::new (&out) basic_ostream<Char>(::new (&buffers.out) __stdoutbuf<Char>(stdout, &buffers.out_state));
  ::new (&error) basic_ostream<Char>(::new (&buffers.error) __stdoutbuf<Char>(stderr, &buffers.error_state));
  ::new (&log) basic_ostream<Char>(error.rdbuf());
  in.tie(&out);
  error.tie(&out);
  error.setf(ios_base::unitbuf);
}

}  // namespace

ios_base::Init::Init() {
  static bool made = false;
  if (made) return;
  made = true;
  make_streams(cin, cout, cerr, clog, narrow);
  make_streams(wcin, wcout, wcerr, wclog, wide);
}

ios_base::Init::~Init() {
  cout.flush();
  clog.flush();
  wcout.flush();
  wclog.flush();
}

}  // namespace __1
}  // namespace std

namespace {
__attribute__((init_priority(101))) std::ios_base::Init start_streams;
}
