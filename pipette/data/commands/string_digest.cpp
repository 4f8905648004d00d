// The digest commands of strings: md5, sha1 and sha256, each the lower-case hexadecimal digest
// of the value's bytes. None reads an argument; surplus arguments are ignored.
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/text/digest.hpp"

namespace pipette::data::string_digest_family {

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdMD5), 41, {"md5"}, {},
            {.string = codec<hexDigest, DigestAlgorithm::MD5>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSHA1), 42, {"sha1"}, {},
            {.string = codec<hexDigest, DigestAlgorithm::SHA1>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSHA256), 43, {"sha256"}, {},
            {.string = codec<hexDigest, DigestAlgorithm::SHA256>}),
};

}  // namespace pipette::data::string_digest_family
