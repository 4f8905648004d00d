// base64.hpp: Base64 encoding and decoding with the standard alphabet and "=" padding.
//
// Internal to pipette, not part of the public interface. Serves the base64encode and
// base64decode commands. The alphabet is A to Z, a to z, 0 to 9, "+" and "/"; the encoding pads
// its last group of four characters with "=" and breaks no lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The Base64 text of `bytes`: four characters for every three bytes, the last group padded with
// "=" to four characters; the empty string gives the empty string.
// Fails with "result too large", before allocating, when the result would be longer than
// `maxSize` bytes.
// Example: EXPECT_EQ(base64Encode("ab").value(), Value("YWI="));
[[nodiscard]] Result base64Encode(std::string_view bytes, std::size_t maxSize = kResultSizeLimit);

// The bytes that the Base64 `text` encodes. Carriage returns and line feeds are skipped wherever
// they stand, within the padding and after it too; every other byte must belong to the alphabet
// or be padding. A last group of two or three characters needs its "==" or "=", and nothing but
// line breaks may follow the padding. The unused low bits of a group's last character are
// ignored ("YR==" gives "a", as "YQ==" does).
//
// A fault fails with "illegal base64 data at input byte N", where N counts the bytes of `text`
// from 0, line breaks included, and names the first byte that cannot stand where it stands:
//   - a byte outside the alphabet, before the padding: its own position ("YW!=" gives 2);
//   - "=" as the first or second character of a group: the position of that "=" ("Y===" gives 1);
//   - a byte other than "=" where the padding must go on: its position ("YQ=A" gives 3);
//   - anything but a line break after complete padding: its position ("YQ==x" gives 4);
//   - text that ends inside a group, or before its padding is complete: the position just after
//     its last byte that is not a line break, where the missing character belongs ("YWI" and
//     "YWI\n" give 3, "YQ=" gives 3, "YWJjY" gives 5).
// The result is never longer than the text.
// Example: EXPECT_EQ(base64Decode("YW\nI=").value(), Value("ab"));
//          EXPECT_EQ(base64Decode("YWI").message(), "illegal base64 data at input byte 3");
[[nodiscard]] Result base64Decode(std::string_view text);

}  // namespace pipette::data
