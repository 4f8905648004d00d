#include "pipette/tokenizer/internal/parser.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "pipette/tokenizer/internal/helpers.hpp"
#include "pipette/tokenizer/utf8.hpp"

namespace pipette::tokenizer::internal {
namespace {

// The largest number of tokens taken from the pool in one go.
constexpr std::size_t kMaxRefill = 4096;

// The bits of a word head (wordHead) that a word of n bytes fills, for n up to 8.
constexpr std::uint64_t kHeadMask[9] = {0,
                                        0xFF,
                                        0xFFFF,
                                        0xFFFFFF,
                                        0xFFFFFFFF,
                                        0xFFFFFFFFFF,
                                        0xFFFFFFFFFFFF,
                                        0xFFFFFFFFFFFFFF,
                                        0xFFFFFFFFFFFFFFFF};

// The bytes of `input` from `pos` on (at least one) packed as wordHead packs a word: the eight
// bytes there in one load, or, near the end of an input of eight bytes or more, its last eight
// shifted down to those left.
std::uint64_t inputHead(std::string_view input, std::size_t pos) noexcept {
  const std::size_t left = input.size() - pos;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t head = 0;
    if (left >= 8) {
      std::memcpy(&head, input.data() + pos, 8);
      return head;
    }
    if (input.size() >= 8 && left != 0) {
      std::memcpy(&head, input.data() + input.size() - 8, 8);
      return head >> (8 * (8 - left));
    }
  }
  return wordHead(input.substr(pos));
}

// Whether the bytes of `word` past its first eight equal those of `in` (both `size` long). The
// tails of words are short, so a plain loop beats a call to memcmp.
bool sameTail(const char* word, const char* in, std::size_t size) noexcept {
  for (std::size_t i = 8; i < size; ++i) {
    if (word[i] != in[i]) return false;
  }
  return true;
}

}  // namespace

parsing::parsing(Tokenizer& t, std::string_view input) : t_(t), input_(input) {
  token_ = allocToken();
  token_->id = 0;
  token_->line = 1;
}

parsing::~parsing() {
  // The pending token, the unused run and the unused cache go back in one chain; so does the
  // emitted chain if nobody took it (an exception left the scan).
  TokenPool::Chain spare{token_, token_, 1};
  for (Token* t = run_; t != runEnd_; ++t) {
    spare.last->next = t;
    spare.last = t;
    ++spare.count;
  }
  spare.last->next = cache_;
  if (cache_ != nullptr) {
    spare.last = cacheLast_;
    spare.count += cacheCount_;
  }
  t_.freeChain(spare);
  if (head_ != nullptr) t_.freeChain(head_);
}

Token* parsing::releaseHead() noexcept {
  Token* const head = head_;
  head_ = nullptr;
  return head;
}

// Takes more tokens from the pool: the never-used ones side by side while there are any, then
// chains of them, each twice the size of the last.
void parsing::refill() {
  const TokenPool::Run run = t_.pool_.takeFresh(refill_);
  if (run.count != 0) {
    run_ = run.first;
    runEnd_ = run.first + run.count;
  } else {
    const TokenPool::Chain chain = t_.allocTokens(refill_);
    cache_ = chain.head;
    cacheLast_ = chain.last;
    cacheCount_ = chain.count;
  }
  refill_ = std::min(refill_ * 2, kMaxRefill);
}

[[gnu::always_inline]] inline Token* parsing::allocToken() {
  if (run_ == runEnd_ && cache_ == nullptr) refill();
  Token* token = nullptr;
  if (run_ != runEnd_) {
    token = run_++;
  } else {
    token = cache_;
    cache_ = token->next;
    --cacheCount_;
  }
  // The pool hands tokens out as they were left. Every rule that emits a token sets its key,
  // value and offset, and emitting sets its neighbours, id and line; what is left is cleared
  // here.
  token->next = nullptr;
  token->indent = {};
  token->string = nullptr;
  return token;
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

[[gnu::always_inline]] inline void parsing::emmitToken() {
  // The next pending token first: if taking it fails (out of memory), nothing has changed, and
  // the pending token is not at once in the chain and held apart (given back twice).
  Token* const next = allocToken();
  token_->prev = ptr_;
  if (ptr_ != nullptr) {
    ptr_->next = token_;
  } else {
    head_ = token_;
  }
  ptr_ = token_;
  ++n_;
  token_ = next;
  token_->id = n_;
  token_->line = line_;
}

void parsing::parse() {
  frames_.push_back(Frame{});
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
    if (parseToken()) continue;
    if (parseKeyword()) continue;
    if (parseNumber()) continue;
    if (parseQuote()) return;
    if ((t_.flags_ & fStopOnUnknown) != 0) break;
    parseUnknown();
  }
  if (!token_->indent.empty()) tail_ = token_->indent;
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
    token_->line = line;
    token_->indent = std::string_view(data + start, pos - start);
  }
}

