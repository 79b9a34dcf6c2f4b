// std::filesystem::path: its parts, its elements and how they compare, and the lexical forms. A path is POSIX's: no
// root name, a root directory when it begins with a slash, and names between runs of slashes, the last one empty
// when the path ends with a slash after a name.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM

namespace {

using View = string_view;
constexpr char kSeparator = '/';
constexpr View kDot = ".", kDotDot = "..";

// Where the names begin: after the leading slashes.
size_t names_begin(View text) {
  size_t first = text.find_first_not_of(kSeparator);
  return first == View::npos ? text.size() : first;
}

bool is_rooted(View text) { return !text.empty() && text.front() == kSeparator; }

// The name that starts at `begin`, up to the next separator.
View name_at(View text, size_t begin) {
  size_t end = text.find(kSeparator, begin);
  return text.substr(begin, end == View::npos ? View::npos : end - begin);
}

// The names of the path, the empty one after a trailing separator among them.
std::vector<View> names_of(View text) {
  std::vector<View> names;
  for (size_t at = names_begin(text); at < text.size();) {
    View name = name_at(text, at);
    names.push_back(name);
    size_t after = at + name.size(), next = text.find_first_not_of(kSeparator, after);
    if (next == View::npos) {
      if (after < text.size()) names.push_back(text.substr(after, 0));
      break;
    }
    at = next;
  }
  return names;
}

View filename_of(View text) {
  if (names_begin(text) == text.size() || text.back() == kSeparator) return text.substr(text.size(), 0);
  size_t last = text.rfind(kSeparator);
  return text.substr(last == View::npos ? 0 : last + 1);
}

// Where a name's extension begins: at its last dot, unless that is its first character or the name is a dot or two.
size_t extension_begin(View name) {
  if (name == kDot || name == kDotDot) return name.size();
  size_t dot = name.rfind('.');
  return dot == View::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

path::__string_view path::__root_name() const { return __string_view(__pn_).substr(0, 0); }

path::__string_view path::__root_directory() const { return __string_view(__pn_).substr(0, is_rooted(__pn_) ? 1 : 0); }

path::__string_view path::__root_path_raw() const { return __root_directory(); }

path::__string_view path::__relative_path() const { return __string_view(__pn_).substr(names_begin(__pn_)); }

// The path without its last element, and without the separators before that, but for those of the root directory.
path::__string_view path::__parent_path() const {
  __string_view text = __pn_;
  size_t begin = names_begin(text);
  if (begin == text.size()) return text;
  std::vector<View> names = names_of(text);
  size_t end = names.back().data() - text.data();
  while (end > begin && text[end - 1] == kSeparator) --end;
  return text.substr(0, end);
}

path::__string_view path::__filename() const { return filename_of(__pn_); }

path::__string_view path::__stem() const {
  __string_view name = filename_of(__pn_);
  return name.substr(0, extension_begin(name));
}

path::__string_view path::__extension() const {
  __string_view name = filename_of(__pn_);
  return name.substr(extension_begin(name));
}

// By the root directory first, then name by name, each as the strings compare.
int path::__compare(__string_view other) const {
  __string_view self = __pn_;
  bool self_rooted = is_rooted(self), other_rooted = is_rooted(other);
  if (self_rooted != other_rooted) return self_rooted ? 1 : -1;
  std::vector<View> mine = names_of(self), theirs = names_of(other);
  for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    if (int order = mine[i].compare(theirs[i])) return order;
  }
  if (mine.size() == theirs.size()) return 0;
  return mine.size() < theirs.size() ? -1 : 1;
}

path& path::replace_extension(const path& replacement) {
  __string_view extension = __extension();
  if (!extension.empty()) __pn_.erase(extension.data() - __pn_.data());
  if (!replacement.empty()) {
    if (replacement.native().front() != '.') __pn_ += '.';
    __pn_ += replacement.native();
  }
  return *this;
}

path path::lexically_normal() const {
  if (__pn_.empty()) return *this;
  std::vector<View> kept;
  bool ends_in_separator = false;
  for (View name : names_of(__pn_)) {
    if (name.empty() || name == kDot) {
      ends_in_separator = true;
    } else if (name == kDotDot && !kept.empty() && kept.back() != kDotDot) {
      kept.pop_back();
      ends_in_separator = true;
    } else if (name == kDotDot && kept.empty() && is_rooted(__pn_)) {
      ends_in_separator = true;
    } else {
      kept.push_back(name);
      ends_in_separator = false;
    }
  }
  if (!kept.empty() && kept.back() == kDotDot) ends_in_separator = false;
  string_type normal = is_rooted(__pn_) ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) normal += kSeparator;
    normal += kept[i];
  }
  if (ends_in_separator && !kept.empty()) normal += kSeparator;
  if (normal.empty()) normal = kDot;
  return normal;
}

