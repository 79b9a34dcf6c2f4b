// The error categories of <system_error> and std::system_error. The texts of the error numbers are strerror's; the
// numbers beyond the system's are unspecified, as the library whose headers QX ships says.

#include <string.h>

#include <system_error>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

// The system's error numbers are those below this, the host's.
constexpr int kLastErrorNumber = 4095;

bool is_error_number(int value) { return value <= kLastErrorNumber; }

class generic_error_category : public __do_message {
 public:
  const char* name() const noexcept override { return "generic"; }
  string message(int value) const override {
    return is_error_number(value) ? __do_message::message(value) : "unspecified generic_category error";
  }
};

// The system's errors are the generic ones, as far as the system has numbers.
class system_error_category : public __do_message {
 public:
  const char* name() const noexcept override { return "system"; }
  string message(int value) const override {
    return is_error_number(value) ? __do_message::message(value) : "unspecified system_category error";
  }
  error_condition default_error_condition(int value) const noexcept override {
    return error_condition(value, is_error_number(value) ? generic_category() : system_category());
  }
};

// Constant-initialised, so that they exist before any constructor of the program's runs, and never destroyed, so that
// they outlive every destructor too.
template <class Category>
union Lasting {
  Category category;
  constexpr Lasting() : category() {}
  ~Lasting() {}
};
Lasting<generic_error_category> generic_instance;
Lasting<system_error_category> system_instance;

}  // namespace

error_category::~error_category() noexcept {}

error_condition error_category::default_error_condition(int value) const noexcept {
  return error_condition(value, *this);
}

bool error_category::equivalent(int code, const error_condition& condition) const noexcept {
  return default_error_condition(code) == condition;
}

bool error_category::equivalent(const error_code& code, int condition) const noexcept {
  return *this == code.category() && code.value() == condition;
}

string __do_message::message(int value) const { return string(strerror(value)); }

const error_category& generic_category() noexcept { return generic_instance.category; }
const error_category& system_category() noexcept { return system_instance.category; }

string error_condition::message() const { return category().message(value()); }
string error_code::message() const { return category().message(value()); }

// "what: message", or the message alone when there is no what; a code that is no error adds nothing.
string system_error::__init(const error_code& code, string what) {
  if (code) {
    if (!what.empty()) what += ": ";
    what += code.message();
  }
  return what;
}

system_error::system_error(error_code code, const string& what) : runtime_error(__init(code, what)), __ec_(code) {}
system_error::system_error(error_code code, const char* what) : runtime_error(__init(code, what)), __ec_(code) {}
system_error::system_error(error_code code) : runtime_error(__init(code, "")), __ec_(code) {}
system_error::system_error(int value, const error_category& category, const string& what)
    : runtime_error(__init(error_code(value, category), what)), __ec_(value, category) {}
system_error::system_error(int value, const error_category& category, const char* what)
    : runtime_error(__init(error_code(value, category), what)), __ec_(value, category) {}
system_error::system_error(int value, const error_category& category)
    : runtime_error(__init(error_code(value, category), "")), __ec_(value, category) {}

system_error::~system_error() noexcept {}

void __throw_system_error(int value, const char* what) {
  throw system_error(error_code(value, system_category()), what);
}

_LIBCPP_END_NAMESPACE_STD
