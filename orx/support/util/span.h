// A view of consecutive elements that someone else owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// What a view gives from its data() and size().
template <class View, class T>
class SpanAccess {
 public:
  constexpr bool empty() const { return view().size() == 0; }
  constexpr T* begin() const { return view().data(); }
  constexpr T* end() const { return view().data() + view().size(); }
  constexpr T& operator[](size_t index) const { return view().data()[index]; }
  constexpr T& front() const { return view().data()[0]; }
  constexpr T& back() const { return view().data()[view().size() - 1]; }

 private:
  constexpr const View& view() const { return static_cast<const View&>(*this); }
};

template <class T>
class Span : public SpanAccess<Span<T>, T> {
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
  constexpr Span drop_front(size_t count = 1) const { return {data_ + count, size_ - count}; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// A view for records that are made by the hundred thousand: its count is an int and it has no padding, so that the
// record can put a field of four bytes beside it, where a Span would leave those four bytes empty.
template <class T>
class __attribute__((packed, aligned(4))) CompactSpan : public SpanAccess<CompactSpan<T>, T> {
 public:
  constexpr CompactSpan() = default;
  constexpr CompactSpan(T* data, size_t size) : data_(data), size_(int32_t(size)) {}
  constexpr CompactSpan(Span<T> span) : CompactSpan(span.data(), span.size()) {}

  constexpr T* data() const { return data_; }
  constexpr int size() const { return size_; }

 private:
  T* data_ = nullptr;
  int32_t size_ = 0;
};
