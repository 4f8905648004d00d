// splice_fuzzer: the tool's --set and --delete splice over a record and paths, against the
// record read and changed as a value.
//
// The input is a line of paths separated by tabs, each `PATH` to set (to 7) or `-PATH` to take
// out, then the record (no newline: the whole input is the record, with the paths a.b and -c).
// Paths that do not read, and paths that name a member another one names or holds, are left
// out, as the tool refuses them. Over any record the splice stays inside its text; for a record
// the record reader takes, the target aborts unless
//   - the splice fails exactly when a path that sets meets a member that is no object, with
//     nothing written and the fault naming that path;
//   - otherwise the record written reads, and reads as the record read with each member set
//     (missing objects made) and each member taken out (nothing where a path meets no object);
//   - with no path, the record is written as it is, byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/lines/record_splice.hpp"
#include "cli/set_path.hpp"
#include "fuzz/check.hpp"
#include "pipette/data/record_reader.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::cli::FieldValue;
using pipette::cli::SetPath;
using pipette::cli::SpliceScratch;
using pipette::data::AnyMap;
using pipette::data::Map;
using pipette::data::Value;
using pipette::fuzz::check;
using pipette::fuzz::checkEqual;

struct Operand {
  SetPath path;
  bool remove = false;
};

// The paths of the first line: each that reads and overlaps none before it.
std::vector<Operand> operandsOf(std::string_view line) {
  std::vector<Operand> operands;
  for (std::size_t start = 0; start <= line.size() && operands.size() < 8;) {
    std::size_t end = line.find('\t', start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view text = line.substr(start, end - start);
    start = end + 1;
    Operand operand;
    operand.remove = text.starts_with('-');
    if (operand.remove) text.remove_prefix(1);
    std::string error;
    if (!parseSetPath(text, operand.path, error)) continue;
    bool overlaps = false;
    for (const Operand& other : operands) {
      overlaps = overlaps || operand.path.within(other.path) || other.path.within(operand.path);
    }
    if (!overlaps) operands.push_back(std::move(operand));
  }
  return operands;
}

// The record is a map with keys of any kind (strings all), the objects inside it maps.
template <typename M>
const M* mapOf(const Value& v) {
  if constexpr (std::is_same_v<M, AnyMap>) {
    return v.ifAnyMap();
  } else {
    return v.ifMap();
  }
}

template <typename M>
typename M::key_type keyOf(const std::string& name) {
  return typename M::key_type(name);
}

std::optional<Value> setAt(const Value& root, const SetPath& path, std::size_t at,
                           const Value& value);

// `root` (a map of type M) with the member at parts[at...] set to `value`; nothing when a part
// meets a value that is no object.
template <typename M>
std::optional<Value> setIn(const M& root, const SetPath& path, std::size_t at, const Value& value) {
  M map = root;
  const auto key = keyOf<M>(path.parts[at].name);
  if (at + 1 == path.parts.size()) {
    map.insert_or_assign(key, value);
    return Value(std::move(map));
  }
  const auto found = map.find(key);
  const Value inner = found == map.end() ? Value(Map{}) : found->second;
  std::optional<Value> changed = setAt(inner, path, at + 1, value);
  if (!changed) return std::nullopt;
  map.insert_or_assign(key, std::move(*changed));
  return Value(std::move(map));
}

std::optional<Value> setAt(const Value& root, const SetPath& path, std::size_t at,
                           const Value& value) {
  if (const AnyMap* any = mapOf<AnyMap>(root)) return setIn(*any, path, at, value);
  if (const Map* map = mapOf<Map>(root)) return setIn(*map, path, at, value);
  return std::nullopt;
}

Value removeAt(const Value& root, const SetPath& path, std::size_t at);

// `root` (a map of type M) without the member at parts[at...], or as it is when there is none.
template <typename M>
Value removeIn(const Value& root, const M& from, const SetPath& path, std::size_t at) {
  const auto key = keyOf<M>(path.parts[at].name);
  const auto found = from.find(key);
  if (found == from.end()) return root;
  M map = from;
  if (at + 1 == path.parts.size()) {
    map.erase(key);
  } else {
    map.insert_or_assign(key, removeAt(found->second, path, at + 1));
  }
  return Value(std::move(map));
}

Value removeAt(const Value& root, const SetPath& path, std::size_t at) {
  if (const AnyMap* any = mapOf<AnyMap>(root)) return removeIn(root, *any, path, at);
  if (const Map* map = mapOf<Map>(root)) return removeIn(root, *map, path, at);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::vector<Operand> operands = operandsOf(
      newline == std::string_view::npos ? std::string_view("a.b\t-c") : input.substr(0, newline));
  const std::string_view record =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  std::vector<FieldValue> fields;
  for (const Operand& operand : operands) {
    fields.push_back(
        pipette::cli::fieldAt(operand.path, operand.remove ? "" : "7", operand.remove));
  }
  std::string out;
  SpliceScratch scratch;
  const bool spliced = appendSplicedRecord(out, record, fields, scratch);

  pipette::data::RecordReader reader;
  const pipette::data::Result read = reader.Read(record);
  if (!read.ok()) return 0;
  const Value before = read.value();

  std::string unchanged;
  SpliceScratch none;
  check(appendSplicedRecord(unchanged, record, {}, none), "no path: the splice succeeds");
  checkEqual(unchanged, record, "no path: the record as it is");

  // The record as a value with the members set, then those taken out.
  std::optional<Value> expected = before;
  std::optional<std::size_t> blocked;
  for (std::size_t f = 0; f < operands.size() && expected; ++f) {
    if (operands[f].remove) continue;
    expected = setAt(*expected, operands[f].path, 0, Value(std::int64_t{7}));
    if (!expected) blocked = f;
  }
  for (std::size_t f = 0; f < operands.size() && expected; ++f) {
    if (operands[f].remove) expected = removeAt(*expected, operands[f].path, 0);
  }

  if (blocked) {
    check(!spliced, "a path through a member that is no object fails");
    check(out.empty(), "a failed splice writes nothing");
    check(scratch.fault.has_value() && !operands[scratch.fault->field].remove,
          "the fault names a path that sets");
    return 0;
  }
  check(spliced, "the splice of a record read succeeds");
  const pipette::data::Result written = reader.Read(out);
  if (!written.ok()) checkEqual(out, "a record that reads", "the record written reads");
  check(written.value() == *expected, "the record written is the record read, changed");
  return 0;
}
