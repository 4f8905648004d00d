// transform_fuzzer: arbitrary pipe text evaluated over a fixed dataset that holds every kind.
//
// Each input is evaluated three times: on a Transformer A, on a new Transformer B, and on A
// again. The target aborts unless
//   - a failed evaluation has a nil value and a message;
//   - B gives the same outcome as A, and the same errors() list;
//   - the second evaluation on A gives the same outcome, and A's errors() list only grew: it is
//     its earlier entries followed by the same entries again;
//   - the dataset is unchanged (checked every 128 inputs);
//   - a string result is not much longer than kResultSizeLimit (64 KiB in fuzzing builds), which
//     every command that can multiply a string's length must check.
// A successful value is also written as JSON, which must either succeed or fail with an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/datasets.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using pipette::fuzz::describe;
using pipette::fuzz::makeDataset;
using namespace pipette::data;

void checkResult(const Result& r, std::string_view pipe) {
  if (r.ok()) {
    // Every command that can multiply a string's length checks kResultSizeLimit; the others add
    // at most a few bytes for each byte of the pipe (an affix, or U+FFFD for a first byte).
    if (r.value().isString()) {
      check(r.value().asString().size() <= kResultSizeLimit + 3 * pipe.size(),
            "a string result within the limit");
    }
    // Any value the pipe made can be written as JSON, or fails to with a message.
    const Result json = toJSON(r.value());
    check(json.ok() ? json.value().isString() : !json.message().empty(), "tojson of a result");
    return;
  }
  check(r.value().isNil(), "a failed evaluation has a nil value");
  check(!r.message().empty(), "a failed evaluation has a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const AnyMap> dataset = makeDataset();
  static const std::string datasetText = to_string(Value(dataset));
  const std::string_view pipe(reinterpret_cast<const char*>(data), size);

  Transformer a = NewTransformer(dataset);
  const Result first = a.Transform(pipe);
  checkResult(first, pipe);
  const std::string outcome = describe(first);
  const std::vector<Error> errors = a.errors();

  Transformer b = NewTransformer(dataset);
  const Result other = b.Transform(pipe);
  checkEqual(describe(other), outcome, "a second Transformer gives the same result");
  check(b.errors() == errors, "a second Transformer records the same errors");

  const Result again = a.Transform(pipe);
  checkEqual(describe(again), outcome, "a second evaluation gives the same result");
  const std::vector<Error>& grown = a.errors();
  check(grown.size() == 2 * errors.size(), "errors grow by the evaluation's entries");
  for (std::size_t i = 0; i < errors.size(); ++i) {
    check(grown[i] == errors[i], "earlier errors stay as they were");
    check(grown[errors.size() + i] == errors[i], "the same evaluation records the same errors");
  }

  // The dataset's text is long (it holds a value nested beyond the text form's limit): compare it
  // now and then. A change stays, so it is found a few inputs after the one that made it.
  static std::size_t evaluations = 0;
  if (++evaluations % 128 == 0) {
    checkEqual(to_string(Value(dataset)), datasetText, "the dataset is unchanged");
  }
  return 0;
}
