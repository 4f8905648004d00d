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
//
// Every token enters the chain through linkToken, which sets each of its fields: the tokens come
// from the pool as their last use left them, and nothing else writes to them. The scan loop keeps
// the end of the chain, the position and the pending indent on locals while it runs (a token's
// stores could alias the members, so that every member would be read again after each token);
// the quoted-string rules work on the members, which the loop writes back before it hands over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pipette/base/inline_buffer.hpp"
#include "pipette/tokenizer/internal/configuration.hpp"
#include "pipette/tokenizer/internal/token_lease.hpp"
#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/token.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::internal {

// Stages of the number scanner.
inline constexpr int stageCoefficient = 1;  // integer part
inline constexpr int stageMantissa = 2;     // fraction
inline constexpr int stagePower = 3;        // exponent

// The result of a scan: its chain of tokens (null when it made none), their number, the
// whitespace after the last one, and the number of input bytes consumed.
struct ScannedChain {
  Token* head = nullptr;
  Token* last = nullptr;
  std::int64_t count = 0;
  std::string_view tail;
  std::int64_t parsed = 0;
};

class parsing {
 public:
  // newParser: the state of a scan of `input` with configuration `t`.
  parsing(const Configuration& t, std::string_view input) noexcept;
  parsing(const parsing&) = delete;
  parsing& operator=(const parsing&) = delete;
  // Gives back every token the scan still holds: the chain, unless released, and the lease's.
  ~parsing();

  // Scans the whole input.
  void parse();

  // The result, after parse(); the caller owns the chain from now on.
  [[nodiscard]] ScannedChain release() noexcept;

 private:
  // One level of the scan: the scan loop (with the words that end a nested scan), or a quoted
  // string being read. A plain record, so that the frame stack's room is not initialised.
  struct Frame {
    bool isQuote;
    std::span<const tokenRef> stopKeys;  // scan loop: empty at the top level
    const StringSettings* quote;         // quoted string: its kind
    std::size_t start;                   // quoted string: start of the current piece
    std::int64_t line;                   // quoted string: line of that start
    bool escapePending;                  // quoted string: the byte before was an escape
    bool resumeAfterInject;              // quoted string: a nested scan just returned
    bool cut;                            // quoted string: an inject cut it into fragments

    // A scan loop that ends after a token with one of the keys of `stopKeys` (none: at the end).
    static Frame scan(std::span<const tokenRef> stopKeys) noexcept {
      return Frame{false, stopKeys, nullptr, 0, 0, false, false, false};
    }
    // A quoted string of `kind` that starts at `start`, on `line`.
    static Frame quoted(const StringSettings* kind, std::size_t start, std::int64_t line) noexcept {
      return Frame{true, {}, kind, start, line, false, false, false};
    }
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
  // The end of the chain: its last token (null while it is empty), the number of its tokens,
  // and the whitespace scanned since that token, which becomes the next one's indent.
  struct ChainEnd {
    Token* last;
    std::int64_t count;
    // The pending indent as its two halves: kept apart, they stay in registers (a view written
    // as two words and read as one would wait for both stores).
    const char* indentData;
    std::size_t indentSize;
  };
  // Appends `token` to the chain that ends at `end`: the given fields, the pending indent, its id
  // and its neighbours; the chain's head when it is the first.
  void linkToken(Token* token, ChainEnd& end, TokenKey key, std::string_view value,
                 std::size_t offset, std::int64_t line, const StringSettings* string,
                 bool terminated) noexcept;
  // Appends a token to the chain of the members (ptr_, n_, indent_).
  void emmitToken(TokenKey key, std::string_view value, std::size_t offset, std::int64_t line,
                  const StringSettings* string, bool terminated = true);

  // The two kinds of frame, each run until it ends or pushes a nested frame.
  void runScan();
  void runQuote();

  // Rules of the scan loop. The keyword and number rules only measure: they return where the
  // token that starts at `start` ends (`start` itself when there is none), and the loop emits it.
  [[nodiscard]] std::size_t keywordEnd(std::size_t start) const noexcept;
  [[nodiscard]] std::size_t numberEnd(std::size_t start, bool& isFloat) const noexcept;
  bool parseQuote();
  const tokenRef* matchInject(const StringSettings& kind, TokenKey& endKey) noexcept;

  const Configuration& t_;
  TokenLease lease_;
  std::string_view input_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::string_view indent_;  // the whitespace before the next token
  Token* head_ = nullptr;
  Token* ptr_ = nullptr;  // the last emitted token
  std::int64_t n_ = 0;
  std::string_view tail_;
  base::InlineBuffer<Frame, 8> frames_;
};

}  // namespace pipette::tokenizer::internal
