// digest.hpp: MD5, SHA-1 and SHA-256 digests of bytes, written in hexadecimal.
//
// Internal to pipette, not part of the public interface. Serves the md5, sha1 and sha256
// commands. The digests are OpenSSL libcrypto's, taken from a library context of pipette's own
// with the default provider loaded into it: the host's OpenSSL configuration is never read, so a
// configuration that loads modules, restricts algorithms or is missing changes nothing. The
// context and each algorithm are set up and checked once per process, on the first call that
// succeeds, so that a later call only hashes. Safe to call from several threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/result.hpp"

namespace pipette::data {

enum class DigestAlgorithm { MD5, SHA1, SHA256 };

// The digest of `bytes` as lower-case hexadecimal, two digits per byte, most significant half
// first: 32 digits for MD5, 40 for SHA-1, 64 for SHA-256.
// Fails when the OpenSSL library in use offers no working implementation of the algorithm in its
// default provider, with "md5 digest is not available" ("sha1 ...", "sha256 ..." likewise); and
// with "out of memory" when memory runs out. Either way the next call tries the set-up again.
// Example: EXPECT_EQ(hexDigest(DigestAlgorithm::MD5, "").value(),
//                    Value("d41d8cd98f00b204e9800998ecf8427e"));
[[nodiscard]] Result hexDigest(DigestAlgorithm algorithm, std::string_view bytes);
// The same digits written into `out` in place of what it held (its capacity reused), and the
// error returned instead; on an error `out` is left as it was.
// REQUIRES: `bytes` does not refer into `out`.
[[nodiscard]] std::optional<Error> hexDigest(DigestAlgorithm algorithm, std::string_view bytes,
                                             std::string& out);

}  // namespace pipette::data
