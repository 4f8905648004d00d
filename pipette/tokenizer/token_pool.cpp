#include "pipette/tokenizer/token_pool.hpp"

#include <algorithm>

namespace pipette::tokenizer {
namespace {

// The first block covers a typical pipe; later blocks double, so that a scan of n tokens makes
// O(log n) blocks.
constexpr std::size_t kFirstBlock = 16;

}  // namespace

TokenPool::TokenPool() noexcept {
  Token* const tokens = reinterpret_cast<Token*>(inline_);
  for (std::size_t i = 0; i < kInlineTokens; ++i) {
    tokens[i].next = free_;
    free_ = &tokens[i];
  }
  freeCount_ = kInlineTokens;
  capacity_ = kInlineTokens;
}

void TokenPool::growLocked(std::size_t atLeast) {
  const std::size_t size = std::max({atLeast, kFirstBlock, capacity_});
  auto block = std::make_unique_for_overwrite<Token[]>(size);
  for (std::size_t i = 0; i < size; ++i) {
    block[i].next = free_;
    free_ = &block[i];
  }
  freeCount_ += size;
  capacity_ += size;
  blocks_.push_back(std::move(block));
}

Token* TokenPool::takeChain(std::size_t count) {
  std::lock_guard lock(mutex_);
  if (freeCount_ < count) growLocked(count - freeCount_);
  Token* const head = free_;
  freeCount_ -= count;
  if (freeCount_ == 0) {  // the whole free list, whose last token already ends it
    free_ = nullptr;
    return head;
  }
  Token* last = head;
  for (std::size_t i = 1; i < count; ++i) last = last->next;
  free_ = last->next;
  last->next = nullptr;
  return head;
}

void TokenPool::giveChain(Token* head) noexcept {
  if (head == nullptr) return;
  std::size_t count = 1;
  Token* last = head;
  while (last->next != nullptr) {
    last = last->next;
    ++count;
  }
  std::lock_guard lock(mutex_);
  last->next = free_;
  free_ = head;
  freeCount_ += count;
}

std::size_t TokenPool::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

}  // namespace pipette::tokenizer
