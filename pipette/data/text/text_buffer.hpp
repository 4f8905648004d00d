// text_buffer.hpp: a text that grows as it is read, for a JSONSource to read into.
//
// Internal to pipette, not part of the public interface. The bytes are contiguous and grow by
// doubling through realloc, so that a large text (which the allocator maps on its own) grows by
// remapping its pages rather than by copying them into a block twice the size: holding a
// gigabyte read from a pipe takes about a gigabyte, not three.
//
//   TextBuffer text;
//   const ssize_t n = ::read(fd, text.room(65536), 65536);
//   if (n > 0) text.grow(static_cast<std::size_t>(n));
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

namespace pipette::data {

class TextBuffer {
 public:
  TextBuffer() noexcept = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { std::free(data_); }

  // The text; valid until the next call of room() or reserve().
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // Room for at least `bytes` more bytes after the text, for a read to fill. The text may move.
  // Throws std::bad_alloc when the memory cannot be had.
  [[nodiscard]] char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) {
      const std::size_t needed = size_ + bytes;
      resize(needed < 2 * capacity_ ? 2 * capacity_ : needed);
    }
    return data_ + size_;
  }
  // Room for a text of `total` bytes in all, taken at once (for a text whose length is known).
  void reserve(std::size_t total) {
    if (total > capacity_) resize(total);
  }
  // The first `bytes` of the room are text now. REQUIRES: room(bytes) or more was asked for.
  void grow(std::size_t bytes) noexcept { size_ += bytes; }

 private:
  void resize(std::size_t capacity) {
    void* const moved = std::realloc(data_, capacity);
    if (moved == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace pipette::data
