/*
 * Tokens come from two stores: a cursor, fresh_, that slides over the inline block, and a free
 * list used as a stack. takeChain draws on the list first, links what the cursor has left only
 * when the list is too short, and then grows. Returned chains are spliced in at the front.
 * Functions ending in Locked expect the caller to hold lock_, which is not recursive.
 */
#include "pipette/tokenizer/internal/token_pool.hpp"

#include <algorithm>
#include <mutex>

namespace pipette::tokenizer::internal {
namespace {

// The first block covers a typical pipe; later blocks double, so that a scan of n tokens makes
// O(log n) blocks.
constexpr std::size_t kFirstBlock = 16;

}  // namespace

TokenPool::TokenPool() noexcept
    : fresh_(reinterpret_cast<Token*>(inline_)),
      freshCount_(kInlineTokens),
      capacity_(kInlineTokens) {}

TokenPool::Run TokenPool::takeFresh(std::size_t most) noexcept {
  std::lock_guard lock(lock_);
  const std::size_t count = std::min(most, freshCount_);
  Token* const first = fresh_;
  fresh_ += count;
  freshCount_ -= count;
  return Run{first, count};
}

// Puts the tokens never handed out on the free list.
void TokenPool::linkFreshLocked() noexcept {
  if (freshCount_ == 0) return;
  // The first token pushed onto an empty list ends up at its back.
  if (free_ == nullptr) freeLast_ = fresh_;
  for (std::size_t i = 0; i < freshCount_; ++i) {
    fresh_[i].next = free_;
    free_ = &fresh_[i];
  }
  freeCount_ += freshCount_;
  fresh_ += freshCount_;
  freshCount_ = 0;
}

void TokenPool::growLocked(std::size_t atLeast) {
  // With capacity_ 16, a shortage of 5 makes 16 more tokens and a shortage of 24 makes 24.
  const std::size_t size = std::max({atLeast, kFirstBlock, capacity_});
  auto block = std::make_unique_for_overwrite<Token[]>(size);
  if (free_ == nullptr) freeLast_ = &block[0];
  for (std::size_t i = 0; i < size; ++i) {
    block[i].next = free_;
    free_ = &block[i];
  }
  freeCount_ += size;
  capacity_ += size;
  blocks_.push_back(std::move(block));
}

TokenPool::Chain TokenPool::takeChain(std::size_t count) {
  std::lock_guard lock(lock_);
  if (freeCount_ < count) linkFreshLocked();
  if (freeCount_ < count) growLocked(count - freeCount_);
  Token* const head = free_;
  freeCount_ -= count;
  if (freeCount_ == 0) {  // the whole free list, whose last token already ends it
    // freeLast_ goes stale here; whichever function next fills the empty list sets it again.
    free_ = nullptr;
    return Chain{head, freeLast_, count};
  }
  Token* last = head;
  for (std::size_t i = 1; i < count; ++i) last = last->next;
  free_ = last->next;
  // Without this cut, the taker's chain would run on into the free list.
  last->next = nullptr;
  return Chain{head, last, count};
}

void TokenPool::giveChain(Token* head) noexcept {
  if (head == nullptr) return;
  // The walk happens before the lock is taken, so a long chain does not hold up other threads.
  Chain chain{head, head, 1};
  while (chain.last->next != nullptr) {
    chain.last = chain.last->next;
    ++chain.count;
  }
  giveChain(chain);
}

void TokenPool::giveChain(const Chain& chain) noexcept {
  if (chain.head == nullptr) return;
  std::lock_guard lock(lock_);
  if (free_ == nullptr) freeLast_ = chain.last;
  chain.last->next = free_;
  free_ = chain.head;
  freeCount_ += chain.count;
}

void TokenPool::giveToken(Token* token) noexcept {
  token->next = nullptr;
  giveChain(Chain{token, token, 1});
}

std::size_t TokenPool::capacity() const {
  std::lock_guard lock(lock_);
  return capacity_;
}

}  // namespace pipette::tokenizer::internal
