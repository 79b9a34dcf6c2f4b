// The new, unexpected and terminate handlers: what operator new does without the memory, what replaces an exception
// that a throw() list forbids, and how the program ends when nothing may.
// FLAGS: -std=c++14 -Wno-deprecated-dynamic-exception-spec
#include <exception>
#include <new>
#include <stdio.h>
#include <stdlib.h>

static int replacement;
static void on_unexpected() {
  printf("unexpected %d, in flight %d\n", replacement, std::uncaught_exception());
  if (replacement == 0) throw 7;
  throw 2.5;
}
static void on_terminate() {
  puts("terminate handler");
  exit(3);
}

static int new_handler_calls;
static void on_no_memory() {
  if (++new_handler_calls == 3) std::set_new_handler(nullptr);
}

// More than there is, whatever the machine.
static volatile size_t huge = size_t(1) << 60;

__attribute__((noinline)) static void promise(int kind) throw(int) {
  if (kind) throw "text";
  puts("kept");
}
__attribute__((noinline)) static void promise_or_bad(int kind) throw(int, std::bad_exception) {
  if (kind) throw 1.5f;
}

int main() {
  std::unexpected_handler before = std::set_unexpected(on_unexpected);
  printf("%d %d\n", before != on_unexpected, std::get_unexpected() == on_unexpected);
  std::set_terminate(on_terminate);
  printf("%d\n", std::get_terminate() == on_terminate);
  try {
    promise(0);
    promise(1);
  } catch (int i) {
    printf("replaced by %d, in flight %d\n", i, std::uncaught_exception());
  }
  replacement = 1;
  try {
    promise_or_bad(1);
  } catch (const std::exception& e) {
    printf("replaced by %s\n", e.what());
  } catch (double) {
    puts("wrong: a replacement that the throw() list forbids");
  }
  std::set_new_handler(on_no_memory);
  printf("%d\n", std::get_new_handler() == on_no_memory);
  try {
    printf("wrong: %p\n", (void*)new char[huge]);
  } catch (const std::bad_alloc& e) {
    printf("%s after %d calls\n", e.what(), new_handler_calls);
  }
  promise(1);
  puts("wrong: went on");
  return 0;
}
