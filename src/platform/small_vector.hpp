// A vector that keeps its first few elements inside itself: code that usually holds a handful
// of values (the captures of one match) stores them without touching the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// Up to `N` elements live in the object; more move everything to one heap block, which is kept
// until the vector is destroyed. Elements are contiguous either way. Appending may move the
// elements, so references into the vector do not survive an append.
template <class T, std::size_t N>
class SmallVector {
  static_assert(N > 0);

 public:
  SmallVector() noexcept {}  // the inline room stays uninitialised until used
  SmallVector(const SmallVector& other) { append_all(other.begin(), other.end()); }
  SmallVector(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) { take(std::move(other)); }
  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) {
      clear();
      append_all(other.begin(), other.end());
    }
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      clear();
      release_heap();
      take(std::move(other));
    }
    return *this;
  }
  ~SmallVector() {
    clear();
    release_heap();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) grow();
    T* slot = std::construct_at(data() + size_, std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  void push_back(T value) { emplace_back(std::move(value)); }

  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }

 private:
  T* data() { return heap_ ? heap_ : std::launder(reinterpret_cast<T*>(inline_)); }
  const T* data() const { return heap_ ? heap_ : std::launder(reinterpret_cast<const T*>(inline_)); }

  void grow() {
    const std::size_t capacity = capacity_ * 2;
    T* block = static_cast<T*>(::operator new (capacity * sizeof(T), std::align_val_t{alignof(T)}));
    std::uninitialized_move(begin(), end(), block);
    std::destroy(begin(), end());
    release_heap();
    heap_ = block;
    capacity_ = capacity;
  }
  void release_heap() {
    if (heap_ == nullptr) return;
    ::operator delete (heap_, std::align_val_t{alignof(T)});
    heap_ = nullptr;
    capacity_ = N;
  }
  template <class It>
  void append_all(It first, It last) {
    for (; first != last; ++first) emplace_back(*first);
  }
  // Called on an empty vector without a heap block.
  void take(SmallVector&& other) {
    if (other.heap_ != nullptr) {
      heap_ = std::exchange(other.heap_, nullptr);
      capacity_ = std::exchange(other.capacity_, N);
      size_ = std::exchange(other.size_, 0);
      return;
    }
    std::uninitialized_move(other.begin(), other.end(), data());
    size_ = other.size_;
    other.clear();
  }

  alignas(T) std::byte inline_[N * sizeof(T)];
  T* heap_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
};

}  // namespace platform
