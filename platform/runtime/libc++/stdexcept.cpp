// What <stdexcept> leaves out of line, in an object of its own, so that a program that throws through it does not
// link the locales beside it.

#include <stdexcept>

namespace std {
inline namespace __1 {

void __throw_runtime_error(const char* message) { throw runtime_error(message); }

}  // namespace __1
}  // namespace std
