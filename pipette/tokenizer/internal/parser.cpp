#include "pipette/tokenizer/internal/parser.hpp"

#include <array>

#include "pipette/base/utf8.hpp"
#include "pipette/tokenizer/internal/helpers.hpp"
#include "pipette/tokenizer/internal/word_index.hpp"

namespace pipette::tokenizer::internal {
namespace {

// For each byte, whether it is one of defaultWhiteSpaces: one constant table that every
// configuration shares, since none changes its whitespace.
constexpr std::array<bool, 256> kIsDefaultWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (const char c : defaultWhiteSpaces) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

}  // namespace

parsing::parsing(const Configuration& t, std::string_view input) noexcept
    : t_(t), lease_(t.pool), input_(input) {}

parsing::~parsing() {
  // An exception left the scan (or nobody took the chain): its tokens go back with the lease's.
  if (head_ == nullptr) return;
  t_.pool.giveChain(TokenPool::Chain{head_, ptr_, static_cast<std::size_t>(n_)});
}

ScannedChain parsing::release() noexcept {
  ScannedChain chain{head_, ptr_, n_, tail_, static_cast<std::int64_t>(pos_)};
  head_ = nullptr;
  return chain;
}

bool parsing::match(std::string_view word) noexcept {
  if (word.empty() || static_cast<unsigned char>(word[0]) != curr()) return false;
  if (word.size() > input_.size() - pos_) return false;
  // Words are short and most candidates differ within their first bytes: a plain loop beats a
  // call to memcmp here.
  const char* in = input_.data() + pos_;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (word[i] != in[i]) return false;
  }
  pos_ += word.size();
  return true;
}

[[gnu::always_inline]] inline void parsing::emmitToken(TokenKey key, std::string_view value,
                                                       std::size_t offset, std::int64_t line,
                                                       const StringSettings* string,
                                                       bool terminated) {
  // Taken first: if that fails (out of memory), nothing has changed.
  Token* const token = lease_.take();
  token->id = n_;
  token->key = key;
  token->value = value;
  token->line = line;
  token->offset = static_cast<std::int64_t>(offset);
  token->indent = indent_;
  token->string = string;
  token->terminated = terminated;
  token->prev = ptr_;
  token->next = nullptr;
  if (ptr_ != nullptr) {
    ptr_->next = token;
  } else {
    head_ = token;
  }
  ptr_ = token;
  ++n_;
  indent_ = {};
}

void parsing::parse() {
  frames_.push_back(Frame::scan({}));
  while (!frames_.empty()) {
    if (frames_.back().isQuote) {
      runQuote();
    } else {
      runScan();
    }
  }
}

// The scan loop of one frame. Returns when the frame has ended (and is popped) or when a quoted
// string began (a quote frame is pushed; this frame goes on at the top of its loop afterwards).
void parsing::runScan() {
  const std::span<const tokenRef> stopKeys = frames_.back().stopKeys;
  const WordLookup words = t_.words.lookup();
  for (;;) {
    if (!stopKeys.empty() && ptr_ != nullptr) {
      for (const tokenRef& stop : stopKeys) {
        if (ptr_->key == stop.Key) {
          frames_.pop_back();  // a nested scan that found its end records no tail
          return;
        }
      }
    }
    parseWhitespace();
    if (atEnd()) break;
    if (parseToken(words)) continue;
    if (parseKeyword()) continue;
    if (parseNumber()) continue;
    if (parseQuote()) return;
    if ((t_.flags & fStopOnUnknown) != 0) break;
    parseUnknown();
  }
  if (!indent_.empty()) tail_ = indent_;
  frames_.pop_back();
}

[[gnu::always_inline]] inline void parsing::parseWhitespace() noexcept {
  // On locals: the line counter's stores could otherwise alias the input's size and position.
  const std::size_t start = pos_;
  const std::size_t size = input_.size();
  const char* const data = input_.data();
  std::size_t pos = start;
  std::int64_t line = line_;
  while (pos < size && kIsDefaultWhiteSpace[static_cast<unsigned char>(data[pos])]) {
    if (data[pos] == newLine) ++line;
    ++pos;
  }
  if (pos != start) {
    pos_ = pos;
    line_ = line;
    indent_ = std::string_view(data + start, pos - start);
  }
}

[[gnu::always_inline]] inline bool parsing::parseToken(const WordLookup& words) {
  const WordMatch match = words.longestAt(input_, pos_);
  if (match.word == nullptr) return false;
  emmitToken(match.word->Key, match.word->Token(), pos_, line_, nullptr);
  pos_ += match.size;
  return true;
}

