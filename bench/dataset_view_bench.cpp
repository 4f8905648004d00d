// Pipes over a caller's dataset view against Evaluate over a map, per evaluation on one thread,
// for a pipe that reads one member and one that reads the whole dataset:
//   - EvaluateMap: the map built once, evaluated over (the floor);
//   - EvaluateMapView: a view that finds the members of that same map in place (and builds a
//     map of them when the map is read whole, as a view does by default);
//   - EvaluateSharingView: the same view, handing over the map it holds when it is read whole;
//   - ConvertThenEvaluate: a caller's record of 12 text columns converted into a map for each
//     evaluation, then evaluated over, which is what a binding without a view does;
//   - EvaluateConvertingView: the same record behind a view that converts what it is asked for.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/data/dataset_view.hpp"
#include "pipette/data/pipe.hpp"

namespace {

using pipette::data::DatasetView;
using pipette::data::Map;
using pipette::data::Pipe;
using pipette::data::Value;

// The pipes: one that reads one member, and one that reads the whole dataset.
constexpr std::string_view kPipes[] = {"index:name | strtolower", "tojson | length"};

// A caller's record as it holds it: named text columns.
using Record = std::vector<std::pair<std::string, std::string>>;

const Record& record() {
  static const Record made = [] {
    Record r{{"name", "AtEst"}};
    for (int i = 0; i < 11; ++i) {
      r.emplace_back("column" + std::to_string(i), "value of column " + std::to_string(i));
    }
    return r;
  }();
  return made;
}

Map convert(const Record& r) {
  Map map;
  for (const auto& [key, text] : r) map.emplace(key, Value(text));
  return map;
}

class MapView : public DatasetView {
 public:
  explicit MapView(const Map& map) : map_(map) {}
  const Value* find(std::string_view key) const override {
    const auto it = map_.find(key);
    return it != map_.end() ? &it->second : nullptr;
  }
  std::vector<std::string> keys() const override {
    std::vector<std::string> keys;
    keys.reserve(map_.size());
    for (const auto& entry : map_) keys.push_back(entry.first);
    return keys;
  }

 private:
  const Map& map_;
};

// A view that holds its map as a Value, and hands that over when the map is read whole.
class SharingView : public MapView {
 public:
  explicit SharingView(const Value& map) : MapView(map.asMap()), map_(map) {}
  Value whole() const override { return map_; }

 private:
  const Value& map_;
};

// Converts a member when it is asked for, as a binding's view does.
class ConvertingView : public DatasetView {
 public:
  explicit ConvertingView(const Record& r) : record_(r) {}
  const Value* find(std::string_view key) const override {
    for (const auto& [name, text] : record_) {
      if (name == key) return &converted_.emplace_back(text);
    }
    return nullptr;
  }
  std::vector<std::string> keys() const override {
    std::vector<std::string> keys;
    keys.reserve(record_.size());
    for (const auto& entry : record_) keys.push_back(entry.first);
    return keys;
  }
  // The whole record in one pass, without a lookup per key.
  Value whole() const override { return convert(record_); }

 private:
  const Record& record_;
  mutable std::deque<Value> converted_;
};

Pipe pipeOf(const benchmark::State& state) {
  return *pipette::data::Compile(kPipes[state.range(0)]).pipe;
}

void BM_EvaluateMap(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  const Value dataset = convert(record());
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(dataset);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateMap)->DenseRange(0, 1);

void BM_EvaluateMapView(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  const Map dataset = convert(record());
  const MapView view(dataset);
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(view);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateMapView)->DenseRange(0, 1);

void BM_EvaluateSharingView(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  const Value dataset = convert(record());
  const SharingView view(dataset);
  for (auto _ : state) {
    pipette::data::Evaluation e = pipe.Evaluate(view);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateSharingView)->DenseRange(0, 1);

void BM_ConvertThenEvaluate(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  for (auto _ : state) {
    const Value dataset = convert(record());
    pipette::data::Evaluation e = pipe.Evaluate(dataset);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ConvertThenEvaluate)->DenseRange(0, 1);

void BM_EvaluateConvertingView(benchmark::State& state) {
  const Pipe pipe = pipeOf(state);
  for (auto _ : state) {
    const ConvertingView view(record());
    pipette::data::Evaluation e = pipe.Evaluate(view);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_EvaluateConvertingView)->DenseRange(0, 1);

}  // namespace
