// token_pool.hpp: the recycling store of Token records of one Tokenizer.
//
// Internal to the lexer, not part of the public interface. Tokens are made in blocks and never
// given back to the system before the pool dies. A free token's fields other than `next` hold
// whatever its last use left (or nothing yet): the scanner sets every field of a token as it
// emits it (parser.cpp), so neither giving back nor making a block clears anything. The first
// block lives inside the pool itself, so that a configuration that scans one short text
// allocates no tokens at all; its tokens are handed out side by side as they come (takeFresh),
// without being linked first, until they are all out. A scan takes its tokens through a
// TokenLease (token_lease.hpp). Every operation is safe for concurrent use: one lock guards the
// free list and the first block, and each operation takes it once, whether it moves one token or
// a whole chain.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "pipette/tokenizer/internal/spin_lock.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer::internal {

class TokenPool {
 public:
  TokenPool() noexcept;
  TokenPool(const TokenPool&) = delete;
  TokenPool& operator=(const TokenPool&) = delete;

  // A chain of tokens linked through `next`: its first and last token and their number.
  struct Chain {
    Token* head = nullptr;
    Token* last = nullptr;
    std::size_t count = 0;
  };

  // Takes `count` tokens (count >= 1), linked through `next` with the last one's `next` null.
  // Their other fields are to be set before use. Makes a new block when the pool has too few.
  [[nodiscard]] Chain takeChain(std::size_t count);

  // Up to `most` tokens that were never handed out, side by side in memory and not linked:
  // [first, first + count). Nothing (count 0) once the pool's first block is handed out. Their
  // fields are to be set before use, as with takeChain.
  struct Run {
    Token* first = nullptr;
    std::size_t count = 0;
  };
  [[nodiscard]] Run takeFresh(std::size_t most) noexcept;

  // Gives back every token from `head` along `next` (the whole chain). Tokens that are linked
  // through `prev` only are not followed.
  void giveChain(Token* head) noexcept;
  // Gives back a chain whose last token and length the caller knows, without walking it.
  // REQUIRES: chain.head is null, or chain.count tokens from it along `next` end at chain.last.
  void giveChain(const Chain& chain) noexcept;
  // Gives back one token; its `next` is not read.
  void giveToken(Token* token) noexcept;

  // The number of token records this pool has made so far (free or in use).
  [[nodiscard]] std::size_t capacity() const;

 private:
  void growLocked(std::size_t atLeast);
  void linkFreshLocked() noexcept;

  static constexpr std::size_t kInlineTokens = 16;

  mutable SpinLock lock_;
  // Room for the first block. Tokens are plain records (implicit-lifetime types), so this bytes
  // array provides them without the cost of initialising every field of every one.
  alignas(Token) std::byte inline_[kInlineTokens * sizeof(Token)];
  Token* fresh_ = nullptr;  // the tokens of the first block never handed out, in a row
  std::size_t freshCount_ = 0;
  Token* free_ = nullptr;
  Token* freeLast_ = nullptr;  // the last token of the free list, when it is not empty
  std::size_t freeCount_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::unique_ptr<Token[]>> blocks_;
};

}  // namespace pipette::tokenizer::internal
