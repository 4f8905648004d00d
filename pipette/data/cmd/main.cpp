// pipette-driver: evaluates one fixed pipe over an empty dataset 100,000 times and prints each
// result in the default text form, one line each, one write per line.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <string_view>

#include "pipette/data/transformer.hpp"

namespace {

constexpr std::string_view kPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";
constexpr int kIterations = 100000;

// Writes all of `line`; gives up quietly when standard output is closed.
bool writeLine(const std::string& line) {
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  using pipette::data::AnyMap;
  // A closed standard output makes write fail with EPIPE, which ends the loop quietly.
  std::signal(SIGPIPE, SIG_IGN);
  const auto dataset = std::make_shared<const AnyMap>();
  std::string line;
  for (int i = 0; i < kIterations; ++i) {
    pipette::data::Transformer transformer = pipette::data::NewTransformer(dataset);
    const pipette::data::Result result = transformer.Transform(kPipe);
    line = pipette::data::to_string(result.value());
    line.push_back('\n');
    if (!writeLine(line)) break;
  }
  return 0;
}
