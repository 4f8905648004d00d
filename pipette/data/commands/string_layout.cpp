// The string commands that cut, rebuild or lay out the value: split, replace, strpad, strrepeat,
// substr, wordwrap.
//
// Lengths, widths and positions are bytes of the value. split and replace find their separator
// with SubstringSearcher, in time linear in the value and the separator. Every command that
// builds a string from counts (replace, strpad, strrepeat, wordwrap) computes the result's length
// first, without overflow, and fails with "result too large" above kMaxResultSize before it
// allocates; split does the same for the memory of its list (each piece's string object and
// bytes).
//
// Choices where the commands' definition leaves the result open:
//   - strrepeat without an argument fails with "missing argument for repeat command", and with a
//     negative count (only a float argument beyond the 64-bit range reads as one) with "repeat
//     count must not be negative".
//   - substr with a negative start behaves as with start 0; start plus length saturates at the
//     largest 64-bit integer, so the result always lies within the value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "pipette/base/utf8.hpp"
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/substring_search.hpp"
#include "pipette/data/text/word_wrap.hpp"

namespace pipette::data::string_layout_family {
namespace {

using base::decodeUtf8;

constexpr std::uint64_t kUint64Max = std::numeric_limits<std::uint64_t>::max();

constexpr std::string_view kDefaultPadText = " ";
constexpr std::string_view kDefaultPadType = "right";
constexpr std::string_view kDefaultBreak = "\n";

[[nodiscard]] std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
  return b > kUint64Max - a ? kUint64Max : a + b;
}

[[nodiscard]] std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) noexcept {
  return a != 0 && b > kUint64Max / a ? kUint64Max : a * b;
}

[[nodiscard]] bool tooLarge(std::uint64_t size) noexcept {
  return size > kResultSizeLimit;
}

// The number of characters (UTF-8 sequences; an invalid byte is one) of `value`.
std::size_t countCharacters(std::string_view value) noexcept {
  if (base::isAscii(value)) return value.size();
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < value.size(); ++count) pos += decodeUtf8(value, pos).size;
  return count;
}

// The number of occurrences of the searcher's pattern of `size` bytes, found left to right
// without overlap.
std::size_t countOccurrences(std::string_view value, const SubstringSearcher& search,
                             std::size_t size) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = search.find(value); pos != std::string_view::npos;
       pos = search.find(value, pos + size)) {
    ++count;
  }
  return count;
}

// The memory a list of `pieces` strings holding `bytes` bytes in all may take.
std::uint64_t listFootprint(std::size_t pieces, std::size_t bytes) noexcept {
  return saturatingAdd(saturatingMultiply(pieces, sizeof(std::string)), bytes);
}

// split with an empty separator: one string per character, the bytes of an invalid one as they
// are. The empty value gives an empty list.
Result splitCharacters(std::string_view value) {
  const std::size_t count = countCharacters(value);
  if (tooLarge(listFootprint(count, value.size()))) return resultTooLarge();
  Strings pieces;
  pieces.reserve(count);
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t size = decodeUtf8(value, pos).size;
    pieces.emplace_back(value.substr(pos, size));
    pos += size;
  }
  return Value(std::move(pieces));
}

// split with a separator: the pieces between its occurrences, empty ones included.
Result splitAtSeparator(std::string_view value, std::string_view separator) {
  const SubstringSearcher search(separator);
  const std::size_t count = countOccurrences(value, search, separator.size()) + 1;
  if (tooLarge(listFootprint(count, value.size()))) return resultTooLarge();
  Strings pieces;
  pieces.reserve(count);
  std::size_t begin = 0;
  for (std::size_t pos = search.find(value); pos != std::string_view::npos;
       pos = search.find(value, begin)) {
    pieces.emplace_back(value.substr(begin, pos - begin));
    begin = pos + separator.size();
  }
  pieces.emplace_back(value.substr(begin));
  return Value(std::move(pieces));
}

