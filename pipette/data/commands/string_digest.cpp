// The digest commands of strings: md5, sha1 and sha256, each the lower-case hexadecimal digest
// of the value's bytes. None reads an argument; surplus arguments are ignored.
#include "pipette/data/commands/commands.hpp"
#include "pipette/data/text/digest.hpp"

namespace pipette::data {

Result stringMD5(TokenList /*tokens*/, std::string_view value) {
  return hexDigest(DigestAlgorithm::MD5, value);
}

Result stringSHA1(TokenList /*tokens*/, std::string_view value) {
  return hexDigest(DigestAlgorithm::SHA1, value);
}

Result stringSHA256(TokenList /*tokens*/, std::string_view value) {
  return hexDigest(DigestAlgorithm::SHA256, value);
}

}  // namespace pipette::data
