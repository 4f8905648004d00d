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

[[gnu::always_inline]] inline void parsing::linkToken(Token* token, ChainEnd& end, TokenKey key,
                                                      std::string_view value, std::size_t offset,
                                                      std::int64_t line,
                                                      const StringSettings* string,
                                                      bool terminated) noexcept {
  token->id = end.count;
  token->key = key;
  token->value = value;
  token->line = line;
  token->offset = static_cast<std::int64_t>(offset);
  token->indent = std::string_view(end.indentData, end.indentSize);
  token->string = string;
  token->terminated = terminated;
  token->prev = end.last;
  token->next = nullptr;
  if (end.last != nullptr) {
    end.last->next = token;
  } else {
    head_ = token;
  }
  end.last = token;
  ++end.count;
  end.indentData = nullptr;
  end.indentSize = 0;
}

void parsing::emmitToken(TokenKey key, std::string_view value, std::size_t offset,
                         std::int64_t line, const StringSettings* string, bool terminated) {
  // Taken first: if that fails (out of memory), nothing has changed.
  Token* const token = lease_.take();
  ChainEnd end{ptr_, n_, indent_.data(), indent_.size()};
  linkToken(token, end, key, value, offset, line, string, terminated);
  ptr_ = end.last;
  n_ = end.count;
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
  const std::string_view input = input_;
  const char* const data = input.data();
  const std::size_t size = input.size();
  const std::uint16_t flags = t_.flags;
  std::size_t pos = pos_;
  std::int64_t line = line_;
  ChainEnd end{ptr_, n_, indent_.data(), indent_.size()};
  // The locals back into the members: before a rule that works on the members, before the lease
  // goes to the pool (which may throw: the chain the members describe is then given back whole),
  // and on every way out.
  const auto store = [&] {
    pos_ = pos;
    line_ = line;
    ptr_ = end.last;
    n_ = end.count;
    indent_ = std::string_view(end.indentData, end.indentSize);
  };
  const auto emit = [&](TokenKey key, std::string_view value, std::size_t offset) {
    if (!lease_.ready()) {
      store();
      lease_.refill();
    }
    linkToken(lease_.takeReady(), end, key, value, offset, line, nullptr, true);
  };
  for (;;) {
    if (!stopKeys.empty() && end.last != nullptr) {
      for (const tokenRef& stop : stopKeys) {
        if (end.last->key == stop.Key) {
          store();
          frames_.pop_back();  // a nested scan that found its end records no tail
          return;
        }
      }
    }
    // Whitespace: the next token's indent.
    const std::size_t spaceStart = pos;
    while (pos < size && kIsDefaultWhiteSpace[static_cast<unsigned char>(data[pos])]) {
      if (data[pos] == newLine) ++line;
      ++pos;
    }
    if (pos != spaceStart) {
      end.indentData = data + spaceStart;
      end.indentSize = pos - spaceStart;
    }
    if (pos >= size || data[pos] == 0) break;
    // A defined word, the longest first.
    const WordMatch match = words.longestAt(input, pos);
    if (match.word != nullptr) {
      emit(match.word->Key, match.word->Token(), pos);
      pos += match.size;
      continue;
    }
    if (const std::size_t to = keywordEnd(pos); to != pos) {
      emit(TokenKeyword, std::string_view(data + pos, to - pos), pos);
      pos = to;
      continue;
    }
    bool isFloat = false;
    if (const std::size_t to = numberEnd(pos, isFloat); to != pos) {
      emit(isFloat ? TokenFloat : TokenInteger, std::string_view(data + pos, to - pos), pos);
      pos = to;
      continue;
    }
    store();
    if (parseQuote()) return;
    if ((flags & fStopOnUnknown) != 0) break;
    // One unrecognised byte.
    emit(TokenUnknown, std::string_view(data + pos, 1), pos);
    ++pos;
  }
  store();
  if (!indent_.empty()) tail_ = indent_;
  frames_.pop_back();
}

std::size_t parsing::keywordEnd(std::size_t start) const noexcept {
  // What each ASCII byte may be in a keyword: a letter anywhere, `_` anywhere with the
  // underscore flag, a digit after the first byte with the digit flag.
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
  return pos;
}

std::size_t parsing::numberEnd(std::size_t start, bool& isFloat) const noexcept {
  const bool underscore = (t_.flags & fAllowNumberUnderscore) != 0;
  const std::size_t size = input_.size();
  const char* const data = input_.data();
  // The byte at `i`; 0 past the end, as a zero byte ends the input.
  const auto at = [size, data](std::size_t i) -> unsigned char {
    return i < size ? static_cast<unsigned char>(data[i]) : 0;
  };
  std::size_t pos = start;
  int stage = 0;
  bool needDigit = true;
  while (at(pos) != 0) {
    const unsigned char b = at(pos);
    if (isNumberByte(b)) {
      if (stage == 0) stage = stageCoefficient;
      needDigit = false;
      ++pos;
    } else if (b == '_' && underscore) {
      if (stage != stageCoefficient) break;
      ++pos;
    } else if (needDigit) {
      break;
    } else if (b == '.') {
      if (stage != stageCoefficient) break;
      stage = stageMantissa;
      needDigit = true;
      ++pos;
    } else if ((b == 'e' || b == 'E') && (stage == stageCoefficient || stage == stageMantissa)) {
      // The exponent's sign, if any, then at least one digit; else the number ends before `e`.
      std::size_t digit = pos + 1;
      if (at(digit) == '+' || at(digit) == '-') ++digit;
      if (!isNumberByte(at(digit))) break;
      stage = stagePower;
      needDigit = true;
      pos = digit;
    } else {
      break;
    }
  }
  if (stage == 0) return start;
  isFloat = stage != stageCoefficient;
  return pos;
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
  // The end token's first byte, tested here before match is called: most bytes of a string are
  // not it. 0 for a kind without an end token, which no byte inside the input is.
  const unsigned char endFirst =
      kind.EndToken.empty() ? 0 : static_cast<unsigned char>(kind.EndToken[0]);
  bool terminated = false;
  while (!atEnd()) {
    if (frame.escapePending) {
      frame.escapePending = false;
    } else if (escape != 0 && curr() == escape) {
      frame.escapePending = true;
    } else if (curr() == endFirst && match(kind.EndToken)) {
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
