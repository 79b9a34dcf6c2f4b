// The folder iterators of std::filesystem over opendir and readdir, and the refresh of a directory_entry. An entry
// that an iterator makes knows what kind of file it names from the folder alone; the rest it learns when asked.

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <stack>

#include "filesystem_failure.h"

_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM

namespace {

file_type type_of_entry(unsigned char type) {
  switch (type) {
    case DT_REG: return file_type::regular;
    case DT_DIR: return file_type::directory;
    case DT_LNK: return file_type::symlink;
    case DT_BLK: return file_type::block;
    case DT_CHR: return file_type::character;
    case DT_FIFO: return file_type::fifo;
    case DT_SOCK: return file_type::socket;
    default: return file_type::none;
  }
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool skips_denied(directory_options options) {
  return (options & directory_options::skip_permission_denied) != directory_options::none;
}

}  // namespace

// One open folder and the entry that it is at.
class __dir_stream {
 public:
  // Opens the folder and goes to its first entry. A folder that may not be read is left closed, without an error,
  // when the options say so.
  __dir_stream(const path& root, directory_options options, error_code& error) : __root_(root) {
    error.clear();
    if (!(__folder_ = opendir(root.c_str()))) {
      if (!(errno == EACCES && skips_denied(options))) error = last_error();
      return;
    }
    advance(error);
  }
  __dir_stream(const __dir_stream&) = delete;
  __dir_stream& operator=(const __dir_stream&) = delete;
  ~__dir_stream() { close(); }

  bool good() const { return __folder_ != nullptr; }

  // Whether there is a next entry; at the end, or on an error, the folder is closed.
  bool advance(error_code& error) {
    error.clear();
    for (;;) {
      errno = 0;
      const dirent* found = readdir(__folder_);
      if (!found) {
        if (errno) error = last_error();
        close();
        return false;
      }
      if (is_dot_or_dot_dot(found->d_name)) continue;
      __entry_.__assign_iter_entry(__root_ / found->d_name,
                                   directory_entry::__create_iter_result(type_of_entry(found->d_type)));
      return true;
    }
  }

  directory_entry __entry_;

 private:
  void close() {
    if (__folder_) closedir(__folder_);
    __folder_ = nullptr;
  }

  DIR* __folder_ = nullptr;
  path __root_;
};

directory_iterator::directory_iterator(const path& p, error_code* code, directory_options options) {
  Failure failure("in directory_iterator::directory_iterator(...)", code, &p);
  error_code error;
  __imp_ = make_shared<__dir_stream>(p, options, error);
  if (error || !__imp_->good()) __imp_.reset();
  if (error) failure.report(error);
}

directory_iterator& directory_iterator::__increment(error_code* code) {
  if (code) code->clear();
  error_code error;
  if (!__imp_->advance(error)) {
    path last = __imp_->__entry_.path();
    __imp_.reset();
    if (error) Failure("in directory_iterator::operator++()", code, &last).report(error);
  }
  return *this;
}

const directory_entry& directory_iterator::__dereference() const { return __imp_->__entry_; }

struct recursive_directory_iterator::__shared_imp {
  std::stack<__dir_stream> __stack_;
  directory_options __options_;
};

recursive_directory_iterator::recursive_directory_iterator(const path& p, directory_options options, error_code* code)
    : __imp_(), __rec_(true) {
  Failure failure("in recursive_directory_iterator", code, &p);
  error_code error;
  auto imp = make_shared<__shared_imp>();
  imp->__options_ = options;
  imp->__stack_.emplace(p, options, error);
  if (error)
    failure.report(error);
  else if (imp->__stack_.top().good())
    __imp_ = std::move(imp);
}

directory_options recursive_directory_iterator::options() const { return __imp_->__options_; }

int recursive_directory_iterator::depth() const { return __imp_->__stack_.size() - 1; }

const directory_entry& recursive_directory_iterator::__dereference() const { return __imp_->__stack_.top().__entry_; }

// To the next entry of the innermost folder that has one; the iterator ends when none has.
void recursive_directory_iterator::__advance(error_code* code) {
  auto& stack = __imp_->__stack_;
  error_code error;
  while (!stack.empty()) {
    if (stack.top().advance(error)) return;
    if (error) {
      path folder = stack.top().__entry_.path().parent_path();
      __imp_.reset();
      return Failure("in recursive_directory_iterator::operator++()", code, &folder).report(error);
    }
    stack.pop();
  }
  __imp_.reset();
}

// Into the folder of the current entry, if it is one to go into and has entries; whether it went.
bool recursive_directory_iterator::__try_recursion(error_code* code) {
  const directory_entry& entry = __dereference();
  const bool follow = (__imp_->__options_ & directory_options::follow_directory_symlink) != directory_options::none;
  error_code error;
  bool is_folder = follow ? entry.is_directory(error) : entry.symlink_status(error).type() == file_type::directory;
  if (error || !is_folder) return false;
  path folder = entry.path();
  __dir_stream inside(folder, __imp_->__options_, error);
  if (error) {
    __imp_.reset();
    Failure("in recursive_directory_iterator::operator++()", code, &folder).report(error);
    return true;
  }
  if (!inside.good()) return false;
  __imp_->__stack_.emplace(folder, __imp_->__options_, error);
  return true;
}

recursive_directory_iterator& recursive_directory_iterator::__increment(error_code* code) {
  if (code) code->clear();
  if (std::exchange(__rec_, true) && __try_recursion(code)) return *this;
  __advance(code);
  return *this;
}

void recursive_directory_iterator::__pop(error_code* code) {
  if (code) code->clear();
  __imp_->__stack_.pop();
  if (__imp_->__stack_.empty())
    __imp_.reset();
  else
    __advance(code);
}

// What the entry names, following a link to what it reaches.
error_code directory_entry::__do_refresh() noexcept {
  __data_.__reset();
  error_code error;
  file_status status = __symlink_status(__p_, &error);
  if (!status_known(status)) {
    __data_.__reset();
    return error;
  }
  if (_VSTD_FS::is_symlink(status)) {
    __data_.__sym_perms_ = status.permissions();
    status = __status(__p_, &error);
    if (!status_known(status)) {
      __data_.__reset();
      return error;
    }
    __data_.__type_ = status.type();
    __data_.__non_sym_perms_ = status.permissions();
    if (!_VSTD_FS::exists(status)) {
      __data_.__cache_type_ = directory_entry::_RefreshSymlinkUnresolved;
      return error_code();
    }
    __data_.__cache_type_ = directory_entry::_RefreshSymlink;
  } else {
    __data_.__type_ = status.type();
    __data_.__non_sym_perms_ = status.permissions();
    __data_.__cache_type_ = directory_entry::_RefreshNonSymlink;
  }
  if (_VSTD_FS::exists(status)) {
    struct stat info;
    if (stat(__p_.c_str(), &info) != 0) return last_error();
    if (_VSTD_FS::is_regular_file(status)) __data_.__size_ = info.st_size;
    __data_.__nlink_ = info.st_nlink;
    __data_.__write_time_ = __last_write_time(__p_, &error);
  }
  return error;
}

_LIBCPP_END_NAMESPACE_FILESYSTEM
