// lexer_fuzzer: arbitrary bytes scanned by the lexer.
//
// Each input is scanned with four configurations: the pipe vocabulary (initTokenizer), an empty
// one, and a rich one, once with every flag and once without fStopOnUnknown: overlapping words,
// words of invalid UTF-8, a word longer than a block of copied words, four string kinds with
// escapes, DefaultStringEscapes, a kind without end token, and injects, among them one whose
// closing key has no words and one that closes at once. Every scan is walked to its end, past
// it and back, with every reading of every token taken, and closed twice; then the same input
// is scanned again on the same configuration, which must give the same tokens from recycled
// records without the pool growing, and once more with a history size that drops old tokens
// during the walk. The pipe vocabulary must also scan as the same groups defined one by one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/internal/configuration.hpp"
#include "pipette/tokenizer/stream.hpp"
#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/token.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace {

using pipette::fuzz::check;
using namespace pipette::tokenizer;

// Keys of the rich configuration.
constexpr TokenKey kBar = 1;
constexpr TokenKey kColon = 2;
constexpr TokenKey kInjectOpen = 3;
constexpr TokenKey kInjectClose = 4;
constexpr TokenKey kParenOpen = 5;
constexpr TokenKey kParenClose = 6;
constexpr TokenKey kWords = 7;
constexpr TokenKey kCompare = 8;
constexpr TokenKey kBraceOpen = 9;
constexpr TokenKey kBraceClose = 10;
constexpr TokenKey kSelfClosing = 11;
constexpr TokenKey kInvalidUtf8 = 12;
constexpr TokenKey kLongWord = 13;
constexpr TokenKey kNoWords = 99;

std::unique_ptr<Tokenizer> richTokenizer(bool stopOnUnknown) {
  auto t = Tokenizer::New();
  t->AllowKeywordUnderscore().AllowNumbersInKeyword().AllowNumberUnderscore();
  if (stopOnUnknown) t->StopOnUnknown();
  t->DefineTokens(kBar, {"|", "||"})
      .DefineTokens(kColon, {":"})
      .DefineTokens(kInjectOpen, {"${", "#{"})
      .DefineTokens(kInjectClose, {"}"})
      .DefineTokens(kParenOpen, {"("})
      .DefineTokens(kParenClose, {")"})
      .DefineTokens(kWords, {"let", "letter", "in", ""})
      .DefineTokens(kWords, {"le"})  // replaces the list that injects read; "let" still scans
      .DefineTokens(kCompare, {"==", "=", "=>", "!="})
      .DefineTokens(kBraceOpen, {"{{"})
      .DefineTokens(kBraceClose, {"}}"})
      .DefineTokens(kSelfClosing, {"\xc3\xa9"})  // é
      .DefineTokens(kInvalidUtf8, {"\xff\xfe", "\x80"})
      .DefineTokens(0, {"zero"})
      .DefineTokens(-3, {"neg"});
  t->DefineTokens(kLongWord, std::vector<std::string>{"~" + std::string(3000, 'x'), "~"});

  StringSettings& doubleQuoted = t->DefineStringToken(100, "\"", "\"").SetEscapeSymbol(BackSlash);
  doubleQuoted.SpecSymbols = DefaultStringEscapes();
  doubleQuoted.Injects = {{kInjectOpen, kInjectClose}, {kBraceOpen, kBraceClose}};
  StringSettings& singleQuoted = t->DefineStringToken(101, "'", "'");
  singleQuoted.Injects = {{kParenOpen, kParenClose}, {kCompare, kNoWords}};
  t->DefineStringToken(102, "<<", ">>").SetEscapeSymbol('^');
  StringSettings& backQuoted = t->DefineStringToken(103, "`", "");
  backQuoted.Injects = {{kSelfClosing, kSelfClosing}};
  t->DefineStringToken(104, "", "x");    // never used
  t->DefineStringToken(105, "\"", "!");  // shadowed by the first kind
  return t;
}