path path::lexically_relative(const path& base) const {
  if (is_absolute() != base.is_absolute() || (!has_root_directory() && base.has_root_directory())) return path();
  std::vector<View> mine = names_of(__pn_), theirs = names_of(base.__pn_);
  size_t common = 0;
  while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common]) ++common;
  if (common == mine.size() && common == theirs.size()) return kDot;
  int up = 0;
  for (size_t i = common; i < theirs.size(); ++i) {
    if (theirs[i] == kDotDot)
      --up;
    else if (!theirs[i].empty() && theirs[i] != kDot)
      ++up;
  }
  if (up < 0) return path();
  if (up == 0 && (common == mine.size() || mine[common].empty())) return kDot;
  path relative;
  for (int i = 0; i < up; ++i) relative /= kDotDot;
  for (size_t i = common; i < mine.size(); ++i) relative /= path(string_type(mine[i]));
  return relative;
}

// The iterator's element is the root directory, a name or the empty name after a trailing separator; at the end it
// points past the path.
path::iterator path::begin() const {
  iterator it;
  it.__path_ptr_ = this;
  __string_view text = __pn_;
  if (text.empty()) {
    it.__state_ = iterator::_AtEnd;
    it.__entry_ = text.substr(0, 0);
  } else if (is_rooted(text)) {
    it.__state_ = iterator::_InRootDir;
    it.__entry_ = text.substr(0, 1);
  } else {
    it.__state_ = iterator::_InFilenames;
    it.__entry_ = name_at(text, 0);
  }
  it.__stashed_elem_.__assign_view(it.__entry_);
  return it;
}

path::iterator path::end() const {
  iterator it;
  it.__state_ = iterator::_AtEnd;
  it.__path_ptr_ = this;
  it.__entry_ = __string_view(__pn_).substr(__pn_.size(), 0);
  return it;
}

path::iterator& path::iterator::__increment() {
  __string_view text = __path_ptr_->native();
  size_t after = __state_ == _InRootDir ? 1 : __entry_.data() - text.data() + __entry_.size();
  size_t next = text.find_first_not_of(kSeparator, after);
  if (__state_ == _InTrailingSep || (next == __string_view::npos && __state_ == _InRootDir) || after == text.size()) {
    __state_ = _AtEnd;
    __entry_ = text.substr(text.size(), 0);
  } else if (next == __string_view::npos) {
    __state_ = _InTrailingSep;  // the empty name, at the separators after the last name
    __entry_ = text.substr(after, 0);
  } else {
    __state_ = _InFilenames;
    __entry_ = name_at(text, next);
  }
  __stashed_elem_.__assign_view(__entry_);
  return *this;
}

path::iterator& path::iterator::__decrement() {
  __string_view text = __path_ptr_->native();
  size_t begin = names_begin(text);
  size_t at = __entry_.data() - text.data();
  bool at_trailing_end = __state_ == _AtEnd && at > begin && text.back() == kSeparator;
  if (at_trailing_end) {
    // The last element is the empty name, just after the name before the separators.
    size_t end = text.find_last_not_of(kSeparator);
    __state_ = _InTrailingSep;
    __entry_ = text.substr(end + 1, 0);
  } else {
    size_t end = at;
    while (end > begin && text[end - 1] == kSeparator) --end;
    if (end <= begin) {
      __state_ = _InRootDir;
      __entry_ = text.substr(0, 1);
    } else {
      size_t start = text.rfind(kSeparator, end - 1);
      start = start == __string_view::npos ? 0 : start + 1;
      __state_ = _InFilenames;
      __entry_ = text.substr(start, end - start);
    }
  }
  __stashed_elem_.__assign_view(__entry_);
  return *this;
}

size_t hash_value(const path& p) noexcept {
  size_t seed = 0;
  for (const path& element : p) seed = __hash_combine(seed, hash<string_view>()(element.native()));
  return seed;
}

_LIBCPP_END_NAMESPACE_FILESYSTEM
