// The cost of one evaluation of the driver's pipe, against a direct chain of the same string
// functions and digest without any parsing: the floor that Transform is compared with.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "pipette/data/text/digest.hpp"
#include "pipette/data/text/unicode.hpp"
#include "pipette/data/transformer.hpp"

namespace {

using pipette::data::AnyMap;

constexpr std::string_view kDriverPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";

// NewTransformer and Transform, as every iteration of the driver does them.
void BM_TransformDriverPipe(benchmark::State& state) {
  const auto dataset = std::make_shared<const AnyMap>();
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    pipette::data::Result r = t.Transform(kDriverPipe);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TransformDriverPipe);

// The same work by direct calls: the value made, lower-cased, upper-cased, prefixed and hashed,
// each step making a new string as the commands do.
void BM_DirectChain(benchmark::State& state) {
  for (auto _ : state) {
    const std::string value = "AtEst";
    const std::string lower = pipette::data::toLower(value);
    const std::string upper = pipette::data::toUpper(lower);
    const std::string prefixed = "b" + upper;
    pipette::data::Result digest =
        pipette::data::hexDigest(pipette::data::DigestAlgorithm::MD5, prefixed);
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_DirectChain);

// The two above as the driver and its floor run them: each result written to /dev/null as a
// line, in one write. The system call between evaluations leaves less of an evaluation's code
// and data warm for the next one; these show what that costs each.
template <class Evaluate>
void writeEachLine(benchmark::State& state, Evaluate evaluate) {
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::string line;
  for (auto _ : state) {
    const pipette::data::Result r = evaluate();
    line.assign(r.value().asString());
    line.push_back('\n');
    if (::write(sink, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      state.SkipWithError("write failed");
      break;
    }
  }
  ::close(sink);
}

void BM_TransformDriverPipeThenWrite(benchmark::State& state) {
  const auto dataset = std::make_shared<const AnyMap>();
  writeEachLine(state, [&dataset] {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    return t.Transform(kDriverPipe);
  });
}
BENCHMARK(BM_TransformDriverPipeThenWrite);

void BM_DirectChainThenWrite(benchmark::State& state) {
  writeEachLine(state, [] {
    const std::string value = "AtEst";
    const std::string upper = pipette::data::toUpper(pipette::data::toLower(value));
    return pipette::data::hexDigest(pipette::data::DigestAlgorithm::MD5, "b" + upper);
  });
}
BENCHMARK(BM_DirectChainThenWrite);

}  // namespace
