// The digest commands of strings: md5, sha1 and sha256, each the lower-case hexadecimal digest
// of the value's bytes. None reads an argument; surplus arguments are ignored.
#include <optional>
#include <string>
#include <string_view>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/text/digest.hpp"

namespace pipette::data::string_digest_family {
namespace {

template <DigestAlgorithm Algorithm>
std::optional<Error> digest(CommandArguments /*args*/, std::string_view value, std::string& out) {
  return hexDigest(Algorithm, value, out);
}

}  // namespace

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdMD5), 41, {"md5"}, {},
            {.string = writesInto<digest<DigestAlgorithm::MD5>>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSHA1), 42, {"sha1"}, {},
            {.string = writesInto<digest<DigestAlgorithm::SHA1>>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSHA256), 43, {"sha256"}, {},
            {.string = writesInto<digest<DigestAlgorithm::SHA256>>}),
};

}  // namespace pipette::data::string_digest_family
