// parser.hpp: the scanner, the state of one scan.
//
// Internal to the lexer, not part of the public interface: Tokenizer::ParseBytes makes a
// `parsing`, runs `parse`, and hands the chain it built to a new Stream.
//
// The scan loop tries, at each position: whitespace (which becomes the next token's indent),
// a defined word (longest first), a keyword, a number, a quoted string, and otherwise one
// unrecognised byte. A quoted string with injects runs a nested scan loop inside it. Nesting is
// kept on an explicit stack of frames rather than on the call stack, so that no input, however
// deeply its injects nest, can exhaust the stack; every byte is visited a bounded number of
// times, so a scan is linear in its input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/token.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::internal {

// Stages of the number scanner.
inline constexpr int stageCoefficient = 1;  // integer part
inline constexpr int stageMantissa = 2;     // fraction
inline constexpr int stagePower = 3;        // exponent

// A stack that keeps its first N elements inline, so that the usual shallow scan allocates
// nothing for it. The inline room is left uninitialised until an element is pushed into it (a
// scan is made for every evaluation, and most use one frame of the eight).
template <class T, std::size_t N>
class SmallStack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  SmallStack() noexcept {}  // NOLINT: the inline room is meant to stay uninitialised
  SmallStack(const SmallStack&) = delete;
  SmallStack& operator=(const SmallStack&) = delete;

  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] T& back() noexcept { return size_ <= N ? inline_[size_ - 1] : overflow_.back(); }
  void push_back(const T& item) {
    if (size_ < N) {
      new (&inline_[size_]) T(item);
    } else {
      overflow_.push_back(item);
    }
    ++size_;
  }
  void pop_back() noexcept {
    if (size_ > N) overflow_.pop_back();
    --size_;
  }

 private:
  union {
    T inline_[N];
  };
  std::vector<T> overflow_;
  std::size_t size_ = 0;
};

class parsing {
 public:
  // newParser: the state of a scan of `input` with configuration `t`; takes the pending token.
  parsing(Tokenizer& t, std::string_view input);
  parsing(const parsing&) = delete;
  parsing& operator=(const parsing&) = delete;
  // Gives back every token the scan still holds (the chain too, unless released).
  ~parsing();

  // Scans the whole input.
  void parse();

  // The results, after parse(). releaseHead() hands the chain over to the caller.
  [[nodiscard]] Token* releaseHead() noexcept;
  [[nodiscard]] Token* last() const noexcept { return ptr_; }
  [[nodiscard]] std::int64_t count() const noexcept { return n_; }
  [[nodiscard]] std::string_view tail() const noexcept { return tail_; }
  [[nodiscard]] std::int64_t parsed() const noexcept { return static_cast<std::int64_t>(pos_); }

 private:
  // One level of the scan: the scan loop (with the words that end a nested scan), or a quoted
  // string being read.
  struct Frame {
    bool isQuote = false;
    std::span<const tokenRef> stopKeys;     // scan loop: empty at the top level
    const StringSettings* quote = nullptr;  // quoted string: its kind
    std::size_t start = 0;                  // quoted string: start of the current piece
    bool escapePending = false;             // quoted string: the byte before was an escape
    bool resumeAfterInject = false;         // quoted string: a nested scan just returned
  };

  // Primitives. The current byte 0 stands for the end of the input, so a zero byte ends it.
  [[nodiscard]] unsigned char curr() const noexcept {
    return pos_ < input_.size() ? static_cast<unsigned char>(input_[pos_]) : 0;
  }
  [[nodiscard]] unsigned char peek(std::size_t ahead) const noexcept {
    return pos_ + ahead < input_.size() ? static_cast<unsigned char>(input_[pos_ + ahead]) : 0;
  }
  [[nodiscard]] bool atEnd() const noexcept { return curr() == 0; }
  bool match(std::string_view word) noexcept;
  void emmitToken();
  [[nodiscard]] Token* allocToken();
  void refill();

  // The two kinds of frame, each run until it ends or pushes a nested frame.
  void runScan();
  void runQuote();

  // Rules of the scan loop.
  void parseWhitespace() noexcept;
  bool parseToken();
  bool parseKeyword();
  bool parseNumber();
  bool parseQuote();
  void parseUnknown();
  const tokenRef* matchInject(const StringSettings& kind, TokenKey& endKey) noexcept;

  Tokenizer& t_;
  std::string_view input_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  Token* token_ = nullptr;  // the pending token
  Token* head_ = nullptr;
  Token* ptr_ = nullptr;  // the last emitted token
  std::int64_t n_ = 0;
  std::string_view tail_;
  SmallStack<Frame, 8> frames_;
  // Free tokens taken from the pool in one go: a run of never-used ones side by side
  // [run_, runEnd_), or a chain linked through `next` with its first, its last and how many (so
  // that it goes back without a walk).
  Token* run_ = nullptr;
  Token* runEnd_ = nullptr;
  Token* cache_ = nullptr;
  Token* cacheLast_ = nullptr;
  std::size_t cacheCount_ = 0;
  std::size_t refill_ = 16;
};

}  // namespace pipette::tokenizer::internal
