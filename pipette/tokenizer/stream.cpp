/*
 * Handles the less usual steps of the walk and hands the token chain between streams and back to
 * the pool. The inline GoNext comes here at the end of the chain or when a history size is set,
 * and such a step may release the head. Close gives back whatever remains as one chain, so head_,
 * last_ and len_ must keep describing the same tokens.
 */
#include "pipette/tokenizer/stream.hpp"

#include <utility>

#include "pipette/tokenizer/internal/token_pool.hpp"

namespace pipette::tokenizer {

Stream::Stream(Stream&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      len_(std::exchange(other.len_, 0)),
      current_(std::exchange(other.current_, nullptr)),
      prev_(std::exchange(other.prev_, nullptr)),
      head_(std::exchange(other.head_, nullptr)),
      last_(std::exchange(other.last_, nullptr)),
      wsTail_(std::exchange(other.wsTail_, {})),
      parsed_(std::exchange(other.parsed_, 0)),
      historySize_(std::exchange(other.historySize_, 0)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    // Runs before pool_ is overwritten, so that the old tokens return to their own pool.
    Close();
    pool_ = std::exchange(other.pool_, nullptr);
    len_ = std::exchange(other.len_, 0);
    current_ = std::exchange(other.current_, nullptr);
    prev_ = std::exchange(other.prev_, nullptr);
    head_ = std::exchange(other.head_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    wsTail_ = std::exchange(other.wsTail_, {});
    parsed_ = std::exchange(other.parsed_, 0);
    historySize_ = std::exchange(other.historySize_, 0);
  }
  return *this;
}

Stream& Stream::goNextOther() {
  if (current_ != nullptr && current_->next != nullptr) {
    current_ = current_->next;
    // With a history size of 2 and the head at id 0, arriving at id 3 releases token 0. The head
    // is then behind current_, so dropHead finds a successor.
    if (historySize_ != 0 && current_->id - head_->id > historySize_) dropHead();
  } else if (current_ == nullptr) {
    // On the sentinel: step back onto the last token, if the walk has passed it.
    current_ = std::exchange(prev_, nullptr);
  } else {
    prev_ = std::exchange(current_, nullptr);
  }
  return *this;
}

void Stream::dropHead() noexcept {
  Token* const old = head_;
  head_ = old->next;
  head_->prev = nullptr;
  pool_->giveToken(old);
  --len_;
}

void Stream::Close() noexcept {
  // A default or moved-from stream has a null pool_, which this test keeps from being used.
  if (head_ != nullptr) {
    pool_->giveChain(internal::TokenPool::Chain{head_, last_, static_cast<std::size_t>(len_)});
  }
  head_ = nullptr;
  last_ = nullptr;
  current_ = nullptr;
  prev_ = nullptr;
  len_ = 0;
}

}  // namespace pipette::tokenizer
