#include "cli/output.hpp"

#include <cstdint>

#include "pipette/base/utf8.hpp"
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

bool isControl(char32_t code) noexcept {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

std::optional<data::Error> appendResultLine(std::string& out, const Value& value, OutputForm form) {
  if (form.json) {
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
  const std::size_t mark = out.size();
  try {
    return appendResultLine(out, value, form);
  } catch (...) {
    out.resize(mark);  // shrinking never allocates
    throw;
  }
}

void appendMessageText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const base::Utf8Char c = base::decodeUtf8(text, pos);
    if (!c.valid || isControl(c.code)) {
      for (std::uint32_t i = 0; i < c.size; ++i) {
        data::appendByteEscape(out, static_cast<unsigned char>(text[pos + i]));
      }
    } else {
      out.append(text.substr(pos, c.size));
    }
    pos += c.size;
  }
}

void appendToolMessage(std::string& out, std::string_view message) {
  out.append("pipette: ");
  appendMessageText(out, message);
  out.push_back('\n');
}

}  // namespace pipette::cli
