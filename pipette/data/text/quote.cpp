#include "pipette/data/text/quote.hpp"

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/unicode.hpp"

namespace pipette::data {
namespace {

// The number of bytes of `text` that a message shows: all of them up to `maxShown`, else the
// whole characters that fit in `maxShown` bytes.
std::size_t shownSize(std::string_view text, std::size_t maxShown) noexcept {
  if (text.size() <= maxShown) return text.size();
  std::size_t pos = 0;
  while (true) {
    // pos <= maxShown < text.size(), so a character starts at pos.
    const std::size_t size = base::decodeUtf8(text, pos).size;
    if (pos + size > maxShown) return pos;
    pos += size;
  }
}

// The characters that messages escape although they are valid: the controls (C0, DEL and C1)
// and the format characters, none of which shows as itself.
bool isEscapedCharacter(char32_t code) noexcept {
  if (code < 0xA0) return code < 0x20 || code >= 0x7F;
  return isFormatCharacter(code);
}

// Whether `c` is printable ASCII that shows as itself between two `quoteMark`s (0: no quotes).
bool isPlainAscii(char c, char quoteMark) noexcept {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x20 || b >= 0x7F) return false;
  return quoteMark == '\0' || (c != quoteMark && c != '\\');
}

// What follows the start of a text that is not shown whole.
void appendCutNote(std::string& out, std::size_t size) {
  out.append("... (");
  appendUnsigned(out, size);
  out.append(" bytes)");
}

}  // namespace

void appendText(std::string& out, std::string_view text, TextForm form) {
  const std::size_t size = shownSize(text, form.maxShown);
  const std::string_view start = text.substr(0, size);
  out.reserve(out.size() + size + 2);
  if (form.quoteMark != '\0') out.push_back(form.quoteMark);
  if (form.escape) {
    for (std::size_t pos = 0; pos < start.size();) {
      // A run of printable ASCII that needs no backslash is copied at once.
      std::size_t end = pos;
      while (end < start.size() && isPlainAscii(start[end], form.quoteMark)) ++end;
      out.append(start.substr(pos, end - pos));
      if (end < start.size()) end += appendEscapedCharacter(out, start, end, form.quoteMark);
      pos = end;
    }
  } else {
    out.append(start);
  }
  if (form.quoteMark != '\0') out.push_back(form.quoteMark);
  if (size < text.size()) appendCutNote(out, text.size());
}

void appendShown(std::string& out, std::string_view text) {
  appendText(out, text, {.escape = false});
}

std::string shown(std::string_view text) {
  std::string out;
  appendShown(out, text);
  return out;
}

void appendQuoted(std::string& out, std::string_view text, char quoteMark, std::size_t maxShown) {
  appendText(out, text, {.quoteMark = quoteMark, .maxShown = maxShown});
}

std::string quote(std::string_view text, char quoteMark, std::size_t maxShown) {
  std::string out;
  appendQuoted(out, text, quoteMark, maxShown);
  return out;
}

void appendEscaped(std::string& out, std::string_view text) {
  appendText(out, text, {.maxShown = text.size()});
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
    const bool quoted = quoteMark != '\0';
    if (quoted && (c.code == static_cast<unsigned char>(quoteMark) || c.code == '\\')) {
      out.push_back('\\');
    }
    out.append(text.substr(pos, c.size));
  }
  return c.size;
}

}  // namespace pipette::data
