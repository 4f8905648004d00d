// inline_buffer.hpp: a growable array of plain records that keeps its first N in place, and one
// that refers to constant records until more are added.
//
// Internal to pipette, not part of the public interface. A configuration is rebuilt for every
// pipe evaluation, so its tables live inside the Tokenizer object itself as long as they fit:
// building a vocabulary of the usual size then costs no allocation beyond the object's own. The
// evaluator groups a pipe's tokens into commands the same way, and the scanner keeps its stack of
// frames so. The room in place is left as its type's default initialisation leaves it: for a
// record without member initialisers, not initialised at all until a record is stored there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace pipette::base {

template <class T, std::size_t N>
class InlineBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "InlineBuffer holds plain records only");

 public:
  InlineBuffer() = default;
  // Not copied nor moved: data_ may point into the object itself.
  InlineBuffer(const InlineBuffer&) = delete;
  InlineBuffer& operator=(const InlineBuffer&) = delete;

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] T* data() noexcept { return data_; }
  [[nodiscard]] const T* data() const noexcept { return data_; }
  [[nodiscard]] T& operator[](std::size_t i) noexcept { return data_[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  [[nodiscard]] const T* begin() const noexcept { return data_; }
  [[nodiscard]] const T* end() const noexcept { return data_ + size_; }
  // REQUIRES: not empty.
  [[nodiscard]] T& back() noexcept { return data_[size_ - 1]; }

  // Room for `count` more records; returns where they go. Records already there do not move
  // unless the room grows.
  T* reserveMore(std::size_t count) {
    if (capacity_ - size_ < count) grow(count);
    return data_ + size_;
  }
  // REQUIRES: the records up to `size` were written after reserveMore.
  void setSize(std::size_t size) noexcept { size_ = size; }
  void push_back(const T& item) {
    *reserveMore(1) = item;
    ++size_;
  }
  // REQUIRES: not empty.
  void pop_back() noexcept { --size_; }

 private:
  void grow(std::size_t count) {
    const std::size_t capacity = std::max(size_ + count, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy(data_, data_ + size_, grown.get());
    heap_ = std::move(grown);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  std::array<T, N> inline_;
  std::unique_ptr<T[]> heap_;
  T* data_ = inline_.data();
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
};

// A run of plain records that refers to records kept elsewhere (a constant table) for as long
// as nothing is added to them, and copies them into an InlineBuffer of its own once something
// is: a configuration built often from constant tables copies none of them.
template <class T, std::size_t N>
class BorrowingBuffer {
 public:
  BorrowingBuffer() = default;
  BorrowingBuffer(const BorrowingBuffer&) = delete;
  BorrowingBuffer& operator=(const BorrowingBuffer&) = delete;

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] const T* data() const noexcept { return data_; }
  [[nodiscard]] const T& operator[](std::size_t i) const noexcept { return data_[i]; }

  // Refers to `records` instead of holding any. REQUIRES: size() is 0, and the records stay
  // unchanged and alive for as long as this buffer refers to them.
  void borrow(const T* records, std::size_t count) noexcept {
    data_ = records;
    size_ = count;
    borrowed_ = true;
  }
  // Room for `count` more records after the current ones; borrowed records are copied first.
  T* reserveMore(std::size_t count) {
    if (borrowed_) {
      std::copy(data_, data_ + size_, own_.reserveMore(size_));
      own_.setSize(size_);
      borrowed_ = false;
    }
    T* const more = own_.reserveMore(count);
    data_ = own_.data();
    return more;
  }
  // REQUIRES: the records up to `size` were written after reserveMore.
  void setSize(std::size_t size) noexcept {
    own_.setSize(size);
    size_ = size;
  }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
  bool borrowed_ = false;
  InlineBuffer<T, N> own_;
};

}  // namespace pipette::base
