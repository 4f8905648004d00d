// stream.hpp: the walkable result of a scan.
//
// A Stream is a cursor over the chain of tokens that Tokenizer::ParseString made. It walks the
// chain forward, rests on the shared sentinel undefToken past the end, and gives every token back
// to the Tokenizer's pool when it is closed. The stream owns its tokens from the scan until
// Close(); it closes itself when destroyed, so every way out of a scope closes it.
//
// The usual walk:
//   Stream s = t->ParseString(text);
//   while (s.IsValid()) {
//     const Token* token = s.Current();
//     s.GoNext();
//     use(*token);
//   }
//
// Lifetime: REQUIRES that the Tokenizer and the scanned text outlive every read of a token, and
// the Tokenizer outlive the stream. Tokens must not be read after Close(): a later scan may reuse
// their records. Thread safety: a stream and its tokens are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "pipette/tokenizer/export.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer {

class Tokenizer;
namespace internal {
class TokenPool;
}  // namespace internal

class PIPETTE_API Stream {
 public:
  // An empty, closed stream.
  Stream() = default;
  Stream(const Stream&) = delete;  // the tokens have one owner
  Stream& operator=(const Stream&) = delete;
  // Moving hands the tokens over and leaves `other` empty and closed.
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;
  ~Stream() { Close(); }

  // True while the current token is not the sentinel.
  [[nodiscard]] bool IsValid() const noexcept { return current_ != nullptr; }

  // The current token, or &undefToken when there is none.
  [[nodiscard]] const Token* Current() const noexcept {
    return current_ != nullptr ? current_ : &undefToken;
  }

  // One step forward. From the last token the stream moves onto the sentinel (remembering that
  // token as Prev()); a further step from the sentinel returns to it. With a history size other
  // than 0, a token more than that many places behind the current one is given back to the pool.
  // Returns this stream.
  Stream& GoNext() {
    // The usual step, onto the next token with every token kept, is inline; the rest is not.
    if (current_ != nullptr && current_->next != nullptr && historySize_ == 0) {
      current_ = current_->next;
      return *this;
    }
    return goNextOther();
  }

  // Gives every token of the chain back to the pool and leaves the stream empty. Closing an
  // empty or closed stream does nothing.
  void Close() noexcept;

  // How many tokens behind the current one the stream keeps; 0 (the default) keeps all.
  Stream& SetHistorySize(std::int64_t size) noexcept {
    historySize_ = size < 0 ? 0 : size;
    return *this;
  }
  [[nodiscard]] std::int64_t HistorySize() const noexcept { return historySize_; }

  // The number of tokens in the chain.
  [[nodiscard]] std::int64_t Len() const noexcept { return len_; }
  // The first token of the chain, or &undefToken when it is empty or closed.
  [[nodiscard]] const Token* Head() const noexcept {
    return head_ != nullptr ? head_ : &undefToken;
  }
  // The token that was current when the walk stepped past the end, or null.
  [[nodiscard]] const Token* Prev() const noexcept { return prev_; }
  // The whitespace after the last token (a view of the input).
  [[nodiscard]] std::string_view WsTail() const noexcept { return wsTail_; }
  // The number of input bytes the scan consumed: the input's length when it ran to the end.
  [[nodiscard]] std::int64_t Parsed() const noexcept { return parsed_; }

 private:
  friend class Tokenizer;
  Stream(internal::TokenPool* pool, Token* head, Token* last, std::int64_t len,
         std::string_view wsTail, std::int64_t parsed) noexcept
      : pool_(pool),
        len_(len),
        current_(head),
        head_(head),
        last_(last),
        wsTail_(wsTail),
        parsed_(parsed) {}
  Stream& goNextOther();
  void dropHead() noexcept;

  internal::TokenPool* pool_ = nullptr;  // the pool of the Tokenizer that scanned the tokens
  std::int64_t len_ = 0;
  Token* current_ = nullptr;  // null stands for undefToken
  Token* prev_ = nullptr;
  Token* head_ = nullptr;
  Token* last_ = nullptr;  // the chain's last token, so that Close need not walk to it
  std::string_view wsTail_;
  std::int64_t parsed_ = 0;
  std::int64_t historySize_ = 0;
};

}  // namespace pipette::tokenizer
