// The extra commands that read members of a record: @ (a value by its path), format (a text
// from a template) and fields (a new map of chosen members). Each reads the current value,
// which at the start of a pipe is the record (the dataset); their paths are member_path.hpp's,
// read once when the pipe is compiled.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/internal/member_path.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::data::extra_record_family {
namespace {

// Builds the warning that member, format and fields add to call.warnings when a path finds
// nothing; each of them still goes on to give a result.
Error notFound(const MemberPath& path) {
  std::string message = "path not found: ";
  appendShown(message, path.text());
  return Error{std::move(message), ErrorCode::IndexNotFound};
}

// Offsets are counted from 0 inside the parsers and shown from 1, so offset 0 reads as (byte 1).
std::string withOffset(const std::string& fault, std::size_t offset) {
  return fault + " (byte " + std::to_string(offset + 1) + ")";
}

// Reads the whole argument text as one path and leaves the parsed arguments unused. A fault is
// returned without an object; otherwise the parsed path is kept for member and memberInPlace,
// which cast it back to MemberPath.
Prepared preparePath(std::span<const Value> /*arguments*/, std::string_view text) {
  auto path = std::make_shared<const MemberPath>(text);
  Prepared prepared;
  if (!path->ok()) {
    prepared.fault = "bad path: " + withOffset(path->fault(), path->faultOffset());
    return prepared;
  }
  prepared.object = std::move(path);
  return prepared;
}

// The borrowing counterpart of member: it hands on findInPlace's pointer into the value instead of
// building a result, and it records no warning.
const Value* memberInPlace(const ExtraCall& call) {
  return static_cast<const MemberPath*>(call.prepared)->findInPlace(call.current);
}

// A missing path is not an error here: the result is nil and the warning tells it apart from a
// member that holds nil.
Result member(const ExtraCall& call) {
  const auto& path = *static_cast<const MemberPath*>(call.prepared);
  std::optional<Value> found = path.find(call.current);
  if (found) return std::move(*found);
  call.warnings.push_back(notFound(path));
  return Value();
}

// A template: its texts and paths in turn (texts[i] before paths[i]; one text more).
struct Template {
  // Starts with one empty text, so that texts.back() is valid before the first path and format can
  // read texts[0] even for an empty template.
  std::vector<std::string> texts{std::string()};
  std::vector<MemberPath> paths;
};

// Cuts the template into literal texts and parsed paths in one pass. "Hi {name}!" gives the texts
// "Hi " and "!" around the path name.
Prepared prepareTemplate(std::span<const Value> arguments, std::string_view /*text*/) {
  const std::string_view text = arguments[0].asString();
  auto made = std::make_shared<Template>();
  Prepared prepared;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Doubled braces must be tested before single ones, or '{{' would open a path. "{{a}}" becomes
    // the plain text "{a}".
    if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
      made->texts.back() += c;
      at += 2;
    } else if (c == '}') {
      prepared.fault = "bad template: " + withOffset("a lone '}' (write '}}' for one)", at);
      return prepared;
    } else if (c == '{') {
      // The first '}' ends the path, even one between quotes.
      const std::size_t close = text.find('}', at + 1);
      if (close == std::string_view::npos) {
        prepared.fault =
            "bad template: " + withOffset("'{' without its '}' (write '{{' for one)", at);
        return prepared;
      }
      MemberPath path(text.substr(at + 1, close - at - 1));
      if (!path.ok()) {
        // The path counts its offsets from its own start, so the position after the '{' is added.
        // With the brace at offset 2, a fault at the path's first byte is reported as byte 4.
        prepared.fault = "bad path: " + withOffset(path.fault(), at + 1 + path.faultOffset());
        return prepared;
      }
      made->paths.push_back(std::move(path));
      // Opens the text that follows this path, which keeps texts one longer than paths.
      made->texts.emplace_back();
      at = close + 1;
    } else {
      made->texts.back() += c;
      ++at;
    }
  }
  prepared.object = std::move(made);
  return prepared;
}

// A member as a template writes it: a text as it is, nil as nothing, anything else as JSON.
Result appendMember(std::string& out, const Value& value) {
  if (value.isString()) {
    out += value.asString();
    // The nil only signals success; the text itself went into out.
    return Value();
  }
  Result json = toJSON(value);
  if (!json.ok()) return json;
  out += json.value().asString();
  return Value();
}

