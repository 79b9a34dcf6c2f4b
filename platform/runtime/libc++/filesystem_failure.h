// How the file system's operations report a failure: into the caller's error_code when it gives one, or else as a
// filesystem_error that names the operation and the paths concerned.
#pragma once

#include <errno.h>

#include <filesystem>
#include <system_error>

_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM

inline error_code error_of(int number) { return error_code(number, generic_category()); }
inline error_code last_error() { return error_of(errno); }

class Failure {
 public:
  // `what` is "in " and the operation's name; a caller's error_code is cleared, as success leaves it.
  Failure(const char* what, error_code* code, const path* first = nullptr, const path* second = nullptr)
      : what_(what), code_(code), first_(first), second_(second) {
    if (code_) code_->clear();
  }

  // Gives `result` back after the error has gone into the caller's error_code.
  template <class T>
  T report(const error_code& error, T result) const {
    report(error);
    return result;
  }

  void report(const error_code& error) const {
    if (code_) {
      *code_ = error;
      return;
    }
    if (second_) __throw_filesystem_error(what_, *first_, *second_, error);
    if (first_) __throw_filesystem_error(what_, *first_, error);
    __throw_filesystem_error(what_, error);
  }

 private:
  const char* what_;
  error_code* code_;
  const path* first_;
  const path* second_;
};

_LIBCPP_END_NAMESPACE_FILESYSTEM
