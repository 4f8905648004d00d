/*
 * Tells letters from other code points, by plain range tests for ASCII and by utf8proc's category
 * lookup above it.
 */
#include "pipette/tokenizer/internal/helpers.hpp"

#include <utf8proc.h>

namespace pipette::tokenizer::internal {

bool isLetter(char32_t code) noexcept {
  // The bound keeps the cast lossless: U+2041, a punctuation mark, would otherwise narrow to 0x41,
  // 'A'.
  if (code < 0x80) return isAsciiLetter(static_cast<unsigned char>(code));
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

}  // namespace pipette::tokenizer::internal
