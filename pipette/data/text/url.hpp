// url.hpp: escaping of text for a URL query, and its unescaping.
//
// Internal to pipette, not part of the public interface. Serves the urlencode, rawurlencode and
// url_decode commands. All three work on bytes: a multi-byte UTF-8 character is escaped byte by
// byte, and an unescaped result may hold any bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"

namespace pipette::data {

// The text escaped as a query component: the letters A to Z and a to z, the digits and the four
// bytes - _ . ~ are copied, a space becomes "+", and every other byte becomes "%" and two
// upper-case hexadecimal digits.
// Fails with "result too large", before allocating, when the result would be longer than
// `maxSize` bytes.
// Example: EXPECT_EQ(urlEncode("a b&c/é").value(), Value("a+b%26c%2F%C3%A9"));
[[nodiscard]] Result urlEncode(std::string_view text, std::size_t maxSize = kResultSizeLimit);

// As urlEncode, except that a space becomes "%20". A "+" of the text is escaped as "%2B" by
// both, so the two differ only in the spaces.
// Example: EXPECT_EQ(rawUrlEncode("a b+c").value(), Value("a%20b%2Bc"));
[[nodiscard]] Result rawUrlEncode(std::string_view text, std::size_t maxSize = kResultSizeLimit);

// The text unescaped: "%" and two hexadecimal digits (of either case) become the byte they name,
// "+" becomes a space, every other byte is copied. The whole text is checked first: at the first
// "%" that two hexadecimal digits do not follow, nothing is decoded and the command fails with
// "invalid URL escape " and, quoted as quote.hpp quotes, the "%" with the at most two bytes
// after it. The result is never longer than the text.
// Example: EXPECT_EQ(urlDecode("a+b%2fc").value(), Value("a b/c"));
//          EXPECT_EQ(urlDecode("100%").message(), R"(invalid URL escape "%")");
//          EXPECT_EQ(urlDecode("%zz1").message(), R"(invalid URL escape "%zz")");
[[nodiscard]] Result urlDecode(std::string_view text);

}  // namespace pipette::data
