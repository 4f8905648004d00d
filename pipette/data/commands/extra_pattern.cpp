// The extra commands of regular expressions: ~ (search), matches, regexfind and regexreplace.
//
// Patterns are RE2's syntax, compiled once when the pipe is compiled: a bad pattern is a compile
// diagnostic at the argument, and matching takes time linear in the text whatever the pattern
// (RE2 does not backtrack), so no pattern can hang an evaluation. Texts are read as UTF-8.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::data::extra_pattern_family {
namespace {

Prepared preparePattern(std::span<const Value> arguments, std::string_view /*text*/) {
  const std::string_view pattern = arguments[0].asString();
  RE2::Options options;
  options.set_log_errors(false);
  auto made =
      std::make_shared<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  Prepared prepared;
  if (!made->ok()) {
    prepared.fault = "bad pattern: " + made->error();
    const std::string& at = made->error_arg();
    if (const std::size_t where = pattern.find(at);
        !at.empty() && where != std::string_view::npos) {
      prepared.fault += " (byte " + std::to_string(where + 1) + " of the pattern)";
    }
    return prepared;
  }
  prepared.object = std::move(made);
  return prepared;
}

const RE2& patternOf(const ExtraCall& call) {
  return *static_cast<const RE2*>(call.prepared);
}

re2::StringPiece pieceOf(std::string_view text) {
  return {text.data(), text.size()};
}

Result search(const ExtraCall& call) {
  return Value(RE2::PartialMatch(pieceOf(call.current.asString()), patternOf(call)));
}

Result matches(const ExtraCall& call) {
  return Value(RE2::FullMatch(pieceOf(call.current.asString()), patternOf(call)));
}

// The first match, or its first group when the pattern has groups; nil when nothing matches.
Result find(const ExtraCall& call) {
  const RE2& pattern = patternOf(call);
  const re2::StringPiece text = pieceOf(call.current.asString());
  re2::StringPiece found[2];
  const int groups = pattern.NumberOfCapturingGroups() > 0 ? 2 : 1;
  if (!pattern.Match(text, 0, text.size(), RE2::UNANCHORED, found, groups)) return Value();
  const re2::StringPiece& part = found[groups - 1];
  if (part.data() == nullptr) return Value();
  return Value(std::string_view(part.data(), part.size()));
}

Prepared prepareReplace(std::span<const Value> arguments, std::string_view text) {
  Prepared prepared = preparePattern(arguments, text);
  if (!prepared.fault.empty()) return prepared;
  const RE2& pattern = *static_cast<const RE2*>(prepared.object.get());
  std::string fault;
  if (!pattern.CheckRewriteString(pieceOf(arguments[1].asString()), &fault)) {
    prepared.object.reset();
    if (!fault.empty() && fault.back() == '.') fault.pop_back();
    prepared.fault = "bad replacement: " + fault;
    prepared.argument = 1;
  }
  return prepared;
}

// Every match replaced by the replacement, in which \1 to \9 stand for the groups and \0 for
// the whole match.
// The matches are found left to right without overlap, as a global replace finds them; after an
// empty match the search goes on one character later. The result is checked against the size
// limit as it grows, so that a replacement that repeats a long match cannot run memory out.
Result replace(const ExtraCall& call) {
  const RE2& pattern = patternOf(call);
  const std::string_view text = call.current.asString();
  const re2::StringPiece rewrite = pieceOf(call.arguments[1].asString());
  constexpr int kMaxGroups = 10;
  const int groups = std::min(pattern.NumberOfCapturingGroups() + 1, kMaxGroups);
  re2::StringPiece found[kMaxGroups];
  std::string out;
  std::size_t at = 0;  // the first byte not yet copied
  std::size_t from = 0;
  while (from <= text.size() &&
         pattern.Match(pieceOf(text), from, text.size(), RE2::UNANCHORED, found, groups)) {
    const auto begin = static_cast<std::size_t>(found[0].data() - text.data());
    const std::size_t end = begin + found[0].size();
    out.append(text.substr(at, begin - at));
    if (!pattern.Rewrite(&out, rewrite, found, groups)) break;
    at = end;
    if (end > begin) {
      from = end;
    } else {
      // An empty match: the next search starts one character on (a byte, for a byte that is
      // no UTF-8 lead).
      std::size_t step = 1;
      while (end + step < text.size() &&
             (static_cast<unsigned char>(text[end + step]) & 0xC0) == 0x80) {
        ++step;
      }
      from = end + step;
    }
    if (out.size() > kResultSizeLimit) {
      return resultTooLarge();
    }
  }
  out.append(text.substr(std::min(at, text.size())));
  if (out.size() > kResultSizeLimit) {
    return resultTooLarge();
  }
  return Value(std::move(out));
}

constexpr Argument kPattern = {"PATTERN", ArgKind::Text};
constexpr Argument kReplacement = {"REPLACEMENT", ArgKind::Text};

}  // namespace

constexpr ExtraCommand kRows[] = {
    {.name = "~",
     .words = {"~"},
     .arguments = {kPattern},
     .kinds = Kinds::String(),
     .function = search,
     .prepare = preparePattern,
     .gives = GivenKind::Boolean,
     .summary = "whether PATTERN matches somewhere in the text"},
    {.name = "matches",
     .words = {"matches"},
     .arguments = {kPattern},
     .kinds = Kinds::String(),
     .function = matches,
     .prepare = preparePattern,
     .gives = GivenKind::Boolean,
     .summary = "whether PATTERN matches the whole text"},
    {.name = "regexfind",
     .words = {"regexfind"},
     .arguments = {kPattern},
     .kinds = Kinds::String(),
     .function = find,
     .prepare = preparePattern,
     .summary = "the first match of PATTERN (its first group if it has one), or nil"},
    {.name = "regexreplace",
     .words = {"regexreplace"},
     .arguments = {kPattern, kReplacement},
     .kinds = Kinds::String(),
     .function = replace,
     .prepare = prepareReplace,
     .gives = GivenKind::Text,
     .summary = "every match of PATTERN replaced; \\1 in REPLACEMENT is the first group"},
};

}  // namespace pipette::data::extra_pattern_family
