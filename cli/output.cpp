/*
 * Builds result lines and message lines by appending to a string that the caller owns. Results
 * pass from appendResult to appendResultLine and end up either complete or absent. Messages are
 * escaped on the way.
 */
#include "cli/output.hpp"

#include "pipette/data/json.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {
namespace {

using data::Kind;
using data::Value;

void appendText(std::string& out, const Value& value) {
  // A string's text form is its bytes: appended in place, without a temporary copy.
  if (value.isString()) {
    out.append(value.asString());
  } else {
    out.append(data::to_string(value));
  }
}

std::optional<data::Error> appendResultLine(std::string& out, const Value& value, OutputForm form) {
  if (form.json) {
    // The JSON is made before the kind is appended, so that a value without a JSON form leaves out
    // untouched.
    const data::Result json = toJsonText(value);
    if (!json.ok()) return *json.error();
    if (form.kind) out.append(to_string(value.kind())).push_back('\t');
    out.append(json.value().asString());
  } else {
    if (form.kind) out.append(to_string(value.kind())).push_back('\t');
    appendText(out, value);
  }
  out.push_back('\n');
  return std::nullopt;
}

}  // namespace

data::Result toJsonText(const Value& value) {
  return data::WriteJSON(value);
}

std::optional<data::Error> appendResult(std::string& out, const Value& value, OutputForm form) {
  // Where this line starts: an exception part way cuts out back to here, keeping the earlier
  // lines.
  const std::size_t mark = out.size();
  try {
    return appendResultLine(out, value, form);
  } catch (...) {
    out.resize(mark);  // shrinking never allocates
    throw;
  }
}

void appendMessageText(std::string& out, std::string_view text) {
  data::appendEscaped(out, text);
}

void appendToolMessage(std::string& out, std::string_view message) {
  out.append("pipette: ");
  appendMessageText(out, message);
  out.push_back('\n');
}

}  // namespace pipette::cli