bool parsing::parseKeyword() {
  // What each ASCII byte may be in a keyword: a letter anywhere, `_` anywhere with the
  // underscore flag, a digit after the first byte with the digit flag. On locals, as in
  // parseWhitespace.
  constexpr std::uint8_t kLetter = 1;
  constexpr std::uint8_t kUnderscore = 2;
  constexpr std::uint8_t kDigit = 4;
  static constexpr std::array<std::uint8_t, 128> kKeywordByte = [] {
    std::array<std::uint8_t, 128> table{};
    for (unsigned b = 0; b < 128; ++b) {
      if (isAsciiLetter(static_cast<unsigned char>(b))) table[b] = kLetter;
      if (isNumberByte(static_cast<unsigned char>(b))) table[b] = kDigit;
    }
    table['_'] = kUnderscore;
    return table;
  }();
  const std::uint8_t first =
      kLetter | ((t_.flags & fAllowKeywordUnderscore) != 0 ? kUnderscore : 0);
  const std::uint8_t later = first | ((t_.flags & fAllowNumberInKeyword) != 0 ? kDigit : 0);
  const std::size_t start = pos_;
  const std::size_t size = input_.size();
  const char* const data = input_.data();
  std::size_t pos = start;
  while (pos < size) {
    const auto b = static_cast<unsigned char>(data[pos]);
    if (b < 0x80) {
      if ((kKeywordByte[b] & (pos == start ? first : later)) == 0) break;
      ++pos;
    } else {
      const base::Utf8Char c = base::decodeUtf8(input_, pos);
      if (!c.valid || !isLetter(c.code)) break;
      pos += c.size;
    }
  }
  if (pos == start) return false;
  pos_ = pos;
  emmitToken(TokenKeyword, std::string_view(data + start, pos - start), start, line_, nullptr);
  return true;
}

bool parsing::parseNumber() {
  const bool underscore = (t_.flags & fAllowNumberUnderscore) != 0;
  const std::size_t start = pos_;
  int stage = 0;
  bool needDigit = true;
  while (!atEnd()) {
    const unsigned char b = curr();
    if (isNumberByte(b)) {
      if (stage == 0) stage = stageCoefficient;
      needDigit = false;
      ++pos_;
    } else if (b == '_' && underscore) {
      if (stage != stageCoefficient) break;
      ++pos_;
    } else if (needDigit) {
      break;
    } else if (b == '.') {
      if (stage != stageCoefficient) break;
      stage = stageMantissa;
      needDigit = true;
      ++pos_;
    } else if ((b == 'e' || b == 'E') && (stage == stageCoefficient || stage == stageMantissa)) {
      bool onSign = false;
      if (peek(1) == '+' || peek(1) == '-') {
        ++pos_;
        onSign = true;
      }
      if (!isNumberByte(peek(1))) {
        if (onSign) --pos_;
        break;
      }
      stage = stagePower;
      needDigit = true;
      ++pos_;
    } else {
      break;
    }
  }
  if (stage == 0) return false;
  emmitToken(stage == stageCoefficient ? TokenInteger : TokenFloat,
             input_.substr(start, pos_ - start), start, line_, nullptr);
  return true;
}

bool parsing::parseQuote() {
  const std::size_t start = pos_;
  for (const StringSettings* kind : t_.quotes) {
    if (!match(kind->StartToken)) continue;
    frames_.push_back(Frame::quoted(kind, start, line_));
    return true;
  }
  return false;
}

void parsing::parseUnknown() {
  emmitToken(TokenUnknown, input_.substr(pos_, 1), pos_, line_, nullptr);
  ++pos_;
}

const tokenRef* parsing::matchInject(const StringSettings& kind, TokenKey& endKey) noexcept {
  for (const QuoteInjectSettings& inject : kind.Injects) {
    for (const tokenRef& word : t_.words.wordsOf(inject.StartKey)) {
      if (match(word.Token())) {
        endKey = inject.EndKey;
        return &word;
      }
    }
  }
  return nullptr;
}

// Reads the quoted string of the top frame. Returns when the string has ended (its last token is
// emitted and the frame popped) or when an inject opened (a nested scan frame is pushed; this
// frame resumes after it).
void parsing::runQuote() {
  // Copied, not referenced: pushing a nested frame may move the stack.
  Frame frame = frames_.back();
  const StringSettings& kind = *frame.quote;
  if (frame.resumeAfterInject) {
    frame.start = pos_;
    frame.line = line_;
    frame.resumeAfterInject = false;
  }
  const unsigned char escape = static_cast<unsigned char>(kind.EscapeSymbol);
  bool terminated = false;
  while (!atEnd()) {
    if (frame.escapePending) {
      frame.escapePending = false;
    } else if (escape != 0 && curr() == escape) {
      frame.escapePending = true;
    } else if (match(kind.EndToken)) {
      terminated = true;
      break;
    } else if (!kind.Injects.empty()) {
      const std::size_t wordStart = pos_;
      TokenKey endKey = 0;
      if (const tokenRef* word = matchInject(kind, endKey)) {
        emmitToken(TokenStringFragment, input_.substr(frame.start, wordStart - frame.start),
                   frame.start, frame.line, &kind);
        emmitToken(word->Key, word->Token(), wordStart, line_, nullptr);
        frame.cut = true;
        frame.resumeAfterInject = true;
        frames_.back() = frame;
        frames_.push_back(Frame::scan(t_.words.wordsOf(endKey)));
        return;
      }
    }
    if (curr() == static_cast<unsigned char>(newLine)) ++line_;
    ++pos_;
  }
  emmitToken(frame.cut ? TokenStringFragment : TokenString,
             input_.substr(frame.start, pos_ - frame.start), frame.start, frame.line, &kind,
             terminated);
  frames_.pop_back();
}

}  // namespace pipette::tokenizer::internal
