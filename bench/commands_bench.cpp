// One benchmark per command family, each on four inputs: a short ASCII text, a short non-ASCII
// text, and 1 MiB of each, named BM_Command/<family>/<command>/<input> (ascii_short, utf8_short,
// ascii_1MiB, utf8_1MiB). The input sits in the dataset under the key v, so that every row
// times the command through Transform as users run it; on the 1 MiB inputs the evaluation's own
// cost vanishes and the row reports the command's throughput.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/transformer.hpp"

namespace {

using pipette::data::AnyMap;
using pipette::data::Value;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string repeatTo(std::string_view unit, std::size_t size) {
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out.append(unit);
  out.resize(size);
  return out;
}

// Text with spaces, punctuation and markup-like bytes, and its non-ASCII counterpart (German,
// Greek and Cyrillic words: two-byte characters mostly). The 1 MiB ones are cut at a character
// boundary by construction of the unit lengths.
constexpr std::string_view kAscii = "The quick brown fox, 42 <b>jumps</b> & over the lazy dog. ";
constexpr std::string_view kNonAscii = "Grüße aus Köln, Ωμέγα и Добрый день! ";

const std::array<std::string, 4>& inputs() {
  static const std::array<std::string, 4> texts = {
      std::string(kAscii), std::string(kNonAscii), repeatTo(kAscii, kMiB),
      repeatTo(kNonAscii, kMiB - kMiB % kNonAscii.size())};
  return texts;
}

// The last part of each row's name, in the order of inputs(). bench/paired.py names the rows of
// older builds, which gave the four inputs one name, by this order too.
constexpr std::array<const char*, 4> kInputNames = {"ascii_short", "utf8_short", "ascii_1MiB",
                                                    "utf8_1MiB"};

// Evaluates `pipe` over a dataset whose key v holds input number `input`.
void runPipe(benchmark::State& state, const std::string& pipe, std::size_t input) {
  const std::string& text = inputs()[input];
  const auto dataset = std::make_shared<const AnyMap>(AnyMap{{"v", text}});
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    pipette::data::Result r = t.Transform(pipe);
    if (!r.ok()) {
      state.SkipWithError(std::string(r.message()).c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The families, each a pipe after `index:v`.
constexpr std::array<std::pair<const char*, const char*>, 21> kFamilies = {{
    {"case/toupper", "toupper"},
    {"case/tolower", "tolower"},
    {"case/ucwords", "ucwords"},
    {"tests/equals", "equals:x"},
    {"affix/prefix", "prefix:b"},
    {"affix/trim", "trim"},
    {"layout/reverse", "reverse"},
    {"layout/split", "split:\" \""},
    {"layout/replace", "replace:o:0"},
    {"layout/replace_text", "replace:\"fox, \":\"cat; \""},
    {"layout/substr", "substr:1:100"},
    {"layout/wordwrap", "wordwrap:40"},
    {"convert/tojson", "tojson"},
    {"encode/urlencode", "urlencode"},
    {"encode/base64", "base64"},
    {"encode/base64decode", "base64 | base64decode"},
    {"encode/htmlspecialchars", "htmlspecialchars"},
    {"encode/html_entity_decode", "htmlspecialchars | html_entity_decode"},
    {"encode/plaintext", "plaintext"},
    {"digest/md5", "md5"},
    {"digest/sha256", "sha256"},
}};

void registerFamilies() {
  for (const auto& [name, command] : kFamilies) {
    const std::string pipe = std::string("index:v | ") + command;
    for (std::size_t input = 0; input < inputs().size(); ++input) {
      benchmark::RegisterBenchmark(
          (std::string("BM_Command/") + name + "/" + kInputNames[input]).c_str(),
          [pipe, input](benchmark::State& state) { runPipe(state, pipe, input); });
    }
  }
}

// OpenSSL's own speed for MD5 of 1 MiB, to compare with digest/md5 on the 1 MiB inputs.
void BM_OpenSSLMD5(benchmark::State& state) {
  const std::string& text = inputs()[2];
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(text.data(), text.size(), digest, &size, md, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_free(md);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_OpenSSLMD5);

// A JSON document of about 100 KB: an object of records with strings, numbers, booleans, nulls,
// arrays and nested objects.
std::string jsonDocument() {
  std::string out = "{";
  for (int i = 0; out.size() < 100'000; ++i) {
    if (i > 0) out += ',';
    const std::string n = std::to_string(i);
    out += "\"record" + n + "\":{\"name\":\"Name " + n + " <é>\",\"n\":" + n + ",\"x\":" + n +
           ".25,\"ok\":true,\"none\":null,\"tags\":[\"a\",\"b\",\"c\"]}";
  }
  out += '}';
  return out;
}

void BM_FromJSON100KB(benchmark::State& state) {
  const std::string doc = jsonDocument();
  const auto dataset = std::make_shared<const AnyMap>(AnyMap{{"v", doc}});
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    pipette::data::Result r = t.Transform("index:v | fromjson");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_FromJSON100KB);

void BM_MapToJSON100KB(benchmark::State& state) {
  const std::string doc = jsonDocument();
  const Value map = pipette::data::parseJSON(doc).value();
  const auto dataset = std::make_shared<const AnyMap>(AnyMap{{"m", map}});
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    pipette::data::Result r = t.Transform("index:m | tojson");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_MapToJSON100KB);

// Numbers: integer and float arithmetic, and rounding.
void BM_NumberCommands(benchmark::State& state) {
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer();
    pipette::data::Result r = t.Transform("static:7 | add:35 | tofloat | divide:3 | round:2");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_NumberCommands);

// split and replace at growing sizes, on the input that costs a search the most: a value of
// `a` repeated and a separator of `a` repeated and one `b`, found nowhere but all but found at
// every position. Arguments: the value's length, then the separator's. A search linear in the
// value whatever the separator keeps the rows' bytes per second flat along both.
void runNearMiss(benchmark::State& state, std::string_view command, std::string_view suffix) {
  const auto valueSize = static_cast<std::size_t>(state.range(0));
  const auto separatorSize = static_cast<std::size_t>(state.range(1));
  const auto dataset = std::make_shared<const AnyMap>(AnyMap{{"v", std::string(valueSize, 'a')}});
  const std::string pipe = "index:v | " + std::string(command) + ":\"" +
                           std::string(separatorSize - 1, 'a') + "b\"" + std::string(suffix);
  for (auto _ : state) {
    pipette::data::Transformer t = pipette::data::NewTransformer(dataset);
    pipette::data::Result r = t.Transform(pipe);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(valueSize));
}

void nearMissSizes(benchmark::internal::Benchmark* b) {
  constexpr std::int64_t kKiB = 1 << 10;
  constexpr std::int64_t kMiB64 = kKiB << 10;
  for (const std::int64_t separator : {kKiB, 4 * kKiB, 16 * kKiB, 64 * kKiB}) {
    b->Args({kMiB64, separator});
  }
  for (const std::int64_t value : {2 * kMiB64, 4 * kMiB64, 8 * kMiB64}) b->Args({value, 64 * kKiB});
  b->Unit(benchmark::kMillisecond);
}

void BM_SplitNearMiss(benchmark::State& state) {
  runNearMiss(state, "split", "");
}
BENCHMARK(BM_SplitNearMiss)->Apply(nearMissSizes);

void BM_ReplaceNearMiss(benchmark::State& state) {
  runNearMiss(state, "replace", ":x");
}
BENCHMARK(BM_ReplaceNearMiss)->Apply(nearMissSizes);

const bool kRegistered = (registerFamilies(), true);

}  // namespace