// What a walk saw of one token, to compare two scans of the same input.
struct Seen {
  TokenKey key;
  std::int64_t offset;
  std::int64_t line;
  std::size_t size;
  std::size_t indent;
  bool operator==(const Seen&) const = default;
};

bool isWhitespace(const Tokenizer& t, std::string_view text) {
  for (const char c : text) {
    if (t.WhiteSpaces().find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Every reading of one token, and what each must give.
void checkReadings(const Token& token) {
  const std::int64_t i = token.ValueInt();
  const double f = token.ValueFloat();
  if (token.key == TokenInteger) {
    check(i >= 0, "ValueInt of an integer token is not negative");
    check(f == static_cast<double>(i), "ValueFloat of an integer token is its ValueInt");
  } else if (token.key == TokenFloat) {
    check(f >= 0, "ValueFloat of a float token is neither negative nor NaN");
    if (f < 9223372036854775808.0) {
      check(i == static_cast<std::int64_t>(std::trunc(f)), "ValueInt truncates ValueFloat");
    } else {
      check(i == std::numeric_limits<std::int64_t>::min(), "ValueInt of a huge float");
    }
  } else {
    check(i == 0 && f == 0, "ValueInt and ValueFloat of other tokens are 0");
  }

  check(token.ValueString().data() == token.value.data(), "ValueString makes no copy");
  const UnescapedValue unescaped = token.ValueUnescaped();
  check(unescaped.size() <= token.value.size(), "unescaping never lengthens");
  if (token.string == nullptr) {
    check(unescaped.view().data() == token.value.data(), "a plain token reads unchanged");
  }
  check(token.ValueUnescapedString() == unescaped.view(), "ValueUnescapedString");

  const std::string debug = token.String();
  check(debug.starts_with("{\n\tId: ") && debug.ends_with("\n}"), "String's frame");
  check(debug.find(token.value) != std::string::npos, "String holds the value");
  check(token.Is(token.key) && !token.Is(TokenUndef), "Is");
}

// One token against the input it was scanned from.
void checkToken(const Tokenizer& t, const Token& token, std::string_view input) {
  check(token.key != TokenUndef, "no scanned token is undefined");
  check(token.line >= 1, "lines count from 1");
  check(token.offset >= 0, "offset");
  const auto offset = static_cast<std::size_t>(token.offset);
  check(offset <= input.size() && token.value.size() <= input.size() - offset,
        "the value lies inside the input");
  check(input.substr(offset, token.value.size()) == token.value, "the value is the input's");
  if (token.key < 0) {
    check(token.value.data() == input.data() + offset, "the value refers to the input");
  }
  check(token.indent.size() <= offset &&
            (token.indent.empty() ||
             token.indent.data() + token.indent.size() == input.data() + offset),
        "the indent is the input right before the token");
  check(isWhitespace(t, token.indent), "the indent is whitespace");
  const bool isString = token.key == TokenString || token.key == TokenStringFragment;
  check((token.string != nullptr) == isString, "only strings have a string kind");
  checkReadings(token);
}

// Scans `input`, walks the stream to its end, past it and back, checks every token and the
// stream, closes it twice, and returns what it saw.
std::vector<Seen> scanAndWalk(Tokenizer& t, std::string_view input, bool asBytes, bool hasInjects) {
  Stream s = asBytes ? t.ParseBytes(std::as_bytes(std::span(input.data(), input.size())))
                     : t.ParseString(input);
  check(s.Parsed() >= 0 && static_cast<std::size_t>(s.Parsed()) <= input.size(), "Parsed");
  const auto parsed = static_cast<std::size_t>(s.Parsed());
  if (parsed < input.size()) {
    check(input[parsed] == '\0' || (t.Flags() & fStopOnUnknown) != 0,
          "a scan stops early only at a zero byte or an unknown byte");
  }
  check(s.Head() == s.Current(), "a new stream stands on its head");

  std::vector<Seen> seen;
  const Token* last = nullptr;
  std::size_t end = 0;  // where the previous token ended
  while (s.IsValid()) {
    const Token* token = s.Current();
    s.GoNext();
    check(token->id == static_cast<std::int64_t>(seen.size()), "ids count from 0");
    check(token->prev == last && (last == nullptr || last->next == token), "links");
    checkToken(t, *token, input);
    check(static_cast<std::size_t>(token->offset) - token->indent.size() == end,
          "every byte is in a token or an indent");
    end = static_cast<std::size_t>(token->offset) + token->value.size();
    seen.push_back(
        {token->key, token->offset, token->line, token->value.size(), token->indent.size()});
    last = token;
  }
  check(s.Len() == static_cast<std::int64_t>(seen.size()), "Len counts the tokens");
  check(end <= parsed, "the tokens lie inside the scanned part");

  // Past the end: the sentinel, then back to the last token, then the sentinel again.
  check(s.Current() == &undefToken && s.Prev() == last, "the walk ends on the sentinel");
  s.GoNext();
  check(s.Current() == (last != nullptr ? last : &undefToken), "a step back from the sentinel");
  s.GoNext();
  check(!s.IsValid(), "and onto the sentinel again");

  const std::string_view tail = s.WsTail();
  check(isWhitespace(t, tail), "the tail is whitespace");
  // An inject left open at the end of the input hands its trailing whitespace to both the final
  // fragment's indent and the tail; everywhere else the tail is what follows the last token.
  if (!hasInjects) check(end + tail.size() == parsed, "the tail follows the last token");

  s.Close();
  s.Close();
  check(!s.IsValid() && s.Len() == 0 && s.Head() == &undefToken, "a closed stream is empty");
  return seen;
}

// A walk that keeps at most `history` tokens behind the current one.
void walkWithHistory(Tokenizer& t, std::string_view input, std::int64_t history) {
  Stream s = t.ParseString(input);
  s.SetHistorySize(history);
  std::int64_t id = 0;
  while (s.IsValid()) {
    check(s.Current()->id == id++, "ids with a history");
    check(s.Current()->id - s.Head()->id <= history, "the head is at most history behind");
    s.GoNext();
  }
  s.Close();
}

void scanWith(Tokenizer& t, std::string_view input, bool hasInjects) {
  const std::vector<Seen> first = scanAndWalk(t, input, false, hasInjects);
  const internal::TokenPool& pool = internal::Configuration::of(t).pool;
  const std::size_t capacity = pool.capacity();
  const std::vector<Seen> second = scanAndWalk(t, input, true, hasInjects);
  check(first == second, "a second scan gives the same tokens");
  check(pool.capacity() == capacity, "a second scan takes recycled tokens only");
  walkWithHistory(t, input, 1 + static_cast<std::int64_t>(input.size() % 3));
}

// The pipe vocabulary defined one group at a time, as initTokenizer's steps would without its
// compile-time layout: its word lists are filed unsorted, so the scanner walks them to the end
// instead of stopping at the first word that matches.
std::unique_ptr<Tokenizer> pipeGroupsOneByOne() {
  auto t = Tokenizer::New();
  t->AllowKeywordUnderscore().AllowNumbersInKeyword();
  for (const pipette::data::CommandGroup& group : pipette::data::commandGroups()) {
    t->DefineTokens(group.key, group.words);
  }
  t->DefineStringToken(pipette::data::PipeQuote, "\"", "\"")
      .SetEscapeSymbol(pipette::tokenizer::BackSlash);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  scanWith(*pipette::data::initTokenizer(), input, false);
  check(scanAndWalk(*pipette::data::initTokenizer(), input, false, false) ==
            scanAndWalk(*pipeGroupsOneByOne(), input, false, false),
        "the pipe vocabulary scans alike however its lists are filed");
  scanWith(*Tokenizer::New(), input, false);
  scanWith(*richTokenizer(true), input, true);
  scanWith(*richTokenizer(false), input, true);
  return 0;
}
