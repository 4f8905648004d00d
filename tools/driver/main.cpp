// pipette-driver: evaluates one fixed pipe over an empty dataset 100,000 times and prints each
// result in the default text form, one line each, one write per line.
#include <csignal>
#include <memory>
#include <string>
#include <string_view>

#include "pipette/data/transformer.hpp"
#include "tools/driver/write_line.hpp"

namespace {

constexpr std::string_view kPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";
constexpr int kIterations = 100000;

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
    // A string's text form is its bytes: copied straight into the line, with no string between.
    const pipette::data::Value& value = result.value();
    if (value.isString()) {
      line.assign(value.asString());
    } else {
      line = pipette::data::to_string(value);
    }
    line.push_back('\n');
    if (!pipette::cmd::writeLine(line)) break;
  }
  return 0;
}
