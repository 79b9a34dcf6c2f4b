// A view of consecutive elements that someone else owns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>

template <class T>
class Span {
 public:
  constexpr Span() = default;
  constexpr Span(T* data, size_t size) : data_(data), size_(size) {}

  // For parameters only: the list lives to the end of the call.
  template <class U = T, class = std::enable_if_t<std::is_const_v<U>>>
  constexpr Span(const std::initializer_list<std::remove_const_t<T>>& list) : Span(list.begin(), list.size()) {}

  template <class Container,
            class = std::enable_if_t<std::is_convertible_v<decltype(std::declval<Container&>().data()), T*>>>
  constexpr Span(Container&& container) : Span(container.data(), container.size()) {}

  constexpr T* data() const { return data_; }
  constexpr int size() const { return int(size_); }
  constexpr bool empty() const { return size_ == 0; }
  constexpr T* begin() const { return data_; }
  constexpr T* end() const { return data_ + size_; }
  constexpr T& operator[](size_t index) const { return data_[index]; }
  constexpr T& front() const { return data_[0]; }
  constexpr T& back() const { return data_[size_ - 1]; }
  constexpr Span drop_front(size_t count = 1) const { return {data_ + count, size_ - count}; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};
