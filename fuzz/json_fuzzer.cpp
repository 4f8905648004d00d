// json_fuzzer: arbitrary bytes decoded by parseJSON and parseJSONDataset.
//
// The target aborts unless
//   - a failure has a nil value and a message that begins with "json: " (or, from parseJSON
//     only, "result too large": the memory limit, which parseJSONDataset reports as "json:
//     dataset too large");
//   - every string of a decoded value, keys included, is valid UTF-8;
//   - a decoded value writes as JSON (or fails only with "result too large"), that text decodes
//     again (or passes the memory limit: its escapes may make a token longer than the original
//     one), and, for parseJSON, writes to the same text once more (a dataset's integers beyond
//     2^53 decode again as the nearest float64, so its text may change once);
//   - parseJSONDataset fails where parseJSON does, with the same message or with "json:
//     top-level value is not an object", and otherwise succeeds with a map of string keys exactly
//     when the text is an object, failing with "json: top-level value is not an object";
//   - the fast record reader (record_reader.hpp) gives exactly what parseJSONDataset gives, value
//     or error, and finds the members a leading index finds;
//   - the same text read from a source in pieces (of a size the input chooses) decodes exactly as
//     the whole text does, unless one of them passes the memory limit (where it does depends on
//     how the reading and the building interleave) and the other fails too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "pipette/base/utf8.hpp"
#include "pipette/data/record_reader.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using pipette::fuzz::describe;
using namespace pipette::data;

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const pipette::base::Utf8Char c = pipette::base::decodeUtf8(text, i);
    if (!c.valid) return false;
    i += c.size;
  }
  return true;
}

// Every string in `root`, walked without recursion (a decoded value may nest 10,000 deep).
void checkStrings(const Value& root) {
  std::vector<const Value*> pending = {&root};
  while (!pending.empty()) {
    const Value& v = *pending.back();
    pending.pop_back();
    switch (v.kind()) {
      case Kind::String:
        check(isValidUtf8(v.asString()), "decoded strings are valid UTF-8");
        break;
      case Kind::List:
        for (const Value& item : v.asList()) pending.push_back(&item);
        break;
      case Kind::Map:
        for (const auto& [key, item] : v.asMap()) {
          check(isValidUtf8(key), "decoded keys are valid UTF-8");
          pending.push_back(&item);
        }
        break;
      case Kind::AnyMap:
        for (const auto& [key, item] : v.asAnyMap()) {
          check(key.isString(), "dataset keys are strings");
          pending.push_back(&key);
          pending.push_back(&item);
        }
        break;
      default:
        break;
    }
  }
}

void checkFailure(const Result& r) {
  check(r.value().isNil(), "a failure has a nil value");
  check(r.message().starts_with("json: ") || r.message() == "result too large",
        "a failure names json");
}

// Writing a decoded value and reading it back is stable; `exact`: to the same text.
void checkRoundTrip(const Value& decoded, bool exact) {
  const Result written = decoded.isAnyMap() ? mapToJSON(decoded.asAnyMap()) : toJSON(decoded);
  if (!written.ok()) {
    checkEqual(written.message(), "result too large", "a decoded value writes as JSON");
    return;
  }
  const std::string_view text = written.value().asString();
  const Result reread = parseJSON(text);
  if (reread.message() == "result too large") return;
  if (!reread.ok()) checkEqual(reread.message(), "", "written JSON decodes again");
  const Result rewritten = toJSON(reread.value());
  check(rewritten.ok(), "written JSON writes again");
  if (exact) {
    checkEqual(rewritten.value().asString(), text, "written JSON writes the same text again");
  }
}

// The fast reader against the dataset reader: the whole record, and a member of it (a key the
// record has, when it has one, and one it lacks).
void checkRecordReader(std::string_view text, const Result& dataset) {
  static RecordReader reader;
  const Result fast = reader.Read(text);
  checkEqual(describe(fast), describe(dataset), "the fast reader reads as the dataset reader");
  std::string key = "k";
  if (dataset.ok() && !dataset.value().asAnyMap().empty()) {
    key = std::string(dataset.value().asAnyMap().rbegin()->first.asString());
  }
  for (const std::string_view wanted : {std::string_view(key), std::string_view("\x01missing")}) {
    bool found = false;
    const Result member = reader.Member(text, wanted, found);
    if (!dataset.ok()) {
      checkEqual(describe(member), describe(dataset), "a member of a broken record fails alike");
      continue;
    }
    const AnyMap& map = dataset.value().asAnyMap();
    const auto it = map.find(wanted);
    check(found == (it != map.end()), "the member is found where the dataset has it");
    checkEqual(describe(member), describe(it == map.end() ? Result(Value()) : Result(it->second)),
               "the member is the dataset's");
  }
}

// The text given a few bytes at a time.
class PieceSource : public JSONSource {
 public:
  PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  bool readMore(TextBuffer& text) override {
    if (text_.empty()) return false;
    const std::size_t n = std::min(piece_, text_.size());
    text_.copy(text.room(n), n);
    text.grow(n);
    text_.remove_prefix(n);
    return true;
  }
  [[nodiscard]] std::optional<Error> failure() const override { return std::nullopt; }

 private:
  std::string_view text_;
  std::size_t piece_;
};

void checkSameResult(const Result& a, const Result& b, const char* what) {
  checkEqual(a.message(), b.message(), what);
  check(a.value() == b.value(), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Result value = parseJSON(text);
  if (value.ok()) {
    checkStrings(value.value());
    checkRoundTrip(value.value(), true);
  } else {
    checkFailure(value);
  }

  const Result dataset = parseJSONDataset(text);
  checkRecordReader(text, dataset);
  PieceSource source(text, size == 0 ? 1 : 1 + data[0] % 37);
  const Result inPieces = parseJSONDataset(source);
  const bool tooLarge = inPieces.message() == "json: dataset too large" ||
                        dataset.message() == "json: dataset too large";
  if (!tooLarge || inPieces.ok() || dataset.ok()) {
    checkSameResult(inPieces, dataset, "a dataset read in pieces decodes the same");
  }
  if (value.message() == "result too large" || dataset.message() == "json: dataset too large") {
    // A dataset's top-level members take more memory than an object's, and either may pass the
    // memory limit where the other does not, or fail first at a fault before it.
    if (!dataset.ok()) checkFailure(dataset);
  } else if (!value.ok()) {
    // A text that does not begin an object may be refused as such before its fault is reached.
    checkFailure(dataset);
    if (!dataset.message().starts_with("json: top-level value is not an object at offset ")) {
      checkEqual(dataset.message(), value.message(), "the dataset fails as the value does");
    }
  } else if (!value.value().isMap()) {
    checkFailure(dataset);
    check(dataset.message().starts_with("json: top-level value is not an object at offset "),
          "a dataset is an object");
  } else {
    check(dataset.ok() && dataset.value().isAnyMap(), "an object is a dataset");
    check(dataset.value().asAnyMap().size() == value.value().asMap().size(),
          "the dataset has the object's members");
    checkStrings(dataset.value());
    checkRoundTrip(dataset.value(), false);
  }
  return 0;
}
