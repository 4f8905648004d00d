// The cost of one evaluation of the driver's pipe, against a direct chain of the same string
// functions and digest without any parsing: the floor that Transform is compared with.
#include <benchmark/benchmark.h>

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

}  // namespace
