// What each handler receives: the thrown object itself, a copy of it, or a pointer; and the exception's lifetime
// through rethrows, nested handlers and destructors that catch while an exception is in flight.
// FLAGS: -std=c++14
#include <cxxabi.h>
#include <exception>
#include <stdio.h>
#include <stdlib.h>
#include <typeinfo>

int g = 42;
struct Base { int code; virtual ~Base() {} };
struct Derived : Base { explicit Derived(int c) { code = c; } };
struct Copied {
  int value;
  explicit Copied(int v) : value(v) {}
  Copied(const Copied& other) : value(other.value + 1) { printf("copy %d\n", other.value); }
  ~Copied() { printf("drop %d\n", value); }
};
// Its destructor throws and catches while the exception that destroys it is in flight.
struct Careful {
  ~Careful() {
    printf("in flight %d\n", std::uncaught_exception());
    try { throw 5; } catch (int i) { printf("caught inside %d, in flight %d\n", i, std::uncaught_exception()); }
  }
};

static int by_reference_to_pointer() {
  try { throw &g; }
  catch (int* const& p) { return p == &g ? *p : -1; }
  return -2;
}

static long by_reference_to_long() {
  try { throw 123456789012L; }
  catch (const long& l) { return l; }
}

static int derived_pointer() {
  static Derived d(9);
  try { throw &d; }
  catch (Base* const& b) { return b->code; }
}

// A thrown nullptr is null as whichever pointer a handler takes, also a pointer to member, whose null is not zero
// for a data member. Each handler gets it in turn: none may let it pass to the next.
static void null_pointers() {
  struct Shape { int sides; int area() const { return sides; } };
  int null_kinds = 0;
  try {
    try {
      try {
        try { throw nullptr; }
        catch (int Shape::*field) { null_kinds += field == nullptr; throw; }
      } catch (int (Shape::*method)() const) { null_kinds += 10 * (method == nullptr); throw; }
    } catch (int Shape::* const& field) { null_kinds += 100 * (field == nullptr); throw; }
  } catch (int (Shape::* const& method)() const) {
    int Shape::*same = method ? nullptr : &Shape::sides;
    null_kinds += 1000 * (same != nullptr);
  }
  printf("null pointers to members %d\n", null_kinds);
}

static void rethrown() {
  try {
    try { throw Derived(3); }
    catch (Base& b) { b.code += 10; throw; }
  } catch (...) {
    try { throw; } catch (Derived& d) { printf("rethrown %d\n", d.code); }
  }
}

static void nested() {
  try {
    throw 1;
  } catch (int outer) {
    try { throw 2.5; } catch (double inner) { printf("inner %g\n", inner); }
    try { throw; } catch (int again) { printf("outer %d %d\n", outer, again); }
  }
}

static void copied() {
  try { throw Copied(7); }
  catch (Copied c) { printf("value %d\n", c.value); }
}

static void through_destructor() {
  try {
    Careful careful;
    throw Derived(4);
  } catch (Base& b) {
    printf("after destructor %d, in flight %d\n", b.code, std::uncaught_exception());
  }
}

namespace space { template <class T> struct Failure { T value; }; }

// A handler of everything can still name what it caught, as people write it.
static void named() {
  try {
    throw space::Failure<long>{3};
  } catch (...) {
    int status = 1;
    char* name = abi::__cxa_demangle(abi::__cxa_current_exception_type()->name(), nullptr, nullptr, &status);
    printf("caught %s, %d\n", name, status);
    size_t size = 4;
    char* small = static_cast<char*>(malloc(size));
    small = abi::__cxa_demangle("_ZN5space7FailureIiE5valueE", small, &size, &status);
    printf("%s %d %d\n", small, status, size > 4);
    free(small);
    free(name);
    printf("%d %d\n", abi::__cxa_demangle("not a name", nullptr, nullptr, &status) == nullptr, status);
  }
}

int main() {
  printf("%d %ld %d\n", by_reference_to_pointer(), by_reference_to_long(), derived_pointer());
  null_pointers();
  rethrown();
  nested();
  copied();
  through_destructor();
  named();
  return 0;
}