// replace with an empty search text: the replacement before every character and at the end.
Result insertBetweenCharacters(std::string_view value, std::string_view replacement) {
  const std::size_t count = countCharacters(value);
  const std::uint64_t size =
      saturatingAdd(value.size(), saturatingMultiply(count + 1, replacement.size()));
  if (tooLarge(size)) return resultTooLarge();
  std::string out;
  out.reserve(size);
  out.append(replacement);
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t charSize = decodeUtf8(value, pos).size;
    out.append(value.substr(pos, charSize));
    out.append(replacement);
    pos += charSize;
  }
  return Value(std::move(out));
}

Result replaceOccurrences(std::string_view value, std::string_view search,
                          std::string_view replacement) {
  const SubstringSearcher searcher(search);
  const std::size_t count = countOccurrences(value, searcher, search.size());
  if (count == 0) return Value(value);
  // count * search.size() is at most value.size(), so the subtraction cannot wrap.
  const std::uint64_t size = saturatingAdd(value.size() - count * search.size(),
                                           saturatingMultiply(count, replacement.size()));
  if (tooLarge(size)) return resultTooLarge();
  std::string out;
  out.reserve(size);
  std::size_t begin = 0;
  for (std::size_t pos = searcher.find(value); pos != std::string_view::npos;
       pos = searcher.find(value, begin)) {
    out.append(value.substr(begin, pos - begin));
    out.append(replacement);
    begin = pos + search.size();
  }
  out.append(value.substr(begin));
  return Value(std::move(out));
}

// Appends `count` copies of `text` by doubling the copied run, so that a short text repeated
// often takes few copies. REQUIRES: capacity for the copies is reserved, so that appending the
// buffer's own bytes never moves them, and count * text.size() does not overflow.
void appendRepeated(std::string& out, std::string_view text, std::uint64_t count) {
  if (count == 0 || text.empty()) return;
  const std::size_t start = out.size();
  const std::size_t total = count * text.size();
  out.append(text);
  const auto copied = [&] { return out.size() - start; };
  while (copied() <= total - copied()) out.append(out.data() + start, copied());
  out.append(out.data() + start, total - copied());
}

// The most wordWrap can write: each byte as up to three (an invalid byte becomes U+FFFD) and at
// most one break per word, and a word has at least one byte.
std::uint64_t wordWrapSizeBound(std::string_view value, std::string_view br) noexcept {
  return saturatingAdd(saturatingMultiply(value.size(), 3),
                       saturatingMultiply(value.size(), br.size()));
}

}  // namespace

Result stringSplit(CommandArguments args, std::string_view value) {
  if (args.empty()) return missingArgument("split");
  const std::string_view separator = args[0].text;
  if (separator.empty()) return splitCharacters(value);
  return splitAtSeparator(value, separator);
}

Result stringReplace(CommandArguments args, std::string_view value) {
  if (args.size() < 2) return missingArgument("replace");
  const std::string_view search = args[0].text;
  const std::string_view replacement = args[1].text;
  if (search.empty()) return insertBetweenCharacters(value, replacement);
  return replaceOccurrences(value, search, replacement);
}

// strpad: the pad text repeated (length - value length) times on the side the pad type names,
// "left", "both" (the odd repetition on the right) or, for any other type, the right. The pad
// text is never cut, so a pad text of several bytes can make the result longer than the length.
Result stringPad(CommandArguments args, std::string_view value) {
  if (args.empty()) return missingArgument("pad");
  const std::int64_t length = args[0].integer;
  if (length < 0) return Error{"pad length must be greater than 0", ErrorCode::InvalidArgument};
  if (static_cast<std::uint64_t>(length) <= value.size()) return Value(value);
  const std::uint64_t count = static_cast<std::uint64_t>(length) - value.size();
  const std::string_view padText = args.size() >= 2 ? args[1].text : kDefaultPadText;
  const std::string_view padType = args.size() >= 3 ? args[2].text : kDefaultPadType;
  const std::uint64_t size = saturatingAdd(value.size(), saturatingMultiply(count, padText.size()));
  if (tooLarge(size)) return resultTooLarge();
  std::uint64_t before = 0;
  if (padType == "left") {
    before = count;
  } else if (padType == "both") {
    before = count / 2;
  }
  std::string out;
  out.reserve(size);
  appendRepeated(out, padText, before);
  out.append(value);
  appendRepeated(out, padText, count - before);
  return Value(std::move(out));
}

