// token_lease.hpp: the tokens one scan takes from its pool, and gives back what it did not use.
//
// Internal to the lexer, not part of the public interface. A scan takes tokens one at a time, as
// it emits them; going to the pool (and its lock) for each would cost more than the rest of
// emitting, so the lease takes them in growing batches: while the pool's first block has tokens
// never handed out, a run of those side by side, and then chains from the free list, each twice
// as long as the last (up to kMaxBatch). When the lease ends it gives back every token it took
// and did not hand out, in one chain.
//
// A token from take() holds whatever its last use left: its taker sets every field.
#pragma once

#include <algorithm>
#include <cstddef>

#include "pipette/tokenizer/internal/token_pool.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer::internal {

class TokenLease {
 public:
  explicit TokenLease(TokenPool& pool) noexcept : pool_(pool) {}
  TokenLease(const TokenLease&) = delete;
  TokenLease& operator=(const TokenLease&) = delete;
  ~TokenLease();

  // One token, from this lease's batch or from a new batch. Throws std::bad_alloc when the pool
  // cannot grow; nothing changes then.
  [[nodiscard]] Token* take() {
    if (!ready()) takeBatch();
    return takeReady();
  }

  // The same in two steps, for a taker that must prepare before the pool is reached: whether a
  // token is at hand, a new batch (throws std::bad_alloc when the pool cannot grow; nothing
  // changes then), and a token at hand (REQUIRES: ready()).
  [[nodiscard]] bool ready() const noexcept { return run_ != runEnd_ || chain_.head != nullptr; }
  void refill() { takeBatch(); }
  [[nodiscard]] Token* takeReady() noexcept {
    if (run_ != runEnd_) return run_++;
    Token* const token = chain_.head;
    chain_.head = token->next;
    --chain_.count;
    return token;
  }

  // The largest number of tokens taken from the pool at once.
  static constexpr std::size_t kMaxBatch = 4096;

 private:
  void takeBatch();

  TokenPool& pool_;
  // The batch not yet handed out: never-used tokens side by side [run_, runEnd_), or a chain
  // linked through `next` (whose `last` and `count` let it go back without a walk).
  Token* run_ = nullptr;
  Token* runEnd_ = nullptr;
  TokenPool::Chain chain_;
  std::size_t nextBatch_ = 16;
};

}  // namespace pipette::tokenizer::internal