Result format(const ExtraCall& call) {
  const auto& shape = *static_cast<const Template*>(call.prepared);
  std::string out = shape.texts[0];
  for (std::size_t i = 0; i < shape.paths.size(); ++i) {
    if (std::optional<Value> found = shape.paths[i].find(call.current)) {
      Result appended = appendMember(out, *found);
      // A member that cannot be written as JSON fails the whole command, while a missing one only
      // warns.
      if (!appended.ok()) return appended;
    } else {
      // Nothing is written for a missing member and the texts around it stay: "Hi {name}!" gives
      // "Hi !".
      call.warnings.push_back(notFound(shape.paths[i]));
    }
    out += shape.texts[i + 1];
    // Checked after each path, so that a template repeating a large member stops soon after
    // passing the limit.
    if (out.size() > kResultSizeLimit) {
      return resultTooLarge();
    }
  }
  return Value(std::move(out));
}

// The paths of fields, each under the name of its last part.
struct Fields {
  std::vector<MemberPath> paths;
};

// Splits at the commas outside quotes.
Prepared prepareFields(std::span<const Value> /*arguments*/, std::string_view text) {
  auto made = std::make_shared<Fields>();
  Prepared prepared;
  std::size_t begin = 0;
  bool quoted = false;
  // The round at text.size() skips the comma test and so ends the last path. "a,b.c" yields bytes
  // 0 to 1 and then 2 to 5, end excluded.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size()) {
      if (text[at] == '\\' && quoted) {
        ++at;
        continue;
      }
      // A comma between quotes belongs to the path, so the state flips at each unescaped quote.
      if (text[at] == '"') quoted = !quoted;
      if (text[at] != ',' || quoted) continue;
    }
    MemberPath path(text.substr(begin, at - begin));
    if (!path.ok()) {
      prepared.fault = "bad path: " + withOffset(path.fault(), begin + path.faultOffset());
      return prepared;
    }
    for (const MemberPath& earlier : made->paths) {
      // The last part becomes the key in the result, which holds one value per name. "a.x,b.x" is
      // therefore refused, at byte 5 where the second path begins.
      if (earlier.parts().back() == path.parts().back()) {
        prepared.fault = withOffset("two fields are named '" + path.parts().back() + "'", begin);
        return prepared;
      }
    }
    made->paths.push_back(std::move(path));
    begin = at + 1;
  }
  prepared.object = std::move(made);
  return prepared;
}

Result fields(const ExtraCall& call) {
  const auto& chosen = *static_cast<const Fields*>(call.prepared);
  Map out;
  for (const MemberPath& path : chosen.paths) {
    std::optional<Value> found = path.find(call.current);
    if (!found) call.warnings.push_back(notFound(path));
    // A missing member still gets its key, with nil as the value, so the result has an entry for
    // each path.
    out.emplace(path.parts().back(), found ? std::move(*found) : Value());
  }
  return Value(std::move(out));
}

// PATH and PATHS are free text because their prepare functions read the raw text; TEMPLATE is read
// from the parsed arguments.
constexpr Argument kPath = {"PATH", ArgKind::FreeText};
constexpr Argument kTemplate = {"TEMPLATE", ArgKind::Text};
constexpr Argument kPaths = {"PATHS", ArgKind::FreeText};

}  // namespace

// The functions cast call.prepared without a check, so each row must pair its function, and borrow
// where given, with the prepare that builds the type they expect.
constexpr ExtraCommand kRows[] = {
    {.name = "@",
     .words = {"@"},
     .arguments = {kPath},
     .kinds = Kinds::Every(),
     .function = member,
     .prepare = preparePath,
     .borrow = memberInPlace,
     .summary = "the value at PATH (user.name, items.0); nil with a warning when missing"},
    {.name = "format",
     .words = {"format"},
     .arguments = {kTemplate},
     .kinds = Kinds::Every(),
     .function = format,
     .prepare = prepareTemplate,
     .gives = GivenKind::Text,
     .summary = "TEMPLATE with each {PATH} replaced by that member"},
    {.name = "fields",
     .words = {"fields"},
     .arguments = {kPaths},
     .kinds = Kinds::Every(),
     .function = fields,
     .prepare = prepareFields,
     .summary = "a map of the members at PATHS (a,b.c), each under its last part"},
};

}  // namespace pipette::data::extra_record_family