Result stringRepeat(CommandArguments args, std::string_view value) {
  if (args.empty()) return missingArgument("repeat");
  const std::int64_t count = args[0].integer;
  if (count < 0) return Error{"repeat count must not be negative", ErrorCode::InvalidArgument};
  const std::uint64_t size = saturatingMultiply(static_cast<std::uint64_t>(count), value.size());
  if (tooLarge(size)) return resultTooLarge();
  std::string out;
  out.reserve(size);
  appendRepeated(out, value, static_cast<std::uint64_t>(count));
  return Value(std::move(out));
}

Result stringSubstring(CommandArguments args, std::string_view value) {
  if (args.empty()) return missingArgument("substring");
  const auto valueLength = static_cast<std::int64_t>(value.size());
  const std::int64_t start = std::max<std::int64_t>(args[0].integer, 0);
  if (start > valueLength) return Value(std::string());
  if (args.size() == 1) return Value(value.substr(static_cast<std::size_t>(start)));
  const std::int64_t length = args[1].integer;
  constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
  // start is not negative, so only the upper end can overflow.
  std::int64_t end = length > kInt64Max - start ? kInt64Max : start + length;
  if (end < 0) end += valueLength;
  if (end > valueLength) end = valueLength;
  if (start > end) return Value(std::string());
  return Value(
      value.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// wordwrap: a negative width reads as a width beyond any line.
Result stringWordWrap(CommandArguments args, std::string_view value) {
  if (args.empty())
    return Error{"missing arguments for wordwrap command", ErrorCode::MissingArgument};
  const auto width = static_cast<std::uint64_t>(args[0].integer);
  const std::string_view br = args.size() >= 2 ? args[1].text : kDefaultBreak;
  // Measure exactly only when the cheap bound does not already rule a too large result out.
  if (tooLarge(wordWrapSizeBound(value, br)) && tooLarge(wordWrapSize(value, width, br))) {
    return resultTooLarge();
  }
  return Value(wordWrap(value, width, br));
}

constexpr std::string_view kPadTypes[] = {"left", "right", "both"};

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdStringPad), 44, {"strpad", "stringpad"},
            {{"LENGTH", ArgKind::Integer},
             {"PAD", ArgKind::Text, true, "\" \""},
             {"TYPE", ArgKind::Word, true, "right", kPadTypes}},
            {.string = stringPad}),
    command(PIPETTE_COMMAND_KEY(PipeCmdStringRepeat), 45, {"strrepeat", "stringrepeat"},
            {{"COUNT", ArgKind::Integer}}, {.string = stringRepeat}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSubstring), 47, {"substr", "substring"},
            {{"START", ArgKind::Integer}, {"LENGTH", ArgKind::Integer, true}},
            {.string = stringSubstring}),
    command(PIPETTE_COMMAND_KEY(PipeCmdWordwrap), 48, {"wordwrap"},
            {{"WIDTH", ArgKind::Integer}, {"BREAK", ArgKind::Text, true, "\"\\n\""}},
            {.string = stringWordWrap}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSplit), 51, {"split"}, {{"SEPARATOR", ArgKind::Text}},
            {.string = stringSplit}),
    command(PIPETTE_COMMAND_KEY(PipeCmdReplace), 52, {"replace"},
            {{"SEARCH", ArgKind::Text}, {"REPLACEMENT", ArgKind::Text}}, {.string = stringReplace}),
};

}  // namespace pipette::data::string_layout_family
