/*
 * Writes numbers as decimal text at the end of a caller's string. A finite float is first reduced
 * to its shortest round-trip digits and a power of ten, then laid out from these either plainly or
 * with an exponent. Integers go straight through std::to_chars.
 */
#include "pipette/data/text/number_format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace pipette::data {
namespace {

// The shortest digits of a finite value and the power of ten of the first one:
// value = 0.d1d2d3... x 10^(exponent + 1), i.e. d1.d2d3... x 10^exponent.
struct Digits {
  char buffer[32];
  std::size_t count = 0;
  int exponent = 0;
  bool negative = false;
};

template <class Float>
Digits shortestDigits(Float value) {
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always suffice for a scientific form
  Digits d;
  const char* p = text;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') d.buffer[d.count++] = *p;
  }
  if (p != end) {
    ++p;  // 'e'
    int exponent = 0;
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over first; "-07" reads
    // as -7.
    std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    d.exponent = exponent;
  }
  return d;
}

// Leaves the sign to the caller. Digits 15 give 1500 with exponent 3 and 0.0015 with exponent -3;
// digits 1234 with exponent 1 give 12.34.
void appendPlain(std::string& out, const Digits& d) {
  const std::string_view digits(d.buffer, d.count);
  if (d.exponent >= 0) {
    const auto integerDigits = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= integerDigits) {
      out.append(digits);
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits.substr(0, integerDigits));
      out.push_back('.');
      out.append(digits.substr(integerDigits));
    }
  } else {
    out.append("0.");
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(digits);
  }
}

// The exponent goes out without padding: 1.5e-7, where std::to_chars writes 1.5e-07.
void appendExponent(std::string& out, const Digits& d) {
  out.push_back(d.buffer[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.buffer + 1, d.count - 1);
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  appendInteger(out, d.exponent < 0 ? -d.exponent : d.exponent);
}

template <class Float>
void appendAny(std::string& out, Float value, FloatLayout layout) {
  // NaN and the infinities must leave before shortestDigits, which would copy their letters as
  // digits.
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value > 0 ? "+Inf" : "-Inf");
    return;
  }
  const Digits d = shortestDigits(value);
  if (d.negative) out.push_back('-');
  const Float magnitude = std::fabs(value);
  // The bounds are converted to Float, so a float32 nearest to 1e-6 still counts as plain. Zero
  // lies below the range and needs its own test; negative zero comes out as -0.
  const bool plain = layout == FloatLayout::kPlain || magnitude == 0 ||
                     (magnitude >= Float(1e-6) && magnitude < Float(1e21));
  if (plain) {
    appendPlain(out, d);
  } else {
    appendExponent(out, d);
  }
}

}  // namespace

void appendInteger(std::string& out, std::int64_t value) {
  // The longest int64 text, -9223372036854775808, takes 20 characters.
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  (void)ec;
  out.append(text, end);
}

void appendUnsigned(std::string& out, std::uint64_t value) {
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  (void)ec;
  out.append(text, end);
}

void appendFloat(std::string& out, double value, FloatLayout layout) {
  appendAny(out, value, layout);
}

// Widening to double first would turn 0.1f into 0.10000000149011612.
void appendFloat32(std::string& out, float value, FloatLayout layout) {
  appendAny(out, value, layout);
}

std::string formatInteger(std::int64_t value) {
  std::string out;
  appendInteger(out, value);
  return out;
}

std::string formatFloat(double value, FloatLayout layout) {
  std::string out;
  appendFloat(out, value, layout);
  return out;
}

}  // namespace pipette::data
