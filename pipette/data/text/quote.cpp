#include "pipette/data/text/quote.hpp"

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/unicode.hpp"

namespace pipette::data {
namespace {

// The number of bytes of `text` that a message shows: all of them up to kMaxShownSize, else the
// whole characters that fit in kMaxShownSize bytes.
std::size_t shownSize(std::string_view text) noexcept {
  if (text.size() <= kMaxShownSize) return text.size();
  std::size_t pos = 0;
  while (true) {
    // pos <= kMaxShownSize < text.size(), so a character starts at pos.
    const std::size_t size = base::decodeUtf8(text, pos).size;
    if (pos + size > kMaxShownSize) return pos;
    pos += size;
  }
}

// The characters that quoted text escapes although they are valid: the controls (C0, DEL and
// C1) and the format characters, none of which shows as itself.
bool isEscapedCharacter(char32_t code) noexcept {
  if (code < 0xA0) return code < 0x20 || code >= 0x7F;
  return isFormatCharacter(code);
}

// What follows the start of a text that is not shown whole.
void appendCutNote(std::string& out, std::size_t size) {
  out.append("... (");
  appendUnsigned(out, size);
  out.append(" bytes)");
}

}  // namespace

void appendShown(std::string& out, std::string_view text) {
  const std::size_t size = shownSize(text);
  out.append(text.substr(0, size));
  if (size < text.size()) appendCutNote(out, text.size());
}

std::string shown(std::string_view text) {
  std::string out;
  appendShown(out, text);
  return out;
}

void appendByteEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\a':
      out.append("\\a");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    case '\v':
      out.append("\\v");
      return;
    default: {
      const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escape, 4);
    }
  }
}

std::size_t appendEscapedCharacter(std::string& out, std::string_view text, std::size_t pos,
                                   char quoteMark) {
  const base::Utf8Char c = base::decodeUtf8(text, pos);
  if (!c.valid || isEscapedCharacter(c.code)) {
    for (std::size_t i = pos; i < pos + c.size; ++i) {
      appendByteEscape(out, static_cast<unsigned char>(text[i]));
    }
  } else {
    if (c.code == static_cast<unsigned char>(quoteMark) || c.code == '\\') out.push_back('\\');
    out.append(text.substr(pos, c.size));
  }
  return c.size;
}

void appendQuoted(std::string& out, std::string_view text, char quoteMark) {
  const std::size_t size = shownSize(text);
  out.reserve(out.size() + size + 2);
  out.push_back(quoteMark);
  const std::string_view start = text.substr(0, size);
  for (std::size_t pos = 0; pos < start.size();) {
    pos += appendEscapedCharacter(out, start, pos, quoteMark);
  }
  out.push_back(quoteMark);
  if (size < text.size()) appendCutNote(out, text.size());
}

std::string quote(std::string_view text, char quoteMark) {
  std::string out;
  appendQuoted(out, text, quoteMark);
  return out;
}

}  // namespace pipette::data
