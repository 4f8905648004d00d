// The string commands that add to the value or trim it: prefix, suffix and trim.
//
// prefix and suffix fail with "result too large" when the joined string would pass kMaxResultSize
// (limits.hpp), before anything is allocated.
//
// trim removes the White_Space characters (unicode.hpp) at both ends; a byte that begins no
// valid UTF-8 sequence is no white space and stops the trimming there.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pipette/base/utf8.hpp"
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/unicode.hpp"

namespace pipette::data::string_affix_family {
namespace {

using base::decodeUtf8;
using base::Utf8Char;

[[nodiscard]] bool isContinuationByte(char b) noexcept {
  return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// The length of the white space at the start of `value`.
std::size_t leadingWhiteSpace(std::string_view value) noexcept {
  std::size_t pos = 0;
  while (pos < value.size()) {
    const Utf8Char ch = decodeUtf8(value, pos);
    if (!isWhiteSpace(ch.code)) break;
    pos += ch.size;
  }
  return pos;
}

// The length of `value` without the white space at its end. Walking backwards is sound because
// every byte that is no continuation byte (0x80..0xBF) starts a character in a forward walk: a
// valid sequence is a lead byte and continuation bytes, and an invalid character is one byte.
std::size_t withoutTrailingWhiteSpace(std::string_view value) noexcept {
  std::size_t end = value.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuationByte(value[start])) --start;
    const Utf8Char ch = decodeUtf8(value.substr(0, end), start);
    if (start + ch.size != end || !isWhiteSpace(ch.code)) break;
    end = start;
  }
  return end;
}

void trimWhiteSpace(std::string_view value, std::string& out) {
  const std::size_t begin = leadingWhiteSpace(value);
  const std::string_view rest = value.substr(begin);
  out.assign(rest.substr(0, withoutTrailingWhiteSpace(rest)));
}

std::optional<Error> joinAffix(CommandArguments args, std::string_view value, bool before,
                               std::string& out) {
  if (args.empty()) {
    return missingArgument(before ? "prefix" : "suffix");
  }
  const std::string_view affix = args[0].text;
  if (passesResultLimit(value.size(), affix.size(), kResultSizeLimit)) return resultTooLarge();
  out.clear();
  out.reserve(value.size() + affix.size());
  out.append(before ? affix : value);
  out.append(before ? value : affix);
  return std::nullopt;
}

}  // namespace

std::optional<Error> stringTrim(CommandArguments /*args*/, std::string_view value,
                                std::string& out) {
  trimWhiteSpace(value, out);
  return std::nullopt;
}

std::optional<Error> stringPrefix(CommandArguments args, std::string_view value, std::string& out) {
  return joinAffix(args, value, true, out);
}

std::optional<Error> stringSuffix(CommandArguments args, std::string_view value, std::string& out) {
  return joinAffix(args, value, false, out);
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdTrim), 40, {"trim"}, {}, {.string = writesInto<stringTrim>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdPrefix), 49, {"prefix"}, {{"TEXT", ArgKind::Text}},
            {.string = writesInto<stringPrefix>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSuffix), 50, {"suffix"}, {{"TEXT", ArgKind::Text}},
            {.string = writesInto<stringSuffix>}),
};

}  // namespace pipette::data::string_affix_family
