#include "pipette/base/float_text.hpp"

#include <cstdint>
#include <limits>

namespace pipette::base {
namespace {

bool isDigitOf(char c, bool hex) noexcept {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a literal that from_chars reported as out of range is too large (true) or too small
// (false). Out-of-range magnitudes lie beyond 1e308 or below 1e-323, so the sign of the rough
// power of the base (10, or 2 for hex) of the first significant digit decides.
bool isOverflow(std::string_view literal, bool hex) noexcept {
  std::size_t i = 0;
  if (i < literal.size() && literal[i] == '-') ++i;
  std::int64_t power = 0;  // power of the base of the first non-zero digit, before the exponent
  bool found = false;
  std::int64_t intDigits = 0;
  for (; i < literal.size() && isDigitOf(literal[i], hex); ++i) {
    if (found) {
      ++intDigits;
    } else if (literal[i] != '0') {
      found = true;
      intDigits = 1;
    }
  }
  const std::int64_t digitWeight = hex ? 4 : 1;
  if (found) power = (intDigits - 1) * digitWeight;
  if (i < literal.size() && literal[i] == '.') {
    ++i;
    std::int64_t position = 0;
    for (; i < literal.size() && isDigitOf(literal[i], hex); ++i) {
      ++position;
      if (!found && literal[i] != '0') {
        found = true;
        power = -position * digitWeight;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < literal.size()) {
    ++i;  // 'e', 'E', 'p' or 'P'
    bool negative = false;
    if (i < literal.size() && (literal[i] == '-' || literal[i] == '+'))
      negative = literal[i++] == '-';
    for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return power + exponent >= 0;
}

}  // namespace

FloatText readFloatText(std::string_view text, std::chars_format format) noexcept {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  const auto consumed = static_cast<std::size_t>(end - text.data());
  if (ec == std::errc()) return {value, FloatStatus::kOk, consumed};
  if (ec != std::errc::result_out_of_range) return {0.0, FloatStatus::kInvalid, 0};
  const std::string_view literal = text.substr(0, consumed);
  const bool negative = !literal.empty() && literal[0] == '-';
  if (isOverflow(literal, format == std::chars_format::hex)) {
    const double inf = std::numeric_limits<double>::infinity();
    return {negative ? -inf : inf, FloatStatus::kOverflow, consumed};
  }
  return {negative ? -0.0 : 0.0, FloatStatus::kUnderflow, consumed};
}

}  // namespace pipette::base