[[gnu::always_inline]] inline bool parsing::parseToken() {
  // The longest word that the input continues with; among equal words the oldest definition.
  // Words of two bytes or more are listed by their first two bytes (with other pairs that hash
  // alike); in a list sorted longest first (equal lengths oldest first) the first word that
  // matches is the one, in any other the walk goes on to the end. A word's first eight bytes are
  // compared with the input's in one operation (see wordHead), any further bytes one by one.
  // Only when no such word matches can a word of one byte, which is listed by that byte, be the
  // match.
  const std::size_t left = input_.size() - pos_;
  const char* const in = input_.data() + pos_;
  const std::uint64_t head = inputHead(input_, pos_);
  const tokenRef* const refs = t_.refs_.data();
  const std::uint32_t* const links = t_.links_.data();
  const bool sorted = t_.sortedLists_;
  std::uint32_t best = kNoRef;
  std::size_t bestSize = 0;
  if (left >= 2) {
    for (std::uint32_t r = t_.index_[pairList(head)]; r != kNoRef; r = links[r]) {
      const tokenRef& ref = refs[r];
      const std::size_t size = ref.length;
      if (size > left || size < bestSize) continue;
      if (size <= 8) {
        if (((head ^ ref.head) & kHeadMask[size]) != 0) continue;
      } else if (head != ref.head || !sameTail(ref.bytes, in, size)) {
        continue;
      }
      if (size == bestSize && r > best) continue;  // an equal word defined later
      best = r;
      bestSize = size;
      if (sorted) break;
    }
  }
  if (best == kNoRef) {
    for (std::uint32_t r = t_.index_[curr()]; r != kNoRef; r = links[r]) {
      if (r < best) best = r;
    }
    if (best == kNoRef) return false;
    bestSize = 1;
  }
  const tokenRef& word = refs[best];
  token_->key = word.Key;
  token_->value = word.Token();
  token_->offset = static_cast<std::int64_t>(pos_);
  pos_ += bestSize;
  emmitToken();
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
      kLetter | ((t_.flags_ & fAllowKeywordUnderscore) != 0 ? kUnderscore : 0);
  const std::uint8_t later = first | ((t_.flags_ & fAllowNumberInKeyword) != 0 ? kDigit : 0);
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
      const Utf8Char c = decodeUtf8(input_, pos);
      if (!c.valid || !isLetter(c.code)) break;
      pos += c.size;
    }
  }
  if (pos == start) return false;
  pos_ = pos;
  token_->key = TokenKeyword;
  token_->value = std::string_view(data + start, pos - start);
  token_->offset = static_cast<std::int64_t>(start);
  emmitToken();
  return true;
}

bool parsing::parseNumber() {
  const bool underscore = (t_.flags_ & fAllowNumberUnderscore) != 0;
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
  token_->key = stage == stageCoefficient ? TokenInteger : TokenFloat;
  token_->value = input_.substr(start, pos_ - start);
  token_->offset = static_cast<std::int64_t>(start);
  emmitToken();
  return true;
}

bool parsing::parseQuote() {
  const std::size_t start = pos_;
  for (const StringSettings* kind : t_.quotes_) {
    if (!match(kind->StartToken)) continue;
    token_->key = TokenString;
    token_->offset = static_cast<std::int64_t>(start);
    token_->string = kind;
    Frame frame;
    frame.isQuote = true;
    frame.quote = kind;
    frame.start = start;
    frames_.push_back(frame);
    return true;
  }
  return false;
}

void parsing::parseUnknown() {
  token_->key = TokenUnknown;
  token_->value = input_.substr(pos_, 1);
  token_->offset = static_cast<std::int64_t>(pos_);
  ++pos_;
  emmitToken();
}

const tokenRef* parsing::matchInject(const StringSettings& kind, TokenKey& endKey) noexcept {
  for (const QuoteInjectSettings& inject : kind.Injects) {
    for (const tokenRef& word : t_.TokensOf(inject.StartKey)) {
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
    token_->key = TokenStringFragment;
    token_->offset = static_cast<std::int64_t>(pos_);
    token_->string = &kind;
    frame.start = pos_;
    frame.resumeAfterInject = false;
  }
  const unsigned char escape = static_cast<unsigned char>(kind.EscapeSymbol);
  while (!atEnd()) {
    if (frame.escapePending) {
      frame.escapePending = false;
    } else if (escape != 0 && curr() == escape) {
      frame.escapePending = true;
    } else if (match(kind.EndToken)) {
      break;
    } else if (!kind.Injects.empty()) {
      const std::size_t wordStart = pos_;
      TokenKey endKey = 0;
      if (const tokenRef* word = matchInject(kind, endKey)) {
        token_->key = TokenStringFragment;
        token_->value = input_.substr(frame.start, wordStart - frame.start);
        emmitToken();
        token_->key = word->Key;
        token_->value = word->Token();
        token_->offset = static_cast<std::int64_t>(wordStart);
        emmitToken();
        frame.resumeAfterInject = true;
        frames_.back() = frame;
        Frame nested;
        nested.stopKeys = t_.TokensOf(endKey);
        frames_.push_back(nested);
        return;
      }
    }
    if (curr() == static_cast<unsigned char>(newLine)) ++line_;
    ++pos_;
  }
  token_->value = input_.substr(frame.start, pos_ - frame.start);
  emmitToken();
  frames_.pop_back();
}

}  // namespace pipette::tokenizer::internal
