// `Box<T>`: an owned, never-null pointer with value semantics (copies copy the pointee), for
// recursive records such as rule objects.
#pragma once

#include <concepts>
#include <memory>
#include <utility>

namespace platform {

template <class T>
class Box {
 public:
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }

  friend bool operator==(const Box& a, const Box& b) requires std::equality_comparable<T> { return *a == *b; }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace platform
