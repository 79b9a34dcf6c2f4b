// The folder iterators of std::filesystem over opendir and readdir, and the refresh of a directory_entry. An entry
// that an iterator makes knows what kind of file it names from the folder alone; the rest it learns when asked.

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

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

// One open folder and the entry that it is at. The headers name the class and hold it by a shared pointer; what it
// holds is ours.
class __dir_stream {
 public:
  // Opens the folder and goes to its first entry. A folder that may not be read is left closed, without an error,
  // when the options say so.
  __dir_stream(const path& folder, directory_options options, error_code& error) : folder_(folder) {
    error.clear();
    handle_ = opendir(folder.c_str());
    if (!handle_) {
      if (!(errno == EACCES && skips_denied(options))) error = last_error();
      return;
    }
    next(error);
  }
  __dir_stream(const __dir_stream&) = delete;
  __dir_stream& operator=(const __dir_stream&) = delete;
  ~__dir_stream() { close(); }

  bool is_open() const { return handle_ != nullptr; }
  const path& folder() const { return folder_; }
  const directory_entry& entry() const { return entry_; }

  // To the next entry, and whether there is one; at the end, or on an error, the folder is closed.
  bool next(error_code& error) {
    error.clear();
    for (;;) {
      errno = 0;
      const dirent* found = readdir(handle_);
      if (!found) {
        if (errno) error = last_error();
        close();
        return false;
      }
      if (is_dot_or_dot_dot(found->d_name)) continue;
      entry_.__assign_iter_entry(folder_ / found->d_name,
                                 directory_entry::__create_iter_result(type_of_entry(found->d_type)));
      return true;
    }
  }

 private:
  void close() {
    if (handle_) closedir(handle_);
    handle_ = nullptr;
  }

  path folder_;
  DIR* handle_ = nullptr;
  directory_entry entry_;
};

directory_iterator::directory_iterator(const path& p, error_code* code, directory_options options) {
  Failure failure("in directory_iterator::directory_iterator(...)", code, &p);
  error_code error;
  auto opened = make_shared<__dir_stream>(p, options, error);
  if (error)
    failure.report(error);
  else if (opened->is_open())
    __imp_ = std::move(opened);
}

directory_iterator& directory_iterator::__increment(error_code* code) {
  if (code) code->clear();
  error_code error;
  if (!__imp_->next(error)) {
    path last = __imp_->entry().path();
    __imp_.reset();
    if (error) Failure("in directory_iterator::operator++()", code, &last).report(error);
  }
  return *this;
}

const directory_entry& directory_iterator::__dereference() const { return __imp_->entry(); }

// The folders that a recursive iterator is inside, the outermost first; the innermost is at the current entry.
struct recursive_directory_iterator::__shared_imp {
  directory_options options;
  std::vector<std::unique_ptr<__dir_stream>> open;

  __dir_stream& innermost() { return *open.back(); }
};

recursive_directory_iterator::recursive_directory_iterator(const path& p, directory_options options, error_code* code)
    : __imp_(), __rec_(true) {
  Failure failure("in recursive_directory_iterator", code, &p);
  error_code error;
  auto walk = make_shared<__shared_imp>();
  walk->options = options;
  walk->open.push_back(std::make_unique<__dir_stream>(p, options, error));
  if (error)
    failure.report(error);
  else if (walk->innermost().is_open())
    __imp_ = std::move(walk);
}

directory_options recursive_directory_iterator::options() const { return __imp_->options; }

int recursive_directory_iterator::depth() const { return static_cast<int>(__imp_->open.size()) - 1; }

const directory_entry& recursive_directory_iterator::__dereference() const { return __imp_->innermost().entry(); }

// To the next entry of the innermost folder that has one; the iterator ends when none has.
void recursive_directory_iterator::__advance(error_code* code) {
  auto& open = __imp_->open;
  error_code error;
  while (!open.empty()) {
    if (open.back()->next(error)) return;
    if (error) {
      path folder = open.back()->folder();
      __imp_.reset();
      return Failure("in recursive_directory_iterator::operator++()", code, &folder).report(error);
    }
    open.pop_back();
  }
  __imp_.reset();
}

// Into the folder of the current entry, if it is one to go into and has entries; whether it went.
bool recursive_directory_iterator::__try_recursion(error_code* code) {
  const directory_entry& entry = __dereference();
  const bool follow = (__imp_->options & directory_options::follow_directory_symlink) != directory_options::none;
  error_code error;
  bool is_folder = follow ? entry.is_directory(error) : entry.symlink_status(error).type() == file_type::directory;
  if (error || !is_folder) return false;
  path folder = entry.path();
  auto inside = std::make_unique<__dir_stream>(folder, __imp_->options, error);
  if (error) {
    __imp_.reset();
    Failure("in recursive_directory_iterator::operator++()", code, &folder).report(error);
    return true;
  }
  if (!inside->is_open()) return false;
  __imp_->open.push_back(std::move(inside));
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
  __imp_->open.pop_back();
  if (__imp_->open.empty())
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
