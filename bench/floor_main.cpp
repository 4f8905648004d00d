// pipette-floor: the floor the driver is measured against. It prints the same 100,000 lines as
// the driver, computed by direct calls of the same string functions and digest, without any
// vocabulary or scanning, with one write per line.
#include <csignal>
#include <string>
#include <string_view>

#include "pipette/data/text/digest.hpp"
#include "pipette/data/text/unicode.hpp"
#include "tools/driver/write_line.hpp"

namespace {

constexpr int kIterations = 100000;

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::string line;
  for (int i = 0; i < kIterations; ++i) {
    const std::string value = "AtEst";
    const std::string upper = pipette::data::toUpper(pipette::data::toLower(value));
    const pipette::data::Result digest =
        pipette::data::hexDigest(pipette::data::DigestAlgorithm::MD5, "b" + upper);
    line.assign(digest.value().asString());
    line.push_back('\n');
    if (!pipette::cmd::writeLine(line)) break;
  }
  return 0;
}
