// The digest commands of strings: md5, sha1 and sha256, each the lower-case hexadecimal digest
// of the value's bytes. None reads an argument; surplus arguments are ignored.
#include "pipette/data/text/digest.hpp"
#include "pipette/data/commands/string_handlers.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

Result handleStringDigest(TokenList tokens, std::string_view value) {
  switch (tokens[0]->key) {
    case PipeCmdMD5:
      return hexDigest(DigestAlgorithm::MD5, value);
    case PipeCmdSHA1:
      return hexDigest(DigestAlgorithm::SHA1, value);
    case PipeCmdSHA256:
      return hexDigest(DigestAlgorithm::SHA256, value);
    default:
      return invalidStringCommand(tokens, value);
  }
}

}  // namespace pipette::data
