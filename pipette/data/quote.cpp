/*
 * Writes text between double quotes, escaped so that the output is printable ASCII whatever the
 * input bytes; an empty text gives just the two quotes.
 */
#include "pipette/data/quote.hpp"

namespace pipette::data {

void appendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative without this cast, and b >> 4
    // would index before kHex.
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\a': out.append("\\a"); continue;
      case '\b': out.append("\\b"); continue;
      case '\f': out.append("\\f"); continue;
      case '\n': out.append("\\n"); continue;
      case '\r': out.append("\\r"); continue;
      case '\t': out.append("\\t"); continue;
      case '\v': out.append("\\v"); continue;
      default: break;
    }
    if (b < 0x20 || b >= 0x7F) {
      // High digit first: 0x1b gives \x1b.
      const char escape[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0x0F]};
      out.append(escape, 4);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

std::string quote(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

}  // namespace pipette::data
