// Puts a variable back to its earlier value when a C++ scope ends.
#pragma once

template <class T>
class scoped_value {
 public:
  explicit scoped_value(T& variable) : variable(variable), saved(variable) {}
  template <class U>
  scoped_value(T& variable, U meanwhile) : scoped_value(variable) {
    variable = meanwhile;
  }
  scoped_value(const scoped_value&) = delete;
  ~scoped_value() { variable = saved; }

 private:
  T& variable;
  T saved;
};
